// Segment start, retiming, curves and the per-cycle integrator of live acts.

#include <cmath>

#include <gtest/gtest.h>

#include "traffic/motion.h"
#include "traffic/traffic.h"
#include "engine_fixture.h"

namespace {

// Angles in LiveAct are radians, while the test tables use degrees.
constexpr double kDeg = 0.017453292519943295;
constexpr double kNm = 1.0 / 60;  // degrees of latitude per nautical mile

class Motion : public EngineTest {};

// A leg gets at least 25 cycles, even when its target is due sooner or long past. For the overdue
// entry the due cycle is only raised to now, 1000, but the steps are still sized for 25 cycles, so
// the act glides to the target instead of jumping.
TEST_F(Motion, ShortOrOverdueLegsTakeExactlyTwentyFiveCycles)
{
    struct Case {
        const char* name;
        int32_t nextDue;
    } cases[] = {{"due in 10 cycles", 1010}, {"due 3000 cycles ago", -2000}};
    for (const Case& c : cases) {
        g_cycleCount = 1000;
        LiveAct act = actWith({posAt(50, 8, 1000, 400, 5000), posAt(50.0001, 8.0001, c.nextDue, 400, 5100)});
        act.climbCap = 10;  // the climb is not capped here
        nextPosMain(act);
        // The entry already reached has left the buffer, so the front is now the target of the
        // leg.
        ASSERT_EQ(act.buffer.size(), 1u) << c.name;
        const PosEntry target = act.buffer.front();
        EXPECT_EQ(target.dueCycle, 1025 - (c.nextDue < 0 ? 25 : 0)) << c.name;
        for (int i = 0; i < 25; ++i)
            moveOneCycle(act);
        EXPECT_NEAR(act.lat, 50.0001, 1e-12) << c.name;
        EXPECT_NEAR(act.lon, 8.0001, 1e-12) << c.name;
        EXPECT_NEAR(act.altitude, 5100, 1e-9) << c.name;
    }
}

// The new due cycle is now plus the duration, held between the old due cycle less the early window
// and the old one plus the late window, and never before now. With 3000 cycles from 1000 and an
// entry due at 1200, 4000 is cut to 2200. With 25 cycles and an entry due at 3000, 1025 is raised
// to 2000. A positive extrapolation count switches the windows off.
TEST_F(Motion, WindowRuleBoundsTheRetimedEntry)
{
    struct Case {
        int32_t duration, nextDue, early, late, extrapolation, expected;
    } cases[] = {
        {500, 1200, 1000, 1000, 0, 1500},    // inside both windows
        {3000, 1200, 1000, 1000, 0, 2200},   // at most late window after its own due cycle
        {25, 3000, 1000, 1000, 0, 2000},     // at least early window before it
        {25, 3000, 3000, 5000, 0, 1025},     // wide windows of a take-off roll
        {3000, 1200, 1000, 1000, 2, 4000},   // extrapolated entries keep no window
        {25, -5000, 1000, 1000, 0, 1000},    // never before now
        {25, 3000, 1000, 1000, -1, 2000},    // guesses used up: windows again
    };
    for (const Case& c : cases) {
        g_cycleCount = 1000;
        LiveAct act = actWith({posAt(50, 8, 1000, 10), posAt(50.001, 8, c.nextDue, 10)});
        act.earlyWindow = c.early;
        act.lateWindow = c.late;
        act.extrapolationCount = c.extrapolation;
        setNextDue(act, c.duration);
        EXPECT_EQ(act.buffer[1].dueCycle, c.expected) << c.duration << " " << c.nextDue;
    }
}

TEST_F(Motion, LegSpeedFromGroundSpeedsOrFromDistanceAndTime)
{
    struct Case {
        double g0, g1, dLat;
        int32_t due1;
        double expected;
    } cases[] = {
        {10, 20, 0.6 * kNm, 2000, 15},       // the mean of the two speeds
        {0, 20, 0.6 * kNm, 2000, 10},
        {0, 0, 0.6 * kNm, 2000, 216},        // 0.6 nm in 1000 cycles
        {0, 0, 0.001 * kNm, 1010, 14.4},     // the span is at least 25 cycles
        {0, 0, 0.00001 * kNm, 2000, 1},      // at least 1 kt
    };
    for (const Case& c : cases) {
        LiveAct act = actWith({posAt(50, 8, 1000, c.g0), posAt(50 + c.dLat, 8, c.due1, c.g1)});
        EXPECT_NEAR(meanLegSpeed(act), c.expected, 1e-6 * c.expected) << c.g0 << " " << c.g1;
    }
}

// The stop is recognised by the equal positions, although both entries carry a speed of 5 kt. Its
// end stays at 4000 even though it began 1500 cycles late, so the delay is absorbed by the stop
// and not passed on to later legs. Each window shrinks by 100 cycles.
TEST_F(Motion, AStopReachedLateStillEndsAtItsOwnDueCycle)
{
    g_cycleCount = 2500;
    // The front entry was due at 1000 and retimed to 2500; the stop entry lies at its position.
    LiveAct act = actWith({posAt(50, 8, 2500, 5), posAt(50, 8, 4000, 5)});
    act.earlyWindow = 1500;
    act.lateWindow = 1500;
    nextPosMain(act);
    ASSERT_EQ(act.buffer.size(), 1u);
    EXPECT_TRUE(act.buffer[0].stationary);
    EXPECT_EQ(act.buffer[0].dueCycle, 4000);
    EXPECT_EQ(act.latStep, 0);
    EXPECT_EQ(act.lonStep, 0);
    EXPECT_EQ(act.earlyWindow, 1400);  // a stop relaxes the windows
    EXPECT_EQ(act.lateWindow, 1400);

    LiveAct brief = actWith({posAt(50, 8, 2500, 5), posAt(50, 8, 2505, 5)});
    nextPosMain(brief);
    EXPECT_EQ(brief.buffer[0].dueCycle, 2525);  // a stop lasts at least 25 cycles
}

// The new entry is the mean of its neighbours, with the due cycle cut to a whole number: 303 / 2
// gives 151. The stationary flag of the front entry must not be copied, or the act would stop in
// the middle of the leg.
TEST_F(Motion, MidpointsHalveTheLegAndSplitOnlyOnSpeedChanges)
{
    LiveAct act = actWith({posAt(50, 8, 101, 10, 0), posAt(50.002, 8.004, 202, 30, 100)});
    act.buffer[0].stationary = 1;
    insertMidpoint(act);
    ASSERT_EQ(act.buffer.size(), 3u);
    const PosEntry& mid = act.buffer[1];
    EXPECT_EQ(mid.dueCycle, 151);
    EXPECT_NEAR(mid.lat, 50.001, 1e-12);
    EXPECT_NEAR(mid.lon, 8.002, 1e-12);
    EXPECT_EQ(mid.groundSpeed, 20);
    EXPECT_EQ(mid.altitude, 50);
    EXPECT_TRUE(mid.airborne);
    EXPECT_FALSE(mid.stationary);

    struct Case {
        double g0, g1, metres;
        bool split;
    } cases[] = {{0, 10, 150, true}, {20, 10, 101, true}, {0, 5, 150, false}, {0, 6, 99, false}, {0, 0, 150, false}};
    // A split needs both a speed change and a long enough leg. A change of 5 kt is too little and
    // 10 kt is enough, whether speeding up or slowing down; 99 m is too short and 101 m is enough.
    for (const Case& c : cases) {
        LiveAct a = actWith({posAt(50, 8, 1000, c.g0), posAt(50 + c.metres / 1852 * kNm, 8, 2000, c.g1)});
        splitOnSpeedChange(a);
        EXPECT_EQ(a.buffer.size(), c.split ? 3u : 2u) << c.g0 << " " << c.g1 << " " << c.metres;
    }
}

// The ends lie 0.04 degrees apart, so the middle is 180.01, written as -179.99. A plain mean of
// the two longitudes would be 0.01, on the other side of the globe.
TEST_F(Motion, MidpointAcrossTheAntimeridianStaysNearBothEnds)
{
    LiveAct act = actWith({posAt(10, 179.99, 100, 300, 30000), posAt(10, -179.97, 200, 300, 30000)});
    insertMidpoint(act);
    EXPECT_NEAR(act.buffer[1].lon, -179.99, 1e-9);
}

// Offsets are metres east and north of the origin. The curve leaves northward towards the control
// point and arrives eastward at the end point, which makes a right turn of 90 degrees.
CurveSegment rightTurn()
{
    CurveSegment c;
    c.originLat = 50;
    c.originLon = 8;
    c.t0 = 0;
    c.t1 = 1;
    c.controlEast = 0;
    c.controlNorth = 100;
    c.endEast = 100;
    c.endNorth = 100;
    return c;
}

TEST_F(Motion, CurvePointsAndTangents)
{
    const CurveSegment c = rightTurn();
    // Degrees of longitude per metre east. At latitude 50 a metre spans about 1.56 times as many
    // degrees of longitude as of latitude.
    const double eastDeg = 1 / (std::cos(50 * kDeg) * k_metresPerDegree);
    struct Case {
        // At t = 0.5 the control point weighs one half and the end point one quarter: north is 50
        // + 25 = 75 m and east is 25 m. The tangent there runs parallel to the line from start to
        // end, hence 45 degrees.
        double t, north, east, heading;
    } cases[] = {{0, 0, 0, 0}, {0.5, 75, 25, 45 * kDeg}, {1, 100, 100, 90 * kDeg}};
    for (const Case& k : cases) {
        const CurvePoint p = positionAt(c, k.t);
        ASSERT_TRUE(p.ok) << k.t;
        EXPECT_NEAR(p.position.lat, 50 + k.north / k_metresPerDegree, 1e-12) << k.t;
        EXPECT_NEAR(p.position.lon, 8 + k.east * eastDeg, 1e-12) << k.t;
        EXPECT_NEAR(p.heading, k.heading, 1e-12) << k.t;
    }
    CurveSegment left = c;
    left.controlEast = -100;
    left.controlNorth = 0;
    EXPECT_NEAR(positionAt(left, 0).heading, 270 * kDeg, 1e-12);  // brought into [0, 2 pi)
}

// A NaN parameter compares false with both ends, so a plain test for below t0 or above t1 would
// not catch it. In the last case 0 lies within [0, 0], so the empty range itself has to be
// refused.
TEST_F(Motion, CurveRefusesWhatItCannotEvaluate)
{
    const double nan = std::nan("");
    CurveSegment none = rightTurn();
    none.controlNorth = nan;
    CurveSegment flat = rightTurn();
    flat.t1 = 0;
    struct Case {
        const char* name;
        CurveSegment curve;
        double t;
    } cases[] = {{"no control point", none, 0.5}, {"before t0", rightTurn(), -0.01}, {"after t1", rightTurn(), 1.01},
                 {"NaN parameter", rightTurn(), nan}, {"empty parameter range", flat, 0}};
    for (const Case& c : cases)
        EXPECT_FALSE(positionAt(c.curve, c.t).ok) << c.name;
}

// 0.99 + 0.5 is held at 0.999999, so the parameter never reaches the end of the curve and the
// position stays just west of the end point.
TEST_F(Motion, CurveProgressStopsShortOfTheEnd)
{
    LiveAct act = actWith({posAt(50, 8, 2000, 10)});
    act.curve = rightTurn();
    act.curveProgress = 0.99;
    act.curveProgressStep = 0.5;
    moveOneCycle(act);
    EXPECT_EQ(act.curveProgress, 0.999999);
    const CurvePoint end = positionAt(act.curve, 1);
    EXPECT_LT(act.lon, end.position.lon);
    EXPECT_NEAR(act.lon, end.position.lon, 1e-8);

    // When the curve cannot be evaluated, the act keeps its position and the failure is logged.
    // The message shows 0.999999 rounded to two decimals as 1.00.
    act.curve.t1 = 0.5;  // the parameter now lies beyond the curve's end
    const double lat = act.lat;
    moveOneCycle(act);
    EXPECT_EQ(act.lat, lat);
    EXPECT_TRUE(logHas("TST123 error in curve at index: 1.00"));
}

// The difference is taken the short way round: 350 to 5 is +15 and gives 352, while 5 to 350 is
// -15 and gives 3. A remainder smaller than the rate is taken in one step onto the target, so the
// heading does not swing around it. A difference of 0.4 degrees is left alone.
TEST_F(Motion, SteeringTurnsTheShortWayAndNeverOvershoots)
{
    struct Case {
        double heading, target, rate, expected;  // degrees
        int32_t phase;
    } cases[] = {
        {10, 20, 2, 12, Taxi},
        {10, 11, 2, 11, Taxi},       // the last step stops on the target
        {10, 10.4, 2, 10, Taxi},     // dead band
        {350, 5, 2, 352, Taxi},      // clockwise across north
        {5, 350, 2, 3, Taxi},        // counter-clockwise
        {359.5, 0.5, 2, 0.5, Taxi},  // across north onto the target
        {10, 20, 2, 12, TaxiToStand},
    };
    for (const Case& c : cases) {
        LiveAct act = actWith({posAt(50, 8, 2000, 10)});
        act.phase = c.phase;
        act.heading = c.heading * kDeg;
        act.legTrack = c.target * kDeg;
        act.legTurnRate = c.rate * kDeg;
        // While taxiing, steering towards the leg track needs this flag. The TaxiToStand row runs
        // without it and must turn all the same.
        act.groundTurning = c.phase == Taxi;
        moveOneCycle(act);
        EXPECT_NEAR(act.heading, c.expected * kDeg, 1e-12) << c.heading << " -> " << c.target;
    }
    LiveAct straight = actWith({posAt(50, 8, 2000, 10)});
    straight.heading = 10 * kDeg;
    straight.legTrack = 20 * kDeg;
    straight.legTurnRate = kDeg;
    moveOneCycle(straight);  // taxiing without groundTurning holds its heading
    EXPECT_NEAR(straight.heading, 10 * kDeg, 1e-12);
}

// An aircraft pushed back moves along the tangent with its tail, so its nose aims at the tangent
// plus 180 degrees. With a tangent of 180 the target is 0, and heading 5 goes to 4. In taxi the
// nose follows the tangent itself, and 5 goes to 6.
TEST_F(Motion, PushBackFollowsTheCurveTailFirst)
{
    for (int32_t phase : {PushBack, Taxi}) {
        LiveAct act = actWith({posAt(50, 8, 2000, 3)});
        act.phase = phase;
        act.curve = rightTurn();
        act.curve.controlNorth = -50;  // straight south: the tangent is 180 degrees
        act.curve.endEast = 0;
        act.curve.endNorth = -100;
        act.curveProgressStep = 0.01;
        act.heading = 5 * kDeg;
        act.legTurnRate = kDeg;
        moveOneCycle(act);
        EXPECT_NEAR(act.heading, (phase == PushBack ? 4 : 6) * kDeg, 1e-12) << phase;
    }
}

// The middle entry is a stop in flight. Category 2 discards it and heads straight for the third
// entry, so one entry remains. Category 5 holds its position until cycle 1500 and keeps the third
// entry for the leg after that.
TEST_F(Motion, AirborneActsSkipStopsAndHelicoptersHover)
{
    for (int32_t category : {2, 5}) {
        g_cycleCount = 1000;
        LiveAct act = actWith({posAt(50, 8, 1000, 100, 1500), posAt(50.001, 8, 1500, 0, 1500),
                               posAt(50.01, 8, 3000, 100, 1500)},
                              category);
        act.buffer[1].stationary = 1;
        nextPosMain(act);
        if (category == 5) {
            ASSERT_EQ(act.buffer.size(), 2u);
            EXPECT_TRUE(act.buffer[0].stationary);
            EXPECT_EQ(act.buffer[0].dueCycle, 1500);
            EXPECT_EQ(act.latStep, 0);
        } else {
            ASSERT_EQ(act.buffer.size(), 1u);
            EXPECT_EQ(act.buffer[0].lat, 50.01);
            EXPECT_GT(act.latStep, 0);
        }
    }
}

TEST_F(Motion, ATrackThatEndsRemovesTheAct)
{
    LiveAct act = actWith({posAt(50, 8, 1000, 100, 1500)});
    placeUser(10, 8);  // far beyond the traffic range: nothing is guessed
    // The queue is global, so it is emptied first; otherwise an entry left by earlier work could
    // upset the count.
    g_removeQueue.clear();
    nextPosMain(act);
    EXPECT_EQ(act.status, Removing);
    ASSERT_EQ(g_removeQueue.size(), 1u);
    EXPECT_EQ(g_removeQueue.front(), 101);
}

// The buffer size tells the treatments apart: 3 entries mean nothing was changed, 4 mean a
// midpoint was added, and 2 with a curve mean the corner entry gave way to the curve. The slow leg
// before the 90 degree turn gets a midpoint first. The 30 degree row has an even longer leg and
// still curves, so length alone does not call for one.
TEST_F(Motion, GroundTurnTreatmentChoosesCurveMidpointOrSplit)
{
    // Leg north of 100 m, then the leg after next turns by the given angle.
    struct Case {
        const char* name;
        double turnDeg;
        double frontSpeed;
        int32_t due1;
        bool afterAtFront;
        double headingDeg;
        size_t entries;
        bool curve;
    } cases[] = {
        {"slight turn, same speed", 2, 10, 2000, false, 0, 3, false},
        {"30 degrees curves", 30, 10, 2000, false, 0, 2, true},
        {"155 degrees still curves", 155, 10, 1200, false, 0, 2, true},
        {"170 degrees does not", 170, 10, 1200, false, 0, 3, false},
        {"a slow long leg before a sharp turn", 90, 10, 1600, false, 0, 4, false},
        {"a fast one curves", 90, 44, 1600, false, 0, 2, true},
        {"back to the start", 90, 10, 1200, true, 90, 3, false},
    };
    const double d = 100.0 / 1852 * kNm;
    for (const Case& c : cases) {
        const double t = c.turnDeg * kDeg;
        // The next point lies 100 m beyond the corner, turned by t from north. The eastward part
        // is divided by the cosine of the latitude to give degrees of longitude. With afterAtFront
        // the track returns to its start, a full reversal.
        PosEntry after = c.afterAtFront ? posAt(50, 8, 3000, 10)
                                        : posAt(50 + d + d * std::cos(t), 8 + d * std::sin(t) / std::cos(50 * kDeg),
                                                  3000, 10);
        LiveAct act = actWith({posAt(50, 8, 1000, c.frontSpeed), posAt(50 + d, 8, c.due1, 10), after});
        act.legTrack = 0;
        act.heading = c.headingDeg * kDeg;
        groundTurnTreatment(act);
        EXPECT_EQ(act.buffer.size(), c.entries) << c.name;
        EXPECT_EQ(act.curve.isSet(), c.curve) << c.name;
        if (c.curve) {
            // The tolerance is loose because the points are laid out with the cosine of latitude
            // 50 alone.
            EXPECT_NEAR(act.curveTurnDeg, c.turnDeg, 0.01) << c.name;
        }
    }

    // With no third entry there is no corner to curve, only the turn still to be made onto the
    // leg. From 355 to 10 it is 15 degrees across north, not 345.
    LiveAct turning = actWith({posAt(50, 8, 1000, 10), posAt(50 + d, 8, 2000, 10)});
    turning.legTrack = 10 * kDeg;
    turning.heading = 355 * kDeg;
    groundTurnTreatment(turning);
    EXPECT_NEAR(turning.groundTurnDeg, 15, 1e-9);
    EXPECT_TRUE(turning.groundTurning);
}

// The base rate is scaled by how much turning has to fit into the leg. In the first row the
// smallest of the three terms is about 2.37, so the rate falls to 0.42 of the base. For 60 and 120
// degrees the rate is raised instead, by the turn over 30, counting no more than 90 degrees. Only
// the 120 degree row widens the windows.
TEST_F(Motion, GroundLegTurnRateFitsTheTurnIntoTheLeg)
{
    const double rate = 0.07 * kDeg;
    struct Case {
        double turnDeg, distanceNm, factor;
        int32_t window;
    } cases[] = {
        {30, 0.1, 1 / std::min({14.634146341463415 * 10 / 30, 14.634146341463415 * 30 / 1852 / 0.1,
                                14.634146341463415}),
         1000},
        {30, 0.0001, 1 / 0.1016260162601626, 1000},  // 25-cycle leg: r below 1.2
        {60, 0.1, 2, 1000},                          // min(r, 60 / 30)
        {120, 0.1, 3, 2000},                         // min(r, 90 / 30); a sharp turn widens the windows
    };
    for (const Case& c : cases) {
        LiveAct act = actWith({posAt(50, 8, 1000, 10), posAt(50 + c.distanceNm * kNm, 8, 4600, 10)});
        act.groundTurning = 1;
        act.groundTurnDeg = c.turnDeg;
        // Starting from 0 shows that the rate is set by the call and not left over.
        act.legTurnRate = 0;
        retimeGroundLeg(act);
        EXPECT_NEAR(act.legTurnRate, rate * c.factor, 1e-9 * rate) << c.turnDeg << " " << c.distanceNm;
        EXPECT_EQ(act.earlyWindow, c.window) << c.turnDeg;
        EXPECT_EQ(act.lateWindow, c.window) << c.turnDeg;
    }
}

// The counter is lowered first and then selects the share of the climb step: 0 turns into -1 and
// gives a tenth, -99 into -100 and gives a fifth, -199 into -200 and gives half, and -299 into
// -300 and gives the whole step. Nose up is negative pitch. The phase ends only when the climb
// pitch and the height are both reached, as the two rows before the last show.
TEST_F(Motion, TakeOffCounterRotatesThenClimbsInStages)
{
    struct Case {
        int32_t counterBefore;
        double pitchDeg, heightAgl, altitudeDelta;
        int32_t phase;
    } cases[] = {
        {1, -16.5, 100, 0, TakeOff},       // counter 0: no climb yet
        {0, -16.5, 100, 1, TakeOff},       // -1: a tenth
        {-98, -16.5, 100, 1, TakeOff},
        {-99, -16.5, 100, 2, TakeOff},     // -100: a fifth
        {-199, -16.5, 100, 5, TakeOff},    // -200: half
        {-299, -16.5, 100, 10, TakeOff},   // -300: the whole step, gear up
        {-300, -10, 900, 10, TakeOff},     // climb pitch not reached
        {-300, -16.5, 700, 10, TakeOff},   // below 800 ft
        {-300, -16.5, 900, 10, Airborne},  // climb-out done
    };
    for (const Case& c : cases) {
        LiveAct act = actWith({posAt(50, 8, 5000, 150, 500)});
        act.phase = TakeOff;
        act.rotationPitch = -6 * kDeg;
        act.climbPitch = -16.5 * kDeg;
        act.climbSteps = 300;
        act.takeOffCounter = c.counterBefore;
        act.pitch = c.pitchDeg * kDeg;
        act.pitchStep = -0.01 * kDeg;
        act.heightAgl = c.heightAgl;
        act.altitudeStep = 10;
        const double altitude = act.altitude;
        moveOneCycle(act);
        EXPECT_NEAR(act.altitude - altitude, c.altitudeDelta, 1e-9) << c.counterBefore;
        EXPECT_EQ(act.phase, c.phase) << c.counterBefore;
        if (c.phase == Airborne) {
            EXPECT_EQ(act.previousPhase, TakeOff);
            EXPECT_EQ(act.takeOffCounter, 1);
        }
    }

    LiveAct rotating = actWith({posAt(50, 8, 5000, 150, 0)});
    rotating.phase = TakeOff;
    rotating.rotationPitch = -6 * kDeg;
    // A positive counter means the aircraft is still rotating: it leaves the ground state and the
    // pitch moves by one step, but the altitude step of 10 is not applied yet.
    rotating.takeOffCounter = 200;
    rotating.pitchStep = -0.03 * kDeg;
    rotating.altitudeStep = 10;
    moveOneCycle(rotating);
    EXPECT_FALSE(rotating.onGround);
    EXPECT_NEAR(rotating.pitch, -0.03 * kDeg, 1e-12);
    EXPECT_EQ(rotating.altitude, 0);  // no climb while rotating
}

// With a staticCg of 8, the stages have begun at heights of 38, 28, 18 and 11, which are 30, 20,
// 10 and 3 above it. Each new stage sets a gentler sink for the altitude step and for the vertical
// speed of the front entry. A row that stays in its stage leaves both at -1 and -700.
TEST_F(Motion, FlareStagesFollowTheHeightAboveGround)
{
    struct Case {
        int32_t stage;
        double heightAgl;
        int32_t expectedStage;
        double altitudeStep, frontVs;
    } cases[] = {
        {0, 39, 0, -1, -700},  {0, 38, 1, -0.1, -601}, {1, 29, 1, -1, -700},      {1, 28, 2, -0.075, -450},
        {2, 18, 3, -0.05, -300}, {3, 12, 3, -1, -700}, {3, 11, 4, -0.025, -150},  {4, 1, 4, -1, -700},
    };
    for (const Case& c : cases) {
        // The flag is global and has to be cleared for each case, or the check for the first stage
        // could pass on a value set earlier.
        g_flareActive = false;
        LiveAct act = actWith({posAt(50, 8, 5000, 140, 300)});
        act.buffer[0].verticalSpeed = -700;
        act.onApproach = 1;
        act.staticCg = 8;
        act.flareSteps = 400;
        act.flareStage = c.stage;
        act.heightAgl = c.heightAgl;
        act.altitudeStep = -1;
        moveOneCycle(act);
        EXPECT_EQ(act.flareStage, c.expectedStage) << c.stage << " at " << c.heightAgl;
        EXPECT_EQ(act.altitudeStep, c.altitudeStep) << c.stage << " at " << c.heightAgl;
        EXPECT_EQ(act.buffer[0].verticalSpeed, c.frontVs) << c.stage << " at " << c.heightAgl;
        if (c.stage == 0 && c.expectedStage == 1) {
            EXPECT_TRUE(g_flareActive);
            // The nose is to come up 4 degrees over the 400 flare steps, which is 0.01 degrees a
            // cycle.
            EXPECT_NEAR(act.pitchStep, -4 * kDeg / 400, 1e-15);
        }
    }

    LiveAct overRunway = actWith({posAt(50, 8, 5000, 140, 330)});
    overRunway.onApproach = 1;
    overRunway.staticCg = 8;
    overRunway.flareSteps = 400;
    overRunway.heightAgl = 300;
    // Once the ground elevation is known, the height is altitude less elevation, 330 - 300 = 30,
    // and starts the flare. The heightAgl of 300 would not have done so.
    overRunway.groundElevation = 300;
    overRunway.groundElevationKnown = 1;
    moveOneCycle(overRunway);
    EXPECT_EQ(overRunway.heightOverRunway, 30);
    EXPECT_EQ(overRunway.flareStage, 1);

    LiveAct nose = actWith({posAt(50, 8, 5000, 140, 30)});
    nose.flareStage = 4;
    // One more step would reach -4.09 degrees, so the pitch is held at -4.
    nose.pitch = -3.99 * kDeg;
    nose.pitchStep = -0.1 * kDeg;
    moveOneCycle(nose);
    EXPECT_NEAR(nose.pitch, -4 * kDeg, 1e-15);  // the nose never rises above 4 degrees
}

// The first cycle takes the pitch from -2 to -0.5 degrees. The second would reach 1.0 and is
// stopped at the parked 0.5. Only then are the flag and the flare stage cleared, so the act is
// ready for another approach.
TEST_F(Motion, DeRotationStopsAtTheParkedPitch)
{
    LiveAct act = actWith({posAt(50, 8, 5000, 120)});
    act.deRotating = 1;
    act.flareStage = 4;
    act.pitch = -2 * kDeg;
    act.pitchStep = 1.5 * kDeg;
    act.staticPitch = 0.5 * kDeg;
    act.bank = 0.01;
    act.bankStep = -0.005;
    moveOneCycle(act);
    EXPECT_NEAR(act.pitch, -0.5 * kDeg, 1e-12);
    EXPECT_NEAR(act.bank, 0.005, 1e-15);
    moveOneCycle(act);
    EXPECT_NEAR(act.pitch, 0.5 * kDeg, 1e-15);
    EXPECT_EQ(act.bank, 0);
    EXPECT_FALSE(act.deRotating);
    EXPECT_EQ(act.flareStage, 0);
}

// The ends are 0.02 degrees apart across the line, while their plain difference is nearly 360. The
// step has to use the short way, and the longitude has to be wrapped in each cycle to stay within
// 180.
TEST_F(Motion, AFlightAcrossTheAntimeridianTakesTheShortWay)
{
    g_cycleCount = 1000;
    LiveAct act = actWith({posAt(10, 179.99, 1000, 400, 35000), posAt(10, -179.99, 1100, 400, 35000)});
    nextPosMain(act);
    ASSERT_EQ(act.buffer.size(), 1u);
    const int32_t n = act.buffer[0].dueCycle - 1000;
    EXPECT_NEAR(act.lonStep, 0.02 / n, 1e-12);
    double previous = act.lon;
    for (int i = 0; i < n; ++i) {
        moveOneCycle(act);
        ASSERT_LE(std::abs(act.lon), 180.0);
        const double step = std::abs(act.lon - previous);
        // At the crossing the longitude jumps by nearly 360, so the smaller of the two distances
        // counts. Even the shortest leg of 25 cycles moves 0.0008 degrees a cycle, below the
        // bound.
        ASSERT_LT(std::min(step, 360 - step), 0.001) << i;
        previous = act.lon;
    }
    EXPECT_NEAR(act.lon, -179.99, 1e-9);
}

}  // namespace
