#include "shell/soak_report.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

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
    // A difference between objects and acts in the simulator that lasts 5 s: a creation or
    // removal on its way shows for a moment only.
    int differentSeconds = 0;     // seconds in a row with a difference
    int lastingDifferenceSeconds = 0;  // this minute, from the fifth second of a difference on
    int minutes = 0;
};

SoakState s_soak;

struct Counts {
    long live = 0, statics = 0, actsInSim = 0, objects = 0;
};

Counts lf_counts()
{
    Counts c;
    c.live = static_cast<long>(g_liveActs.size());
    c.statics = static_cast<long>(g_staticActs.size());
    for (const LiveAct& a : g_liveActs)
        c.actsInSim += a.objectId != 0;
    for (const StaticAct& a : g_staticActs)
        c.actsInSim += a.objectId != 0;
    c.objects = static_cast<long>(simstandin::aiObjectIds().size());
    return c;
}

void lf_everySecond(const Counts& c)
{
    if (c.objects != c.actsInSim) {
        if (++s_soak.differentSeconds >= 5)
            ++s_soak.lastingDifferenceSeconds;
    } else {
        s_soak.differentSeconds = 0;
    }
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
    const Counts counts = lf_counts();
    lf_everySecond(counts);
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
