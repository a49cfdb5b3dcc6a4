// Scripted taxi-ins played through the parser, the engine and the link into
// the stand-in simulator: a stop near a free stand ends parked on it, and
// whoever stands there makes way.

#include <algorithm>
#include <cmath>
#include <optional>

#include <gtest/gtest.h>

#include "foundation/geometry.h"
#include "foundation/settings_catalogue.h"
#include "parking/parking.h"
#include "parking/stands.h"
#include "platform/simconnect/sim_control.h"
#include "tests/support/replay_driver.h"
#include "traffic/traffic.h"
#include "scripted_fixture.h"

namespace {

// Degrees times this give radians, and radians divided by it give degrees: 90 becomes about
// 1.5708. The settings of these tests are in degrees, while stand and object headings are held in
// radians.
constexpr double kDeg = 0.017453292519943295;
constexpr double kFeetPerMetre = 3.280839895013123;
using namespace scripted;

// The bearing is taken in degrees and the distance in metres; both are converted here because
// gf_destinationPoint is fed radians and feet. The 20 m between D7 and D8 go in as about 65.6 ft.
LatLon offset(const LatLon& from, double bearingDeg, double metres)
{
    return gf_destinationPoint(from, bearingDeg * kDeg, metres * kFeetPerMetre);
}

// One nautical mile is 1852 m, so a result of 0.01 nm reads as 18.52 m.
double metresBetween(const LatLon& a, const LatLon& b)
{
    return gf_distanceNm(a, b) * 1852;
}

// Takes radians and gives degrees from 0 to 180. The remainder folds the difference into half a
// turn either way, so headings of 359 and 1 degree differ by 2 and not by 358.
double headingDiffDeg(double a, double b)
{
    return std::abs(std::remainder(a - b, 2 * 3.141592653589793)) / kDeg;
}

// A test first adds its flights to m_traffic and, if it wants another stand, sets m_stand and
// m_standHeadingDeg. Then it calls start(), which builds the stand table from those two members,
// and runs the driver. Changing them after start() moves nothing.
class StandScenario : public ScriptedTest {
protected:
    void SetUp() override
    {
        ScriptedTest::SetUp();
        LOG.setValue(true);
    }
    void TearDown() override
    {
        // parkAirport() raises this global; it is lowered here so that the next test does not
        // begin with a park airport loaded.
        g_apfLoaded = 0;
        ScriptedTest::TearDown();
    }

    // The driver of the flights added so far, at the park airport.
    tvnk_test::ReplayDriver& start()
    {
        m_driver.emplace(m_traffic, kT0);
        // 0.3 degrees of latitude put the user about 18 nm north of the airport, well apart from
        // the scripted taxiing and parking.
        m_driver->client.setOwnPosition(kLat + 0.3, kLon);
        parkAirport(*m_driver);
        return *m_driver;
    }

    // The park airport with stand D7 and D8 20 m north of it, overlapping.
    void parkAirport(tvnk_test::ReplayDriver& driver)
    {
        {
            // The lock covers just the airport record and is released before the stand table is
            // filled.
            std::lock_guard lock(g_parkAirportMutex);
            g_parkAirport = Airport{"EHAM", "AMS", kLat, kLon, kElevation};
        }
        driver.client.setAirportElevation(kElevation);
        const double heading = m_standHeadingDeg * kDeg;
        auto add = [heading](const std::string& id, int32_t number, const LatLon& p) {
            Parkpos stand(id, {}, p.lat, p.lon, heading, 30, false, false, false);
            stand.number = number;
            g_parkposList.push_back(std::move(stand));
        };
        add("D7", 7, m_stand);
        add("D8", 8, offset(m_stand, 0, 20));
        // The index is the place in the list and the value is the stand number, so this relies on
        // the list being empty before D7 and D8 are added. The overlap is entered on both stands,
        // and before the snapshot is published, so that the snapshot is taken from a finished
        // table.
        g_parkposList[0].overlaps = {8};
        g_parkposList[1].overlaps = {7};
        gf_publishStandSnapshot();
        g_apfLoaded = 1;
    }

    // A taxi east at 15 kt that stops 15 m west-northwest of the stand and stands there.
    rtsim::ScriptedFlight taxiIn(uint32_t hexId, const std::string& callsign, double start, double standSeconds)
    {
        const LatLon stop = offset(m_stand, 280, 15);
        const double taxiSeconds = 40;
        // The start is worked back from the stop: 15 kt is about 7.72 m/s, which over 40 s makes
        // roughly 309 m to the west. Changing the speed or the time here without the matching
        // builder call would move the stop away from the stand.
        const LatLon from = offset(stop, 270, 15 * 1852.0 / 3600 * taxiSeconds);
        rtsim::TrackBuilder b(from.lat, from.lon, 0, 15, 90);
        b.straight(taxiSeconds).stop(standSeconds);
        rtsim::ScriptedFlight f;
        f.hexId = hexId;
        f.callsign = callsign;
        f.start = start;
        f.points = b.points();
        return f;
    }

    // Runs the driver cycle by cycle: the act KLM10 goes to D7, parks within 2 m
    // with the stand's heading and shuts down (the flaps go up when they are down).
    void expectParksAtD7(tvnk_test::ReplayDriver& driver, int32_t cycles, bool flapsDown)
    {
        bool wentToStand = false, parked = false, occupiedSeen = false;
        size_t eventsBefore = 0;  // client events sent before the arrival
        for (int i = 0; i < cycles; ++i) {
            // The count is refreshed before each cycle until the act is seen parked, then frozen.
            // It therefore marks the start of the arrival cycle, and events sent in that cycle are
            // still included below.
            if (!parked)
                eventsBefore = simstandin::clientEvents().size();
            driver.run(1);
            if (const LiveAct* a = act(0x4A0010)) {
                wentToStand = wentToStand || a->phase == TaxiToStand;
                parked = parked || a->phase == Parked;
            }
            occupiedSeen = occupiedSeen || g_parkposList[0].occupied;
        }
        EXPECT_TRUE(wentToStand);
        ASSERT_TRUE(parked);
        EXPECT_FALSE(occupiedSeen) << "the week entry clears it in the cycle of the arrival";
        // The flag above remembers a parked phase from any cycle; this fresh lookup demands that
        // the act is still there and still parked after the last one.
        const LiveAct* a = act(0x4A0010);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->phase, Parked);
        EXPECT_EQ(a->standId, 7);

        const std::optional<DWORD> id = objectOf("KLM10");
        ASSERT_TRUE(id);
        // Position and heading are read from the simulator's object and not from the act, so the
        // check also covers what the link sent.
        const auto object = simstandin::object(*id);
        EXPECT_LT(metresBetween(LatLon{object->lat, object->lon}, m_stand), 2);
        EXPECT_LT(headingDiffDeg(object->heading, m_standHeadingDeg * kDeg), 1);
        EXPECT_TRUE(logHas("D7      : KLM10    arrived at stand"));

        // Idle already; the flaps up when down, the engines off, the parked lights on.
        std::vector<std::string> words;
        const std::vector<simstandin::ClientEventRecord> events = simstandin::clientEvents();
        // Events for other objects are skipped, and each remaining one becomes a word such as
        // "FLAPS_SET 0", which lets name, value and order be compared in one go.
        for (size_t i = eventsBefore; i < events.size(); ++i)
            if (events[i].objectId == *id)
                words.push_back(events[i].eventName + " " + std::to_string(events[i].data));
        const std::string nav = NAV_LIGHTS_WHILE_PARKED.value() ? "1" : "0";
        std::vector<std::string> expected{"ENGINE_AUTO_SHUTDOWN 0", "NAV_LIGHTS_SET " + nav, "BEACON_LIGHTS_SET 0",
                                          "LANDING_LIGHTS_SET 0",   "TAXI_LIGHTS_SET 0",    "STROBES_SET 0",
                                          "LOGO_LIGHTS_SET 1"};
        if (flapsDown)
            expected.insert(expected.begin(), "FLAPS_SET 0");
        // There is one word more than expected, the cabin lights at the end: 8 without flaps, 9
        // with them. The check has to be fatal, because the lines below take the last element and
        // would be undefined on an empty list.
        ASSERT_EQ(words.size(), expected.size() + 1);
        EXPECT_EQ(std::vector<std::string>(words.begin(), words.end() - 1), expected);
        EXPECT_EQ(words.back().rfind("CABIN_LIGHTS_SET", 0), 0u);  // lit or not by the seeded draw
    }

    // A leg at a constant speed from the last point, turning by the degrees, a second a point.
    static void appendLeg(std::vector<rtsim::Waypoint>& points, double speedKt, double seconds, double turnDeg = 0)
    {
        // Needs at least one point. The last one is copied, not referenced, because push_back may
        // reallocate the vector while its time is still needed.
        const rtsim::Waypoint last = points.back();
        rtsim::TrackBuilder b(last.lat, last.lon, last.altitudeFt, speedKt, last.trackDeg);
        if (turnDeg != 0)
            b.turn(turnDeg, seconds);
        else
            b.straight(seconds);
        // Index 0 is the start of the new leg, which the list already holds as its last point. The
        // builder's times begin at the leg, so they are shifted: second 1 of a leg joined at 60 s
        // becomes 61 s.
        for (size_t i = 1; i < b.points().size(); ++i) {
            rtsim::Waypoint w = b.points()[i];
            w.t += last.t;
            points.push_back(w);
        }
    }

    // Acts that are not InSim are passed over, so null can mean not yet created as well as gone.
    const LiveAct* act(uint32_t hexId) const
    {
        for (const LiveAct& a : g_liveActs)
            if (static_cast<uint32_t>(a.id) == hexId && a.status == InSim)
                return &a;
        return nullptr;
    }
    // Tries the object ids 100 to 199 in rising order and returns the first whose atcId equals the
    // callsign, or nothing when none matches.
    static std::optional<DWORD> objectOf(const std::string& callsign)
    {
        for (DWORD id = 100; id < 200; ++id) {
            const auto o = simstandin::object(id);
            if (o && o->atcId == callsign)
                return id;
        }
        return std::nullopt;
    }
    // A static act at the stand, its creation queued.
    void queueStatic(int32_t id, int32_t standNumber)
    {
        const Parkpos* stand = lf_findParkposByNumber(standNumber);
        AcIdentity identity;
        identity.type = "B738";
        identity.airline = "KLM";
        identity.callsign = "STA" + std::to_string(id) + "*";
        identity.registration = "PH-S" + std::to_string(id);
        AcRecord record = gf_initAcFromIdentity(identity);
        record.id = id;
        record.liveryTitle = kTitle;
        g_staticActs.emplace_back(record, stand->number, stand->latitude, stand->longitude, stand->heading, 0);
        g_staticActs.back().status = CreationRequested;
        CreateRequest r;
        r.initPos.Latitude = stand->latitude;
        r.initPos.Longitude = stand->longitude;
        // The stand holds radians and the request is given degrees, so the default stand gives
        // 120.
        r.initPos.Heading = stand->heading / kDeg;
        r.initPos.OnGround = 1;
        r.callsign = g_staticActs.back().identity.callsign;
        r.liveryTitle = g_staticActs.back().liveryTitle;
        r.actId = id;
        g_staticCreateQueue.push_back(std::move(r));
    }
    // Unlike act(), this finds a static in any status, which lets a test check the status itself.
    const StaticAct* staticAct(int32_t id) const
    {
        for (const StaticAct& a : g_staticActs)
            if (a.id == id)
                return &a;
        return nullptr;
    }

    LatLon m_stand = offset(LatLon{kLat, kLon}, 90, 400);
    double m_standHeadingDeg = 120;
    rtsim::ScriptedTraffic m_traffic;
    // Optional because it is built in start(), once the flights are known. Members are destroyed
    // in reverse order, so the driver goes before the traffic it was built from.
    std::optional<tvnk_test::ReplayDriver> m_driver;
};

TEST_F(StandScenario, ATaxiInStopsNearAFreeStandAndParksOnIt)
{
    m_traffic.flights.push_back(taxiIn(0x4A0010, "KLM10", kT0, 60));
    // The track lasts 40 s of taxi and 60 s of standing; at 100 cycles a second the run goes 10 s
    // past its end.
    expectParksAtD7(start(), 100 * 110, true);  // created taxiing with flaps 1
}

TEST_F(StandScenario, ALandingEndsWithAStopBesideAFreeStandAndParksThere)
{
    // 600 ft down at 600 fpm, braking from 140 to 15 kt, the turn off the runway, a short taxi and the stop.
    const LatLon from = offset(LatLon{kLat, kLon}, 270, 3 * 1852);
    rtsim::TrackBuilder b(from.lat, from.lon, kElevation + 600, 140, 90);
    b.climb(-600, 60);
    std::vector<rtsim::Waypoint> points = b.points();
    // From 135 down to 15 kt in steps of 5 makes 25 legs of one second, the 25 in the cycle count
    // below.
    for (double v = 135; v >= 15; v -= 5)
        appendLeg(points, v, 1);
    appendLeg(points, 15, 10, -90);
    appendLeg(points, 15, 20);
    const LatLon stop{points.back().lat, points.back().lon};
    appendLeg(points, 0, 60);
    // The stand is placed relative to where the track really ends, 15 m from the stop. This has to
    // come before start(), which copies the position into the stand table.
    m_stand = offset(stop, 10, 15);
    m_standHeadingDeg = 30;
    rtsim::ScriptedFlight f;
    f.hexId = 0x4A0010;
    f.callsign = "KLM10";
    f.start = kT0;
    f.points = points;
    m_traffic.flights.push_back(f);
    // The terms are the descent, the braking, the turn with the short taxi, and 50 of the 60
    // seconds of standing.
    expectParksAtD7(start(), 100 * (60 + 25 + 30 + 50), false);  // up since the turn-off
    EXPECT_TRUE(act(0x4A0010)->landedHere);
}

TEST_F(StandScenario, ASecondAircraftAtTheStandOfAParkedOneTakesIt)
{
    m_traffic.flights.push_back(taxiIn(0x4A0010, "KLM10", kT0, 30));
    // The first track ends 70 s after kT0, just as the second begins. After 100 s the first act is
    // parked and the second still has 10 s to taxi; the next 90 s carry the run past the end of
    // the second track at 170 s.
    m_traffic.flights.push_back(taxiIn(0x4A0011, "KLM11", kT0 + 70, 60));
    tvnk_test::ReplayDriver& driver = start();

    driver.run(100 * 100);  // the first one is parked
    ASSERT_NE(act(0x4A0010), nullptr);
    ASSERT_EQ(act(0x4A0010)->phase, Parked);
    // The object id is kept while the act exists, because after the removal it is the way to read
    // the object's removed flag.
    const std::optional<DWORD> first = objectOf("KLM10");
    ASSERT_TRUE(first);
    driver.run(100 * 90);
    EXPECT_TRUE(simstandin::object(*first)->removed);
    EXPECT_EQ(act(0x4A0010), nullptr);
    const LiveAct* second = act(0x4A0011);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->phase, Parked);
    EXPECT_EQ(second->standId, 7);
    EXPECT_TRUE(logHas("D7      : KLM10    removed, KLM11 wants to park there"));
}

TEST_F(StandScenario, StaticsAtTheStandAndTooCloseBesideItMakeWay)
{
    m_traffic.flights.push_back(taxiIn(0x4A0010, "KLM10", kT0, 60));
    tvnk_test::ReplayDriver& driver = start();
    queueStatic(1, 7);
    queueStatic(2, 8);  // 20 m off: two B738 need 39 m
    // These 8 s are over long before the taxi ends at 40 s, so both statics are in the simulator
    // when the live act stops.
    driver.run(800);  // created and settled
    const std::optional<DWORD> atStand = objectOf("STA1*");
    const std::optional<DWORD> beside = objectOf("STA2*");
    ASSERT_TRUE(atStand && beside);
    ASSERT_EQ(staticAct(1)->status, InSim);
    ASSERT_EQ(staticAct(2)->status, InSim);

    driver.run(100 * 100);
    EXPECT_TRUE(simstandin::object(*atStand)->removed);
    EXPECT_TRUE(simstandin::object(*beside)->removed);
    EXPECT_TRUE(g_staticActs.empty());
    ASSERT_NE(act(0x4A0010), nullptr);
    EXPECT_EQ(act(0x4A0010)->phase, Parked);
    // The two log lines tell the reasons apart: the static on D7 gives up the stand itself, the
    // one on D8 is removed for being too near.
    EXPECT_TRUE(logHas("D7      : STA1*    PH-S1 makes way for KLM10 PH-BXA"));
    EXPECT_TRUE(logHas("D8      : STA2*    removed by KLM10 parking at adjacent stand D7"));
}

TEST_F(StandScenario, AStaticStillQueuedAtTheStandIsWithdrawn)
{
    m_traffic.flights.push_back(taxiIn(0x4A0010, "KLM10", kT0, 60));
    tvnk_test::ReplayDriver& driver = start();
    // Queued in the cycle in which the act stops near the stand, before any creation slot.
    bool queued = false;
    for (int i = 0; i < 100 * 100; ++i) {
        const LiveAct* a = act(0x4A0010);
        // The size is tested before front() and back(), which are undefined on an empty buffer.
        // The 35 m run from the act to its own stop, not to the stand; at 15 kt that is about the
        // last 4.5 s of the taxi. Queuing happens before the cycle is run, so the engine meets the
        // request in that very cycle.
        if (!queued && a != nullptr && a->phase == Taxi && a->buffer.size() >= 2 && a->buffer.back().stationary &&
            a->buffer.front().dueCycle <= g_cycleCount &&
            metresBetween(LatLon{a->lat, a->lon}, LatLon{a->buffer.back().lat, a->buffer.back().lon}) <= 35) {
            queueStatic(1, 7);
            queued = true;
        }
        driver.run(1);
    }
    // Without this the checks for an empty queue and list would also pass if nothing had been
    // queued.
    ASSERT_TRUE(queued);
    EXPECT_TRUE(g_staticCreateQueue.empty());
    EXPECT_TRUE(g_staticActs.empty());
    EXPECT_FALSE(objectOf("STA1*"));
    ASSERT_NE(act(0x4A0010), nullptr);
    EXPECT_EQ(act(0x4A0010)->phase, Parked);
    EXPECT_TRUE(logHas("queued D7      : STA1*    PH-S1 makes way for KLM10"));
}

}  // namespace
