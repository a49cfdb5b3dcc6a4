// Arrivals at the park airport in the stand-in simulator: the approach
// configuration, the flare with its ground-data polling, the touchdown and
// roll-out, a touch-and-go, a go-around and two arrivals flaring together.

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

#include <gtest/gtest.h>

#include "foundation/geometry.h"
#include "platform/simconnect/sim_control.h"
#include "traffic/traffic.h"
#include "phase_scenario.h"

using namespace phase_scenario;

namespace {

// Consecutive repeats dropped: a roll-out step repeats its events leg by leg.
std::vector<std::string> collapsed(std::vector<std::string> words)
{
    words.erase(std::unique(words.begin(), words.end()), words.end());
    return words;
}

class Arrival : public PhaseScenario {
protected:
    struct Cycle {
        int32_t cycle, flareStage;
        bool onGround, rollingOut, flaring;
        double pitch, staticPitch, legSpeed, heightAgl, distanceNm, heading;
    };
    // Plays the flights to the end of the first, watching the first; notes each
    // cycle of the watched act and the cycles at which ground data were asked for.
    void play(std::vector<rtsim::ScriptedFlight> flights, double after = 20,
              const std::function<void(const LiveAct&)>& each = {})
    {
        m_flight = flights.front();
        start(std::move(flights));
        unsigned asked = simstandin::callCount(simstandin::Call::RequestDataOnSimObjectType);
        runWatching(m_flight, m_flight.end() - kT0 + after, m_seen, [&](const LiveAct& a) {
            if (const unsigned now = simstandin::callCount(simstandin::Call::RequestDataOnSimObjectType); now != asked) {
                asked = now;
                m_asked.push_back(g_cycleCount.load());
            }
            m_cycles.push_back({g_cycleCount.load(), a.flareStage, a.onGround != 0, a.rollingOut != 0, g_flareActive,
                                a.pitch, a.staticPitch, a.legSpeed, a.heightAgl,
                                gf_distanceNm({a.lat, a.lon}, {kLat, kLon}), a.heading});
            if (each)
                each(a);
        });
    }
    // Runs on, noting the requests for ground data, whether or not an act is there.
    void runNoting(double rtSeconds, const std::function<void()>& each)
    {
        unsigned asked = simstandin::callCount(simstandin::Call::RequestDataOnSimObjectType);
        runTo(rtSeconds, [&] {
            if (const unsigned now = simstandin::callCount(simstandin::Call::RequestDataOnSimObjectType); now != asked) {
                asked = now;
                m_asked.push_back(g_cycleCount.load());
            }
            each();
        });
    }
    // Gaps between the requests for ground data that went out inside [from, to].
    std::vector<int32_t> gapsBetween(int32_t from, int32_t to) const
    {
        std::vector<int32_t> gaps;
        for (size_t i = 1; i < m_asked.size(); ++i)
            if (m_asked[i - 1] >= from && m_asked[i] <= to)
                gaps.push_back(m_asked[i] - m_asked[i - 1]);
        return gaps;
    }
    // The first noted cycle that satisfies the test.
    template <typename Test>
    const Cycle* first(Test test) const
    {
        const auto it = std::find_if(m_cycles.begin(), m_cycles.end(), test);
        return it == m_cycles.end() ? nullptr : &*it;
    }
    int32_t eventCycle(const std::string& word, int32_t from = 0) const
    {
        for (const Seen::Event& e : m_seen.events)
            if (e.cycle >= from && e.word == word)
                return e.cycle;
        return -1;
    }
    const Cycle& at(int32_t cycle) const
    {
        return *first([&](const Cycle& c) { return c.cycle >= cycle; });
    }

    rtsim::ScriptedFlight m_flight;
    Seen m_seen;
    std::vector<Cycle> m_cycles;
    std::vector<int32_t> m_asked;  // cycles at which ground data were asked for
};

// A descent from 12.8 nm out, 2000 ft above the airport, at 300 fpm and from
// 8 nm on at 400 fpm, a roll slowing to 20 kt and a turn off the runway.
rtsim::ScriptedFlight straightIn()
{
    const double seconds = 330, nm = 140.0 * seconds / 3600;
    rtsim::TrackBuilder b(kLat - nm / 60, kLon, kElevation + 2000, 140, 0);
    const double first = (nm - 8) / 140 * 3600;
    b.climb(-300, first).climb(-(2000 - 300 * first / 60) * 60 / (seconds - first), seconds - first);
    b.leg(20, 0, 0, 20).turn(90, 10).straight(20);
    rtsim::ScriptedFlight f = rtsim::runwayArrival(kLat, kLon, kElevation, kT0);
    f.points = b.points();
    return f;
}

TEST_F(Arrival, ConfiguresWithinTenMilesFlaresTouchesDownAndRollsOut)
{
    play({straightIn()});
    EXPECT_EQ(m_seen.phaseList(), (std::vector<int32_t>{Airborne, Taxi}));

    // The approach configuration once, as the descent below 2050 ft crosses 10 nm.
    const int32_t configured = eventCycle("THROTTLE_SET 4914");
    ASSERT_GT(configured, 0);
    EXPECT_LE(at(configured).distanceNm, 10);
    EXPECT_GT(at(configured).distanceNm, 9.6);
    EXPECT_LT(first([](const Cycle& c) { return c.distanceNm < 12; })->heightAgl, 2050);  // low, but too far out
    EXPECT_EQ(m_seen.words({"THROTTLE_SET", "FLAPS_SET", "GEAR_SET"}, configured - 5),
              (std::vector<std::string>{"THROTTLE_SET 4914", "FLAPS_SET 16383", "GEAR_SET 1", "THROTTLE_SET 0", "FLAPS_SET 3072", "FLAPS_SET 0"}));

    // The flare: ground data every 20 cycles, idle at stage 3.
    const Cycle* flare = first([](const Cycle& c) { return c.flareStage > 0; });
    const Cycle* down = first([](const Cycle& c) { return c.onGround; });
    ASSERT_TRUE(flare && down);
    EXPECT_TRUE(flare->flaring);
    EXPECT_FALSE(down->flaring);
    const std::vector<int32_t> flaring = gapsBetween(flare->cycle, down->cycle);
    ASSERT_GT(flaring.size(), 10u);
    EXPECT_TRUE(std::all_of(flaring.begin(), flaring.end(), [](int32_t g) { return g == 20; }));
    const std::vector<int32_t> after = gapsBetween(down->cycle + 100, m_cycles.back().cycle);
    ASSERT_GT(after.size(), 10u);
    EXPECT_TRUE(std::all_of(after.begin(), after.end(), [](int32_t g) { return g == 100; }));
    EXPECT_NEAR(eventCycle("THROTTLE_SET 0"), first([](const Cycle& c) { return c.flareStage == 3; })->cycle, 3);

    // Touchdown on the simulator's ground: spoilers out, the levers forward, the
    // nose down to its static pitch.
    EXPECT_NEAR(eventCycle("SPOILERS_SET 16383"), down->cycle, 3);
    ASSERT_GE(m_seen.controls.size(), 2u);
    EXPECT_NEAR(m_seen.controls[0].first, down->cycle, 3);
    EXPECT_EQ(m_seen.controls[0].second, (std::vector<double>{100, 100, 100}));
    const Cycle* level = first([&](const Cycle& c) { return c.cycle > down->cycle && c.pitch == c.staticPitch; });
    ASSERT_TRUE(level);
    EXPECT_LT(down->pitch, down->staticPitch - 1 * k_pi / 180);
    EXPECT_LT(level->cycle - down->cycle, 500);
    EXPECT_TRUE(level->rollingOut);

    // Slower than 90 kt: spoilers in, levers back, flaps 1; then the turn-off.
    const int32_t slow = m_seen.controls[1].first;
    EXPECT_EQ(m_seen.controls[1].second, (std::vector<double>{0, 0, 0}));
    EXPECT_LE(at(slow).legSpeed, 90);
    EXPECT_GT(first([&](const Cycle& c) { return c.cycle > down->cycle; })->legSpeed, 90);
    EXPECT_EQ(collapsed(m_seen.words({"SPOILERS_SET", "FLAPS_SET", "LIGHTS"}, down->cycle)),
              (std::vector<std::string>{"SPOILERS_SET 16383", "SPOILERS_SET 0", "FLAPS_SET 3072", "SPOILERS_SET 0",
                                        "FLAPS_SET 0", "SPOILERS_SET 0", "LIGHTS 1101011"}));
    const int32_t turnedOff = eventCycle("FLAPS_SET 0", down->cycle);
    const Cycle& off = at(turnedOff);
    EXPECT_FALSE(off.rollingOut);
    EXPECT_GE(std::abs(gf_angleDiff(down->heading, off.heading)), 15 * k_pi / 180);
    EXPECT_TRUE(logHas("KLM1007  landed from LHR"));
    checkTrace(*objectOf(m_flight.callsign), 180);
}

// RealTraffic reports the aircraft airborne again a few seconds into its roll.
TEST_F(Arrival, ATouchAndGoRollsAgainRotatesAndClimbs)
{
    rtsim::RunwayArrival a;
    a.touchAndGoSeconds = 8;
    m_flight = rtsim::runwayArrival(kLat, kLon, kElevation, kT0, a);
    start({m_flight});
    bool rollingToTakeOff = false;
    std::optional<LiveAct> rotating;
    double highest = 0;
    runWatching(m_flight, m_flight.end() - kT0 + 20, m_seen, [&](const LiveAct& act) {
        rollingToTakeOff = rollingToTakeOff || (act.phase == Taxi && act.takeOffRoll && act.rollingOut);
        if (act.phase == TakeOff && !rotating)
            rotating = act;
        highest = std::max(highest, act.heightAgl);
    });
    EXPECT_EQ(m_seen.phaseList(), (std::vector<int32_t>{Airborne, Taxi, TakeOff, Airborne}));
    EXPECT_TRUE(rollingToTakeOff);
    ASSERT_TRUE(rotating);
    EXPECT_FALSE(rotating->rollingOut || rotating->onApproach || rotating->landedHere);
    EXPECT_EQ(rotating->throttleIndex, 4);
    EXPECT_EQ(rotating->flapsIndex, 1);
    const int32_t down = eventCycle("SPOILERS_SET 16383");
    ASSERT_GT(down, 0);
    // Touchdown; the roll again, set up as the data lift off and then at full
    // power by its speed; the rotation; the climb.
    EXPECT_EQ(m_seen.words({"SPOILERS_SET", "THROTTLE_SET", "FLAPS_SET", "LIGHTS"}, down),
              (std::vector<std::string>{"SPOILERS_SET 16383", "THROTTLE_SET 11468", "SPOILERS_SET 0", "FLAPS_SET 3072",
                                        "LIGHTS 1111110", "THROTTLE_SET 16383", "SPOILERS_SET 0", "FLAPS_SET 0",
                                        "THROTTLE_SET 11468"}));
    EXPECT_NEAR(eventCycle("SPOILERS_SET 0", m_seen.firstCycle(TakeOff)), m_seen.firstCycle(TakeOff), 3);
    EXPECT_GT(highest, 1000);
    EXPECT_TRUE(logHas("KLM1007  landed from LHR"));
    EXPECT_TRUE(logHas("KLM1007  took-off"));
    checkTrace(*objectOf(m_flight.callsign), 200);
}

// Down to 300 ft above the airport, then away: the climb configuration once, no flare.
TEST_F(Arrival, AGoAroundConfiguresForTheClimbOnceAndClimbsAway)
{
    rtsim::RunwayArrival a;
    a.goAroundFt = 300;
    m_flight = rtsim::runwayArrival(kLat, kLon, kElevation, kT0, a);
    start({m_flight});
    double lowest = 1e9, last = 0;
    bool flared = false, landed = false;
    runWatching(m_flight, m_flight.end() - kT0 + 20, m_seen, [&](const LiveAct& act) {
        lowest = std::min(lowest, act.heightAgl);
        last = act.heightAgl;
        flared = flared || act.flareStage > 0;
        landed = landed || act.onGround;
    });
    EXPECT_EQ(m_seen.phaseList(), (std::vector<int32_t>{Airborne}));
    EXPECT_FALSE(flared || landed);
    EXPECT_GT(lowest, 250);
    EXPECT_LT(lowest, 400);
    EXPECT_GT(last, 1500);
    const int32_t configured = eventCycle("THROTTLE_SET 4914");
    ASSERT_GT(configured, 0);
    // After the approach configuration: the climb configuration, and no second one.
    const std::vector<std::string> after = m_seen.words({"THROTTLE_SET", "GEAR_SET", "FLAPS_SET"}, configured + 1);
    const std::vector<std::string> climb{"THROTTLE_SET 16383", "GEAR_SET 0", "FLAPS_SET 0"};
    ASSERT_GE(after.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(after.begin(), after.begin() + 3), climb);
    EXPECT_EQ(std::count(after.begin(), after.end(), "THROTTLE_SET 16383"), 1);
    EXPECT_EQ(std::count(after.begin(), after.end(), "THROTTLE_SET 4914"), 0);
    checkTrace(*objectOf(m_flight.callsign), 200);
}

// The ground data serve all aircraft at once: the fast polling lasts while any
// act still flares, and ends with an act removed in its flare.
TEST_F(Arrival, TheFastPollingLastsUntilTheLastFlareEnds)
{
    const auto [one, two] = rtsim::arrivalsFlaringTogether(kLat, kLon, kElevation, kT0, 1);
    int32_t twoFlares = -1, twoDown = -1;
    play({one, two}, 20, [&](const LiveAct&) {
        const LiveAct* b = act(two);
        if (b && b->flareStage > 0 && twoFlares < 0)
            twoFlares = g_cycleCount.load();
        if (b && b->onGround && twoDown < 0)
            twoDown = g_cycleCount.load();
    });
    const Cycle* oneDown = first([](const Cycle& c) { return c.onGround; });
    ASSERT_TRUE(oneDown);
    ASSERT_GT(twoFlares, 0);
    EXPECT_LT(twoFlares, oneDown->cycle);
    EXPECT_GT(twoDown, oneDown->cycle + 60);
    const std::vector<int32_t> between = gapsBetween(oneDown->cycle, twoDown);
    ASSERT_GE(between.size(), 3u);
    EXPECT_TRUE(std::all_of(between.begin(), between.end(), [](int32_t g) { return g == 20; }));
    const std::vector<int32_t> after = gapsBetween(twoDown + 100, m_cycles.back().cycle);
    ASSERT_GT(after.size(), 10u);
    EXPECT_TRUE(std::all_of(after.begin(), after.end(), [](int32_t g) { return g == 100; }));
}

TEST_F(Arrival, AnActRemovedInItsFlareEndsTheFastPolling)
{
    const rtsim::ScriptedFlight f = rtsim::runwayArrival(kLat, kLon, kElevation, kT0);
    start({f});
    int32_t removed = -1;
    runNoting(f.end() - kT0 + 30, [&] {
        for (LiveAct& a : g_liveActs)
            if (removed < 0 && a.status == InSim && a.flareStage == 2) {
                removed = g_cycleCount.load();
                gf_removeAct(a);
            }
    });
    ASSERT_GT(removed, 0);
    EXPECT_EQ(gapsBetween(removed - 100, removed).back(), 20);
    // The rest of its records would make a new act 30 s on: 25 s are watched.
    const std::vector<int32_t> after = gapsBetween(removed + 100, removed + 2500);
    ASSERT_GE(after.size(), 20u);
    EXPECT_TRUE(std::all_of(after.begin(), after.end(), [](int32_t g) { return g == 100; }));
    EXPECT_FALSE(g_flareActive);
}

}  // namespace
