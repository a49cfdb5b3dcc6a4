// Stands for live acts: the stop check and its refusals, the path onto the
// stand, the arrival, the cargo mark and stand numbers without a stand.

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "foundation/clock.h"
#include "foundation/settings_catalogue.h"
#include "simlink/sim_ids.h"
#include "traffic/flight_phases.h"
#include "traffic/stand_arrival.h"
#include "phase_events.h"
#include "stand_fixture.h"

namespace {

// ---- Stop check ----

TEST_F(StandArrival, StopCheckGivesAStandOnlyToAStoppedTaxiingAct)
{
    // The first row is accepted, and the refused rows point at the condition that their name
    // gives. On fresh data the numbers sit on both sides of the limits: 15 m to the stand passes
    // and 25 m fails, and a next entry at 5 kt passes where 6 kt fails.
    struct Case {
        const char* name;
        double standMetres;       // stop to A1
        double actToStopMetres;   // where the act stands, west of the stop
        double nextSpeed;
        // Parked, PushBack and PushedBack mean the act has only just left a stand, and each of
        // them refuses a new one. Being towed lifts this for Parked.
        int32_t previousPhase;
        bool towed, loaded, extrapolating, landed, lastStationary;
        int32_t phase;
        bool assigned;
    };
    const Case cases[] = {
        {"fresh data, stand 15 m", 15, 10, 3, Airborne, false, true, false, false, true, Taxi, true},
        {"fresh data, stand 25 m", 25, 10, 3, Airborne, false, true, false, false, true, Taxi, false},
        {"next entry at 6 kt", 15, 10, 6, Airborne, false, true, false, false, true, Taxi, false},
        {"next entry at 5 kt", 15, 10, 5, Airborne, false, true, false, false, true, Taxi, true},
        {"act 40 m from its last entry", 15, 40, 3, Airborne, false, true, false, false, true, Taxi, false},
        {"fresh data ignores landedHere", 40, 10, 3, Airborne, false, true, false, true, true, Taxi, false},
        {"extrapolating after landing, 40 m", 40, 80, 20, Airborne, false, true, true, true, true, Taxi, true},
        {"extrapolating, not landed here, 40 m", 40, 80, 20, Airborne, false, true, true, false, true, Taxi, false},
        {"extrapolating, not landed here, 15 m", 15, 80, 20, Airborne, false, true, true, false, true, Taxi, true},
        {"just left a stand (6)", 15, 10, 3, Parked, false, true, false, false, true, Taxi, false},
        {"just pushed back (0)", 15, 10, 3, PushBack, false, true, false, false, true, Taxi, false},
        {"just pushed back (1)", 15, 10, 3, PushedBack, false, true, false, false, true, Taxi, false},
        {"towed off a stand", 15, 10, 3, Parked, true, true, false, false, true, Taxi, true},
        {"stand file not loaded", 15, 10, 3, Airborne, false, false, false, false, true, Taxi, false},
        {"last entry moving", 15, 10, 3, Airborne, false, true, false, false, false, Taxi, false},
        {"taking off", 15, 10, 3, Airborne, false, true, false, false, true, TakeOff, false},
    };
    for (const Case& c : cases) {
        g_liveActs.clear();
        // Stand, stop and act lie on one line running west. In the first row the stop is 15 m from
        // A1 and the act 10 m further out, so 25 m from the stand.
        const LatLon stop = offset(kA1, 270, c.standMetres);
        LiveAct& act = live(20001, offset(stop, 270, c.actToStopMetres));
        stopsAt(act, stop, c.nextSpeed);
        // Has to follow stopsAt, which fills the buffer whose last entry is changed here.
        act.buffer.back().stationary = c.lastStationary;
        act.previousPhase = c.previousPhase;
        act.phase = c.phase;
        act.towed = c.towed;
        act.landedHere = c.landed;
        // With the middle entry gone, the stationary last entry follows the front directly. These
        // rows put the act 80 m from the stop, so the distance that refuses the 40 m row on fresh
        // data does not count here. The reach to the stand is also wider after a landing here: 40
        // m passes then, but without the landing only the 15 m row does.
        if (c.extrapolating) {
            act.buffer.erase(act.buffer.begin() + 1);  // a hold entry after the front
            act.extrapolationCount = 1;
        }
        g_apfLoaded = c.loaded;
        stopCheck(act);
        // The comparison runs both ways, so the refused rows also fail if a stand is given. The
        // act that is taking off keeps its own phase and still counts as not assigned.
        EXPECT_EQ(act.phase == TaxiToStand, c.assigned) << c.name;
        EXPECT_EQ(act.standId, c.assigned ? 1 : 0) << c.name;
    }
}

// Pulling out sets the previous phase to Parked, and this alone holds back the next stand: the
// later check with the same positions succeeds once the act is towed.
TEST_F(StandArrival, AnActThatPullsOutAndStopsAtOnceIsNotGivenAStand)
{
    LiveAct& act = parkedAt(20001, 1);
    act.radius = 0.01;
    act.leaveStandPending = 1;
    pullOut(act);
    ASSERT_EQ(act.phase, Taxi);
    EXPECT_EQ(act.previousPhase, Parked);
    stopsAt(act, offset(at(stand(2)), 270, 10));  // A2 10 m off, the act 29 m
    stopCheck(act);
    EXPECT_EQ(act.phase, Taxi);
    // The refusal leaves the number of the old stand in place. A stand number on a taxiing act
    // therefore does not mean that it is parked there.
    EXPECT_EQ(act.standId, 1);
    // Nothing but the towed mark changes before the second check. That it now succeeds at the same
    // stop shows that the first refusal did not use the stop up.
    act.towed = 1;
    stopCheck(act);
    EXPECT_EQ(act.phase, TaxiToStand);
    EXPECT_EQ(act.standId, 2);
}

// A stop is recognised by its position, kept in lastStopLat and lastStopLon. Once looked at, it
// stays refused even if the stand becomes free, until the act stops somewhere else. One metre is
// enough to count as a new stop.
TEST_F(StandArrival, TheSameStopIsExaminedOnce)
{
    stand(1).occupied = 1;  // not free at the first look
    const LatLon stop = offset(kA1, 270, 10);
    LiveAct& act = live(20001, stop);
    stopsAt(act, stop);
    EXPECT_FALSE(lf_assignStandOnStop(act, false));
    stand(1).occupied = 0;
    EXPECT_FALSE(lf_assignStandOnStop(act, false));  // the same stop
    EXPECT_EQ(act.phase, Taxi);
    const LatLon moved = offset(kA1, 270, 9);
    stopsAt(act, moved);
    EXPECT_TRUE(lf_assignStandOnStop(act, false));
    // Compared exactly and not within a tolerance, because the stored position has to be the very
    // one of the stop to recognise it again.
    EXPECT_EQ(act.lastStopLat, moved.lat);
    EXPECT_EQ(act.lastStopLon, moved.lon);
}

TEST_F(StandArrival, TheReservedStandAndTheUsersStandAreNeverGiven)
{
    {
        // The act is at stand 4 itself and its stop only 5 m away, so distance cannot be the
        // reason for the refusal.
        LiveAct& act = live(20001, at(stand(4)));
        stopsAt(act, offset(at(stand(4)), 0, 5));
        EXPECT_FALSE(lf_assignStandOnStop(act, true));
        EXPECT_EQ(act.phase, Taxi);
        // A refusal must leave the buffer uncut: the three entries from stopsAt are still there
        // for the act to follow.
        EXPECT_EQ(act.buffer.size(), 3u);
    }
    {
        // The block ends the lock before the stand is asked for, so the mutex is not held during
        // the call under test.
        std::lock_guard lock(g_userAircraftMutex);
        g_userAircraft.lat = kA1.lat;
        g_userAircraft.lon = kA1.lon;
    }
    g_userOnGround = true;
    LiveAct& act = live(20002, kA1);
    stopsAt(act, offset(kA1, 270, 5));
    EXPECT_FALSE(lf_assignStandOnStop(act, true));
    EXPECT_EQ(act.standId, 0);
    // The user elsewhere: the stand is given.
    {
        std::lock_guard lock(g_userAircraftMutex);
        g_userAircraft = UserAircraft{};
    }
    // One metre further out than the refused stop. At the old position the act could be turned
    // down merely because that stop was already examined, and the test would say nothing about the
    // user.
    stopsAt(act, offset(kA1, 270, 6));
    EXPECT_TRUE(lf_assignStandOnStop(act, true));
}

// ---- Path ----

TEST_F(StandArrival, ThePathRollsAtPushSpeedOntoTheStandAndStops)
{
    struct Case {
        double metres;
        int32_t cycles;
    };
    for (const Case c : {Case{30, 1944}, Case{1, 100}}) {
        g_liveActs.clear();
        LiveAct& act = live(20001, offset(kA1, 270, c.metres));
        // Bank, altitude and heading flag get values of their own here, so that the checks below
        // can tell that the new entry took them over.
        act.bank = 0.01;
        act.altitude = 3;
        act.buffer.front().headingFlag = 1;
        // Starts at 0 so that the later check for 3 proves that the path raises the speed of the
        // front entry too, and not only that of the entries it adds.
        act.buffer.front().groundSpeed = 0;
        addStandEntry(act, kA1.lat, kA1.lon, 90 * kDeg);
        // Must stop the test on failure, as the references below index the buffer up to its third
        // entry.
        ASSERT_EQ(act.buffer.size(), 3u);
        const PosEntry& front = act.buffer[0];
        const PosEntry& e = act.buffer[1];
        const PosEntry& stop = act.buffer[2];
        EXPECT_EQ(front.groundSpeed, 3);
        EXPECT_EQ(e.dueCycle, 1000 + c.cycles) << c.metres;
        EXPECT_EQ(stop.dueCycle, 1000 + c.cycles + 50) << c.metres;
        EXPECT_EQ(e.lat, kA1.lat);
        EXPECT_EQ(e.lon, kA1.lon);
        // The heading is passed in multiplied by kDeg, but entries hold their track in degrees.
        // The leg track of the act, checked further down, stays in the unit of the argument.
        EXPECT_DOUBLE_EQ(e.track, 90);
        EXPECT_EQ(e.bank, 0.01);
        EXPECT_TRUE(e.bankValid);
        EXPECT_FALSE(e.trueHeadingValid);
        EXPECT_EQ(e.altitude, 3);
        EXPECT_EQ(e.groundSpeed, 3);
        EXPECT_EQ(e.airspeed, 3);
        EXPECT_EQ(e.verticalSpeed, 0);
        EXPECT_FALSE(e.airborne);
        EXPECT_FALSE(e.stationary);
        EXPECT_TRUE(e.headingFlag);
        EXPECT_EQ(stop.groundSpeed, 0);
        EXPECT_EQ(stop.airspeed, 0);
        EXPECT_TRUE(stop.stationary);
        EXPECT_DOUBLE_EQ(stop.track, 90);
        EXPECT_DOUBLE_EQ(act.legTrack, 90 * kDeg);
        EXPECT_EQ(act.earlyWindow, 1000);  // fresh data: the windows stay
    }
}

// Adding a path resets the extrapolation count from 5 to 0 and sets both windows to 3000, except
// that an act on its take-off roll gets 5000 for the late one.
TEST_F(StandArrival, APathFromGuessedEntriesEndsTheGuessing)
{
    for (const bool roll : {false, true}) {
        g_liveActs.clear();
        LiveAct& act = live(20001, offset(kA1, 270, 10));
        act.extrapolationCount = 5;
        act.takeOffRoll = roll;
        addStandEntry(act, kA1.lat, kA1.lon, 0);
        EXPECT_EQ(act.extrapolationCount, 0);
        EXPECT_EQ(act.earlyWindow, 3000);
        EXPECT_EQ(act.lateWindow, roll ? 5000 : 3000);
    }
    // With no distance to cover, the entry at the stand is stationary at once, while in the path
    // test above even the 1 m roll has a moving entry first.
    LiveAct& there = live(20002, kA1);
    addStandEntry(there, kA1.lat, kA1.lon, 0);
    EXPECT_TRUE(there.buffer[1].stationary);  // already at the target
}

TEST_F(StandArrival, AnAssignedStopCutsTheBufferAndTakesTheStand)
{
    stand(3).cargo = 1;
    const LatLon stop = offset(at(stand(3)), 270, 12);
    LiveAct& act = live(20001, offset(stop, 270, 20));
    stopsAt(act, stop);
    // Makes the buffer four entries long, so that the size of three after the assignment proves
    // the cut: the front stays and the two path entries replace the rest.
    act.buffer.insert(act.buffer.begin() + 1, posAt(stop.lat, stop.lon, 1100, 3));
    ASSERT_TRUE(lf_assignStandOnStop(act, false));
    EXPECT_EQ(act.phase, TaxiToStand);
    EXPECT_EQ(act.previousPhase, Taxi);
    EXPECT_EQ(act.standId, 3);
    EXPECT_EQ(act.standLat, stand(3).latitude);
    EXPECT_EQ(act.standLon, stand(3).longitude);
    EXPECT_DOUBLE_EQ(act.standHeading, 90 * kDeg);
    EXPECT_TRUE(act.cargoStand);
    EXPECT_FALSE(stand(3).occupied);  // only when it arrives
    ASSERT_EQ(act.buffer.size(), 3u);
    // Measured from the front, 32 m at 3 kt.
    EXPECT_NEAR(act.buffer[1].dueCycle - 1000, 32.0 / 1852 * 120000, 1);
}

// ---- Arrival ----

TEST_F(StandArrival, ArrivalParksWithin2MetresAndOtherwiseTaxis)
{
    LOG.setValue(true);
    // The fake clock is in force until the test ends, so the parking time can be compared exactly
    // with a reading taken after the arrival.
    zor::FakeClock clock;
    zor::ScopedClock scoped(clock);
    for (const double metres : {1.9, 2.5}) {
        g_liveActs.clear();
        g_liveCheckQueue.clear();
        stand(1).occupied = 0;
        // Drains events left from earlier steps, as the checks below count what this arrival alone
        // sends.
        takeEvents();
        LiveAct& act = live(20001, offset(kA1, 270, metres));
        onPathTo(act, 1);
        // This and the leave count start off zero so that their reset on parking can be seen. The
        // act that misses the stand keeps its count of 2.
        act.standDistLast = 0.3;
        act.standLeaveCount = 2;
        arriveAtStand(act);
        if (metres > 2) {
            EXPECT_EQ(act.phase, Taxi);
            EXPECT_FALSE(stand(1).occupied);
            EXPECT_EQ(act.parkedSlot, 0u);
            EXPECT_TRUE(takeEvents().empty());
            EXPECT_TRUE(g_liveCheckQueue.empty());
            EXPECT_EQ(act.standLeaveCount, 2);
            continue;
        }
        EXPECT_EQ(act.phase, Parked);
        EXPECT_EQ(act.previousPhase, TaxiToStand);
        EXPECT_TRUE(stand(1).occupied);
        EXPECT_EQ(act.parkedSlot, static_cast<uint64_t>(gf_makeWeekTime(3, 20)));
        EXPECT_EQ(act.parkedSince, clock.wallNow().time_since_epoch().count() / 100);
        EXPECT_TRUE(act.buffer.front().stationary);
        EXPECT_EQ(act.standDistLast, 0);
        EXPECT_EQ(act.standLeaveCount, 0);
        const std::vector<SimClientEvent> events = takeEvents();
        EXPECT_TRUE(std::any_of(events.begin(), events.end(),
                                [](const SimClientEvent& e) { return e.eventId == EVT_ENGINE_AUTO_SHUTDOWN; }));
        EXPECT_EQ(phaseEvents(events, "LIGHTS").size(), 1u);
        EXPECT_EQ(g_liveCheckQueue, std::list<int32_t>{20001});
        EXPECT_TRUE(logHas("A1      : CS20001  arrived at stand"));
        EXPECT_FALSE(logHas("towed aircraft"));
    }
}

TEST_F(StandArrival, ArrivalTeachesTheStandOnlyWithAnAirlineAndTheRightCargoMark)
{
    struct Case {
        const char* name;
        std::string airline, registration;
        uint8_t cargo, cargoStand;
        bool learned;
    };
    const Case cases[] = {
        {"airline, passenger at passenger stand", "KLM", "PH-BXA", 0, 0, true},
        {"no airline", "", "PH-BXA", 0, 0, false},
        {"passenger aircraft at a cargo stand", "KLM", "PH-BXA", 0, 1, false},
        {"cargo aircraft at a cargo stand", "GEC", "D-ALFA", 1, 1, true},
        {"nothing learned without a registration", "KLM", "", 0, 0, false},
    };
    for (const Case& c : cases) {
        g_liveActs.clear();
        // One foreign entry is there from the start. Learning appends a second one behind it, so
        // size and last entry together show whether this arrival was recorded.
        g_softLearnGuard = {{777, 1}};
        stand(1).opts.clear();
        stand(1).realVisits.clear();
        stand(1).cargo = c.cargoStand;
        g_mainWindow.wantedStatics = 1;  // one parked aircraft at most: the longer parked goes
        LiveAct& other = parkedAt(20009, 2);
        other.parkedSince = 1;
        LiveAct& act = live(20001, kA1);
        act.identity.airline = c.airline;
        act.identity.registration = c.registration;
        act.cargo = c.cargo;
        act.cargoStand = c.cargoStand;
        onPathTo(act, 1);
        arriveAtStand(act);
        EXPECT_EQ(!stand(1).opts.empty(), c.learned) << c.name;
        const std::vector<SoftLearnGuard> guard = g_softLearnGuard;
        EXPECT_EQ(guard.size(), c.learned ? 2u : 1u) << c.name;
        if (c.learned) {
            EXPECT_EQ(guard.back().id, 20001) << c.name;
            EXPECT_EQ(guard.back().slot, 20) << c.name;
        }
        // The neighbour came first in the list and has the older parking time, so it is the one to
        // go. It goes only in the rows where the stand learned something; in the others the
        // maximum is not applied.
        EXPECT_EQ(g_liveActs[0].status, c.learned ? Removing : InSim) << c.name << ": the maximum park";
    }
}

TEST_F(StandArrival, ATowedAircraftParksWithItsOwnLine)
{
    LOG.setValue(true);
    LiveAct& act = live(20001, kA1);
    act.towed = 1;
    onPathTo(act, 1);
    arriveAtStand(act);
    EXPECT_TRUE(logHas("          towed aircraft " + act.identity.logText() + " parks"));
}

// ---- Cargo ----

TEST_F(StandArrival, ACargoAircraftMarksAPassengerStandAndLearnsNothing)
{
    LOG.setValue(false);  // the warning is written all the same
    g_mainWindow.apfUpdatesShown = 0;
    g_apfUpdates = 4;
    LiveAct& act = live(20001, kA1);
    // With an airline set, a missing one cannot explain why nothing is learned. What differs from
    // the learning case is that the act still counts the stand as a passenger stand.
    act.identity.airline = "GEC";
    act.cargo = 1;
    onPathTo(act, 1);
    arriveAtStand(act);
    EXPECT_TRUE(stand(1).cargo);
    EXPECT_TRUE(stand(1).cargoChanged);
    EXPECT_EQ(g_apfUpdates, 5);
    EXPECT_EQ(g_mainWindow.apfUpdatesShown.load(), 5);
    // Marking the stand does not update the act, whose own mark dates from before the arrival.
    EXPECT_FALSE(act.cargoStand);
    EXPECT_TRUE(stand(1).opts.empty());
    EXPECT_TRUE(logHas("===> EHAM stand: A1, cargo attribute set to true, " + act.identity.logText() + " parked here"));
    EXPECT_FALSE(logHas("arrived at stand"));

    // At a cargo stand, or with an unknown stand number, nothing is marked.
    for (const int32_t number : {3, 99}) {
        LiveAct& other = live(20002 + number, kA1);
        other.cargo = 1;
        other.standId = number;
        // Stand 3 is refused because the act knows it as a cargo stand. Number 99 leaves the mark
        // unset, so there only the lookup of the stand can prevent a change.
        other.cargoStand = number == 3;
        checkCargoStand(other);
    }
    EXPECT_EQ(g_apfUpdates, 5);
}

// ---- Stand names ----

TEST_F(StandArrival, AStandNumberWithoutAStandIsNamedAndSkipped)
{
    LOG.setValue(true);
    for (const int32_t number : {0, 99}) {
        g_liveActs.clear();
        LiveAct& act = live(20001, kA1);
        onPathTo(act, number);
        // A cargo aircraft would mark the stand, so this also takes the marking step through the
        // failed lookup.
        act.cargo = 1;
        arriveAtStand(act);
        EXPECT_EQ(act.phase, Parked);
    }
    EXPECT_TRUE(logHas("sid==0? : CS20001  arrived at stand"));
    EXPECT_TRUE(logHas("unknown : CS20001  arrived at stand"));
    EXPECT_FALSE(logHas("cargo attribute"));
    EXPECT_TRUE(std::none_of(g_parkposList.begin(), g_parkposList.end(), [](const Parkpos& p) { return p.occupied; }));
    // An overlapping number without a stand: no spacing, nobody removed or blocked.
    g_liveActs.clear();
    // Both neighbours carry number 99 themselves, so a search by number would find them. They are
    // spared because no position can be had for that stand.
    parkedAt(20002, 2).standId = 99;
    staticAt(1, InSim, 2).standId = 99;
    const LiveAct& newcomer = live(20001, kA1);
    removeAdjacentLive(99, stand(1), newcomer);
    removeAdjacentStatic(99, stand(1), newcomer);
    EXPECT_FALSE(adjacentLiveBlocks(99, stand(1), newcomer));
    EXPECT_EQ(g_liveActs[0].status, InSim);
    EXPECT_EQ(g_staticActs[0].status, InSim);
}

}  // namespace
