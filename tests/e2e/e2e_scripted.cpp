#include "tests/e2e/e2e_scripted.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <fmt/format.h>

#include "shell/ui_display_model.h"
#include "tools/rtserver/rt_airport_script.h"

namespace e2e {

namespace {

constexpr double kMetresPerNm = 1852;

double lf_metres(const LatLon& a, const LatLon& b)
{
    return gf_distanceNm(a, b) * kMetresPerNm;
}

// Degrees between the nose and the way moved from a to b.
double lf_noseToTrackDeg(const ObjectSample& a, const ObjectSample& b)
{
    // fmod keeps the sign of its first argument, so a turn is added and the remainder taken again
    // to bring the heading into 0 to 2 pi: -pi/2 becomes 3 pi/2.
    const double nose = std::fmod(std::fmod(b.headingRad, 2 * k_pi) + 2 * k_pi, 2 * k_pi);
    // Near 0 the object moves nose first, near 180 tail first. The heading is the one at b, the
    // end of the move.
    return std::abs(gf_angleDiff(nose, a.at.bearingTo(b.at))) * k_radToDeg;
}

// Takes the lowest altitude of the track as the ground. The track must not be empty, as front() is
// read at once; both callers return early on an empty one.
double lf_groundFt(const std::vector<ObjectSample>& track)
{
    double ground = track.front().altitudeFt;
    for (const ObjectSample& s : track)
        ground = std::min(ground, s.altitudeFt);
    return ground;
}

// Moves shorter than this between samples are taken for standing still.
constexpr double kStillMetres = 0.2;

} // namespace

// A running watch must be stopped before it is started again: assigning to a joinable std::thread
// terminates the program. Tracks of an earlier run are kept.
void ObjectWatch::start(std::chrono::milliseconds period)
{
    // Set before the thread exists, because sample() reads it without the lock.
    m_start = std::chrono::steady_clock::now();
    m_stop = false;
    m_thread = std::thread([this, period] {
        while (!m_stop.load()) {
            sample();
            std::this_thread::sleep_for(period);
        }
    });
}

void ObjectWatch::stop()
{
    // The flag goes up before the join, which would otherwise wait forever. The join can take
    // about one period, as the loop looks at the flag only between sleeps. The joinable test lets
    // the destructor call this again after an explicit stop, or when nothing was started.
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

void ObjectWatch::sample()
{
    // Read once per pass, so objects sampled together share one time.
    const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
    const std::vector<simstandin::ObjectInfo> objects = simstandin::objects();
    // Locked after the simulator's list has been fetched, so that readers of the tracks do not
    // wait for that call.
    std::lock_guard lock(m_mutex);
    for (const simstandin::ObjectInfo& o : objects)
        if (!o.isUser && o.createdBy != 0 && rtsim::AirportScript::isScripted(o.atcId))
            m_tracks[o.atcId].push_back({t, {o.lat, o.lon}, o.heading, o.altitude, o.createdBy, o.id});
}

// Returns a copy, so the caller can walk it while sampling goes on. An unknown callsign gives an
// empty track.
std::vector<ObjectSample> ObjectWatch::track(const std::string& callsign) const
{
    std::lock_guard lock(m_mutex);
    std::vector<ObjectSample> out;
    if (const auto it = m_tracks.find(callsign); it != m_tracks.end())
        for (const ObjectSample& s : it->second)
            if (s.object == it->second.front().object)
                out.push_back(s);
    return out;
}

// Counts distinct object ids; more than one means the callsign was created again, and track()
// leaves those later objects out.
std::size_t ObjectWatch::objectsOf(const std::string& callsign) const
{
    std::lock_guard lock(m_mutex);
    std::vector<DWORD> seen;
    if (const auto it = m_tracks.find(callsign); it != m_tracks.end())
        for (const ObjectSample& s : it->second)
            if (std::find(seen.begin(), seen.end(), s.object) == seen.end())
                seen.push_back(s.object);
    return seen.size();
}

// Walks the samples in pairs with flags that stay set once raised. Each stage opens the next:
// forward metres count only after the push back, and height only after the taxi, so an object that
// is merely high up does not pass for a climbing one.
DepartureSeen lf_departureSeen(const std::vector<ObjectSample>& track, const LatLon& stand)
{
    DepartureSeen seen;
    if (track.empty()) {
        seen.summary = "never in the simulator";
        return seen;
    }
    const double ground = lf_groundFt(track);
    // Only the first sample decides this, so an object created elsewhere and moved to the stand
    // later does not count.
    seen.atStand = lf_metres(track.front().at, stand) <= 2;
    double back = 0, forward = 0, highest = 0;
    for (std::size_t i = 1; i < track.size(); ++i) {
        const ObjectSample& a = track[i - 1];
        const ObjectSample& b = track[i];
        const double above = b.altitudeFt - ground;
        if (seen.taxied)
            highest = std::max(highest, above);
        // Has to come before the skip below, which leaves out pairs more than 30 ft up and would
        // hide the climb.
        seen.climbed = seen.climbed || (seen.taxied && above >= 300);
        const double moved = lf_metres(a.at, b.at);
        // The bearing of a tiny move is mostly noise, and an airborne move is neither push nor
        // taxi.
        if (moved < kStillMetres || above > 30)
            continue;
        const double turn = lf_noseToTrackDeg(a, b);
        // Tail first within 150 m of the stand. Moves of 4 m straight back add up to 4, 8, 12, so
        // the third one passes the 10 m mark.
        if (!seen.pushedBack && turn > 150 && lf_metres(b.at, stand) <= 150)
            back += moved;
        seen.pushedBack = seen.pushedBack || back >= 10;
        // Turns between 45 and 150 degrees count for neither sum, which leaves out the swing
        // between push and taxi.
        if (seen.pushedBack && turn < 45)
            forward += moved;
        seen.taxied = seen.taxied || forward >= 50;
    }
    seen.summary = fmt::format("{} samples over {:.0f} s, first {:.1f} m from its stand, {:.0f} m tail first, "
                               "{:.0f} m nose first on the ground, then up to {:.0f} ft above the ground",
                               track.size(), track.back().t - track.front().t, lf_metres(track.front().at, stand),
                               back, forward, highest);
    return seen;
}

ArrivalSeen lf_arrivalSeen(const std::vector<ObjectSample>& track,
                           const std::vector<std::pair<std::string, LatLon>>& stands)
{
    ArrivalSeen seen;
    if (track.empty()) {
        seen.summary = "never in the simulator";
        return seen;
    }
    const double ground = lf_groundFt(track);
    const bool inTheAir = track.front().altitudeFt - ground >= 200;
    double slow = 0;
    for (std::size_t i = 1; i < track.size(); ++i) {
        const ObjectSample& a = track[i - 1];
        const ObjectSample& b = track[i];
        seen.landed = seen.landed || (inTheAir && b.altitudeFt - ground <= 20);
        const double moved = lf_metres(a.at, b.at);
        // Metres to nautical miles, per second, times 3600: 10 m in 1 s is about 19 knots and
        // counts as slow, 20 m in 1 s is about 39 and does not. The lower bound on the time avoids
        // a division by zero.
        const double knots = moved / kMetresPerNm / std::max(b.t - a.t, 1e-3) * 3600;
        if (seen.landed && moved >= kStillMetres && knots <= 30)
            slow += moved;
        seen.taxied = seen.taxied || slow >= 50;
    }
    // At rest: the last three seconds within 0.2 m of the last sample.
    const ObjectSample& last = track.back();
    // A track shorter than three seconds cannot show rest; without this a single sample would
    // compare with itself and pass.
    bool still = last.t - track.front().t >= 3;
    // Runs backwards from the newest sample and ends at the first one that is too old or too far
    // away.
    for (auto s = track.rbegin(); still && s != track.rend() && last.t - s->t <= 3; ++s)
        still = lf_metres(s->at, last.at) <= kStillMetres;
    std::string nearest;
    // Stays this large when no stands are given, so restsAt stays empty.
    double nearestMetres = 1e9;
    for (const auto& [name, at] : stands)
        if (const double m = lf_metres(last.at, at); m < nearestMetres) {
            nearestMetres = m;
            nearest = name;
        }
    if (seen.taxied && still && nearestMetres <= 2)
        seen.restsAt = nearest;
    seen.summary = fmt::format("{} samples over {:.0f} s, first {:.0f} ft above its lowest, {:.0f} m slowly on "
                               "the ground, {} {:.1f} m from {}",
                               track.size(), last.t - track.front().t, track.front().altitudeFt - ground, slow,
                               still ? "at rest" : "last seen moving", nearestMetres, nearest);
    return seen;
}

void lf_checkScriptedFlights(const ObjectWatch& watch, const rtsim::Airport& airport, double scriptStart,
                             const std::vector<std::pair<std::string, LatLon>>& stands,
                             std::chrono::steady_clock::time_point mainLoopAt, const std::filesystem::path& log,
                             Findings& findings)
{
    using namespace std::chrono_literals;
    const auto find = [&](const std::string& name) {
        return std::find_if(stands.begin(), stands.end(), [&](const auto& s) { return s.first == name; });
    };
    // Checked before the iterators are dereferenced below.
    if (find("D1") == stands.end() || find("A1") == stands.end() || find("A2") == stands.end()) {
        findings.add("the run's EHAM file lacks D1, A1 or A2");
        return;
    }
    const LatLon d1 = find("D1")->second;
    // Only these two are offered to the arrival, so coming to rest on another stand leaves restsAt
    // empty.
    const std::vector<std::pair<std::string, LatLon>> arrivalStands = {*find("A1"), *find("A2")};
    const rtsim::ScriptedTraffic cycle = rtsim::scriptCycle(airport, scriptStart, 0);
    const rtsim::ScriptedFlight& departure = cycle.flights.at(0);
    const rtsim::ScriptedFlight& arrival = cycle.flights.at(1);
    // Limits run from the main loop, not from the previous step: with a limit of 80 s, a wait
    // begun at 65 s has 15 s left. The result is negative once the limit has passed.
    const auto left = [&](std::chrono::seconds limit) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(mainLoopAt + limit - std::chrono::steady_clock::now());
    };
    const auto since = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - mainLoopAt).count(); };
    // Judges a fresh copy of the track at each call, so a poll sees the samples added since the
    // last one.
    auto dep = [&] { return lf_departureSeen(watch.track(departure.callsign), d1); };
    auto arr = [&] { return lf_arrivalSeen(watch.track(arrival.callsign), arrivalStands); };

    // Each event in its turn, within its limit after the main loop.
    struct Step {
        const char* what;
        std::chrono::seconds limit;
        std::function<bool()> seen;
        bool departure;
    };
    // The steps are waited for one after another although the flights overlap. An event that
    // happens during an earlier wait is not lost, since the track keeps its samples.
    const std::vector<Step> steps = {
        {"created parked on D1", kScriptLimits.parked, [&] { return dep().atStand; }, true},
        {"pushed back from D1", kScriptLimits.pushedBack, [&] { return dep().pushedBack; }, true},
        {"taxiing after its push", kScriptLimits.taxied, [&] { return dep().taxied; }, true},
        {"climbing after its roll", kScriptLimits.climbed, [&] { return dep().climbed; }, true},
        {"landed", kScriptLimits.landed, [&] { return arr().landed; }, false},
        {"taxiing after its landing", kScriptLimits.arrivalTaxied, [&] { return arr().taxied; }, false},
        {"at rest on A1 or A2", kScriptLimits.atStand, [&] { return !arr().restsAt.empty(); }, false},
    };
    std::string times;
    bool missed[2] = {false, false};  // a flight's later steps are not waited for after a miss
    for (const Step& step : steps) {
        // The bool serves as index: 1 is the departure, 0 the arrival, so a miss by one flight
        // does not stop the other's steps.
        if (missed[step.departure])
            continue;
        if (!lf_waitUntil(step.seen, left(step.limit))) {
            missed[step.departure] = true;
            const std::string& callsign = step.departure ? departure.callsign : arrival.callsign;
            findings.add(fmt::format("the scripted {} {} is not {} within {} s of the main loop: {} (objects: {})",
                                     step.departure ? "departure" : "arrival", callsign, step.what,
                                     step.limit.count(), step.departure ? dep().summary : arr().summary,
                                     watch.objectsOf(callsign)));
            continue;
        }
        // The time at which the wait ended, which can be later than the event when an earlier step
        // was still being waited for.
        times += fmt::format(" {} {:.0f} s;", step.what, since());
    }
    std::printf("scripted flights after the main loop:%s\n", times.c_str());

    // The window counts the parked arrival; its live and static counts are the simulator's objects.
    const ArrivalSeen arrived = arr();
    // An object whose creation the program gave up has no act to count it (a known leak of
    // late-reported creations); it is left out here.
    std::vector<std::string> givenUp;
    for (std::string line : lf_lines(lf_readFile(log)))
        if (line.find("creation never reported, given up") != std::string::npos) {
            // Strips the leading marks and keeps the text up to the first space, which is used as
            // the callsign.
            line.erase(0, line.find_first_not_of("=> "));
            givenUp.push_back(line.substr(0, line.find(' ')));
        }
    // Declared outside the lambda so that the finding below can report the numbers of the last
    // poll.
    int live = 0, statics = 0;
    std::string names;
    const auto counted = [&] {
        live = statics = 0;
        names.clear();
        for (const simstandin::ObjectInfo& o : simstandin::objects())
            if (!o.isUser && o.createdBy != 0 && !o.atcId.empty() &&
                std::find(givenUp.begin(), givenUp.end(), o.atcId) == givenUp.end()) {
                // An id ending in '*' is counted as static, others as live. The empty() test above
                // must come first, as back() needs a character.
                ++(o.atcId.back() == '*' ? statics : live);
                names += " " + o.atcId;
            }
        // Moving and parked live aircraft together must match the live objects: 3 and 1 against 4.
        // The counts are polled because window and simulator need not change at the same moment.
        return g_mainWindow.parkedLiveCount.load() >= 1 &&
               g_mainWindow.liveCount.load() + g_mainWindow.parkedLiveCount.load() == live &&
               g_mainWindow.parkedStaticCount.load() == statics;
    };
    if (!arrived.restsAt.empty() && !lf_waitUntil(counted, 15s))
        findings.add(fmt::format("the window's counts (live {}, parked live {}, parked static {}) are not the "
                                 "simulator's objects of the program ({} live, {} static:{})",
                                 g_mainWindow.liveCount.load(), g_mainWindow.parkedLiveCount.load(),
                                 g_mainWindow.parkedStaticCount.load(), live, statics, names));

    // Their Log.txt lines.
    const std::vector<std::string> lines = lf_lines(lf_readFile(log));
    // The width of 8 pads with spaces on the right, so "D1" is followed by six spaces before the
    // colon; the search text has to match the log's columns exactly.
    std::vector<std::string> expected = {fmt::format("{:8}: {:8} parks", "D1", departure.callsign),
                                         fmt::format("{:8} took-off to {}", departure.callsign, departure.destination),
                                         fmt::format("{:8} landed from {}", arrival.callsign, arrival.origin)};
    // Without a resting place there is no stand name to look for.
    if (!arrived.restsAt.empty())
        expected.push_back(fmt::format("{:8}: {:8} arrived at stand", arrived.restsAt, arrival.callsign));
    for (const std::string& text : expected)
        if (lf_find(lines, text) == lines.size())
            findings.add("no line \"" + text + "\" in Log.txt");
}

} // namespace e2e
