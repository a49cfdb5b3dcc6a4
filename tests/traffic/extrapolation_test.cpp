// Guessed entries of a dry buffer: how many, how far and how fast by phase,
// the hold of a taxiing act and the week entry of a parked one.

#include <functional>

#include <gtest/gtest.h>

#include "foundation/settings_catalogue.h"
#include "parking/parking.h"
#include "realtraffic/query_box.h"
#include "traffic/flight_phases.h"
#include "traffic/motion.h"
#include "traffic/traffic.h"
#include "engine_fixture.h"

namespace {

// One nautical mile along a meridian, in degrees of latitude.
constexpr double kNm = 1.0 / 60;

struct Guess {
    double groundSpeed, verticalSpeed, altitude;
    int32_t step;  // cycles after the entry before
};

class Extrapolation : public EngineTest {
protected:
    // The user stands half a degree, or 30 nm, north of the acts at 50 N, which is inside the 40
    // nm range. Cases that test the range move one or the other.
    void SetUp() override
    {
        EngineTest::SetUp();
        m_range = g_trafficRangeNm.load();
        g_trafficRangeNm = 40;
        g_autoRangeAtAirport = 0;
        placeUser(50.5, 8);
    }
    void TearDown() override
    {
        g_trafficRangeNm = m_range;
        g_autoRangeAtAirport = 0;
        MAX_HOLDING_MINUTES.resetToDefault();
        EngineTest::TearDown();
    }
    // Extrapolates until the act is to go; each guessed entry is reached on time.
    static std::vector<Guess> guesses(LiveAct& act, size_t limit = 20)
    {
        // Does what the moving act would do: takes the entry just guessed at index 1, puts the act
        // and the clock there and drops the old front, so that the buffer is dry again for the
        // next guess. The limit ends the loop if the act would go on being extrapolated.
        std::vector<Guess> out;
        while (out.size() < limit && extrapolate(act)) {
            const PosEntry& front = act.buffer.at(0);
            const PosEntry& e = act.buffer.at(1);
            out.push_back({e.groundSpeed, e.verticalSpeed, e.altitude, e.dueCycle - front.dueCycle});
            act.lat = e.lat;
            act.lon = e.lon;
            act.altitude = e.altitude;
            g_cycleCount = e.dueCycle;
            act.buffer.pop_front();
        }
        return out;
    }
    double m_range = 0;
};

// The entry is due at cycle 1000, where the fixture's counter starts, so the act has just run out
// of data.
LiveAct groundAct(int32_t phase, double groundSpeed)
{
    LiveAct act = actWith({posAt(50, 8, 1000, groundSpeed)});
    act.phase = phase;
    act.radius = 0.01;
    return act;
}

LiveAct airAct(double groundSpeed, double altitude = 5000, int32_t category = 2)
{
    LiveAct act = actWith({posAt(50, 8, 1000, groundSpeed, altitude)}, category);
    act.radius = 0.01;
    return act;
}

// Plays each case until no more entries are guessed. Acts on the ground get ten entries 300 cycles
// apart, those in the air eight entries 800 cycles apart, and refused ones none. In plain flight
// each guess is 5 percent slower than the one before: 200, 190, 180.5.
TEST_F(Extrapolation, CountsSpeedsAndStepsByPhase)
{
    struct Case {
        const char* name;
        std::function<LiveAct()> make;
        std::vector<double> speeds;  // of the guessed entries, in order
        int32_t step;
        // A vertical speed of -1 means that the case does not check it.
        double verticalSpeed, climbPerEntry;
    } cases[] = {
        {"pushing back", [] { return groundAct(PushBack, 3); }, std::vector<double>(10, 0), 300, 0, 0},
        {"in the air", [] { return airAct(200); },
         {190, 180.5, 171.475, 162.90125, 154.7561875, 147.018378125, 139.66745921875, 132.6840862578125}, 800, 0, 0},
        {"light aircraft switched off", [] {
             LIGHT_AIRCRAFT.setValue(false);
             return airAct(100, 3000, 0);
         }, {}, 0, 0, 0},
        {"automatic airport range", [] {
             g_autoRangeAtAirport = 1;
             return airAct(200);
         }, {}, 0, 0, 0},
        {"user position unknown", [this] {
             // A user at 0, 0 counts as unknown, so the range check is left out: the act at 70 N
             // still gets its eight entries with a range of 40 nm.
             placeUser(0, 0);
             LiveAct a = airAct(200);
             a.lat = 70;
             return a;
         }, {190, 180.5, 171.475, 162.90125, 154.7561875, 147.018378125, 139.66745921875, 132.6840862578125}, 800, 0, 0},
        {"19.8 nm from the user at 20.4 nm range", [] {
             // At 19.8 nm the act is still extrapolated and at 20 nm, in the next case, it is not,
             // so the limit lies a little inside the 20.4 nm range. The speed also shows the lower
             // bound: 5 percent off 0.5 kt would give 0.475, but 1 is used.
             g_trafficRangeNm = 20.4;
             LiveAct a = airAct(0.5);
             a.lat = 50.5 - 19.8 * kNm;
             return a;
         }, std::vector<double>(8, 1), 800, 0, 0},
        {"20 nm from the user at 20.4 nm range", [] {
             g_trafficRangeNm = 20.4;
             LiveAct a = airAct(200);
             a.lat = 50.5 - 20 * kNm;
             return a;
         }, {}, 0, 0, 0},
        {"rolling out at 150 kt", [] {
             // The roll-out slows in steps that depend on the speed, from 150 to 100, 80, 60 and
             // 30, and then stays at 20.
             LiveAct a = groundAct(Taxi, 150);
             a.rollingOut = 1;
             return a;
         }, {100, 80, 60, 30, 20, 20, 20, 20, 20, 20}, 300, 0, 0},
        {"take-off roll at 120 kt", [] {
             // The take-off roll speeds up from 120 to 150 and 170 and is held at 180.
             LiveAct a = groundAct(Taxi, 120);
             a.takeOffRoll = 1;
             return a;
         }, {150, 170, 180, 180, 180, 180, 180, 180, 180, 180}, 300, -1, 0},
        {"taking off in the air", [] {
             // 1500 ft a minute over 800 cycles, which are 8 seconds, gives the 200 ft climbed per
             // entry.
             LiveAct a = airAct(200, 500);
             a.phase = TakeOff;
             return a;
         }, {190, 180.5, 171.475, 162.90125, 154.7561875, 147.018378125, 139.66745921875, 132.6840862578125}, 800,
         1500, 200},
        {"on approach", [] {
             // On approach a guess loses 10 percent, 150 to 135 to 121.5, until the fifth entry;
             // from 88.5735 on the speed is kept.
             LiveAct a = airAct(150, 3000);
             a.onApproach = 1;
             return a;
         }, {135, 121.5, 109.35, 98.415, 88.5735, 88.5735, 88.5735, 88.5735}, 800, -667, -80.04},
        {"flaring", [] {
             // Slows down as on approach, but the altitude stays at 30 because no descent is
             // guessed in the flare.
             LiveAct a = airAct(150, 30);
             a.onApproach = 1;
             a.flareStage = 2;
             return a;
         }, {135, 121.5, 109.35, 98.415, 88.5735, 88.5735, 88.5735, 88.5735}, 800, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The make functions change settings, range and user position, so these go back to the
        // common start before the next act is made.
        LIGHT_AIRCRAFT.resetToDefault();
        g_autoRangeAtAirport = 0;
        g_trafficRangeNm = 40;
        placeUser(50.5, 8);
        g_cycleCount = 1000;
        LiveAct act = c.make();
        const double startAltitude = act.buffer[0].altitude;
        const std::vector<Guess> got = guesses(act);
        ASSERT_EQ(got.size(), c.speeds.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i].groundSpeed, c.speeds[i], 1e-9) << i;
            EXPECT_EQ(got[i].step, c.step) << i;
            if (c.verticalSpeed != -1) {
                EXPECT_EQ(got[i].verticalSpeed, c.verticalSpeed) << i;
            }
            // The climb adds up from entry to entry: the act taking off at 500 ft is expected at
            // 700, 900 and so on up to 2100.
            EXPECT_NEAR(got[i].altitude, startAltitude + c.climbPerEntry * static_cast<double>(i + 1), 1e-9) << i;
        }
        // The count is -1 once the guesses are used up and stays 0 if none was made. Either way a
        // further call must refuse again.
        EXPECT_EQ(act.extrapolationCount, got.empty() ? 0 : -1);
        EXPECT_FALSE(extrapolate(act));  // used up for good
    }
}

// From 50 kt the guesses go to 80, 110 and 150. The reported 300 ft a minute is kept for the first
// two and becomes 600 at 150, while the altitude stays on the ground.
TEST_F(Extrapolation, TakeOffRollGuessesKeepTheReportedClimbUntilFast)
{
    LiveAct act = groundAct(Taxi, 50);
    act.takeOffRoll = 1;
    act.buffer[0].verticalSpeed = 300;
    const std::vector<Guess> got = guesses(act, 3);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].groundSpeed, 80);
    EXPECT_EQ(got[0].verticalSpeed, 300);
    EXPECT_EQ(got[1].groundSpeed, 110);
    EXPECT_EQ(got[1].verticalSpeed, 300);
    EXPECT_EQ(got[2].groundSpeed, 150);
    EXPECT_EQ(got[2].verticalSpeed, 600);
    EXPECT_EQ(got[2].altitude, 0);
}

TEST_F(Extrapolation, GuessedEntriesGoOnAlongTheHeading)
{
    LiveAct act = airAct(360);
    act.heading = 0;  // north
    ASSERT_TRUE(extrapolate(act));
    const PosEntry& e = act.buffer[1];
    // The distance is flown at the guessed speed, not the reported one: 360 less 5 percent is 342
    // kt, which over 8 seconds makes 0.76 nm.
    EXPECT_NEAR(gf_distanceNm(LatLon{50, 8}, LatLon{e.lat, e.lon}), 8.0 / 3600 * 342, 1e-9);
    EXPECT_NEAR(e.lon, 8, 1e-12);
    EXPECT_GT(e.lat, 50);
    EXPECT_FALSE(e.stationary);
}

TEST_F(Extrapolation, ATaxiingActHoldsUpToTheLimitThenGoes)
{
    MAX_HOLDING_MINUTES.setValue(1);
    for (int32_t phase : {Taxi, PushedBack}) {
        LiveAct act = groundAct(phase, 10);
        act.category = 5;
        HELICOPTERS.setValue(false);  // a taxiing helicopter still holds
        ASSERT_TRUE(extrapolate(act));
        EXPECT_TRUE(act.holding);
        EXPECT_EQ(act.holdStartCycle, 1000);
        ASSERT_EQ(act.buffer.size(), 2u);
        EXPECT_TRUE(act.buffer[1].stationary);
        EXPECT_EQ(act.buffer[1].groundSpeed, 0);
        EXPECT_EQ(act.buffer[1].dueCycle, 1300);
        EXPECT_EQ(act.extrapolationCount, 1);
        act.buffer.pop_front();
        // A minute is 6000 cycles and whole minutes are counted. With a limit of 1, the hold that
        // began at 1000 still goes on at 12999 and ends at 13000.
        g_cycleCount = 1000 + 2 * 6000 - 1;  // one whole minute more than the limit not yet reached
        EXPECT_TRUE(extrapolate(act));
        act.buffer.pop_front();
        // A further guess keeps the first start of the hold; if it began anew, the limit would not
        // be reached.
        EXPECT_EQ(act.holdStartCycle, 1000);
        g_cycleCount = 1000 + 2 * 6000;
        EXPECT_FALSE(extrapolate(act)) << phase;
        g_cycleCount = 1000;
        HELICOPTERS.resetToDefault();
    }
}

// The radii add up to 0.03 nm and the act needs 1.2 times that, 0.036 nm, from the taxiing one. At
// 1.19 times, 0.0357 nm, it has to go and its hold is cleared; at 1.21 times, 0.0363 nm, the hold
// goes on from its old start.
TEST_F(Extrapolation, AHoldInATaxiingActsWayEndsTheAct)
{
    struct Case {
        double apartTimesSum;
        bool holds;
    } cases[] = {{1.19, false}, {1.21, true}};
    for (const Case& c : cases) {
        g_liveActs.clear();
        LiveAct& other = addLive(0x500001, InSim, "A320", posAt(50, 8, 5000, 10));
        other.onGround = 1;
        other.phase = Taxi;
        other.radius = 0.02;
        LiveAct act = groundAct(PushedBack, 0);
        act.lat = 50 + c.apartTimesSum * (0.01 + 0.02) * kNm;
        act.holding = 1;
        act.holdStartCycle = 900;
        EXPECT_EQ(extrapolate(act), c.holds) << c.apartTimesSum;
        EXPECT_EQ(act.holding != 0, c.holds);
        EXPECT_EQ(act.holdStartCycle, c.holds ? 900 : 0);
    }
}

// A week is 7 * 24 * 60 minutes of 6000 cycles, or 60480000. The stand is freed as soon as the
// entry is guessed, not when it falls due, and once it is reached no second week follows.
TEST_F(Extrapolation, AParkedActKeepsItsStandAWeekAndFreesIt)
{
    addStand(3, 50, 8, true);
    LiveAct act = groundAct(Parked, 0);
    act.standId = 3;
    act.seenAtStand = 1;
    ASSERT_TRUE(extrapolate(act));
    ASSERT_EQ(act.buffer.size(), 2u);
    EXPECT_EQ(act.buffer[1].dueCycle, 1000 + 60480000);
    EXPECT_TRUE(act.buffer[1].stationary);
    EXPECT_FALSE(standOccupied(3));
    EXPECT_FALSE(act.seenAtStand);
    act.buffer.pop_front();
    g_cycleCount = 1000 + 60480000;
    EXPECT_FALSE(extrapolate(act));
}

}  // namespace
