// Scripted RealTraffic flights played through the parser, the engine and the
// link into the stand-in simulator: each object follows its track 30 s late.

#include <algorithm>
#include <cmath>
#include <optional>
#include <sstream>

#include <gtest/gtest.h>

#include "foundation/geometry.h"
#include "foundation/settings_catalogue.h"
#include "parking/parking.h"
#include "platform/simconnect/sim_control.h"
#include "realtraffic/query_box.h"
#include "tests/support/livery_catalogue_builder.h"
#include "tests/support/replay_driver.h"
#include "simlink/user_aircraft.h"
#include "traffic/traffic.h"
#include "scripted_fixture.h"

namespace {

using namespace scripted;

struct Tolerance {
    double crossTrackNm;
    double lagMin, lagMax;  // seconds
    bool ground;
};

class Scenario : public ScriptedTest {
protected:
    // Ground records reach the engine only near a park airport.
    void setParkAirport(tvnk_test::ReplayDriver& driver)
    {
        {
            std::lock_guard lock(g_parkAirportMutex);
            g_parkAirport = Airport{"EHAM", "AMS", kLat, kLon, kElevation};
        }
        driver.client.setAirportElevation(kElevation);
    }

    // Runs until `after` seconds past the track's end.
    void play(const rtsim::ScriptedFlight& flight, Tolerance tolerance, bool buffered = false, bool ground = false,
              double after = 45)
    {
        rtsim::ScriptedTraffic traffic;
        traffic.flights.push_back(flight);
        tvnk_test::ReplayDriver driver(traffic, kT0);
        driver.client.setOwnPosition(kLat + 0.3, kLon);
        if (ground)
            setParkAirport(driver);
        if (buffered)
            driver.bufferedStart();
        const int32_t cycles = static_cast<int32_t>((flight.end() - kT0 + after) * 100);
        driver.run(cycles);
        check(flight, driver, tolerance);
    }

    void check(const rtsim::ScriptedFlight& flight, const tvnk_test::ReplayDriver& driver, Tolerance tol)
    {
        std::optional<DWORD> object;
        for (DWORD id = 100; id < 200 && !object; ++id) {
            const auto o = simstandin::object(id);
            if (o && o->atcId == flight.callsign)
                object = id;
        }
        ASSERT_TRUE(object) << "no object for " << flight.callsign;
        const auto info = simstandin::object(*object);
        EXPECT_TRUE(info->released);
        const std::vector<simstandin::TracePoint> trace = simstandin::objectTrace(*object);
        ASSERT_GT(trace.size(), 300u);

        double maxSpeed = 0;
        for (const rtsim::Waypoint& w : flight.points)
            maxSpeed = std::max(maxSpeed, w.groundSpeedKt);
        const double caughtUp = trace.front().simTime + 8;  // overdue legs run in 25 cycles each
        int checked = 0;
        std::ostringstream faults;
        int faultCount = 0;
        auto fault = [&](const std::string& text) {
            if (++faultCount <= 5)
                faults << text << "\n";
        };
        const simstandin::TracePoint* previous = nullptr;
        for (const simstandin::TracePoint& p : trace) {
            const double rt = driver.rtTimeAtSim(p.simTime);
            // Past the track's end the act flies on along its heading for a while.
            if (p.simTime < caughtUp || rt - tol.lagMin > flight.end() - 2) {
                previous = nullptr;
                continue;
            }
            // The track times nearest the object, the one nearest to 30 s back taken.
            double best = 1e9;
            std::vector<std::pair<double, double>> near;
            for (double tau = rt - 45; tau <= rt - 15; tau += 0.05) {
                if (tau < flight.start || tau > flight.end())
                    continue;
                const rtsim::Sample s = flight.sampleAt(tau);
                const double d = gf_distanceNm({p.lat, p.lon}, {s.lat, s.lon});
                best = std::min(best, d);
                near.emplace_back(tau, d);
            }
            if (near.empty())
                continue;
            double tau = 0;
            double closest = 1e9;
            for (const auto& [t, d] : near)
                if (d <= best + 1.0 / 1852 && std::abs(rt - t - 30) < closest) {
                    closest = std::abs(rt - t - 30);
                    tau = t;
                }
            ++checked;
            if (best > tol.crossTrackNm)
                fault("cross-track " + std::to_string(best * 1852) + " m at rt " + std::to_string(rt - kT0));
            const double lag = rt - tau;
            if (lag < tol.lagMin || lag > tol.lagMax)
                fault("lag " + std::to_string(lag) + " s at rt " + std::to_string(rt - kT0));
            const double expectedAltitude = tol.ground ? kElevation + 8.0 : flight.sampleAt(tau).altitudeFt;
            if (std::abs(p.altitude - expectedAltitude) > (tol.ground ? 0.5 : 20))
                fault("altitude " + std::to_string(p.altitude) + " for " + std::to_string(expectedAltitude));
            if (previous) {
                const double moved = gf_distanceNm({p.lat, p.lon}, {previous->lat, previous->lon}) * 1852;
                const double allowed = maxSpeed * 1852 / 3600 * (p.simTime - previous->simTime) + 2;
                if (moved > allowed)
                    fault("jump of " + std::to_string(moved) + " m at rt " + std::to_string(rt - kT0));
            }
            previous = &p;
        }
        EXPECT_GT(checked, 1000) << flight.callsign;
        EXPECT_EQ(faultCount, 0) << flight.callsign << ":\n" << faults.str();
    }

};

// Tolerances: 0.02 nm across the track in the air, 8 m on the ground (a curve
// cuts the corner by design); 25-35 s behind, 20-40 s from a buffered start.
constexpr Tolerance kAir{0.02, 25, 35, false};
constexpr Tolerance kGround{8.0 / 1852, 25, 35, true};

TEST_F(Scenario, EnRouteStraight)
{
    play(rtsim::enRouteStraight(kLat, kLon, kT0, 150), kAir);
}

TEST_F(Scenario, EnRouteWithA30DegreeTurn)
{
    play(rtsim::enRouteTurning(kLat, kLon, kT0, 150, 30), kAir);
}

TEST_F(Scenario, Climb)
{
    play(rtsim::climbing(kLat, kLon, kT0, 150), kAir);
}

TEST_F(Scenario, TaxiWithA90DegreeCorner)
{
    play(rtsim::taxiWithCorner(kLat, kLon, kT0, 120), kGround, false, true);
}

TEST_F(Scenario, TaxiWithA20SecondStop)
{
    // The repeated records of the stop do not reach the buffer, so the stop is one
    // entry at speed 0; the legs into and out of it may be up to the 10-s early
    // window ahead of their due cycles: 15-35 s behind.
    play(rtsim::taxiWithStop(kLat, kLon, kT0, 120, 20), Tolerance{8.0 / 1852, 15, 35, true}, false, true);
}

TEST_F(Scenario, BufferedStart)
{
    rtsim::ScriptedFlight f = rtsim::enRouteStraight(kLat, kLon, kT0 - 30, 180);
    play(f, Tolerance{0.02, 20, 40, false}, true);
}

}  // namespace

namespace {

TEST_F(Scenario, ACreationNeverReportedIsGivenUpForTheRun)
{
    simstandin::dropObjectAdded(1);
    rtsim::ScriptedTraffic traffic;
    traffic.flights.push_back(rtsim::enRouteStraight(kLat, kLon, kT0, 150));
    tvnk_test::ReplayDriver driver(traffic, kT0);
    driver.client.setOwnPosition(kLat + 0.3, kLon);
    driver.run(3000 + 1500);  // due after 30 s, given up 10 s after its request went out
    EXPECT_TRUE(logHas("creation never reported, given up"));
    EXPECT_EQ(g_givenUpIds.count(0x4A0001), 1u);
    driver.run(2000);  // its later records make no new act that lasts
    EXPECT_TRUE(std::none_of(g_liveActs.begin(), g_liveActs.end(),
                             [](const LiveAct& a) { return a.id == 0x4A0001 && a.status != WaitingForCreation; }));
    EXPECT_EQ(simstandin::aiObjectIds().size(), 1u);  // only the unannounced one
}

TEST_F(Scenario, AnAircraftCreatedBeyondTheGroundDataRadiusStillGetsItsObject)
{
    // The radius the ground-data request has with the user at an airport (10 nm + 10 km, about
    // 15.4 nm); the track starts 18 nm from the user.
    g_trafficRangeMetres = 10 * 1852 + 10000;
    play(rtsim::enRouteStraight(kLat, kLon, kT0, 150), kAir);
    EXPECT_FALSE(logHas("given up"));
    EXPECT_TRUE(g_givenUpIds.empty());
}

}  // namespace

namespace {

// A helicopter livery: the simulator makes a helicopter of it, which the link takes
// as it takes an airplane, whichever type the simulator reports.
class RotorScenario : public Scenario {
protected:
    void playRotorcraft(bool reportedAsAircraft)
    {
        const std::string rotorTitle = "KLM Helicopter EC135 Scripted";
        simstandin::addInstalledTitle({rotorTitle, "EC35", SIMCONNECT_SIMOBJECT_TYPE_HELICOPTER, 4.0, 0.0});
        simstandin::Switches sw;
        sw.helicoptersAsAircraft = reportedAsAircraft;
        simstandin::setSwitches(sw);
        tvnk_test::resetLiveryIndexAndMatching();
        tvnk_test::buildLiveryCatalogue({{"KLM", "B738", kTitle}, {"KLM", "EC35", rotorTitle}});
        tvnk_test::finishLiveryIndex();
        HELICOPTERS.setValue(true);
        rtsim::ScriptedFlight f = rtsim::enRouteStraight(kLat, kLon, kT0, 150);
        f.type = "EC35";
        f.callsign = "KLM1H";
        f.registration = "PH-HXA";  // not in the reference database, which would give its own type
        play(f, kAir, false, false, 45 + 70);  // created, released, following its track, 8 guesses after it
        std::vector<simstandin::ObjectInfo> all;
        for (DWORD id = 100; id < 200; ++id)
            if (auto o = simstandin::object(id))
                all.push_back(*o);
        ASSERT_EQ(all.size(), 1u);
        EXPECT_EQ(all[0].title, rotorTitle);
        EXPECT_EQ(all[0].type, SIMCONNECT_SIMOBJECT_TYPE_HELICOPTER);
        EXPECT_TRUE(all[0].removed);  // when its guesses ran out, and the act went with it
        EXPECT_TRUE(g_liveActs.empty());
    }
};

TEST_F(RotorScenario, AHelicopterFliesReportedAsHelicopter)
{
    playRotorcraft(false);
}

TEST_F(RotorScenario, AHelicopterFliesReportedAsAircraft)
{
    playRotorcraft(true);
}

}  // namespace

namespace {

// Flights through their phases; in the drop-outs the records of a flight stop
// for a while: the act flies on along its heading on guessed entries and takes
// the fresh data again, or, when the gap outlasts its guesses, is removed.
class Phases : public Scenario {
protected:
    void TearDown() override
    {
        MAX_HOLDING_MINUTES.resetToDefault();
        Scenario::TearDown();
    }
    const LiveAct* act() const
    {
        for (const LiveAct& a : g_liveActs)
            if (static_cast<uint32_t>(a.id) == m_flight.hexId && a.status == InSim)
                return &a;
        return nullptr;
    }
    void fly(double gapSeconds, bool taxi = false)
    {
        m_flight = taxi ? rtsim::taxiWithCorner(kLat, kLon, kT0, 300) : rtsim::enRouteStraight(kLat, kLon, kT0, 300);
        m_flight.dropOuts.push_back({kT0 + 60, kT0 + 60 + gapSeconds});
        m_traffic.flights.push_back(m_flight);
        m_driver.emplace(m_traffic, kT0);
        m_driver->client.setOwnPosition(kLat + 0.3, kLon);
        if (taxi)
            setParkAirport(*m_driver);
    }
    // Runs until the RealTraffic time (seconds after the start).
    void runTo(double rtSeconds)
    {
        m_driver->run(static_cast<int32_t>((kT0 + rtSeconds - m_driver->rtTime()) * 100));
    }
    rtsim::ScriptedFlight m_flight;
    rtsim::ScriptedTraffic m_traffic;
    std::optional<tvnk_test::ReplayDriver> m_driver;
};

TEST_F(Phases, AShortGapInTheAirIsBridgedAndTheDataResume)
{
    fly(50);
    runTo(100);  // the leg into the gap ended at about 90 s
    ASSERT_NE(act(), nullptr);
    EXPECT_GT(act()->extrapolationCount, 0);
    const int32_t objectId = act()->objectId;
    runTo(150);  // the records after the gap came in at 110 s
    ASSERT_NE(act(), nullptr);
    EXPECT_EQ(act()->objectId, objectId);
    EXPECT_EQ(act()->extrapolationCount, 0);
    EXPECT_EQ(act()->earlyWindow, 3000);
    EXPECT_FALSE(simstandin::object(static_cast<DWORD>(objectId))->removed);
}

TEST_F(Phases, AGapLongerThanTheGuessesRemovesTheAct)
{
    fly(100);
    runTo(100);
    ASSERT_NE(act(), nullptr);
    EXPECT_GT(act()->extrapolationCount, 0);
    const int32_t objectId = act()->objectId;
    runTo(175);  // 8 guesses of 8 s after about 90 s; data resume at 190 s
    EXPECT_EQ(act(), nullptr);
    EXPECT_TRUE(simstandin::object(static_cast<DWORD>(objectId))->removed);
}

TEST_F(Phases, ATaxiingActHoldsForTheLongestHoldThenGoes)
{
    MAX_HOLDING_MINUTES.setValue(1);
    fly(1000, true);
    runTo(150);  // holding since about 85 s
    ASSERT_NE(act(), nullptr);
    EXPECT_TRUE(act()->holding);
    EXPECT_TRUE(act()->onGround);
    const int32_t objectId = act()->objectId;
    runTo(215);  // two whole minutes after the hold began
    EXPECT_EQ(act(), nullptr);
    EXPECT_TRUE(simstandin::object(static_cast<DWORD>(objectId))->removed);
}

}  // namespace

namespace {

// A descent at 600 fpm onto the park airport from 11.7 nm out, a roll and a
// turn off the runway at the same speed.
TEST_F(Phases, AnArrivalConfiguresFlaresTouchesDownAndTurnsOff)
{
    const double lat0 = kLat - 140.0 * 300 / 3600 / 60;
    rtsim::TrackBuilder b(lat0, kLon, kElevation + 3000, 140, 0);
    b.climb(-600, 300).straight(20).turn(30, 10).straight(20);
    m_flight.start = kT0;
    m_flight.points = b.points();
    m_traffic.flights.push_back(m_flight);
    m_driver.emplace(m_traffic, kT0);
    m_driver->client.setOwnPosition(kLat + 0.3, kLon);
    setParkAirport(*m_driver);
    LOG.setValue(true);
    m_driver->run(100 * (300 + 50 + 35));

    std::vector<std::string> seen;  // from the approach configuration on
    for (const simstandin::ClientEventRecord& e : simstandin::clientEvents()) {
        const std::string word = e.eventName + " " + std::to_string(e.data);
        if (word == "THROTTLE_SET 4914" || !seen.empty())
            if (e.eventName == "FLAPS_SET" || e.eventName == "GEAR_SET" || e.eventName == "THROTTLE_SET" ||
                e.eventName == "SPOILERS_SET")
                seen.push_back(word);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"THROTTLE_SET 4914", "FLAPS_SET 16383", "GEAR_SET 1", "GEAR_SET 1",
                                              "THROTTLE_SET 0", "SPOILERS_SET 16383", "FLAPS_SET 0",
                                              "SPOILERS_SET 0"}));
    ASSERT_NE(act(), nullptr);
    EXPECT_EQ(act()->phase, Taxi);
    EXPECT_TRUE(act()->onGround && act()->landedHere);
    EXPECT_FALSE(act()->rollingOut);
    EXPECT_TRUE(logHas("          KLM1001  landed"));
    const auto object = simstandin::object(static_cast<DWORD>(act()->objectId));
    EXPECT_EQ(object->spoilers, 0);
    EXPECT_EQ(object->throttle1, 0);
    for (const simstandin::TracePoint& p : simstandin::objectTrace(static_cast<DWORD>(act()->objectId))) {
        ASSERT_FALSE(std::isnan(p.lat) || std::isnan(p.lon) || std::isnan(p.altitude));
        ASSERT_GE(p.altitude, kElevation + 8 - 1) << "below the ground at " << p.simTime;
    }
}

}  // namespace

namespace {

// Identity and the user's way: X_ and X reported together, and live aircraft
// that come too close to the user, whose rules the test calls once a second as
// the main loop does.
class Replacing : public Scenario {
protected:
    void TearDown() override
    {
        g_userOnGround = false;
        Scenario::TearDown();
    }
    std::vector<simstandin::ObjectInfo> objectsCalled(const std::string& atcId) const
    {
        std::vector<simstandin::ObjectInfo> found;
        for (DWORD id = 100; id < 200; ++id)
            if (auto o = simstandin::object(id); o && o->atcId == atcId)
                found.push_back(*o);
        return found;
    }
    // Runs whole seconds, the user rules at the end of each.
    void runSeconds(tvnk_test::ReplayDriver& driver, int seconds, bool userOnGround)
    {
        for (int s = 0; s < seconds; ++s) {
            driver.run(100);
            if (userOnGround) {
                gf_avoidUserOnGround();
            } else {
                for (LiveAct& act : g_liveActs)
                    if (gf_avoidUserInAir(act))
                        break;
            }
        }
    }
};

TEST_F(Replacing, AGhostGoesWhenItsOriginalIsCreatedAndNeverComesBack)
{
    LOG.setValue(true);
    rtsim::ScriptedTraffic traffic;
    rtsim::ScriptedFlight ghost = rtsim::enRouteStraight(kLat + 0.02, kLon, kT0, 150);
    ghost.hexId = 0x4A0002;
    ghost.callsign = "KLM1001_";
    traffic.flights.push_back(ghost);
    // While the original waits for its creation the ghost is not created at all:
    // it comes first here.
    traffic.flights.push_back(rtsim::enRouteStraight(kLat, kLon, kT0 + 40, 110));
    tvnk_test::ReplayDriver driver(traffic, kT0);
    driver.client.setOwnPosition(kLat + 0.3, kLon);
    driver.run(100 * 45);  // the ghost is due first, after 30 s
    ASSERT_EQ(objectsCalled("KLM1001_").size(), 1u);
    EXPECT_FALSE(objectsCalled("KLM1001_")[0].removed);
    EXPECT_TRUE(objectsCalled("KLM1001").empty());

    driver.run(100 * 100);  // the original is created after 70 s; both keep being reported
    ASSERT_EQ(objectsCalled("KLM1001").size(), 1u);
    EXPECT_FALSE(objectsCalled("KLM1001")[0].removed);
    const std::vector<simstandin::ObjectInfo> ghosts = objectsCalled("KLM1001_");
    ASSERT_EQ(ghosts.size(), 1u);
    EXPECT_TRUE(ghosts[0].removed);
    EXPECT_EQ(g_ghostCallsigns, std::vector<std::string>{"KLM1001_"});
    EXPECT_TRUE(logHas("          KLM1001_ is a ghost and will be removed, continue with KLM1001"));
}

TEST_F(Replacing, ATaxiingActReachingTheUserOnTheGroundIsRemoved)
{
    // The user stands on the taxi line 40 s (about 310 m) ahead of the act's start.
    const rtsim::ScriptedFlight flight = rtsim::taxiWithCorner(kLat, kLon, kT0, 120);
    const rtsim::Sample ahead = flight.sampleAt(kT0 + 40);
    simstandin::UserAircraft user = simstandin::userAircraft();
    user.lat = ahead.lat;
    user.lon = ahead.lon;
    simstandin::setUserAircraft(user);
    g_userOnGround = true;  // as the link's on-ground replies say
    rtsim::ScriptedTraffic traffic;
    traffic.flights.push_back(flight);
    tvnk_test::ReplayDriver driver(traffic, kT0);
    driver.client.setOwnPosition(kLat, kLon);
    setParkAirport(driver);
    runSeconds(driver, 100, true);

    // Its later records, once it is past the user, may make a new one.
    const std::vector<simstandin::ObjectInfo> objects = objectsCalled(flight.callsign);
    ASSERT_GE(objects.size(), 1u);
    EXPECT_TRUE(objects[0].removed);
    const std::vector<simstandin::TracePoint> trace = simstandin::objectTrace(objects[0].id);
    ASSERT_FALSE(trace.empty());
    // It went within a second of coming as close as its half span and a margin.
    const double last = gf_distanceNm({trace.back().lat, trace.back().lon}, {user.lat, user.lon}) * 1852;
    EXPECT_LT(last, 25);
    EXPECT_GT(last, 10);
    EXPECT_LT(driver.rtTimeAtSim(trace.back().simTime), kT0 + 40 + 30);
}

TEST_F(Replacing, AnAirborneActOnACollisionLineWithTheFlyingUserIsRemoved)
{
    // Straight at the flying user from 8 nm east of it, at its height.
    simstandin::UserAircraft user = simstandin::userAircraft();
    user.lat = kLat;
    user.lon = kLon + 8.0 / 60 / std::cos(kLat * 0.017453292519943295);
    user.altitude = 24300;
    user.heading = 0;
    simstandin::setUserAircraft(user);
    const rtsim::ScriptedFlight flight = rtsim::enRouteStraight(kLat, kLon, kT0, 150);
    rtsim::ScriptedTraffic traffic;
    traffic.flights.push_back(flight);
    tvnk_test::ReplayDriver driver(traffic, kT0);
    driver.client.setOwnPosition(kLat, kLon);
    runSeconds(driver, 100, false);

    const std::vector<simstandin::ObjectInfo> objects = objectsCalled(flight.callsign);
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_TRUE(objects[0].removed);
    const std::vector<simstandin::TracePoint> trace = simstandin::objectTrace(objects[0].id);
    ASSERT_FALSE(trace.empty());
    // Gone within a second of coming within 4 nm (420 kt: 0.12 nm a second).
    const double last = gf_distanceNm({trace.back().lat, trace.back().lon}, {user.lat, user.lon});
    EXPECT_LE(last, 4.0);
    EXPECT_GT(last, 3.8);
}

}  // namespace

namespace {

// KLM1001 is reported as KLM2002 from 100 s on, while its act, 30 s behind,
// is in the middle of a 90-degree turn.
class CallsignChange : public Replacing {
protected:
    void SetUp() override
    {
        Replacing::SetUp();
        m_flight = rtsim::enRouteTurning(kLat, kLon, kT0, 150, 90);
        m_flight.callsign = "KLM1001";
        m_flight.identityChanges.push_back({kT0 + 100, std::string("KLM2002"), std::nullopt, std::nullopt});
        m_traffic.flights.push_back(m_flight);
        m_driver.emplace(m_traffic, kT0);
        m_driver->client.setOwnPosition(kLat + 0.3, kLon);
    }
    void TearDown() override
    {
        GUID_CHANGES.resetToDefault();
        Replacing::TearDown();
    }
    rtsim::ScriptedFlight m_flight;
    rtsim::ScriptedTraffic m_traffic;
    std::optional<tvnk_test::ReplayDriver> m_driver;
};

TEST_F(CallsignChange, WithGuidChangesTheAircraftIsCreatedAnewWhereItWas)
{
    m_driver->run(100 * (150 + 45));
    const std::vector<simstandin::ObjectInfo> before = objectsCalled("KLM1001");
    const std::vector<simstandin::ObjectInfo> after = objectsCalled("KLM2002");
    ASSERT_EQ(before.size(), 1u);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_TRUE(before[0].removed);
    const std::vector<simstandin::TracePoint> old = simstandin::objectTrace(before[0].id);
    const std::vector<simstandin::TracePoint> fresh = simstandin::objectTrace(after[0].id);
    ASSERT_FALSE(old.empty());
    ASSERT_FALSE(fresh.empty());
    // The new object starts where the old one was, on its heading, mid-turn.
    EXPECT_LT(gf_distanceNm({old.back().lat, old.back().lon}, {fresh.front().lat, fresh.front().lon}) * 1852, 30);
    EXPECT_LT(std::abs(gf_angleDiff(old.back().heading, fresh.front().heading)), 1 * 0.017453292519943295);
    EXPECT_GT(std::abs(gf_angleDiff(old.front().heading, old.back().heading)), 10 * 0.017453292519943295);
    // and flies on along the rest of the track, the seconds of its re-creation
    // later than before.
    rtsim::ScriptedFlight renamed = m_flight;
    renamed.callsign = "KLM2002";
    check(renamed, *m_driver, Tolerance{0.02, 25, 40, false});
}

TEST_F(CallsignChange, WithoutGuidChangesTheObjectStays)
{
    GUID_CHANGES.setValue(false);
    m_driver->run(100 * (150 + 20));
    ASSERT_EQ(objectsCalled("KLM1001").size(), 1u);
    EXPECT_FALSE(objectsCalled("KLM1001")[0].removed);
    EXPECT_TRUE(objectsCalled("KLM2002").empty());
    ASSERT_EQ(g_liveActs.size(), 1u);
    EXPECT_EQ(g_liveActs[0].identity.callsign, "KLM2002");
}

}  // namespace
