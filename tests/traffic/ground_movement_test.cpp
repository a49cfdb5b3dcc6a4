// Ground legs: take-off throttle and rotation, leaving a stand by push-back or
// pull-out, the push stages, and the first legs after touchdown or a stand.

#include <cmath>

#include <gtest/gtest.h>

#include "foundation/settings_catalogue.h"
#include "parking/parking.h"
#include "traffic/flight_phases.h"
#include "traffic/motion.h"
#include "traffic/traffic.h"
#include "engine_fixture.h"
#include "phase_events.h"

namespace {

// Runs the ground-leg functions on hand-built acts and checks the phase, position buffer and
// simulator events they leave behind. A leg has two steps: prepareGroundLeg settles the path and
// may rewrite the buffer, as when an act leaves its stand, and setUpGroundLeg derives speed,
// throttle and rotation from the front entry and those ahead. Push-back, the start of a roll and
// the rotation are also called directly. Events collect in a shared queue, so tests drain it with
// takeEvents just before the step they measure. Stands and the park airport are globals that the
// cases set up themselves.
constexpr double kDeg = 0.017453292519943295;
using Words = std::vector<std::string>;

double distanceNm(double lat0, double lon0, double lat1, double lon1)
{
    return gf_distanceNm(LatLon{lat0, lon0}, LatLon{lat1, lon1});
}

// bearingTo answers in radians; dividing by kDeg gives degrees, to compare with values such as
// 270.
double bearingDeg(double lat0, double lon0, double lat1, double lon1)
{
    return LatLon{lat0, lon0}.bearingTo(LatLon{lat1, lon1}) / kDeg;
}

class GroundLeg : public EngineTest {
protected:
    void TearDown() override
    {
        // The go-around test fills this global, and it decides what the take-off log line says, so
        // it is emptied before the next test.
        g_parkAirport = Airport{};
        EngineTest::TearDown();
    }
    // A taxiing act on its take-off roll from the front entry to the rest.
    static LiveAct rollAct(double g0, std::vector<PosEntry> rest, int32_t category = 2)
    {
        // The front entry is due at cycle 1000 with ground speed g0. The rest is appended
        // unchanged, so those entries bring their own due cycles.
        LiveAct act = actWith({posAt(50, 8, 1000, g0)}, category);
        act.buffer.insert(act.buffer.end(), rest.begin(), rest.end());
        act.takeOffRoll = 1;
        // The altitudeStep expected below when a rotating act has no usable climb in its data.
        act.climbCap = 0.5;
        act.rotationSteps = 250;
        act.rotationPitch = -5 * kDeg;
        return act;
    }
    // An entry due at 2000 and 0.6 nm north of the front. Height and vertical speed are set
    // separately, so a case can be climbing yet on the ground, or level yet airborne.
    static PosEntry ahead(double gs, double vs, double altitude)
    {
        PosEntry e = posAt(50.01, 8, 2000, gs, altitude);
        e.verticalSpeed = vs;
        return e;
    }
    // The act parked on stand 7 (heading 90 degrees, radius 0.02 nm) at 50 N 8 E.
    LiveAct parkedAct()
    {
        // Parkpos takes its radius in metres, hence the 1852, while act.radius below is in
        // nautical miles. A further call adds a second stand 7, so looping tests clear
        // g_parkposList first.
        Parkpos stand("B7", {}, 50, 8, 90 * kDeg, 0.02 * 1852, false, false, false);
        stand.number = 7;
        g_parkposList.push_back(std::move(stand));
        LiveAct act = actWith({posAt(50, 8, 1000, 0)});
        act.phase = Parked;
        act.standId = 7;
        act.standLat = 50;
        act.standLon = 8;
        act.standHeading = 90 * kDeg;
        act.heading = 90 * kDeg;
        act.radius = 0.01;
        act.pushSpeed = 3;
        act.leaveStandPending = 1;
        // A leftover turn of 40 degrees, so that a test can see it cleared when the act leaves the
        // stand.
        act.groundTurning = 1;
        act.groundTurnDeg = 40;
        return act;
    }
};

// Both ends of the leg count. From 14 to 19 kt the throttle stays idle, 15 kt at the front gives
// 30 percent of 16383, 25 kt ahead gives half, and 25 kt at the front gives full. Category 5, the
// helicopter, gets full throttle even at 0 kt.
TEST_F(GroundLeg, TakeOffRollThrottleBySpeed)
{
    struct Case {
        double g0, g1;
        int32_t category;
        Words expected;
    } cases[] = {
        {14, 19, 2, {"THROTTLE 0"}},    {15, 0, 2, {"THROTTLE 4914"}}, {0, 25, 2, {"THROTTLE 8191"}},
        {25, 0, 2, {"THROTTLE 16383"}}, {0, 0, 5, {"THROTTLE 16383"}},
    };
    for (const Case& c : cases) {
        LiveAct act = rollAct(c.g0, {posAt(50.001, 8, 2000, c.g1)}, c.category);
        takeEvents();
        setUpGroundLeg(act);
        EXPECT_EQ(phaseEvents(takeEvents()), c.expected) << c.g0 << "/" << c.g1;
    }
}

// Rotation needs 43 kt at the front and support from the data ahead: either the entries climb, or
// they are airborne and at Vr, here 150 kt. At 149 kt, or at 150 kt on the ground, level data are
// not enough. The helicopter rotates on an airborne entry that is level and has no speed.
TEST_F(GroundLeg, RotationBySpeedClimbAndAirborneEntriesAhead)
{
    struct Case {
        const char* name;
        int32_t category;
        double g0;
        std::vector<PosEntry> rest;
        bool rotates;
        double altitudeStep;  // when it rotates; n is 1000
    } cases[] = {
        {"heavy at 42 kt", 3, 42, {ahead(160, 1000, 50), ahead(170, 1500, 150)}, false, 0},
        {"heavy at 43 kt, all climbing and airborne", 3, 43, {ahead(100, 1000, 50), ahead(110, 1500, 150)}, true, 0.05},
        {"heavy at 43 kt, all climbing, not airborne", 3, 43, {ahead(100, 1000, 0), ahead(110, 1500, 150)}, true, 0.5},
        {"heavy at 43 kt, level data at Vr and airborne", 3, 43, {ahead(150, 0, 50), ahead(160, 1500, 150)}, true, 0.5},
        {"heavy at 43 kt, level data below Vr", 3, 43, {ahead(149, 0, 50), ahead(160, 1500, 150)}, false, 0},
        {"heavy at 43 kt, level data on the ground", 3, 43, {ahead(150, 0, 0), ahead(160, 1500, 150)}, false, 0},
        {"helicopter at 43 kt", 5, 43, {ahead(0, 0, 50)}, true, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LiveAct act = rollAct(c.g0, c.rest, c.category);
        // From height 0, reaching 50 in 1000 cycles makes a step of 0.05. This is expected where
        // the next entry both climbs and is off the ground; the other rotating cases use the cap
        // of 0.5.
        act.altitude = 0;
        act.buffer[1].dueCycle = 2000;
        setUpGroundLeg(act);
        EXPECT_EQ(act.phase, c.rotates ? TakeOff : Taxi);
        if (c.rotates) {
            EXPECT_NEAR(act.altitudeStep, c.altitudeStep, 1e-12);
            EXPECT_EQ(act.takeOffCounter, 250);
            // The pitch is divided by the same 250 that starts takeOffCounter, so the full -5
            // degrees is reached as the counter runs out, at -0.02 degrees a step.
            EXPECT_NEAR(act.pitchStep, -5 * kDeg / 250, 1e-15);
        }
    }
}

// The choice compares the bearing of the last entry, seen from the stand, with the stand heading
// of 90 degrees. 7.99 E bears 270, 180 off, so the act is pushed back; 8.01 E lies straight ahead,
// so it pulls out. Due north is 90 off, and that limit still counts as a push-back.
TEST_F(GroundLeg, LeavingTheStandBackwardOrForwardByTheLastEntry)
{
    struct Case {
        const char* name;
        double lastLat, lastLon;
        int32_t phase;
    } cases[] = {
        {"west of the stand", 50, 7.99, PushBack},
        {"east of the stand", 50, 8.01, Taxi},
        {"exactly 90 degrees off", 50.01, 8, PushBack},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_parkposList.clear();
        LiveAct act = parkedAct();
        act.buffer.push_back(posAt(c.lastLat, c.lastLon, 3000, 5));
        prepareGroundLeg(act);
        EXPECT_EQ(act.phase, c.phase);
        EXPECT_FALSE(act.groundTurning);
        EXPECT_EQ(act.groundTurnDeg, 0);
        EXPECT_EQ(act.earlyWindow, 3000);
    }
}

// Follows one push from the stand through the midpoint to its end. pushBack lays P1 straight
// behind the stand and P3 to one side of it, and keeps P2, on the other side, in pendingPushEntry.
// The turn is settled at the midpoint, so both sides must be at hand until then.
TEST_F(GroundLeg, PushBackPathAndItsTurnAtTheMidpoint)
{
    struct Case {
        const char* name;
        bool known, clockwise;
        // North is written as 360 because 0 already means straight; the modulo in the check turns
        // it back into 0.
        int32_t sideBearingDeg;  // of the end point from P1; 0: straight
    } cases[] = {
        {"clockwise", true, true, 0 + 360},  // P2 at r + 90 (stand heading 90: r = 270, P2 due north)
        {"anticlockwise", true, false, 180},
        {"unknown", false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_parkposList.clear();
        LiveAct act = parkedAct();
        act.buffer.push_back(posAt(50, 7.99, 3000, 5));
        takeEvents();
        pushBack(act);
        EXPECT_EQ(phaseEvents(takeEvents()), Words{"LIGHTS 1101010"});
        ASSERT_EQ(act.buffer.size(), 4u);
        EXPECT_EQ(act.phase, PushBack);
        EXPECT_EQ(act.pushStage, 2);
        // These are copies, because the buffer is popped and rewritten further down while the
        // values are still compared.
        const PosEntry mid = act.buffer[1];
        const PosEntry e1 = act.buffer[2];
        const PosEntry p3 = act.buffer[3];
        EXPECT_NEAR(distanceNm(50, 8, e1.lat, e1.lon), 0.05, 1e-9);
        EXPECT_NEAR(bearingDeg(50, 8, e1.lat, e1.lon), 270, 0.01);
        EXPECT_NEAR(distanceNm(e1.lat, e1.lon, p3.lat, p3.lon), 0.01, 1e-9);
        EXPECT_LT(p3.lat, e1.lat);  // P3 south of P1, P2 north
        EXPECT_GT(act.pendingPushEntry.lat, e1.lat);
        EXPECT_LT(mid.dueCycle, e1.dueCycle);
        EXPECT_LT(e1.dueCycle, p3.dueCycle);
        // P2 is due at the same cycle as P3, so taking one for the other leaves the timing of the
        // push unchanged.
        EXPECT_EQ(act.pendingPushEntry.dueCycle, p3.dueCycle);
        // 0.05 nm at 3 kt takes 60 seconds. With 360000 cycles to the hour that is 6000 cycles, so
        // P1 is due at 7000.
        EXPECT_EQ(e1.dueCycle, 1000 + std::lround(0.05 / 3 * 360000));
        EXPECT_EQ(e1.groundSpeed, 3);

        // At the midpoint.
        act.buffer.pop_front();
        act.lat = mid.lat;
        act.lon = mid.lon;
        act.pushTurnKnown = c.known;
        act.pushTurnClockwise = c.clockwise;
        prepareGroundLeg(act);
        EXPECT_EQ(act.pushStage, 1);
        // The midpoint and one end point remain. A known turn drops P1 and curves to P2 or P3; an
        // unknown one drops P3 and ends at P1.
        ASSERT_EQ(act.buffer.size(), 2u);
        const PosEntry& end = act.buffer[1];
        if (c.sideBearingDeg == 0) {
            EXPECT_FALSE(act.curve.isSet());
            EXPECT_EQ(end.lat, e1.lat);
            EXPECT_EQ(end.lon, e1.lon);
        } else {
            EXPECT_TRUE(act.curve.isSet());
            EXPECT_EQ(act.curveTurnDeg, 90);
            EXPECT_NEAR(bearingDeg(e1.lat, e1.lon, end.lat, end.lon), c.sideBearingDeg % 360, 0.01);
        }
        setUpGroundLeg(act);
        // The act moves tail first during a push, which the leg speed shows by its sign.
        EXPECT_LT(act.legSpeed, 0);

        // At the end of the push.
        act.buffer.pop_front();
        // Doubles the end point, so the act has an entry ahead that lies where it already stands.
        act.buffer.push_back(act.buffer.front());
        takeEvents();
        prepareGroundLeg(act);
        EXPECT_EQ(phaseEvents(takeEvents()), (Words{"START", "FLAPS 3072"}));  // idle since the midpoint
        EXPECT_EQ(act.throttleIndex, 0);
        EXPECT_EQ(act.phase, PushedBack);
        EXPECT_EQ(act.pushedBackDistance, 900);
        EXPECT_FALSE(act.leaveStandPending);
    }
}

TEST_F(GroundLeg, PullOutGoesTwoRadiiAheadAndTaxis)
{
    LOG.setValue(true);
    LiveAct act = parkedAct();
    act.buffer.push_back(posAt(50, 8.01, 3000, 5));
    takeEvents();
    prepareGroundLeg(act);
    // Unlike a push-back, which begins with the lights alone, a pull-out starts the engines before
    // the act moves.
    EXPECT_EQ(phaseEvents(takeEvents()), (Words{"LIGHTS 1101010", "START", "THROTTLE 0", "FLAPS 3072"}));
    EXPECT_EQ(act.phase, Taxi);
    EXPECT_EQ(act.previousPhase, Parked);
    // The reported entry at 8.01 E has gone; the pull-out point, twice act.radius along the stand
    // heading, takes its place.
    ASSERT_EQ(act.buffer.size(), 2u);
    const PosEntry& p = act.buffer[1];
    EXPECT_NEAR(distanceNm(50, 8, p.lat, p.lon), 0.02, 1e-9);
    EXPECT_NEAR(bearingDeg(50, 8, p.lat, p.lon), 90, 0.01);
    EXPECT_FALSE(act.leaveStandPending);
    EXPECT_TRUE(logHas("B7      : TST123   pulling out"));
}

TEST_F(GroundLeg, APushBackWhoseStandIsGoneFollowsTheReportedPositions)
{
    LiveAct act = parkedAct();
    // The stand is removed after the act took its number, so stand 7 can no longer be found. No
    // path is built and no event sent, but the pending flag is cleared, so the act can start like
    // the Parked one in the next test.
    g_parkposList.clear();
    act.buffer.push_back(posAt(50, 7.99, 3000, 5));
    takeEvents();
    prepareGroundLeg(act);
    EXPECT_TRUE(takeEvents().empty());
    EXPECT_EQ(act.phase, Parked);
    EXPECT_EQ(act.buffer.size(), 2u);
    EXPECT_FALSE(act.leaveStandPending);
    EXPECT_FALSE(act.groundTurning);
}

TEST_F(GroundLeg, FirstLegAfterTouchdownOrStandTaxisWithoutThrottle)
{
    for (int32_t phase : {Airborne, Parked}) {
        LiveAct act = actWith({posAt(50, 8, 1000, 20), posAt(50.001, 8, 2000, 20)});
        act.phase = phase;
        act.leaveStandPending = 0;
        // A throttle setting other than idle, so that a reset to idle would show up as an event.
        act.throttleIndex = 3;
        act.rollingOut = 1;
        takeEvents();
        setUpGroundLeg(act);
        EXPECT_EQ(act.phase, Taxi);
        EXPECT_EQ(act.previousPhase, phase);
        EXPECT_TRUE(takeEvents().empty()) << phase;
        // The speed is that of the entries, not distance over time: 0.06 nm in 1000 cycles would
        // be 21.6 kt.
        EXPECT_EQ(act.legSpeed, 20);
    }
}

TEST_F(GroundLeg, TakeOffRollStartsWithSpoilersInFlapsAndLights)
{
    struct Case {
        const char* name;
        int32_t category;
        bool towed;
        Words events;
    } cases[] = {
        {"large", 2, false, {"THROTTLE 0", "SPOILERS 0", "FLAPS 3072", "LIGHTS 1111110"}},
        {"helicopter", 5, false, {"THROTTLE 0", "LIGHTS 1111110"}},
        {"towed large", 2, true, {"THROTTLE 0", "SPOILERS 0", "FLAPS 3072", "LIGHTS 1111110"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LiveAct act = actWith({posAt(50, 8, 1000, 30)}, c.category);
        act.towed = c.towed;
        // Marks of an earlier approach, landing and climb, set here so the roll can be seen to
        // clear them.
        act.onApproach = 1;
        act.landedHere = 1;
        act.climbConfigSet = 1;
        takeEvents();
        beginTakeOffRoll(act);
        EXPECT_EQ(phaseEvents(takeEvents()), c.events);
        EXPECT_TRUE(act.takeOffRoll);
        EXPECT_FALSE(act.onApproach || act.landedHere || act.climbConfigSet);
        EXPECT_EQ(act.lateWindow, 5000);
        EXPECT_EQ(act.earlyWindow, 3000);
        // Being towed does not stop the roll; the events are the same and the log gains a line.
        EXPECT_EQ(logHas("===> towed aircraft takes-off?"), c.towed);
    }
}

// An act still rolling out takes off again, so it gets full throttle at once instead of the idle
// setting of a normal roll start. The destination is logged only for a flight whose origin is the
// park airport: FRA matches its IATA code, MUC does not.
TEST_F(GroundLeg, RotationOutOfARollOutGoesAroundAtFullThrottle)
{
    LOG.setValue(true);
    g_parkAirport.code = "EDDF";
    g_parkAirport.iata = "FRA";
    struct Case {
        const char* callsign;
        const char* origin;
        bool to;
    } cases[] = {{"DLH1", "FRA", true}, {"DLH2", "MUC", false}};
    for (const Case& c : cases) {
        LiveAct act = rollAct(120, {ahead(130, 1000, 50)});
        act.identity.callsign = c.callsign;
        act.identity.route.origin = c.origin;
        act.identity.route.destination = "JFK";
        act.rollingOut = 1;
        act.landedHere = 1;
        act.throttleIndex = 0;
        act.flapsIndex = 3;
        // Leftovers of a turn, which must not carry on into the climb.
        act.headingStep = 0.01;
        act.curve.controlEast = 1;
        act.curve.controlNorth = 1;
        takeEvents();
        startRotation(act);
        EXPECT_EQ(phaseEvents(takeEvents()), (Words{"THROTTLE 16383", "SPOILERS 0", "FLAPS 3072"}));
        EXPECT_EQ(act.phase, TakeOff);
        EXPECT_FALSE(act.rollingOut || act.landedHere);
        EXPECT_FALSE(act.curve.isSet());
        EXPECT_EQ(act.headingStep, 0);
        // Ten blanks fill the column where a line about a parked act has its stand name and colon.
        const std::string line = std::string("          ") + c.callsign + "     took-off";
        EXPECT_TRUE(logHas(line)) << line;
        EXPECT_EQ(logHas(line + " to JFK"), c.to) << line;
    }
}

// With takeOffRoll still 0, startRotation first does the work of beginTakeOffRoll, giving the same
// four events. As the act is not rolling out, the throttle event is 0 and not 16383.
TEST_F(GroundLeg, AnUnreportedRollStartsWhenTheRotationDoes)
{
    LiveAct act = rollAct(50, {ahead(130, 1000, 50)});
    act.takeOffRoll = 0;
    takeEvents();
    startRotation(act);
    EXPECT_EQ(phaseEvents(takeEvents()), (Words{"THROTTLE 0", "SPOILERS 0", "FLAPS 3072", "LIGHTS 1111110"}));
    EXPECT_TRUE(act.takeOffRoll);
    EXPECT_EQ(act.phase, TakeOff);
}

}  // namespace
