#include "shell/soak_report.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "foundation/clock.h"
#include "platform/simconnect/sim_control.h"
#include "traffic/traffic.h"

using namespace std::chrono_literals;

namespace {

struct Minute {
    std::int64_t cycles = 0;
    std::int64_t overruns = 0;  // cycles whose work took longer than the 10 ms cycle
    std::chrono::steady_clock::duration total{};
    std::chrono::steady_clock::duration longest{};
};

struct SoakState {
    bool checked = false;
    std::string file;  // empty: no soak run
    bool started = false;
    std::chrono::steady_clock::time_point minuteStart{};
    std::chrono::steady_clock::time_point lastSecond{};
    Minute minute;
    // An object without its act, or an act whose object is gone, for 5 s in a row: a creation
    // or removal on its way shows for a moment only. Told apart per object, as creations go out
    // twice a second and so one is nearly always on its way.
    std::map<uint32_t, int> strayObjects;    // object id -> seconds in a row without an act
    std::map<uint32_t, int> missingObjects;  // an act's object id -> seconds in a row not in the simulator
    int lastingDifferenceSeconds = 0;  // this minute, the seconds with a difference of 5 s or longer
    int minutes = 0;
};

SoakState s_soak;

struct Counts {
    long live = 0, statics = 0, actsInSim = 0, objects = 0;
};

std::vector<uint32_t> lf_actObjectIds()
{
    std::vector<uint32_t> ids;
    for (const LiveAct& a : g_liveActs)
        if (a.objectId != 0)
            ids.push_back(static_cast<uint32_t>(a.objectId));
    for (const StaticAct& a : g_staticActs)
        if (a.objectId != 0)
            ids.push_back(static_cast<uint32_t>(a.objectId));
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Counts a second for every id of `ids` that `others` lacks; an id found again starts anew.
// True when one of them has lasted 5 s.
bool lf_lastsFiveSeconds(std::map<uint32_t, int>& seconds, const std::vector<uint32_t>& ids,
                         const std::vector<uint32_t>& others)
{
    std::map<uint32_t, int> next;
    bool lasting = false;
    for (uint32_t id : ids)
        if (!std::binary_search(others.begin(), others.end(), id)) {
            const int n = seconds[id] + 1;
            next[id] = n;
            lasting = lasting || n >= 5;
        }
    seconds.swap(next);
    return lasting;
}

Counts lf_everySecond()
{
    const std::vector<uint32_t> objects = simstandin::aiObjectIds();  // ascending
    const std::vector<uint32_t> acts = lf_actObjectIds();
    Counts c;
    c.live = static_cast<long>(g_liveActs.size());
    c.statics = static_cast<long>(g_staticActs.size());
    c.actsInSim = static_cast<long>(acts.size());
    c.objects = static_cast<long>(objects.size());
    const bool stray = lf_lastsFiveSeconds(s_soak.strayObjects, objects, acts);
    const bool missing = lf_lastsFiveSeconds(s_soak.missingObjects, acts, objects);
    if (stray || missing)
        ++s_soak.lastingDifferenceSeconds;
    return c;
}

void lf_writeMinute(const Counts& c)
{
    using std::chrono::duration;
    const Minute& m = s_soak.minute;
    const double meanShare = m.cycles > 0 ? duration<double>(m.total).count() / double(m.cycles) / 0.010 : 0.0;
    const double maxShare = duration<double>(m.longest).count() / 0.010;
    std::ofstream out(s_soak.file, std::ios::app);
    out << fmt::format("minute={} live={} static={} acts_in_sim={} objects={} cycles={} mean_share={:.4f} "
                       "max_share={:.4f} overruns={} lasting_difference_seconds={}\n",
                       ++s_soak.minutes, c.live, c.statics, c.actsInSim, c.objects, m.cycles, meanShare, maxShare,
                       m.overruns, s_soak.lastingDifferenceSeconds);
    s_soak.minute = Minute{};
    s_soak.lastingDifferenceSeconds = 0;
}

} // namespace

void gf_soakCycleDone(std::chrono::steady_clock::duration work)
{
    if (!s_soak.checked) {
        s_soak.checked = true;
        if (const char* file = std::getenv("TVNK_SOAK_STATUS"))
            s_soak.file = file;
    }
    if (s_soak.file.empty())
        return;
    const auto now = gf_steadyNow();
    if (!s_soak.started) {
        s_soak.started = true;
        s_soak.minuteStart = now;
        s_soak.lastSecond = now;
    }
    Minute& m = s_soak.minute;
    ++m.cycles;
    m.total += work;
    m.longest = std::max(m.longest, work);
    m.overruns += work > 10ms;
    if (now - s_soak.lastSecond < 1s)
        return;
    s_soak.lastSecond = now;
    const Counts counts = lf_everySecond();
    if (now - s_soak.minuteStart >= 60s) {
        s_soak.minuteStart = now;
        lf_writeMinute(counts);
    }
}

void gf_resetSoakReport()
{
    const int minutes = s_soak.minutes;  // counted on over a restart
    s_soak = SoakState{};
    s_soak.minutes = minutes;
}
