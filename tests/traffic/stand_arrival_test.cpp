// Stands for live acts: the stop check and its refusals, the path onto the
// stand, the arrival, the cargo mark, and who makes way on a stop and at a
// parked creation. A small stand table: two overlapping stands A1/A2, a cargo
// stand C3 and the reserved stand R4; half spans from the sample database.

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "foundation/clock.h"
#include "foundation/geometry.h"
#include "foundation/settings_catalogue.h"
#include "foundation/week_time.h"
#include "parking/parking.h"
#include "parking/stands.h"
#include "refdata/dbase_queries.h"
#include "shell/ui_display_model.h"
#include "simlink/sim_ids.h"
#include "simlink/user_aircraft.h"
#include "traffic/creation_gate.h"
#include "traffic/flight_phases.h"
#include "traffic/stand_arrival.h"
#include "traffic/traffic.h"
#include "engine_fixture.h"
#include "phase_events.h"

namespace {

constexpr double kDeg = 0.017453292519943295;
constexpr double kFeetPerMetre = 3.280839895013123;
const LatLon kA1{50, 8};

LatLon offset(const LatLon& from, double bearingDeg, double metres)
{
    return gf_destinationPoint(from, bearingDeg * kDeg, metres * kFeetPerMetre);
}

class StandArrival : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        g_apfLoaded = 1;
        {
            std::lock_guard lock(g_parkAirportMutex);
            g_parkAirport = Airport{"EHAM", "AMS", 50, 8, 0};
            g_reservedStand = "R4";
        }
        g_weekTime = gf_makeWeekTime(3, 20);
        g_mainWindow.apfUpdatesShown = 0;
        g_mainWindow.wantedStatics = 0;
        // Two A320 at A1 and A2 touch when the stands are nearer than 1.1 x two half spans.
        m_spacingMetres = 1.1 * 2 * gf_halfSpan("A320") * 1852;
        buildStands(0.99 * m_spacingMetres);
    }
    void TearDown() override
    {
        g_apfLoaded = 0;
        {
            std::lock_guard lock(g_parkAirportMutex);
            g_reservedStand.clear();
        }
        {
            std::lock_guard lock(g_userAircraftMutex);
            g_userAircraft = UserAircraft{};
        }
        g_userOnGround = false;
        g_weekTime = 0;
        g_mainWindow.apfUpdatesShown = 0;
        g_mainWindow.wantedStatics = 0;
        EngineTest::TearDown();
    }

    // A1 at 50 N 8 E heading 90 degrees; A2 the given distance east of it.
    void buildStands(double a2Metres)
    {
        g_parkposList.clear();
        auto add = [](const std::string& id, int32_t number, const LatLon& p, bool cargo) {
            Parkpos stand(id, {}, p.lat, p.lon, 90 * kDeg, 30, cargo, false, false);
            stand.number = number;
            g_parkposList.push_back(std::move(stand));
        };
        add("A1", 1, kA1, false);
        add("A2", 2, offset(kA1, 90, a2Metres), false);
        add("C3", 3, offset(kA1, 0, 300), true);
        add("R4", 4, offset(kA1, 180, 300), false);
        g_parkposList[0].overlaps = {2};
        g_parkposList[1].overlaps = {1};
        gf_publishStandSnapshot();
    }
    Parkpos& stand(int32_t number)
    {
        return *std::find_if(g_parkposList.begin(), g_parkposList.end(),
                             [&](const Parkpos& p) { return p.number == number; });
    }
    static LatLon at(const Parkpos& p) { return LatLon{p.latitude, p.longitude}; }
    // The act at the end of its path to the stand with that number (at A1).
    static void onPathTo(LiveAct& act, int32_t number)
    {
        act.phase = TaxiToStand;
        act.standId = number;
        act.standLat = kA1.lat;
        act.standLon = kA1.lon;
    }

    // A live act in the simulator, taxiing, with an airline and a registration.
    LiveAct& live(int32_t id, const LatLon& p, const std::string& type = "A320")
    {
        LiveAct& act = addLive(id, InSim, type, posAt(p.lat, p.lon, 1000));
        act.identity.airline = "KLM";
        act.identity.registration = "PH-" + std::to_string(id);
        act.pushSpeed = 3;
        act.onGround = 1;
        act.phase = Taxi;
        act.previousPhase = Airborne;
        return act;
    }
    // A live act parked at the stand.
    LiveAct& parkedAt(int32_t id, int32_t number, const std::string& type = "A320")
    {
        LiveAct& act = live(id, at(stand(number)), type);
        act.phase = Parked;
        act.standId = number;
        act.standLat = stand(number).latitude;
        act.standLon = stand(number).longitude;
        return act;
    }
    StaticAct& staticAt(int32_t id, int32_t status, int32_t number, const std::string& type = "A320")
    {
        StaticAct& s = addStatic(id, status, type);
        s.standId = number;
        s.standLat = stand(number).latitude;
        s.standLon = stand(number).longitude;
        return s;
    }
    // The act's buffer: the front where it stands, an entry at the speed, a stop at the point.
    static void stopsAt(LiveAct& act, const LatLon& stop, double speed = 3)
    {
        PosEntry front = posAt(act.lat, act.lon, 1000, speed);
        PosEntry next = posAt(stop.lat, stop.lon, 1200, speed);
        PosEntry last = posAt(stop.lat, stop.lon, 1500, 0);
        last.stationary = 1;
        act.buffer = {front, next, last};
    }
    double m_spacingMetres = 0;
};

// ---- Stop check ----

TEST_F(StandArrival, StopCheckGivesAStandOnlyToAStoppedTaxiingAct)
{
    struct Case {
        const char* name;
        double standMetres;       // stop to A1
        double actToStopMetres;   // where the act stands, west of the stop
        double nextSpeed;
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
        const LatLon stop = offset(kA1, 270, c.standMetres);
        LiveAct& act = live(20001, offset(stop, 270, c.actToStopMetres));
        stopsAt(act, stop, c.nextSpeed);
        act.buffer.back().stationary = c.lastStationary;
        act.previousPhase = c.previousPhase;
        act.phase = c.phase;
        act.towed = c.towed;
        act.landedHere = c.landed;
        if (c.extrapolating) {
            act.buffer.erase(act.buffer.begin() + 1);  // a hold entry after the front
            act.extrapolationCount = 1;
        }
        g_apfLoaded = c.loaded;
        stopCheck(act);
        EXPECT_EQ(act.phase == TaxiToStand, c.assigned) << c.name;
        EXPECT_EQ(act.standId, c.assigned ? 1 : 0) << c.name;
    }
}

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
    EXPECT_EQ(act.standId, 1);
    act.towed = 1;
    stopCheck(act);
    EXPECT_EQ(act.phase, TaxiToStand);
    EXPECT_EQ(act.standId, 2);
}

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
    EXPECT_EQ(act.lastStopLat, moved.lat);
    EXPECT_EQ(act.lastStopLon, moved.lon);
}

TEST_F(StandArrival, TheReservedStandAndTheUsersStandAreNeverGiven)
{
    {
        LiveAct& act = live(20001, at(stand(4)));
        stopsAt(act, offset(at(stand(4)), 0, 5));
        EXPECT_FALSE(lf_assignStandOnStop(act, true));
        EXPECT_EQ(act.phase, Taxi);
        EXPECT_EQ(act.buffer.size(), 3u);
    }
    {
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
        act.bank = 0.01;
        act.altitude = 3;
        act.buffer.front().headingFlag = 1;
        act.buffer.front().groundSpeed = 0;
        addStandEntry(act, kA1.lat, kA1.lon, 90 * kDeg);
        ASSERT_EQ(act.buffer.size(), 3u);
        const PosEntry& front = act.buffer[0];
        const PosEntry& e = act.buffer[1];
        const PosEntry& stop = act.buffer[2];
        EXPECT_EQ(front.groundSpeed, 3);
        EXPECT_EQ(e.dueCycle, 1000 + c.cycles) << c.metres;
        EXPECT_EQ(stop.dueCycle, 1000 + c.cycles + 50) << c.metres;
        EXPECT_EQ(e.lat, kA1.lat);
        EXPECT_EQ(e.lon, kA1.lon);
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
    zor::FakeClock clock;
    zor::ScopedClock scoped(clock);
    for (const double metres : {1.9, 2.5}) {
        g_liveActs.clear();
        g_liveCheckQueue.clear();
        stand(1).occupied = 0;
        takeEvents();
        LiveAct& act = live(20001, offset(kA1, 270, metres));
        onPathTo(act, 1);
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
    act.identity.airline = "GEC";
    act.cargo = 1;
    onPathTo(act, 1);
    arriveAtStand(act);
    EXPECT_TRUE(stand(1).cargo);
    EXPECT_TRUE(stand(1).cargoChanged);
    EXPECT_EQ(g_apfUpdates, 5);
    EXPECT_EQ(g_mainWindow.apfUpdatesShown.load(), 5);
    EXPECT_FALSE(act.cargoStand);
    EXPECT_TRUE(stand(1).opts.empty());
    EXPECT_TRUE(logHas("===> EHAM stand: A1, cargo attribute set to true, " + act.identity.logText() + " parked here"));
    EXPECT_FALSE(logHas("arrived at stand"));

    // At a cargo stand, or with an unknown stand number, nothing is marked.
    for (const int32_t number : {3, 99}) {
        LiveAct& other = live(20002 + number, kA1);
        other.cargo = 1;
        other.standId = number;
        other.cargoStand = number == 3;
        checkCargoStand(other);
    }
    EXPECT_EQ(g_apfUpdates, 5);
}

// ---- Conflicts at a stop ----

TEST_F(StandArrival, AStopRemovesTheFirstLiveActParkedAtTheStand)
{
    LOG.setValue(true);
    parkedAt(20002, 1);
    parkedAt(20003, 1);
    parkedAt(20004, 1).status = CreationRequested;
    LiveAct& act = live(20001, offset(kA1, 270, 30));
    stopsAt(act, offset(kA1, 270, 10));
    ASSERT_TRUE(lf_assignStandOnStop(act, false));
    EXPECT_EQ(g_liveActs[0].status, Removing);
    EXPECT_EQ(g_liveActs[1].status, InSim);  // the search stopped at the first
    EXPECT_EQ(g_liveActs[2].status, CreationRequested);
    EXPECT_TRUE(logHas("A1      : CS20002  removed, CS20001 wants to park there"));
}

TEST_F(StandArrival, AStopRemovesNeighboursTooCloseAtOverlappingStands)
{
    LOG.setValue(true);
    struct Case {
        double factor;  // A2's distance as a part of the spacing
        int32_t phase;
        bool removed;
    };
    for (const Case c : {Case{0.99, Parked, true}, Case{0.99, PushBack, true}, Case{0.99, PushedBack, false},
                         Case{1.01, Parked, false}}) {
        g_liveActs.clear();
        buildStands(c.factor * m_spacingMetres);
        parkedAt(20002, 2).phase = c.phase;
        LiveAct& act = live(20001, offset(kA1, 270, 30));
        stopsAt(act, offset(kA1, 270, 10));
        ASSERT_TRUE(lf_assignStandOnStop(act, false));
        EXPECT_EQ(g_liveActs[0].status == Removing, c.removed) << c.factor << " phase " << c.phase;
    }
    EXPECT_TRUE(
        logHas("A2      : CS20002  removed by parking CS20001 at adjacent and possibly colliding stand A1"));
}

TEST_F(StandArrival, StaticsMakeWayForALiveAct)
{
    LOG.setValue(true);
    struct Case {
        const char* name;
        int32_t status;
        std::string previousCallsign, registration;
        bool queued;
        const char* line;
    };
    const Case cases[] = {
        {"in the simulator", InSim, "", "D-ABCD", false, "A1      : ST1*     D-ABCD makes way for CS20001 PH-20001"},
        {"its live version by callsign", InSim, "CS20001", "D-ABCD", false,
         "A1      : ST1*     D-ABCD makes way for the same live version CS20001 PH-20001"},
        {"its live version by registration", InSim, "", "PH-20001", false,
         "A1      : ST1*     PH-20001 makes way for the same live version CS20001 PH-20001"},
        {"queued creation", CreationRequested, "", "D-ABCD", true,
         "queued A1      : ST1*     D-ABCD makes way for CS20001 PH-20001"},
        {"creation sent", CreationRequested, "", "D-ABCD", false, nullptr},
        {"already going", Removing, "", "D-ABCD", false, nullptr},
    };
    for (const Case& c : cases) {
        g_liveActs.clear();
        g_staticActs.clear();
        g_staticCreateQueue.clear();
        g_removeQueue.clear();
        StaticAct& s = staticAt(1, c.status, 1);
        s.identity.previousCallsign = c.previousCallsign;
        s.identity.registration = c.registration;
        staticAt(2, InSim, 1);  // only the first static at the stand is asked
        if (c.queued) {
            CreateRequest request;
            request.callsign = s.identity.callsign;
            request.actId = 1;
            g_staticCreateQueue.push_back(request);
        }
        const LiveAct& act = live(20001, kA1);
        clearStandForLive(act, stand(1));
        if (c.line) {
            EXPECT_TRUE(logHas(c.line)) << c.name;
        }
        EXPECT_EQ(g_staticActs.back().status, InSim) << c.name;
        if (c.queued) {
            EXPECT_EQ(g_staticActs.size(), 1u) << c.name << ": withdrawn with its request";
            EXPECT_TRUE(g_staticCreateQueue.empty()) << c.name;
        } else {
            ASSERT_EQ(g_staticActs.size(), 2u) << c.name;
            const int32_t want = c.status == InSim ? Removing : c.status;
            EXPECT_EQ(g_staticActs[0].status, want) << c.name;
            EXPECT_EQ(g_staticActs[0].removeWhenCreated, c.status == CreationRequested) << c.name;
        }
    }
    // Two empty registrations count as the same aircraft.
    g_staticActs.clear();
    staticAt(1, InSim, 1);
    LiveAct& act = live(20005, kA1);
    act.identity.registration.clear();
    clearStandForLive(act, stand(1));
    EXPECT_TRUE(logHas("A1      : ST1*      makes way for the same live version CS20005 "));
}

TEST_F(StandArrival, StaticsTooCloseAtOverlappingStandsAreRemoved)
{
    LOG.setValue(true);
    for (const double factor : {0.99, 1.01}) {
        g_liveActs.clear();
        g_staticActs.clear();
        buildStands(factor * m_spacingMetres);
        staticAt(1, Removing, 2);
        staticAt(2, InSim, 2);
        staticAt(3, InSim, 2);
        const LiveAct& act = live(20001, kA1);
        clearStandForLive(act, stand(1));
        EXPECT_EQ(g_staticActs[1].status == Removing, factor < 1) << factor;
        EXPECT_EQ(g_staticActs[2].status, InSim) << factor << ": the first only";
    }
    EXPECT_TRUE(logHas("A2      : ST2*     removed by CS20001 parking at adjacent stand A1"));
    // A small aircraft fits beside at 0.99 of the A320 spacing.
    g_liveActs.clear();
    g_staticActs.clear();
    buildStands(0.99 * m_spacingMetres);
    staticAt(1, InSim, 2, "C172");
    clearStandForLive(live(20001, kA1), stand(1));
    EXPECT_EQ(g_staticActs[0].status, InSim);
}

// ---- Conflicts at creation ----

TEST_F(StandArrival, ACreationAtAHeldStandFollowsTheCallsignRules)
{
    LOG.setValue(true);
    struct Case {
        const char* parked;
        const char* newcomer;
        bool seen;
        bool refused, removed;
        const char* line;
    };
    const Case cases[] = {
        {"ABC", "ABC", false, false, true, "A1      : ABC      ac with same callsign ABC wants it, remove existing ... "},
        {"ABC", "ABC_", false, true, false, nullptr},
        {"ABC_", "ABC", false, false, true, "A1      : ABC_     ghost, replace by ABC"},
        {"XYZ_", "ABC", true, false, true, "A1      : XYZ_     ghost, replace by ABC"},
        {"XYZ", "ABC_", false, true, false, nullptr},
        {"XYZ", "ABC", true, true, false, nullptr},
        {"XYZ", "ABC", false, false, true, "A1      : XYZ      removed because another live ABC wants the stand ..."},
    };
    for (const Case& c : cases) {
        g_liveActs.clear();
        LiveAct& held = parkedAt(20002, 1);
        held.identity.callsign = c.parked;
        held.seenAtStand = c.seen;
        LiveAct& newcomer = live(20001, kA1);
        newcomer.identity.callsign = c.newcomer;
        newcomer.status = WaitingForCreation;
        EXPECT_EQ(standWantedByLive(stand(1), newcomer), c.refused) << c.parked << " / " << c.newcomer;
        EXPECT_EQ(g_liveActs[0].status == Removing, c.removed) << c.parked << " / " << c.newcomer;
        if (c.line) {
            EXPECT_TRUE(logHas(c.line)) << c.line;
        }
    }
}

TEST_F(StandArrival, TheWantedStandIsDecidedByTheFirstActHoldingIt)
{
    // A taxiing act with the stand number and one not in the simulator do not count.
    live(20003, kA1).standId = 1;
    parkedAt(20004, 1).status = Removing;
    LiveAct& first = parkedAt(20002, 1);
    first.phase = PushedBack;
    first.seenAtStand = 1;
    parkedAt(20005, 1).identity.callsign = "ZZZ1";  // second in line: never asked
    LiveAct& newcomer = live(20001, kA1);
    newcomer.status = WaitingForCreation;
    EXPECT_TRUE(standWantedByLive(stand(1), newcomer));
    EXPECT_EQ(g_liveActs[3].status, InSim);
}

TEST_F(StandArrival, AnOverlappingStandBlocksACreationOnlyWithinTheSpacing)
{
    struct Case {
        double factor;
        int32_t phase;
        bool sameCallsign;
        bool blocked;
    };
    for (const Case c : {Case{0.99, Parked, false, true}, Case{0.99, PushBack, false, true},
                         Case{0.99, PushedBack, false, false}, Case{0.99, Parked, true, false},
                         Case{1.01, Parked, false, false}}) {
        g_liveActs.clear();
        buildStands(c.factor * m_spacingMetres);
        LiveAct& neighbour = parkedAt(20002, 2);
        neighbour.phase = c.phase;
        LiveAct& newcomer = live(20001, kA1);
        newcomer.status = WaitingForCreation;
        if (c.sameCallsign)
            newcomer.identity.callsign = neighbour.identity.callsign;
        EXPECT_EQ(adjacentLiveBlocks(2, stand(1), newcomer), c.blocked) << c.factor << " phase " << c.phase;
        EXPECT_EQ(g_liveActs[0].status, InSim);
    }
}

TEST_F(StandArrival, AParkedCreationAtAHeldStandIsDroppedOrTakesTheStand)
{
    LOG.setValue(true);
    for (const bool seen : {true, false}) {
        g_liveActs.clear();
        g_staticActs.clear();
        g_pendingCreateIds.clear();
        stand(1).occupied = 0;
        parkedAt(20002, 1).seenAtStand = seen;
        staticAt(1, InSim, 1);
        PosEntry still = posAt(kA1.lat, kA1.lon, 1050);
        still.stationary = 1;
        PosEntry later = still;
        later.dueCycle = 1150;
        LiveAct& newcomer = live(20001, kA1);
        newcomer.status = WaitingForCreation;
        newcomer.phase = New;
        newcomer.liveryTitle = "Test Airliner Blue";
        newcomer.buffer = {still, later};
        lf_creationGate(newcomer);
        if (seen) {
            EXPECT_TRUE(newcomer.deleteFlag);
            EXPECT_EQ(g_liveActs[0].status, InSim);
            EXPECT_EQ(g_staticActs[0].status, InSim);  // nobody made way
            continue;
        }
        EXPECT_FALSE(newcomer.deleteFlag);
        EXPECT_EQ(newcomer.status, CreationRequested);
        EXPECT_EQ(newcomer.phase, Parked);
        EXPECT_EQ(newcomer.standId, 1);
        EXPECT_TRUE(stand(1).occupied);
        EXPECT_EQ(g_liveActs[0].status, Removing);
        EXPECT_EQ(g_staticActs[0].status, Removing);
    }
    EXPECT_TRUE(logHas("A1      : CS20002  removed because another live CS20001 wants the stand ..."));
}

// ---- Stand names ----

TEST_F(StandArrival, AStandNumberWithoutAStandIsNamedAndSkipped)
{
    LOG.setValue(true);
    for (const int32_t number : {0, 99}) {
        g_liveActs.clear();
        LiveAct& act = live(20001, kA1);
        onPathTo(act, number);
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
