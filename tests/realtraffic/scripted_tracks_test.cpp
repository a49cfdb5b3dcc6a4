// Scripted flights of the RealTraffic stand-in: what their records say through the
// real parser, the shapes of the ready-made tracks, and serving them.
#include <cmath>
#include <memory>

#include <httplib.h>
#include <gtest/gtest.h>

#include "foundation/geometry.h"
#include "parking/parking.h"
#include "realtraffic/rt_client.h"
#include "tests/realtraffic/rt_fixture.h"
#include "tools/rtserver/rt_scripted.h"
#include "tools/rtserver/rt_serve_scenario.h"

using nlohmann::json;

namespace {

constexpr double kLat = 52.3, kLon = 4.76, kElevation = -11, kT0 = 1797000000;
constexpr double kDeg = 3.14159265358979323846 / 180;

// The smaller angle between two directions, from 0 to 180: 350 and 10 differ by 340, which becomes
// 20. The fmod takes care of sums beyond a full turn, such as a track plus 180.
double headingDiff(double a, double b)
{
    double d = std::fmod(std::abs(a - b), 360.0);
    return d > 180 ? 360 - d : d;
}

// Places the global client and the park airport at one spot, so that parked and taxiing records
// pass the parser's rule for ground traffic.
class ScriptedTracks : public ::testing::Test {
protected:
    void SetUp() override
    {
        rt_test::resetClientState();
        c.setOwnPosition(kLat, kLon);
        c.setAirportElevation(kElevation);
        std::lock_guard lock(g_parkAirportMutex);
        g_parkAirport = Airport{"EHAM", "AMS", kLat, kLon, kElevation};
    }
    void TearDown() override
    {
        {
            // The inner block releases the airport lock before the client state is reset.
            std::lock_guard lock(g_parkAirportMutex);
            g_parkAirport = Airport{};
        }
        rt_test::resetClientState();
    }
    // The flight's record at a time through the parser, as a direct feed gives it.
    std::optional<RtLiveRecord> parsed(const rtsim::ScriptedFlight& f, double t)
    {
        // Clearing first means that whatever is in the list afterwards comes from this record; an
        // empty list means that the parser dropped it.
        c.live.clear();
        c.record = f.record(t);
        processLine(c);
        if (c.live.empty()) return std::nullopt;
        return c.live.back();
    }
    zor::RtTrafficClient& c = g_rtTrafficClient;
};

// Values between two points are interpolated, and the cases trace this: at 10 s the bank is
// halfway from 10 to 20, at 35 s halfway from 0 to 5. A heading needs a value at both points, so
// there is none at 25 s, although the point at 20 s has one.
TEST_F(ScriptedTracks, HeadingBankAndIdentityReachTheParser)
{
    rtsim::ScriptedFlight f;
    f.start = kT0;
    // In the air from 0 to 20 s with a bank, no heading from 20 s on, on the ground at 40 s.
    f.points = {{0, kLat, kLon, 3000, 200, 350, 0, 350.0, 10},
                {20, kLat + 0.01, kLon, 3000, 200, 10, 0, 10.0, 20},
                {30, kLat + 0.02, kLon, 3000, 200, 10, 0, std::nullopt, 0},
                {40, kLat + 0.03, kLon, kElevation, 20, 10, 0, 30.0, 5}};
    // Five seconds after the second point the callsign and destination change, while the empty
    // middle value leaves the origin as it was. The change already holds at its exact time, which
    // the case at 25 s checks.
    f.identityChanges = {{kT0 + 25, std::string("KLM9"), std::nullopt, std::string("EDDF")}};

    struct Case {
        double t;
        bool headingValid;
        double headingDeg, bankDeg;  // bank as the parser gives it: radians of the other sign
        std::string callsign, destination;
    };
    for (const Case& k : {Case{0, true, 350, 10, "KLM1001", "EGLL"},
                          Case{10, true, 0, 15, "KLM1001", "EGLL"},   // the short way through north: 360
                          Case{25, false, 0, 10, "KLM9", "EDDF"},
                          Case{35, false, 0, 2.5, "KLM9", "EDDF"},
                          // no bank on the ground
                          Case{40, true, 30, 0, "KLM9", "EDDF"}}) {
        SCOPED_TRACE(k.t);
        const std::optional<RtLiveRecord> r = parsed(f, kT0 + k.t);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->pos.trueHeadingValid != 0, k.headingValid);
        if (k.headingValid) {
            // The parser gives north as 360 degrees, so an expected 0 is compared as 360.
            EXPECT_NEAR(r->pos.trueHeading, (k.headingDeg == 0 ? 360 : k.headingDeg) * kDeg, 1e-9);
        }
        // A bank of 0 in the table stands for no valid bank.
        EXPECT_EQ(r->pos.bankValid != 0, k.bankDeg != 0);
        if (k.bankDeg != 0) {
            EXPECT_NEAR(r->pos.bank, -k.bankDeg * kDeg, 1e-9);
        }
        EXPECT_EQ(r->identity.callsign, k.callsign);
        EXPECT_EQ(r->identity.route.origin, "EHAM");
        EXPECT_EQ(r->identity.route.destination, k.destination);
    }
    EXPECT_FALSE(parsed(f, kT0 + 40)->pos.airborne);
}

// Pushed tail first: the nose points along the stand while the track points away.
TEST_F(ScriptedTracks, PushBackAndPullOutLeaveTheStand)
{
    struct Case { bool pullOut; double turnDeg; };
    for (const Case& k : {Case{false, 0}, Case{false, 90}, Case{true, 0}}) {
        SCOPED_TRACE(testing::Message() << "pull " << k.pullOut << " turn " << k.turnDeg);
        rtsim::StandDeparture d;
        d.pullOut = k.pullOut;
        d.pushTurnDeg = k.turnDeg;
        const rtsim::ScriptedFlight f = rtsim::standDeparture(kLat, kLon, kElevation, kT0, d);
        // The aircraft still stands at the gate 30 s in, with its nose to the east.
        const std::optional<RtLiveRecord> parkedRecord = parsed(f, kT0 + 30);
        ASSERT_TRUE(parkedRecord);
        EXPECT_EQ(parkedRecord->pos.groundSpeed, 0);
        EXPECT_NEAR(parkedRecord->pos.trueHeading, 90 * kDeg, 1e-9);
        EXPECT_FALSE(parkedRecord->pos.airborne);

        // Knots become metres per second by 1852 / 3600. A push of 50 m at 3 kt, for example,
        // would take about 32 s.
        const double pushSeconds = d.pushMetres / (d.pushSpeedKt * 1852 / 3600);
        if (!k.pullOut) {
            // Samples start half a second in and end a second early, which keeps them off the
            // points where the movement starts and stops and the direction of the track is not
            // settled.
            for (double x = 0.5; x < std::round(pushSeconds) - 1; x += 2) {
                const double t = kT0 + d.parkedSeconds + x;
                const rtsim::Sample s = f.sampleAt(t);
                EXPECT_NEAR(headingDiff(s.trackDeg + 180, *f.trueHeadingAt(t)), 0, 1e-6) << x;
                EXPECT_NEAR(s.groundSpeedKt, d.pushSpeedKt, 1e-9);
                if (k.turnDeg == 0) {
                    EXPECT_NEAR(headingDiff(*f.trueHeadingAt(t), 90), 0, 1e-6);
                }
            }
            const double pushedAt = kT0 + d.parkedSeconds + pushSeconds + 5;
            const rtsim::Sample pushed = f.sampleAt(pushedAt);
            EXPECT_EQ(pushed.groundSpeedKt, 0);
            // The nose turns from 90 by the push angle, so a 90 degree push ends facing south at
            // 180.
            EXPECT_NEAR(*f.trueHeadingAt(pushedAt), 90 + k.turnDeg, 0.5);
            const double backMetres = gf_distanceNm({kLat, kLon}, {pushed.lat, pushed.lon}) * 1852;
            if (k.turnDeg == 0) {
                EXPECT_NEAR(backMetres, d.pushMetres, 1);
                EXPECT_LT(pushed.lon, kLon);  // behind a stand facing east
            } else {
                // On a curved push the straight line back to the stand is shorter than the path
                // rolled.
                EXPECT_LT(backMetres, d.pushMetres);
                EXPECT_GT(pushed.lat, kLat);  // the tail swung north as the nose swung south
            }
        } else {
            // Pulling out has no backward part: five seconds after leaving, nose and track already
            // agree and the aircraft is east of the stand.
            const double t = kT0 + d.parkedSeconds + 5;
            EXPECT_NEAR(*f.trueHeadingAt(t), f.sampleAt(t).trackDeg, 1e-9);
            EXPECT_GT(f.sampleAt(t).lon, kLon);
        }
        // Rolls and lifts off nose first.
        const rtsim::Sample last = f.sampleAt(f.end());
        EXPECT_GT(last.altitudeFt, kElevation + 2000);
        EXPECT_NEAR(*f.trueHeadingAt(f.end()), last.trackDeg, 1e-9);
        // Going back by the climb time gives the place where the climb begins, which must still be
        // near the stand.
        EXPECT_LT(gf_distanceNm({kLat, kLon}, {f.sampleAt(f.end() - d.climbSeconds).lat,
                                               f.sampleAt(f.end() - d.climbSeconds).lon}), 5);
    }
}

TEST_F(ScriptedTracks, ArrivalsTouchDownTouchAndGoOrGoAround)
{
    // A value of -1 switches the go-around or the touch-and-go off, so the first case is a plain
    // landing.
    struct Case { const char* name; double goAroundFt, touchAndGoSeconds; };
    for (const Case& k : {Case{"landing", -1, -1}, Case{"touch-and-go", -1, 8}, Case{"go-around", 300, -1}}) {
        SCOPED_TRACE(k.name);
        rtsim::RunwayArrival a;
        a.goAroundFt = k.goAroundFt;
        a.touchAndGoSeconds = k.touchAndGoSeconds;
        const rtsim::ScriptedFlight f = rtsim::runwayArrival(kLat, kLon, kElevation, kT0, a);
        const double down = kT0 + a.approachSeconds;
        const rtsim::Sample atEnd = f.sampleAt(down);
        EXPECT_LT(gf_distanceNm({kLat, kLon}, {atEnd.lat, atEnd.lon}) * 1852, 5);
        // The approach ends at field elevation, or at the go-around height above it: 300 ft over
        // -11 gives 289. The max turns the -1 of the other cases into 0.
        EXPECT_NEAR(atEnd.altitudeFt, kElevation + std::max(k.goAroundFt, 0.0), 0.01);
        // Sixty seconds of steady descent lose exactly the sink rate per minute.
        EXPECT_NEAR(f.sampleAt(down - 60).altitudeFt - atEnd.altitudeFt, a.sinkFpm, 0.01);
        double lowest = 1e9;
        // Scans the flight second by second, since a dip below the end of the approach would not
        // show in single samples.
        for (double t = kT0; t <= f.end(); t += 1) lowest = std::min(lowest, f.sampleAt(t).altitudeFt);
        EXPECT_NEAR(lowest, atEnd.altitudeFt, 0.01);
        EXPECT_NEAR(parsed(f, down - 60)->pos.airspeed, a.approachKt, 1e-9);  // the ground speed, no wind
        std::optional<RtLiveRecord> after = parsed(f, down + 4);
        ASSERT_TRUE(after);
        // Four seconds later only the go-around is in the air; the touch-and-go rolls for 8 s and
        // is still on the runway.
        EXPECT_EQ(after->pos.airborne != 0, k.goAroundFt >= 0);
        const rtsim::Sample last = f.sampleAt(f.end());
        if (k.goAroundFt >= 0 || k.touchAndGoSeconds >= 0) {
            EXPECT_GT(last.altitudeFt, kElevation + 1500);
            // The go-around must be climbing by now, while the touch-and-go need only not be
            // sinking.
            EXPECT_GT(f.sampleAt(down + 4).verticalFpm, k.goAroundFt >= 0 ? 0 : -1);
        } else {
            EXPECT_EQ(last.altitudeFt, kElevation);
            EXPECT_NEAR(last.groundSpeedKt, 20, 1e-9);
            EXPECT_NEAR(headingDiff(last.trackDeg, 90), 0, 1e-6);  // turned off the runway
        }
    }
    // The last argument is the gap in seconds: the first aircraft is down at 300 s and the second
    // at 301 s, so one second earlier the second is still above the ground.
    const auto [first, second] = rtsim::arrivalsFlaringTogether(kLat, kLon, kElevation, kT0, 1);
    EXPECT_NE(first.hexId, second.hexId);
    EXPECT_NE(first.callsign, second.callsign);
    const rtsim::Sample a = first.sampleAt(kT0 + 300), b = second.sampleAt(kT0 + 301);
    EXPECT_NEAR(a.altitudeFt, kElevation, 0.01);
    EXPECT_NEAR(b.altitudeFt, kElevation, 0.01);
    EXPECT_GT(second.sampleAt(kT0 + 300).altitudeFt, kElevation + 5);
    EXPECT_NEAR(gf_distanceNm({a.lat, a.lon}, {b.lat, b.lon}), 0.3, 0.001);

    const rtsim::ScriptedFlight parked = rtsim::parkedAtStand(kLat, kLon, kElevation, kT0, 240, 600);
    // Checks the first moment, one between whole seconds, and the very last, at which the flight
    // still gives a record.
    for (double t : {kT0, kT0 + 300.5, kT0 + 600}) {
        const std::optional<RtLiveRecord> r = parsed(parked, t);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->pos.lat, kLat);
        EXPECT_EQ(r->pos.groundSpeed, 0);
        EXPECT_NEAR(r->pos.trueHeading, 240 * kDeg, 1e-9);
    }
}

TEST(ScriptedTraffic, IsServedByBoxAndBuffered)
{
    auto traffic = std::make_shared<rtsim::ScriptedTraffic>();
    traffic->flights.push_back(rtsim::parkedAtStand(kLat, kLon, kElevation, kT0, 90, 600));
    // Two degrees of latitude put this flight 120 nm north, well outside the box asked for below.
    rtsim::ScriptedFlight far = rtsim::enRouteStraight(kLat + 2, kLon, kT0, 600);
    far.dropOuts.push_back({kT0 + 100, kT0 + 200});
    traffic->flights.push_back(far);
    double now = kT0 + 50;
    rtsim::Server server;
    // The server reads the time through a reference to now, so changing the variable moves the
    // traffic without any waiting.
    rtsim::serveScripted(server, traffic, [&now] { return now; });
    server.start();
    httplib::Client client("127.0.0.1", server.port());
    auto post = [&](const std::string& body) {
        auto res = client.Post("/v4/traffic", body, "application/x-www-form-urlencoded");
        EXPECT_TRUE(res);
        // A failed request gives a null value, on which at() throws, so the test fails there and
        // does not go on with empty data.
        return res ? json::parse(res->body) : json();
    };
    const json all = post("querytype=locationtraffic&toffset=0");
    EXPECT_EQ(all.at("data").size(), 2u);
    // The box reaches from 52.1 to 52.5 and holds the parked flight at 52.3, but not the one at
    // 54.3.
    const json near = post("querytype=locationtraffic&top=52.5&bottom=52.1&left=4.5&right=5.0");
    ASSERT_EQ(near.at("data").size(), 1u);
    EXPECT_EQ(near.at("data").begin().key(), "4a0009");
    now = kT0 + 150;  // the far flight drops out
    EXPECT_EQ(post("querytype=locationtraffic").at("data").size(), 1u);
    now = kT0 + 220;
    const json buffered = post("querytype=locationtraffic&buffercount=5");
    EXPECT_EQ(buffered.at("data").at("buffer_0").size(), 2u);
    EXPECT_EQ(buffered.at("data").at("buffer_4").size(), 1u);  // 24 s earlier: still in its gap
    // Buffers lie 6 s apart and count backwards: buffer_4 is 4 * 6 = 24 s before 220, which is 196
    // and falls in the gap from 100 to 200. Position 10 of the record carries that earlier time,
    // not the time of the request.
    EXPECT_EQ(buffered.at("data").at("buffer_4").at("4a0009").at(10), kT0 + 196);
    server.stop();
}

}  // namespace
