// Air legs: altitude, pitch, heading and bank steps, lights and the approach
// and climb configurations, touchdown and roll-out.

#include <cmath>

#include <gtest/gtest.h>

#include "foundation/settings_catalogue.h"
#include "parking/parking.h"
#include "platform/simconnect/sim_control.h"
#include "realtraffic/weather_reader.h"
#include "simlink/sim_ids.h"
#include "traffic/flight_phases.h"
#include "traffic/motion.h"
#include "traffic/traffic.h"
#include "engine_fixture.h"
#include "phase_events.h"

namespace {

constexpr double kDeg = 0.017453292519943295;
using Words = std::vector<std::string>;

// Builds legs for setUpAirLeg and keeps two globals it depends on, the park airport and the QNH,
// from leaking between tests. A QNH of 1013 adds no correction to descentRate.
class AirLeg : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        g_qnh = 1013;
    }
    void TearDown() override
    {
        g_parkAirport = Airport{};
        g_qnh = 1013;
        EngineTest::TearDown();
    }
    // The field lies where legAct puts its front entry by default, so distances come from the
    // latitude a test passes; its 364 ft is the height a touchdown leg aims at.
    static void setParkAirport()
    {
        g_parkAirport.code = "EDDF";
        g_parkAirport.iata = "FRA";
        g_parkAirport.lat = 50;
        g_parkAirport.lon = 8;
        g_parkAirport.alt = 364;
    }
    // An act at the front entry with the next one due in n cycles.
    static LiveAct legAct(double frontAlt, double nextAlt, double heightAgl, int32_t category = 2, int32_t n = 1000,
                          double lat = 50)
    {
        // The next entry is 0.01 degree further north and n cycles later, so a plain step is the
        // whole change divided by n: 100 ft down over the default 1000 cycles is -0.1 ft per
        // cycle.
        PosEntry front = posAt(lat, 8, 1000, 140, frontAlt);
        PosEntry next = posAt(lat + 0.01, 8, 1000 + n, 140, nextAlt);
        LiveAct act = actWith({front, next}, category);
        act.altitude = frontAlt > 0 ? frontAlt : 400;
        act.onGround = 0;
        act.heightAgl = heightAgl;
        act.climbCap = 0.6;
        act.lowLightsSet = 1;  // the light sets are tested on their own
        return act;
    }
};

TEST_F(AirLeg, AltitudeStepByTheKindOfLeg)
{
    // A step comes from the data, from a rate in feet per minute divided by 6000 cycles, or from a
    // limit. A climb of 2000 ft in 1000 cycles would be 2 and is held to the climbCap of 0.6. A
    // touchdown leg from 1364 ft aims at the field's 364 ft and gives -1; at QNH 1020 it uses the
    // descent rate instead, the mean of -700 and -900 less 42, so -842.
    struct Case {
        const char* name;
        double frontAlt, nextAlt, heightAgl, frontVs, nextVs;
        bool approach, park;
        int32_t qnh;
        double expected;  // feet per cycle
        bool gearDown;
    } cases[] = {
        {"level approach data below 1000 ft", 1300, 1300, 900, 0, 0, true, true, 1013, -601.0 / 6000, false},
        {"level approach data above 1000 ft", 1600, 1600, 1200, 0, 0, true, true, 1013, 0, false},
        {"approach, data descend", 1300, 1200, 900, -600, -600, true, true, 1013, -0.1, false},
        {"low descent off approach climbs at the floor", 1300, 1200, 900, -600, -600, false, false, 1013, 0.2, false},
        {"low steep climb is capped", 1300, 3300, 900, 2000, 2000, false, true, 1013, 0.6, false},
        {"high descent follows the data", 6000, 5000, 5000, -600, -600, false, true, 1013, -1, false},
        {"high climb is capped", 6000, 8000, 5000, 2000, 2000, false, true, 1013, 0.6, false},
        {"touchdown with a park airport", 1364, 0, 900, -700, -700, true, true, 1013, (364 - 1364.0) / 1000, true},
        {"touchdown without a park airport", 1364, 0, 900, -700, -700, false, false, 1013, -601.0 / 6000, true},
        {"touchdown at high QNH", 1364, 0, 900, -700, -900, true, true, 1020, -842.0 / 6000, true},
        {"lift-off toward a higher entry", 0, 400, 50, 0, 1500, false, true, 1013, 0.4, false},
        {"lift-off toward a lower entry", 0, -50, 50, 0, 1500, false, true, 1013, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.park)
            setParkAirport();
        else
            g_parkAirport = Airport{};
        g_qnh = c.qnh;
        LiveAct act = legAct(c.frontAlt, c.nextAlt, c.heightAgl);
        // -50 is a marker that does not reach setUpAirLeg: it is replaced by an airborne entry at
        // altitude 0, which the altitude alone could not express.
        if (c.nextAlt < 0) {
            act.buffer[1].altitude = 0;
            act.buffer[1].airborne = 1;
        }
        if (c.frontAlt == 0)
            act.altitude = 0;
        act.buffer[0].verticalSpeed = c.frontVs;
        act.buffer[1].verticalSpeed = c.nextVs;
        act.onApproach = c.approach;
        act.climbConfigSet = 1;
        takeEvents();
        setUpAirLeg(act);
        EXPECT_NEAR(act.altitudeStep, c.expected, 1e-12);
        EXPECT_EQ(phaseEvents(takeEvents(), "GEAR 1").size(), c.gearDown ? 1u : 0u);
    }
}

// The entries alone would give -100 ft over 1000 cycles, so the kept -0.075 shows that a running
// flare owns both steps and a new leg must not overwrite them.
TEST_F(AirLeg, NothingOfTheAltitudeOrPitchChangesDuringAFlare)
{
    LiveAct act = legAct(400, 300, 38);
    act.onApproach = 1;
    act.flareStage = 2;
    act.altitudeStep = -0.075;
    act.pitchStep = 0.001;
    setUpAirLeg(act);
    EXPECT_EQ(act.altitudeStep, -0.075);
    EXPECT_EQ(act.pitchStep, 0.001);
}

// With the act in the air but ground entries ahead, the set-up drops those before the first
// airborne entry and climbs toward it: five entries, two of them on the ground after the front
// one, shrink to three. On approach, or with no airborne entry to find, the buffer stays whole and
// a fixed rate applies, 600 ft per minute down or 601 up.
TEST_F(AirLeg, GroundEntriesInTheAirLookAheadForTheClimb)
{
    auto ground = [](int32_t due, double vs) {
        PosEntry e = posAt(50, 8, due, 150, 0);
        e.verticalSpeed = vs;
        return e;
    };
    auto air = [](int32_t due, double alt) {
        PosEntry e = posAt(50.01, 8, due, 150, alt);
        e.verticalSpeed = 1500;
        return e;
    };
    struct Case {
        const char* name;
        std::vector<PosEntry> rest;  // after the front entry
        bool approach;
        size_t size;                 // buffer size after the leg set-up
        double expected;             // feet per cycle
    } cases[] = {
        {"entry 2 airborne (k = 3)", {ground(1500, 0), air(2000, 500), air(2500, 900)}, false, 3, -1},
        {"entry 3 airborne (k = 4)", {ground(1500, 0), ground(1800, 0), air(2500, 500), air(3000, 900)}, false, 3, -1},
        {"no airborne entry", {ground(1500, 200), ground(1800, 0), ground(2000, 0)}, false, 4, 601.0 / 6000},
        {"on approach", {ground(1500, 0), ground(1800, 0), air(2500, 500)}, true, 4, -600.0 / 6000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LiveAct act = legAct(0, 0, 50);
        act.buffer.resize(1);
        act.buffer[0].verticalSpeed = 300;
        act.altitude = 100;
        act.buffer.insert(act.buffer.end(), c.rest.begin(), c.rest.end());
        act.onApproach = c.approach;
        act.climbConfigSet = 1;
        takeEvents();
        setUpAirLeg(act);
        ASSERT_EQ(act.buffer.size(), c.size);
        EXPECT_EQ(phaseEvents(takeEvents(), "GEAR").front(), "GEAR 1");
        // An expected -1 without approach means the step is worked out below from the buffer,
        // because the airborne entry's due cycle is changed by the set-up.
        if (c.expected >= 0 || c.approach) {
            EXPECT_NEAR(act.altitudeStep, c.expected, 1e-12);
            continue;
        }
        // The airborne entry is next, retimed, and the steps lead to it.
        const PosEntry& next = act.buffer[1];
        EXPECT_TRUE(next.airborne);
        // At least 25 cycles count, so an entry almost due cannot give a huge step. From 100 to
        // 500 ft, 1000 cycles give 0.4 ft per cycle, while 500 would give 0.8 and are held to 0.6.
        const int32_t n = std::max(next.dueCycle - g_cycleCount.load(), 25);
        EXPECT_NEAR(act.altitudeStep, std::min((next.altitude - 100) / n, 0.6), 1e-12);
        EXPECT_NEAR(act.latStep, (next.lat - act.lat) / n, 1e-15);
    }
}

// A k of 3 looks at the third entry, index 2: with two entries there is none, and with three it is
// on the ground. Both calls return false and must leave the buffer as it was.
TEST_F(AirLeg, FindingAirborneDataNeedsEnoughEntries)
{
    LiveAct act = legAct(0, 0, 50);
    EXPECT_FALSE(findAirborneData(act, 3));
    EXPECT_EQ(act.buffer.size(), 2u);
    act.buffer.push_back(posAt(50.02, 8, 3000, 150, 0));
    EXPECT_FALSE(findAirborneData(act, 3));  // entry 2 is on the ground
    EXPECT_EQ(act.buffer.size(), 3u);
}

// A million cycles keep the per-cycle cap out of play, so the expected value times 1000000 is the
// pitch change in degrees: -3 for level flight, -11.8 for both climbs and 2.5 for both descents.
// Over 25 cycles -11.8 would need -0.472 a cycle, and the category cap takes over: -0.0075 in
// category 2, -0.005 in category 3.
TEST_F(AirLeg, PitchFollowsTheVerticalSpeedWithinTheCategoryCap)
{
    struct Case {
        double vs;
        int32_t category, n;
        double expectedDegPerCycle;
    } cases[] = {
        {2400, 2, 1000000, -11.8e-6}, {5000, 2, 1000000, -11.8e-6}, {0, 2, 1000000, -3e-6},
        {-3000, 2, 1000000, 2.5e-6},  {-6000, 2, 1000000, 2.5e-6},  {2400, 2, 25, -0.0075},
        {2400, 3, 25, -0.005},        {-3000, 4, 25, 0.03},
    };
    for (const Case& c : cases) {
        LiveAct act = legAct(5000, 5000, 4000, c.category, c.n);
        act.buffer[1].verticalSpeed = c.vs;
        setUpAirLeg(act);
        EXPECT_NEAR(act.pitchStep / kDeg, c.expectedDegPerCycle, 1e-9) << c.vs << " cat " << c.category;
    }
}

// The next entry reports 20 degrees while the track from it to the third entry is about 90, so the
// result tells which source was used. The reported heading is taken at 900 ft, and at 1500 ft on
// approach; at 1500 ft off approach, or without the flags, the track decides.
TEST_F(AirLeg, HeadingFromTheReportedNoseNearTheGroundElseTowardTheLegAfterNext)
{
    struct Case {
        const char* name;
        double heightAgl;
        bool approach, flags;
        double expectedDeg;  // whole heading change of the leg
    } cases[] = {
        {"low, true heading", 900, false, true, 20},
        {"1500 ft off approach", 1500, false, true, 90},
        {"1500 ft on approach", 1500, true, true, 20},
        {"low without heading flags", 900, false, false, 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setParkAirport();
        LiveAct act = legAct(3000, 3000, c.heightAgl);
        act.climbConfigSet = 1;
        act.onApproach = c.approach;
        act.heading = 0;
        PosEntry& next = act.buffer[1];
        next.trueHeading = 20 * kDeg;
        next.headingFlag = c.flags;
        next.trueHeadingValid = c.flags;
        next.bankValid = c.flags;
        next.bank = 10 * kDeg;
        act.buffer.push_back(posAt(50.01, 8.1, 3000, 140, 3000));  // due east of the next entry
        setUpAirLeg(act);
        EXPECT_NEAR(act.headingStep * 1000 / kDeg, c.expectedDeg, 0.1);
        // A reported bank is used even where the reported heading is not, as in the 1500 ft case
        // off approach.
        if (c.flags) {
            EXPECT_NEAR(act.bankStep * 1000 / kDeg, 10, 1e-9);
        }
    }
}

// Bank has the opposite sign to the turn: 10 degrees gives -10, and a turn of -50 stops at 30 in
// category 2. A turn of 50 within 25 cycles would need -1.2 a cycle and is cut to -0.02.
TEST_F(AirLeg, BankTowardTheTurnWithinTheCategoryLimits)
{
    struct Case {
        double turnDeg;
        int32_t category, n;
        double expectedDegPerCycle;
    } cases[] = {
        {10, 2, 1000000, -10e-6},  {-50, 2, 1000000, 30e-6}, {50, 3, 1000000, -20e-6},
        {100, 4, 1000000, -90e-6}, {50, 2, 25, -0.02},       {-50, 5, 25, 0.06},
    };
    for (const Case& c : cases) {
        LiveAct act = legAct(5000, 5000, 4000, c.category);
        setBankStep(act, c.turnDeg * kDeg, c.n);
        EXPECT_NEAR(act.bankStep / kDeg, c.expectedDegPerCycle, 1e-9) << c.turnDeg << " cat " << c.category;
    }
}

// The rate is the mean of both entries' vertical speeds, moved by 6 ft per minute for each hPa
// away from 1013: at 1020, -700 becomes -742, and at 1000 it becomes -622. A result too gentle is
// replaced by -601, as -542 is, while at 100 ft above ground -1542 is limited to -600.
TEST_F(AirLeg, DescentRateByQnhAndHeight)
{
    struct Case {
        int32_t qnh;
        double heightAgl, meanVs, expected;
    } cases[] = {
        {1020, 500, -700, -742}, {1020, 500, -500, -601}, {1013, 500, -1000, -1000},
        {1000, 500, -700, -622}, {1020, 100, -1500, -600},
    };
    for (const Case& c : cases) {
        g_qnh = c.qnh;
        LiveAct act = legAct(1000, 900, c.heightAgl);
        act.buffer[0].verticalSpeed = c.meanVs - 100;
        act.buffer[1].verticalSpeed = c.meanVs + 100;
        EXPECT_DOUBLE_EQ(descentRate(act), c.expected) << c.qnh << " " << c.heightAgl << " " << c.meanVs;
    }
}

TEST_F(AirLeg, LightSetsGoOutOncePerCrossingOfTenThousandFeet)
{
    LiveAct act = legAct(5000, 5000, 4500);
    act.lowLightsSet = 0;
    act.throttleIndex = 4;
    act.flapsIndex = 0;
    Words seen;
    for (double alt : {5000.0, 6000.0, 11000.0, 12000.0, 9000.0}) {
        act.buffer[0].altitude = alt;
        act.heightAgl = alt - 500;
        setUpAirLeg(act);
        Words w = phaseEvents(takeEvents());
        seen.push_back(std::to_string(static_cast<int>(alt)));
        // Below 10000 ft just the light events are kept; above, throttle and gear are kept too, so
        // the empty place after 12000 shows that the change at 11000 is sent once.
        for (const std::string& s : w)
            if (s.rfind("LIGHTS", 0) == 0 || alt >= 10000)
                seen.push_back(s);
    }
    EXPECT_EQ(seen, (Words{"5000", "LIGHTS 1111111", "6000", "11000", "LIGHTS 1100001", "THROTTLE 11468", "GEAR 0",
                           "12000", "9000", "LIGHTS 1111111"}));
}

// The height limit depends on the category: 2000 ft is low enough for category 3 but not for
// category 0, which configures at 600 ft. Configuring also gives up the stand, queues the act in
// g_liveCheckQueue and widens both windows to 3000.
TEST_F(AirLeg, ApproachConfigurationWithinTenMilesBelowTheCategoryHeight)
{
    struct Case {
        const char* name;
        int32_t category;
        double heightAgl, distanceNm;
        bool configures;
    } cases[] = {
        {"heavy at 2000 ft, 9 nm", 3, 2000, 9, true},
        {"light at 2000 ft, 9 nm", 0, 2000, 9, false},
        {"light at 600 ft, 9 nm", 0, 600, 9, true},
        {"heavy at 2000 ft, 12 nm", 3, 2000, 12, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setParkAirport();
        g_liveCheckQueue.clear();
        LiveAct act = legAct(3000, 2800, c.heightAgl, c.category, 1000, latNorth(50, c.distanceNm));
        act.buffer[0].verticalSpeed = -700;
        act.standId = 4;
        act.standLat = 50.001;
        act.takeOffCounter = 0;
        act.throttleIndex = 3;
        act.flapsIndex = 1;
        takeEvents();
        setUpAirLeg(act);
        const Words w = phaseEvents(takeEvents());
        if (!c.configures) {
            EXPECT_FALSE(act.onApproach);
            EXPECT_EQ(std::count(w.begin(), w.end(), "FLAPS 16383"), 0);
            continue;
        }
        EXPECT_EQ(w, (Words{"CABIN 0", "THROTTLE 4914", "FLAPS 16383", "GEAR 1"}));
        EXPECT_TRUE(act.onApproach);
        EXPECT_EQ(act.standId, 0);
        EXPECT_EQ(act.standLat, 0);
        EXPECT_EQ(act.takeOffCounter, 1);
        EXPECT_EQ(act.earlyWindow, 3000);
        EXPECT_EQ(act.lateWindow, 3000);
        EXPECT_EQ(g_liveCheckQueue, std::list<int32_t>{act.id});
        setUpAirLeg(act);  // once
        EXPECT_EQ(phaseEvents(takeEvents()), Words{"CABIN 0"});
    }
}

// Throttle index 4 in a climb goes to 11468, 70 percent of 16383, and index 3 in a descent to
// 8191, half of it. At 1500 ft a climb of 100 ft per minute sends flaps 3072 from index 0 and
// 10240 from index 1, while 200 leaves index 1 alone.
TEST_F(AirLeg, ClimbControlsStepThrottleGearAndFlaps)
{
    struct Case {
        const char* name;
        int32_t category;
        double heightAgl, frontVs;
        int32_t throttle, flaps;
        Words expected;
    } cases[] = {
        {"descending at climb power", 2, 3000, -300, 3, 0, {"CABIN 1", "THROTTLE 8191", "GEAR 0"}},
        {"climbing at full power", 2, 3000, 500, 4, 2, {"CABIN 1", "THROTTLE 11468", "GEAR 0", "FLAPS 0"}},
        {"level at 2200 ft", 2, 2200, 0, 2, 0, {"CABIN 1", "FLAPS 3072"}},
        {"level at 2200 ft with flaps", 2, 2200, 0, 2, 1, {"CABIN 1"}},
        {"low, flaps 0", 0, 1500, 100, 2, 0, {"CABIN 1", "FLAPS 3072"}},
        {"low, flaps 1", 0, 1500, 100, 2, 1, {"CABIN 1", "FLAPS 10240"}},
        {"low, climbing", 0, 1500, 200, 2, 1, {"CABIN 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LiveAct act = legAct(4000, 4000, c.heightAgl, c.category);
        act.buffer[0].verticalSpeed = c.frontVs;
        act.throttleIndex = c.throttle;
        act.flapsIndex = c.flaps;
        act.takeOffRoll = 1;
        act.earlyWindow = 3000;
        act.lateWindow = 1050;
        takeEvents();
        setUpAirLeg(act);
        EXPECT_EQ(phaseEvents(takeEvents()), c.expected);
        EXPECT_FALSE(act.takeOffRoll);
        // One leg narrows the windows: 3000 loses 100, and 1050 ends at 1000, the width a new act
        // starts with.
        EXPECT_EQ(act.earlyWindow, 2900);
        EXPECT_EQ(act.lateWindow, 1000);
    }
}

// An approach is given up by a climb of 700 ft per minute, by level flight 11 nm out, or by level
// flight with no park airport; level flight 5 nm out keeps it. The flare stage must go back to 0
// as well, since a set-up during a flare leaves the altitude and pitch steps alone.
TEST_F(AirLeg, ClimbConfigurationOnceWhenTheApproachIsAbandoned)
{
    struct Case {
        const char* name;
        double frontVs, distanceNm;
        bool approach, park, abandons;
    } cases[] = {
        {"climbing at 700 fpm", 700, 5, true, true, true},
        {"level beyond 10 nm on approach", 0, 11, true, true, true},
        {"level on approach without park airport", 0, 5, true, false, true},
        {"level on approach near the airport", 0, 5, true, true, false},
        {"climbing at 500 fpm", 500, 5, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.park)
            setParkAirport();
        else
            g_parkAirport = Airport{};
        LiveAct act = legAct(800, 900, 300, 2, 1000, latNorth(50, c.distanceNm));
        act.buffer[0].verticalSpeed = c.frontVs;
        act.onApproach = c.approach;
        act.flareStage = 1;
        act.throttleIndex = 1;
        act.flapsIndex = 3;
        takeEvents();
        setUpAirLeg(act);
        if (!c.abandons) {
            EXPECT_EQ(phaseEvents(takeEvents()), Words{"CABIN 0"});
            EXPECT_EQ(act.flareStage, 1);
            continue;
        }
        EXPECT_EQ(phaseEvents(takeEvents()), (Words{"CABIN 0", "THROTTLE 16383", "GEAR 0", "FLAPS 0"}));
        EXPECT_FALSE(act.onApproach);
        EXPECT_EQ(act.flareStage, 0);
        setUpAirLeg(act);
        EXPECT_EQ(phaseEvents(takeEvents()), Words{"CABIN 0"});
    }
}

class Landing : public AirLeg {
protected:
    void SetUp() override
    {
        AirLeg::SetUp();
        connectSim();
        m_object = addSimObject();
    }
    // Pitch and bank are off their ground values, so de-rotation has work to do: 3 degrees of
    // pitch and -2 of bank over 300 steps. The destination is the IATA code from setParkAirport,
    // which puts the origin in the landing log line.
    LiveAct flaringAct(int32_t category = 2)
    {
        LiveAct act = legAct(400, 0, 20, category);
        act.objectId = static_cast<int32_t>(m_object);
        act.flareStage = 3;
        act.onApproach = 1;
        act.heading = 1.0;
        act.pitch = -4 * kDeg;
        act.bank = 2 * kDeg;
        act.staticPitch = -1 * kDeg;
        act.deRotationSteps = 300;
        act.identity.route.origin = "LHR";
        act.identity.route.destination = "FRA";
        return act;
    }
    simstandin::ObjectInfo object() const { return *simstandin::object(m_object); }
    DWORD m_object = 0;
};

// The lever is 100 after a plain touchdown and -100 with reversers, both with spoilers at 100. In
// the table 0 means that no control data is sent, as for category 0, which gets the spoiler event
// alone; the helicopter gets the data without the event.
TEST_F(Landing, TouchdownInAFlareOrOnApproach)
{
    LOG.setValue(true);
    setParkAirport();
    struct Case {
        const char* name;
        int32_t category;
        bool reversers, inFlare, onApproach;
        Words events;
        double lever;  // 0: no set data
    } cases[] = {
        {"large in its flare", 2, false, true, true, {"SPOILERS 16383"}, 100},
        {"large with reversers, on approach", 2, true, false, true, {"SPOILERS 16383"}, -100},
        {"light", 0, false, true, true, {"SPOILERS 16383"}, 0},
        {"helicopter", 5, false, true, true, {}, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        simstandin::clearRecords();
        g_liveCheckQueue.clear();
        LiveAct act = flaringAct(c.category);
        act.reversers = c.reversers;
        act.flareStage = c.inFlare ? 3 : 0;
        act.onApproach = c.onApproach;
        takeEvents();
        onLanded(act);
        EXPECT_EQ(phaseEvents(takeEvents()), c.events);
        const auto data = object().setData;
        if (c.lever == 0) {
            EXPECT_EQ(data.count(DEF_CONTROLS), 0u);
        } else {
            EXPECT_EQ(object().spoilers, 100);
            EXPECT_EQ(object().throttle1, c.lever);
            EXPECT_EQ(object().throttle2, c.lever);
        }
        EXPECT_TRUE(act.onGround && act.deRotating && act.rollingOut && act.landedHere);
        EXPECT_FALSE(act.onApproach);
        EXPECT_EQ(act.touchdownHeading, 1.0);
        EXPECT_NEAR(act.pitchStep, 3 * kDeg / 300, 1e-15);
        EXPECT_NEAR(act.bankStep, -2 * kDeg / 300, 1e-15);
        EXPECT_EQ(g_liveCheckQueue, std::list<int32_t>{act.id});
    }
    EXPECT_TRUE(logHas("          TST123   landed from LHR"));
}

// Without flare or approach the act is put on the ground and its descent stopped, but no roll-out
// starts and no event goes out. An act being removed or taking off stays as it was, even with
// onApproach set.
TEST_F(Landing, TouchdownOutsideAnApproachOnlyPutsTheActDown)
{
    struct Case {
        const char* name;
        int32_t status, phase;
        bool approach, down;
    } cases[] = {
        {"neither flare nor approach", InSim, Airborne, false, true},
        {"removing", Removing, Airborne, true, false},
        {"taking off", InSim, TakeOff, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LiveAct act = flaringAct();
        act.flareStage = 0;
        act.onApproach = c.approach;
        act.status = c.status;
        act.phase = c.phase;
        act.altitudeStep = -0.1;
        act.takeOffCounter = 5;
        takeEvents();
        onLanded(act);
        EXPECT_TRUE(takeEvents().empty());
        EXPECT_FALSE(act.rollingOut);
        EXPECT_EQ(act.onGround != 0, c.down);
        EXPECT_EQ(act.altitudeStep, c.down ? 0 : -0.1);
        EXPECT_EQ(act.takeOffCounter, c.down ? 1 : 5);
    }
}

// MUC is not the park airport, so the log line names no origin. A count of 0 cannot be divided by:
// pitchStep then takes staticPitch itself and bankStep is 0.
TEST_F(Landing, TouchdownRouteTextAndAZeroDeRotationCount)
{
    LOG.setValue(true);
    setParkAirport();
    LiveAct act = flaringAct();
    act.identity.callsign = "DLH4";
    act.identity.route.destination = "MUC";
    act.deRotationSteps = 0;
    onLanded(act);
    EXPECT_TRUE(logHas("          DLH4     landed"));
    EXPECT_FALSE(logHas("DLH4     landed from"));
    EXPECT_TRUE(logHas("DLH4 ! onGround slots 0.0"));
    EXPECT_EQ(act.pitchStep, act.staticPitch);
    EXPECT_EQ(act.bankStep, 0);
}

// 15 degrees off the touchdown heading either way ends the roll-out, 14 does not. Slowing to 90 kt
// in category 2, or 60 kt in category 0, cleans up spoilers and flaps while the act keeps rolling.
TEST_F(Landing, RollOutTurnsOffAtFifteenDegreesAndCleansUpAtNinetyKnots)
{
    struct Case {
        const char* name;
        double turnDeg, groundSpeed;
        int32_t category;
        Words events;
        bool stillRolling, controlsReset;
    } cases[] = {
        {"14 degrees at 120 kt", 14, 120, 2, {}, true, false},
        {"15 degrees", 15, 120, 2, {"FLAPS 0", "THROTTLE 0", "SPOILERS 0", "LIGHTS 1101011"}, false, true},
        {"15 degrees the other way", -15, 120, 2, {"FLAPS 0", "THROTTLE 0", "SPOILERS 0", "LIGHTS 1101011"}, false, true},
        {"helicopter turns off", 15, 50, 5, {"THROTTLE 16383", "LIGHTS 1101011"}, false, true},
        {"90 kt", 0, 90, 2, {"SPOILERS 0", "FLAPS 3072"}, true, true},
        {"light at 60 kt", 0, 60, 0, {"SPOILERS 0", "FLAPS 3072"}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        simstandin::clearRecords();
        LiveAct act = flaringAct(c.category);
        act.onGround = 1;
        act.rollingOut = 1;
        act.touchdownHeading = 1.0;
        act.heading = 1.0 + c.turnDeg * kDeg;
        act.buffer[0].groundSpeed = c.groundSpeed;
        act.flapsIndex = 3;
        act.throttleIndex = 5;
        // Set to 100 first so that a reset to 0 can be told from controls left alone, as in the 60
        // kt case of category 0.
        lf_setControls(act, 100, 100);
        takeEvents();
        rollOutStep(act);
        EXPECT_EQ(phaseEvents(takeEvents()), c.events);
        EXPECT_EQ(act.rollingOut != 0, c.stillRolling);
        EXPECT_EQ(object().spoilers, c.controlsReset ? 0 : 100);
        EXPECT_EQ(object().throttle1, c.controlsReset ? 0 : 100);
    }
}

}  // namespace
