// New positions into a live act's play-out buffer: appending by phase, the
// repeat, landing and stand filters, short stops and leaving a stand.

#include <cmath>

#include "foundation/geometry.h"
#include "foundation/settings_catalogue.h"
#include "parking/parking.h"
#include "simlink/sim_ids.h"
#include "traffic/position_buffer.h"
#include "traffic/traffic.h"
#include "traffic_fixture.h"

namespace {

// A minute of latitude counts as one nautical mile, so 100 * kMetreDeg is about 0.0009 degrees.
// Applied to longitude the same figure covers less ground, roughly 0.64 m at 50 degrees north.
constexpr double kMetreDeg = 1.0 / 1852 / 60;  // one metre of latitude in degrees

class Buffer : public TrafficTest {
protected:
    // An act on the ground in the simulator, heading north, with these entries.
    LiveAct& groundAct(std::initializer_list<PosEntry> entries, int32_t phase = Taxi)
    {
        // The list must hold at least one entry, because its first one is dereferenced to create
        // the act. The assign below then replaces the whole buffer, so it holds exactly the listed
        // entries in their order.
        LiveAct& act = addLive(20001, InSim, "A320", *entries.begin());
        act.buffer.assign(entries.begin(), entries.end());
        act.phase = phase;
        act.onGround = 1;
        return act;
    }
};

// A standing copy of an entry: the position stays the same, so its distance from the original is
// zero, and only the due cycle, the stationary flag and the speed differ.
PosEntry stopAt(const PosEntry& e, int32_t due)
{
    PosEntry s = e;
    s.dueCycle = due;
    s.stationary = 1;
    s.groundSpeed = 0;
    return s;
}

// Reduces the buffer to its due cycles, so that one comparison checks the number of entries, their
// order and any shift of a cycle.
std::vector<int32_t> dues(const LiveAct& act)
{
    std::vector<int32_t> out;
    for (const PosEntry& e : act.buffer)
        out.push_back(e.dueCycle);
    return out;
}

TEST_F(Buffer, DueCyclesStayStrictlyAscending)
{
    struct Case {
        int32_t phase;
        int32_t due;
        std::vector<int32_t> expected;
    };
    // The buffer ends at cycle 100. An entry due at 150 keeps its cycle, while one due at 100, 90
    // or 40 is moved to 101, one past the back, instead of being refused or sorted in.
    for (const Case& c : {Case{New, 150, {100, 150}}, Case{New, 100, {100, 101}}, Case{New, 40, {100, 101}},
                          Case{Taxi, 90, {100, 101}}, Case{Airborne, 100, {100, 101}}}) {
        g_liveActs.clear();
        LiveAct& act = groundAct({entryAt(50, 8, 100, 20)}, c.phase);
        act.onGround = c.phase != Airborne;
        // The new entry lies 0.01 degrees north, about 1.1 km on, so that it does not count as a
        // repeat and only the due cycle is under test.
        appendPosition(act, entryAt(50.01, 8, c.due, 20, c.phase == Airborne));
        EXPECT_EQ(dues(act), c.expected) << "phase " << c.phase << " due " << c.due;
    }
}

TEST_F(Buffer, RepeatFilterTable)
{
    struct Case {
        const char* name;
        double dLat;          // degrees from the back entry
        bool airborne;
        double speed;
        double backSpeed;
        uint8_t takeOffRoll;
        bool onGround;
        int32_t category;
        bool taken;
        int32_t due;          // of the entry as filtered
        double speedAfter;
        uint8_t stationary;
    };
    // The back entry is due at 100 and the new one at 300. An exact repeat that is taken keeps
    // 300, while a near repeat, about 11 m on, takes over the 100 of the back. During the take-off
    // roll the speed of the back entry decides: an exact repeat passes at 25 kt but not at 35, a
    // near one at 45 but not at 55.
    const Case cases[] = {
        {"exact repeat on the ground", 0, false, 5, 5, 0, true, 2, true, 300, 0, 1},
        {"exact repeat airborne", 0, true, 150, 150, 0, true, 2, false, 0, 0, 0},
        {"exact repeat in the air in the sim", 0, false, 5, 5, 0, false, 2, false, 0, 0, 0},
        {"exact repeat rolling fast", 0, false, 40, 35, 1, true, 2, false, 0, 0, 0},
        {"exact repeat rolling slow", 0, false, 40, 25, 1, true, 2, true, 300, 0, 1},
        {"near repeat", 0.0001, false, 5, 5, 0, true, 2, true, 100, 0, 1},
        {"near repeat rolling at 45", 0.0001, false, 45, 45, 1, true, 2, true, 100, 0, 1},
        {"near repeat rolling at 55", 0.0001, false, 45, 55, 1, true, 2, false, 0, 0, 0},
        {"rotorcraft repeats", 0, true, 0, 60, 0, false, 5, true, 300, 0, 1},
        {"zero speed in the air after 60 kt", 0.01, true, 0, 60, 0, false, 2, false, 0, 0, 0},
        {"zero speed in the air after 40 kt", 0.01, true, 0, 40, 0, false, 2, true, 300, 0, 0},
        {"moving", 0.01, false, 20, 20, 0, true, 2, true, 300, 20, 0},
    };
    for (const Case& c : cases) {
        g_liveActs.clear();
        // The category column only picks the aircraft type, EC35 for 5 and A320 otherwise; it is
        // not handed to the filter itself.
        LiveAct& act = addLive(20001, InSim, c.category == 5 ? "EC35" : "A320", entryAt(50, 8, 100, c.backSpeed));
        act.takeOffRoll = c.takeOffRoll;
        act.onGround = c.onGround;
        PosEntry e = entryAt(50 + c.dLat, 8, 300, c.speed, c.airborne);
        e.altitude = 0;
        // The filter changes the entry in place and reports whether to keep it; the due cycle,
        // speed and stationary flag are read back from the same object below.
        EXPECT_EQ(filterRepeat(act, e), c.taken) << c.name;
        // For a refused entry the last three columns of the table are fillers and are not
        // compared.
        if (!c.taken)
            continue;
        EXPECT_EQ(e.dueCycle, c.due) << c.name;
        EXPECT_EQ(e.groundSpeed, c.speedAfter) << c.name;
        EXPECT_EQ(e.stationary, c.stationary) << c.name;
    }
}

TEST_F(Buffer, StandingStillKeepsTheFrontAndTheNewestEntry)
{
    const PosEntry a = entryAt(50, 8, 100, 0);
    LiveAct& act = groundAct({a, stopAt(a, 200), stopAt(a, 300)});
    // The front did not come from stopAt, so it is marked here; otherwise the act would not be
    // standing from its first entry on.
    act.buffer.front().stationary = 1;
    appendPosition(act, entryAt(50, 8, 400, 0));
    // Of the entries due at 100, 200, 300 and 400 only two remain: the stops in between add
    // nothing while the position does not change.
    EXPECT_EQ(act.buffer.size(), 2u);
    // Both still: the front is due now and takes the speed of the second.
    EXPECT_EQ(act.buffer.front().dueCycle, g_cycleCount + 1);
    EXPECT_EQ(act.buffer.back().dueCycle, 400);
}

TEST_F(Buffer, ShortStopsAreDroppedLongOnesKeptUnlessTheAircraftMovesOnFromThem)
{
    struct Case {
        const char* name;
        int32_t stopCycles;
        double onMetres;  // from where it stopped
        size_t size;      // after the new entry
    };
    // Four entries stand before the append. A stop from cycle 200 to 1200 is 10 s at 100 cycles a
    // second: both stop entries go and the new one comes, 4 - 2 + 1 = 3. The 20 s stop stays, 4 +
    // 1 = 5, unless the new position is only 20 m on, which gives 3 again.
    const Case cases[] = {
        {"10 s stop", 1000, 100, 3},
        {"20 s stop", 2000, 100, 5},
        {"20 s stop, on within 22 m", 2000, 20, 3},
    };
    for (const Case& c : cases) {
        g_liveActs.clear();
        const PosEntry a = entryAt(50, 8, 100, 10);
        const PosEntry b = entryAt(50 + 50 * kMetreDeg, 8, 200, 10);
        LiveAct& act = groundAct({a, b, stopAt(b, 300), stopAt(b, 200 + c.stopCycles)});
        appendPosition(act, entryAt(b.lat + c.onMetres * kMetreDeg, 8, 5000, 10));
        EXPECT_EQ(act.buffer.size(), c.size) << c.name;
        EXPECT_FALSE(act.buffer.back().stationary) << c.name;
        EXPECT_EQ(act.buffer.back().dueCycle, 5000) << c.name;
    }
}

TEST_F(Buffer, StopIndexOutsideTheBufferIsWarnedAndChangesNothing)
{
    LiveAct& act = groundAct({entryAt(50, 8, 100), entryAt(50.01, 8, 200)});
    // The index is past the end of a buffer of two, so the call must return before it touches an
    // entry and leave only the warning in the log.
    checkstops(act, 5, entryAt(50.02, 8, 300));
    EXPECT_EQ(act.buffer.size(), 2u);
    EXPECT_TRUE(logHas("===> checkstops, num:5 "));
}

TEST_F(Buffer, PushBackLearnsTheSideOfItsTurnAndAppendsNothing)
{
    struct Case {
        const char* name;
        int32_t pushStage;
        bool straightOnly;
        bool headingValid;
        double directionDeg;  // true heading or track
        uint8_t known;
        uint8_t clockwise;
    };
    // The act heads 100 degrees, so 120 is a turn of 20 to the right, clockwise, and 80 one to the
    // left. Without a valid heading the track stands in for it, but a track of 0 counts as no
    // direction and leaves the side unknown.
    const Case cases[] = {
        {"heading 20 right", 2, false, true, 120, 1, 1},
        {"heading 20 left", 2, false, true, 80, 1, 0},
        {"track 20 right", 2, false, false, 120, 1, 1},
        {"track 0 without heading", 2, false, false, 0, 0, 0},
        {"other stage", 1, false, true, 120, 0, 0},
        {"straight push-backs only", 2, true, true, 120, 0, 0},
    };
    for (const Case& c : cases) {
        g_liveActs.clear();
        // Set in each case, not only in the last, because the setting outlives the clearing of the
        // acts.
        STRAIGHT_PBS_ONLY.setValue(c.straightOnly);
        LiveAct& act = groundAct({entryAt(50, 8, 100)}, PushBack);
        act.heading = 100 * k_degToRad;
        act.pushStage = c.pushStage;
        PosEntry e = entryAt(50.0001, 8, 200);
        e.trueHeadingValid = c.headingValid;
        // The heading is in radians but the track in degrees; both get the same direction, so
        // headingValid alone decides which one is used.
        e.trueHeading = c.directionDeg * k_degToRad;
        e.track = c.directionDeg;
        appendPosition(act, e);
        EXPECT_EQ(act.buffer.size(), 1u) << c.name;
        EXPECT_EQ(act.pushTurnKnown, c.known) << c.name;
        EXPECT_EQ(act.pushTurnClockwise, c.clockwise) << c.name;
    }
}

TEST_F(Buffer, PushedBackActHoldsUntilItClearlyMovesOff)
{
    struct Case {
        const char* name;
        double metres;
        double previousMetres;  // pushedBackDistance before
        bool movesOff;
    };
    // At 56 m the act moves off only if it was nearer before, 50 m and not 60; at 121 m the
    // distance alone is enough. At 50 m it holds although it is farther than before.
    const Case cases[] = {
        {"50 m", 50, 0, false},
        {"56 m, farther than before", 56, 50, true},
        {"56 m, nearer than before", 56, 60, false},
        {"121 m, nearer than before", 121, 130, true},
    };
    for (const Case& c : cases) {
        g_liveActs.clear();
        LiveAct& act = groundAct({entryAt(50, 8, 100)}, PushedBack);
        // Radius and pushedBackDistance are in nautical miles, hence the division by 1852 here and
        // the multiplication in the check below.
        act.radius = 20.0 / 1852;
        act.lat = 50;
        act.lon = 8;
        act.pushedBackDistance = c.previousMetres / 1852;
        act.standId = 4;
        act.pushStage = 3;
        appendPosition(act, entryAt(50 + c.metres * kMetreDeg, 8, 200, 5));
        SCOPED_TRACE(c.name);
        EXPECT_EQ(act.buffer.size(), c.movesOff ? 2u : 1u);
        EXPECT_EQ(act.phase, c.movesOff ? Taxi : PushedBack);
        EXPECT_EQ(act.holding, c.movesOff ? 0 : 1);
        EXPECT_EQ(act.standId, c.movesOff ? 0 : 4);
        // While it holds, each new position updates the remembered distance, which the next one is
        // compared with, and starts the hold time afresh.
        if (!c.movesOff) {
            EXPECT_NEAR(act.pushedBackDistance * 1852, c.metres, 0.01);
            EXPECT_EQ(act.holdStartCycle, g_cycleCount);
        }
    }
}

TEST_F(Buffer, HoldingActThatJumpsIsRemoved)
{
    HOLDING_THRESHOLD_METERS.setValue(100);
    // The two distances lie on either side of the 100 m threshold. Removal shows as the status
    // Removing together with one entry in the queue; the act itself is still in the list.
    for (double metres : {90.0, 110.0}) {
        g_liveActs.clear();
        g_removeQueue.clear();
        LiveAct& act = groundAct({entryAt(50, 8, 100)});
        act.holding = 1;
        act.holdStartCycle = 7;
        appendPosition(act, entryAt(50 + metres * kMetreDeg, 8, 200, 5));
        EXPECT_EQ(act.status, metres > 100 ? Removing : InSim) << metres;
        EXPECT_EQ(g_removeQueue.size(), metres > 100 ? 1u : 0u) << metres;
    }
}

TEST_F(Buffer, OverlongBufferRemovesTheAct)
{
    LiveAct& act = groundAct({entryAt(50, 8, 100)});
    // With the first entry this makes 201. The append must then remove the act and leave the
    // buffer at 201, without taking the new entry.
    for (int i = 1; i <= 200; ++i)
        act.buffer.push_back(entryAt(50 + i * 0.001, 8, 100 + i, 20));
    appendPosition(act, entryAt(51, 8, 1000, 20));
    EXPECT_EQ(act.status, Removing);
    EXPECT_EQ(act.buffer.size(), 201u);
}

TEST_F(Buffer, ParkedActLeavesNearItsStandAndIsRemovedFarFromIt)
{
    struct Case {
        double metres;
        bool removed;
    };
    // Both distances free the stand and note that the act was seen there. At 150 m it gets the new
    // position and a pending departure; at 250 m it is removed and the position is not appended.
    for (const Case c : {Case{150, false}, Case{250, true}}) {
        g_liveActs.clear();
        g_parkposList.clear();
        g_removeQueue.clear();
        addStand(3, 50, 8, true);
        LiveAct& act = groundAct({stopAt(entryAt(50, 8, 100), 100)}, Parked);
        act.previousPhase = Taxi;
        act.standId = 3;
        act.standLat = 50;
        act.standLon = 8;
        PosEntry e = entryAt(50 + c.metres * kMetreDeg, 8, 200, 5);
        // The record claims to stand still, yet the appended copy must be marked as moving, or the
        // act would have nothing to leave the stand with.
        e.stationary = 1;
        appendPosition(act, e);
        SCOPED_TRACE(c.metres);
        EXPECT_FALSE(standOccupied(3));
        EXPECT_EQ(act.seenAtStand, 1);
        if (c.removed) {
            EXPECT_EQ(act.status, Removing);
            EXPECT_EQ(act.buffer.size(), 1u);
            continue;
        }
        EXPECT_EQ(act.status, InSim);
        EXPECT_EQ(act.leaveStandPending, 1);
        EXPECT_EQ(act.phase, Parked);
        EXPECT_EQ(act.previousPhase, Parked);
        ASSERT_EQ(act.buffer.size(), 2u);
        EXPECT_EQ(act.buffer.back().stationary, 0);
    }
}

TEST_F(Buffer, StandStopTracksTheDistanceFromTheStand)
{
    // Records at these distances from the stand, one after the other (radius 30 m).
    struct Step {
        double metres;
        bool appended;
        int32_t leaveCount;
        uint8_t pending;
    };
    // Each distance is compared with the last counted one: 14 is at least 10 + 3, 15 is less than
    // 14 + 3, and 10.5 is below 14 - 3, so the count returns to 0. From there 18, 22 and 26 count
    // as 1, 2 and 3. Leaving also needs half the radius from the first distance: 26 - 10 = 16 m
    // against 15.
    const Step steps[] = {
        {10, false, 0, 0},    // first near position
        {14, false, 1, 0},    // 3 m farther than the last counted
        {15, false, 1, 0},    // not 3 m farther
        {10.5, false, 0, 0},  // 3 m nearer: the count starts again
        {18, false, 1, 0},
        {22, false, 2, 0},
        {26, true, 3, 1},     // third step away, 16 m from the first >= half the radius: it leaves
    };
    addStand(8, 50, 8, true);
    LiveAct& act = groundAct({stopAt(entryAt(50, 8, 100), 100)}, Parked);
    act.previousPhase = Taxi;
    act.radius = 30.0 / 1852;
    act.standId = 8;
    act.standLat = 50;
    act.standLon = 8;
    act.identity.airline = "KLM";
    int32_t due = 200;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.metres);
        const size_t before = act.buffer.size();
        appendPosition(act, entryAt(50 + s.metres * kMetreDeg, 8, due += 100, 2));
        EXPECT_EQ(act.buffer.size(), before + (s.appended ? 1 : 0));
        EXPECT_EQ(act.standLeaveCount, s.leaveCount);
        EXPECT_EQ(act.leaveStandPending, s.pending);
        EXPECT_GT(act.parkedSince, 0);
    }
    // The first distance is still 10 m: the restart of the count at 10.5 m did not replace it.
    EXPECT_NEAR(act.standDistFirst * 1852, 10, 0.01);
    EXPECT_FALSE(standOccupied(8));
    EXPECT_EQ(act.previousPhase, Parked);
}

TEST_F(Buffer, TaxiToStandGivesUpBeyondTheNearLimit)
{
    LiveAct& act = groundAct({entryAt(50, 8, 100, 10)}, TaxiToStand);
    act.standLat = 50;
    act.standLon = 8;
    act.previousPhase = Taxi;
    // At 100 m from the stand the act returns to plain taxiing, and the position that caused this
    // is still appended.
    appendPosition(act, entryAt(50 + 100 * kMetreDeg, 8, 200, 10));
    EXPECT_EQ(act.phase, Taxi);
    EXPECT_EQ(act.previousPhase, TaxiToStand);
    EXPECT_EQ(act.buffer.size(), 2u);
}

TEST_F(Buffer, TowedWhenItLeavesSoonAfterItsDataStopped)
{
    struct Case {
        const char* type;
        int32_t cyclesSinceLast;
        uint8_t towed;
    };
    // For the B744 the limit lies between 40 minutes and 2 hours, for the A320 between 140000 and
    // 160000 cycles, about 23 and 27 minutes. The C172 is not towed even after 10 s.
    const Case cases[] = {
        {"B744", 240000, 1},  // Heavy after 40 minutes
        {"B744", 720000, 0},  // after 2 hours
        {"A320", 140000, 1},
        {"A320", 160000, 0},
        {"C172", 1000, 0},
    };
    for (const Case& c : cases) {
        g_liveActs.clear();
        const int32_t now = g_cycleCount;
        // The front entry is due far ahead, and leaveStand works out from that cycle how long ago
        // the data stopped: with 240000 cycles elapsed it is due at now + 60240000.
        LiveAct& act = addLive(20001, InSim, c.type, entryAt(50, 8, now + 60480000 - c.cyclesSinceLast));
        act.phase = Parked;
        act.landedHere = 1;
        act.extrapolationCount = 3;
        leaveStand(act);
        SCOPED_TRACE(testing::Message() << c.type << " " << c.cyclesSinceLast);
        EXPECT_EQ(act.towed, c.towed);
        EXPECT_EQ(act.landedHere, 0);
        EXPECT_EQ(act.extrapolationCount, 0);
        EXPECT_EQ(act.buffer.front().dueCycle, now + 1);
        EXPECT_EQ(act.earlyWindow, 3000);
        EXPECT_EQ(act.lateWindow, 3000);
    }
}

TEST_F(Buffer, TakeOffRollBeginsAtFortyThreeKnots)
{
    struct Case {
        double back;
        double speed;
        bool airborne;
        uint8_t roll;
    };
    // On the ground both the back and the new entry must be fast enough: 42 kt in either one
    // prevents the roll. An airborne record starts it at once, even at 30 and 35 kt.
    for (const Case c : {Case{45, 45, false, 1}, Case{42, 45, false, 0}, Case{45, 42, false, 0}, Case{30, 35, true, 1}}) {
        g_liveActs.clear();
        LiveAct& act = groundAct({entryAt(50, 8, 100, c.back)});
        appendPosition(act, entryAt(50.01, 8, 200, c.speed, c.airborne));
        EXPECT_EQ(act.takeOffRoll, c.roll) << c.back << " " << c.speed;
    }
}

TEST_F(Buffer, LiftingOffInTheLandingRollIsATouchAndGo)
{
    LiveAct& act = groundAct({entryAt(50, 8, 100, 120, true)}, Taxi);
    act.rollingOut = 1;
    act.onApproach = 1;
    act.landedHere = 1;
    act.climbConfigSet = 1;
    act.previousPhase = Airborne;
    appendPosition(act, entryAt(50.01, 8, 200, 125, true));

    // The data are airborne but the act is still on the runway in the simulator, so it stays in
    // Taxi and only begins its roll; the landing flags go, so that it is no longer treated as an
    // arrival.
    EXPECT_EQ(act.phase, Taxi);
    EXPECT_EQ(act.previousPhase, Airborne);
    EXPECT_EQ(act.takeOffRoll, 1);
    EXPECT_EQ(act.onApproach, 0);
    EXPECT_EQ(act.landedHere, 0);
    EXPECT_EQ(act.climbConfigSet, 0);
    EXPECT_EQ(act.lateWindow, 5000);
    EXPECT_EQ(act.earlyWindow, 3000);
    EXPECT_EQ(act.buffer.size(), 2u);
    std::vector<std::pair<uint32_t, int32_t>> events;
    for (const SimClientEvent& e : takeEvents())
        events.push_back({e.eventId, e.data});
    // The comparison covers the order and the number of events, so an extra or repeated event
    // fails as well.
    const std::vector<std::pair<uint32_t, int32_t>> expected = {
        {EVT_THROTTLE, 11468}, {EVT_SPOILERS, 0},   {EVT_FLAPS, 3072},   {EVT_NAV_LIGHTS, 1},
        {EVT_BEACON_LIGHTS, 1}, {EVT_LANDING_LIGHTS, 1}, {EVT_TAXI_LIGHTS, 1}, {EVT_STROBES, 1},
        {EVT_LOGO_LIGHTS, 1},  {EVT_CABIN_LIGHTS, 0}};
    EXPECT_EQ(events, expected);
}

TEST_F(Buffer, LandingFilterTable)
{
    // The act heads north; entries are given as (north, east) metres from the origin.
    struct Case {
        const char* name;
        bool approach;
        std::vector<std::pair<double, double>> buffer;
        std::pair<double, double> entry;
        int32_t extrapolationCount;
        bool taken;
        size_t sizeAfter;
    };
    // The filter does not append, so sizeAfter counts only what it left. For an entry at 200 m the
    // points at 300 and 400 m are dropped and the one at 0 stays. If the only point is ahead of
    // the entry, an approach refuses the entry, while a roll-out replaces that point unless it is
    // extrapolating.
    const Case cases[] = {
        {"same position", true, {{0, 0}, {100, 0}}, {100, 0}, 0, false, 2},
        {"ahead", true, {{0, 0}, {100, 0}}, {200, 0}, 0, true, 2},
        {"behind the back: back dropped", true, {{0, 0}, {300, 0}}, {200, 0}, 0, true, 1},
        {"behind the two last: both dropped", true, {{0, 0}, {300, 0}, {400, 0}}, {200, 0}, 0, true, 1},
        {"approach behind the only entry", true, {{300, 0}}, {200, 0}, 0, false, 1},
        {"roll-out turned back", false, {{300, 0}}, {200, 0}, 0, true, 1},
        {"roll-out turned back, extrapolating", false, {{300, 0}}, {200, 0}, 2, false, 1},
    };
    for (const Case& c : cases) {
        g_liveActs.clear();
        LiveAct& act = addLive(20001, InSim, "A320", entryAt(50, 8, 100, 60));
        // The entry made by addLive must go, or it would count as a further point of the path.
        act.buffer.clear();
        int32_t due = 100;
        for (auto [n, e] : c.buffer)
            act.buffer.push_back(entryAt(50 + n * kMetreDeg, 8 + e * kMetreDeg, due += 100, 60));
        act.onApproach = c.approach;
        act.rollingOut = !c.approach;
        act.heading = 0;
        act.lat = 50.0001;
        act.lon = 8;
        act.extrapolationCount = c.extrapolationCount;
        PosEntry e = entryAt(50 + c.entry.first * kMetreDeg, 8 + c.entry.second * kMetreDeg, 1000, 80);
        EXPECT_EQ(filterLandingEntry(act, e), c.taken) << c.name;
        EXPECT_EQ(act.buffer.size(), c.sizeAfter) << c.name;
        if (c.taken) {
            EXPECT_EQ(e.groundSpeed, 60) << c.name;  // not faster than the entry before it
            EXPECT_EQ(act.extrapolationCount, 0) << c.name;
        }
    }
    // A roll-out that turns back restarts from where the act is now.
    g_liveActs.clear();
    // The only entry is 300 m north and the act about 111 m, so the new position at 200 m is
    // behind the entry but ahead of the act. The old entry gives way to one at the act's own
    // position, due in the next cycle, from which it can roll on without jumping.
    LiveAct& act = addLive(20001, InSim, "A320", entryAt(50 + 300 * kMetreDeg, 8, 200, 60));
    act.rollingOut = 1;
    act.lat = 50.001;
    act.lon = 8.0002;
    PosEntry e = entryAt(50 + 200 * kMetreDeg, 8, 1000, 30);
    ASSERT_TRUE(filterLandingEntry(act, e));
    ASSERT_EQ(act.buffer.size(), 1u);
    EXPECT_EQ(act.buffer.front().lat, 50.001);
    EXPECT_EQ(act.buffer.front().lon, 8.0002);
    EXPECT_EQ(act.buffer.front().dueCycle, g_cycleCount + 1);
}

}  // namespace
