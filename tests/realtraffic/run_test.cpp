// One RealTraffic run as the start-up and exit steps drive it, against synthetic traffic.
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "parking/parking.h"
#include "realtraffic/query_box.h"
#include "realtraffic/rt_client.h"
#include "realtraffic/rt_licence.h"
#include "realtraffic/rt_session.h"
#include "realtraffic/traffic_reader.h"
#include "realtraffic/weather_reader.h"
#include "shell/ui_display_model.h"
#include "simlink/user_aircraft.h"
#include "tests/realtraffic/rt_fixture.h"
#include "tools/rtserver/rt_serve_scenario.h"

using rtsim::Route;

namespace {

TEST(RtRunThreads, StartReadAndSignOffAgainstSyntheticTraffic)
{
    rt_test::Env env;
    rt_test::BatchRecorder batches;
    rt_test::StopRecorder stops;
    const rtsim::Airport ap;
    auto scenario = std::make_shared<const rtsim::TrafficScenario>(ap, 3, 3, 2, 4, 11);
    // The server's time joins the whole seconds of gf_unixNow with the milliseconds of the fake
    // steady clock: at 12345 ms the fraction is 0.345.
    rtsim::serveScenario(env.server, scenario, [&env] {
        return static_cast<double>(gf_unixNow()) + 0.001 * static_cast<double>(env.nowMs() % 1000);
    });
    {
        std::lock_guard lock(g_parkAirportMutex);
        g_parkAirport = Airport{};
        g_parkAirport.code = ap.icao;
        g_parkAirport.lat = ap.lat;
        g_parkAirport.lon = ap.lon;
    }
    UserAircraft user;
    user.lat = ap.lat;
    user.lon = ap.lon;
    // The user position must be in place before gf_updateQueryBox, which works out the area to ask
    // for.
    gf_setUserSnapshot(user);

    tvnk_test::writeBytes(env.dir / "RealTraffic.lic", "{\"License\":\"RUN-LICENCE-77\"}\n");
    gf_readRtLicense();
    gf_updateQueryBox();
    // Signing on comes after the licence is read and before the readers start, as they need the
    // session's GUID.
    gf_authenticateRt();
    ASSERT_FALSE(g_rtWeatherClient.guid().empty());
    g_rtTrafficClient.setOwnPosition(user.lat, user.lon);
    std::thread weather(WeatherReader);
    std::thread traffic(TrafficReader);
    ASSERT_TRUE(env.server.waitFor(Route::LiveTraffic, 3));
    ASSERT_TRUE(env.server.waitFor(Route::Weather, 1));
    g_rtTrafficClient.stop = true;
    g_rtWeatherClient.stop = true;
    // Both readers are joined before signing off, because that empties the GUID they work with.
    weather.join();
    traffic.join();
    gf_deauthenticateRt();

    const auto b = batches.batches();
    ASSERT_GE(b.size(), 6u);
    // The first answer is a buffered one, handed over as batches at delays 0, 6, 12, 18 and 24;
    // the next batch follows at 30.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(b[i].delay, 6 * i);
    EXPECT_EQ(b[5].delay, 30);
    EXPECT_FALSE(b[5].records.empty());
    EXPECT_EQ(g_qnh.load(), 1013);
    EXPECT_EQ(g_mainWindow.g_qnhShown.load(), 1013);
    // A stop asked for through the flags is not reported as a reader that stopped by itself.
    EXPECT_TRUE(stops.reports().empty());
    EXPECT_TRUE(g_rtTrafficClient.guid().empty());
    EXPECT_FALSE(g_mainWindow.g_rtLamp.load());
    const auto live = env.server.requests(Route::LiveTraffic);
    EXPECT_NE(live[0].body.find("&top=52.97&bottom=51.64&"), std::string::npos) << live[0].body;
    EXPECT_EQ(env.server.requests(Route::Deauth).at(0).body, "GUID=0a1b2c3d-stand-in");
    // The licence must not show up in the log.
    EXPECT_EQ(env.log().find("RUN-LICENCE-77"), std::string::npos);
    // The user position and the park airport are global, so they are put back for the tests that
    // follow.
    gf_setUserSnapshot(UserAircraft{});
    std::lock_guard lock(g_parkAirportMutex);
    g_parkAirport = Airport{};
}

}  // namespace
