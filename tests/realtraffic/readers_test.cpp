// The Traffic Reader and the Weather Reader against the stand-in.
#include <thread>

#include <gtest/gtest.h>

#include "foundation/settings_catalogue.h"
#include "parking/parking.h"
#include "realtraffic/query_box.h"
#include "realtraffic/rt_client.h"
#include "realtraffic/traffic_reader.h"
#include "realtraffic/weather_reader.h"
#include "shell/ui_display_model.h"
#include "simlink/user_aircraft.h"
#include "tests/realtraffic/rt_fixture.h"
#include "tools/rtserver/rt_traffic_gen.h"

using nlohmann::json;
using rtsim::Reply;
using rtsim::Route;
using rt_test::reply;

namespace {

// Runs the Traffic Reader and the Weather Reader as real threads against the scripted server and
// checks their requests, pauses, published values and the way they end. Replies are queued per
// route and used in order; run() starts a reader and either stops it at a hung reply or waits
// until it ends by itself. The recorders collect the batches handed over and the reports of a
// reader that gave up. The two readers share the stop flags, and one that gives up also stops the
// other. The last test covers the lamps alone, without threads.
constexpr double kLat = 52.3086, kLon = 4.7639;

// Builds the text of a "data" object with one generated record per address. The JSON object keeps
// its members sorted by name, so the order of the arguments does not reach the reply.
std::string records(std::initializer_list<const char*> hexes)
{
    json data = json::object();
    for (const char* h : hexes) {
        rtsim::RecordFields f;
        f.hex = h;
        f.callsign = std::string("CS") + h;
        data[h] = rtsim::makeRecord(f);
    }
    return data.dump();
}

// The server holds this reply back until releaseHung(), which gives a test a fixed point at which
// the reader is known to be waiting.
Reply hung(const std::string& body)
{
    Reply r = Reply::json(body);
    r.hang = true;
    return r;
}

class RtReaderThreads : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_rtTrafficClient.setGuid("g-1");
        g_rtWeatherClient.setGuid("g-1");
        g_rtTrafficClient.setOwnPosition(kLat, kLon);
        UserAircraft u;
        u.lat = kLat;
        u.lon = kLon;
        // The fraction is there to show that the weather request cuts the altitude to 1500 rather
        // than rounding it to 1501.
        u.altitude = 1500.9;
        gf_setUserSnapshot(u);
        std::lock_guard lock(g_parkAirportMutex);
        g_parkAirport = Airport{};
    }
    void TearDown() override { gf_setUserSnapshot(UserAircraft{}); }

    // Runs a reader until a reply hangs (then stops it) or until it ends by itself.
    void run(void (*reader)(), bool stopAtHang = true)
    {
        std::thread t(reader);
        if (stopAtHang) {
            EXPECT_TRUE(env.server.waitForHung(1));
            // Raised before the reply is released, so the reader still handles that reply but
            // sends no further request. Both flags stay set afterwards; a test that runs a reader
            // again has to clear the one it needs.
            g_rtTrafficClient.stop = true;
            g_rtWeatherClient.stop = true;
            env.server.releaseHung();
        }
        // Without stopAtHang nothing else ends the thread, so the script must contain a reply that
        // does. After the join the recorders can be read without the reader still writing to them.
        t.join();
    }
    static std::vector<int> delays(const std::vector<rt_test::BatchRecorder::Batch>& b)
    {
        std::vector<int> d;
        for (const auto& x : b) d.push_back(x.delay);
        return d;
    }
    static std::vector<size_t> sizes(const std::vector<rt_test::BatchRecorder::Batch>& b)
    {
        std::vector<size_t> s;
        for (const auto& x : b) s.push_back(x.records.size());
        return s;
    }

    rt_test::Env env;
    rt_test::BatchRecorder batches;
    rt_test::StopRecorder stops;
};

TEST_F(RtReaderThreads, BufferedBatchesThenLiveOnesWithTheirPauses)
{
    // Members deliberately out of order: the reader walks them by name.
    env.server.script(Route::BufferedTraffic,
                      Reply::json(reply(200, R"("rrl":1000,"data":{"buffer_0":)" + records({"400005"}) +
                                                 R"(,"buffer_4":)" + records({"400001"}) + R"(,"buffer_3":)" +
                                                 records({"400003", "400002"}) + R"(,"buffer_1":)" +
                                                 records({"400004"}) + "}")));
    // These four replies set the pauses checked below: an rrl of 5000, a 406 that leaves it in
    // force, a 200 without rrl that falls back to 2000, and the hung one where the run stops.
    env.server.script(Route::LiveTraffic, Reply::json(reply(200, R"("rrl":5000,"data":)" + records({"400007", "400006"}))));
    env.server.script(Route::LiveTraffic, Reply::json(reply(406, R"("message":"too fast")")));
    env.server.script(Route::LiveTraffic, Reply::json(reply(200, R"("data":{})")));
    env.server.script(Route::LiveTraffic, hung(reply(200, R"("data":)" + records({"400008"}))));
    run(TrafficReader);

    const auto b = batches.batches();
    // The buffers go out from the highest number down, 6 apart: buffer_4 at 0, buffer_3 at 6, the
    // absent buffer_2 as an empty batch at 12, buffer_1 at 18 and buffer_0 at 24. Live batches
    // follow at 30. The 406 hands over nothing, so four live replies give three batches.
    EXPECT_EQ(delays(b), (std::vector<int>{0, 6, 12, 18, 24, 30, 30, 30}));
    EXPECT_EQ(sizes(b), (std::vector<size_t>{1, 2, 0, 1, 1, 2, 0, 1}));
    ASSERT_EQ(b[1].records.size(), 2u);
    EXPECT_EQ(b[1].records[0].hexId, 0x400002u);  // ascending by member name
    EXPECT_EQ(b[5].records[0].hexId, 0x400006u);
    EXPECT_TRUE(g_rtTrafficClient.collectIds.load());

    const auto buffered = env.server.requests(Route::BufferedTraffic);
    const auto live = env.server.requests(Route::LiveTraffic);
    ASSERT_EQ(buffered.size(), 1u);
    ASSERT_EQ(live.size(), 4u);
    // The edges are the client's starting box, not one computed for the user: 40 nm around
    // latitude 52.3086 would put the top near 52.97.
    EXPECT_EQ(buffered[0].body, "GUID=g-1&top=52.44&bottom=52.17&left=4.54&right=4.98&querytype=locationtraffic"
                                "&toffset=0&buffercount=5&buffertime=6");
    EXPECT_EQ(live[0].body, "GUID=g-1&top=52.44&bottom=52.17&left=4.54&right=4.98&querytype=locationtraffic&toffset=0");
    // The rrl of the buffered reply already sets the pause before the first live request.
    EXPECT_EQ(live[0].stamp - buffered[0].stamp, 1000);
    EXPECT_EQ(live[1].stamp - live[0].stamp, 5000);
    EXPECT_EQ(live[2].stamp - live[1].stamp, 5000);  // a 406 keeps the pause
    EXPECT_EQ(live[3].stamp - live[2].stamp, 2000);  // a 200 without rrl: 2000

    EXPECT_TRUE(stops.reports().empty());
    EXPECT_EQ(g_mainWindow.g_trafficLamp.load(), 3);
    const std::string log = env.log();
    EXPECT_NE(log.find("          Traffic Reader connected"), std::string::npos);
    EXPECT_NE(log.find("===> curl traffic msg too fast"), std::string::npos);
    // Being stopped from outside is not a refusal, so neither a warning nor a stop report may
    // appear.
    EXPECT_EQ(log.find("Traffic RT API"), std::string::npos);
}

TEST_F(RtReaderThreads, TrafficReaderEndsOnARefusal)
{
    struct Case {
        std::string reply;
        std::string warning;
        bool reauthenticate;
    };
    // A live reply with one of these statuses ends the reader, but only 401 asks for a new
    // sign-in. The status in the last row is a text, not a number, and counts as 100, the value
    // for no status.
    const Case cases[] = {
        {reply(401), "===> re-authentication to RT API is needed, restart TVNK_P3D", true},
        {reply(400), "===> Traffic RT API: parameter fault", false},
        {reply(403), "===> Traffic RT API: No data for this license type", false},
        {reply(500), "===> Traffic RT API error: 500", false},
        {R"({"status":"200","data":{}})", "===> Traffic RT API error: 100", false},
    };
    // The first run's buffered reply is malformed: nothing was handed over, so it failed.
    env.server.script(Route::BufferedTraffic, Reply::json(reply(200, R"("data":[1])")));
    size_t reports = 0;
    for (const Case& k : cases) {
        // A Traffic Reader that gives up raises this flag, so it has to be cleared for the check
        // below to prove anything in the next round.
        g_rtWeatherClient.stop = false;
        env.server.script(Route::LiveTraffic, Reply::json(k.reply));
        run(TrafficReader, false);
        // Exactly one more report per run; the assertion also makes sure that back() has an
        // element.
        ASSERT_EQ(stops.reports().size(), ++reports) << k.warning;
        EXPECT_EQ(stops.reports().back(), k.reauthenticate) << k.warning;
        EXPECT_TRUE(g_rtWeatherClient.stop.load());
        EXPECT_NE(env.log().find(k.warning), std::string::npos) << k.warning;
    }
    // The buffered requests had an empty "data": each failed with no status.
    EXPECT_NE(env.log().find("===> buffer failed 0"), std::string::npos);
    EXPECT_NE(env.log().find("===> buffer traffic exception: "), std::string::npos);
    EXPECT_EQ(batches.batches().size(), 0u);
}

TEST_F(RtReaderThreads, FailuresInsideACycleDoNotEndTheReader)
{
    // A 401 on the buffered request is only logged, and the reader goes on to live traffic, where
    // the same status would end it.
    env.server.script(Route::BufferedTraffic, Reply::json(reply(401)));
    env.server.script(Route::LiveTraffic, Reply::json(reply(200, R"("data":[1,2])")));
    env.server.script(Route::LiveTraffic, Reply::json(""));
    env.server.script(Route::LiveTraffic, Reply::json("no json"));
    Reply gz = Reply::json(reply(200, R"("data":)" + records({"400011"})));
    gz.gzip = true;
    env.server.script(Route::LiveTraffic, gz);
    env.server.script(Route::LiveTraffic, hung(reply(200, R"("data":{})")));
    run(TrafficReader);
    const std::string log = env.log();
    EXPECT_NE(log.find("===> buffer failed 401"), std::string::npos);
    EXPECT_NE(log.find("===> traffic exception: "), std::string::npos);
    EXPECT_NE(log.find("cannot use key() for non-object iterators"), std::string::npos);
    EXPECT_NE(log.find("===> traffic receive: empty content"), std::string::npos);
    // Only two of the five live replies give a batch: the gzip one with its single record, which
    // shows that it was unpacked, and the hung one with none. The malformed, empty and non-JSON
    // replies hand over nothing.
    EXPECT_EQ(sizes(batches.batches()), (std::vector<size_t>{1, 0}));
    EXPECT_TRUE(stops.reports().empty());
}

TEST_F(RtReaderThreads, NoSessionEndsBothReadersAtOnce)
{
    g_rtTrafficClient.setGuid("");
    g_rtWeatherClient.setGuid("");
    run(TrafficReader, false);
    run(WeatherReader, false);
    // Without a session id each reader reports once and sends nothing. The report is false, as for
    // other errors, not the true that a 401 gives.
    EXPECT_EQ(stops.reports(), (std::vector<bool>{false, false}));
    EXPECT_NE(env.log().find("===> Traffic RT API error: 0"), std::string::npos);
    EXPECT_NE(env.log().find("===> Weather RT API error: 0"), std::string::npos);
    EXPECT_TRUE(env.server.requests().empty());
}

TEST_F(RtReaderThreads, WeatherRequestsAndTheirPauses)
{
    env.server.script(Route::NearestMetar, Reply::json(reply(200, R"("data":[{"ICAO":"EHAM"}])")));
    env.server.script(Route::Weather, Reply::json(reply(200, R"("wrrl":3000,"data":{"QNH":1009})")));
    // The hang is placed on the second station request, so the stop falls between it and the
    // weather request that would follow.
    env.server.script(Route::NearestMetar, hung(reply(200, R"("data":[{"ICAO":"EHAM"}])")));
    run(WeatherReader);
    const auto metar = env.server.requests(Route::NearestMetar);
    const auto wx = env.server.requests(Route::Weather);
    ASSERT_EQ(metar.size(), 2u);
    ASSERT_EQ(wx.size(), 1u);
    EXPECT_EQ(metar[0].body, "GUID=g-1&toffset=0&lat=52.3086&lon=4.7639");
    // The airports member comes from the station reply just before, which is why that request has
    // to go first.
    EXPECT_EQ(wx[0].body, "GUID=g-1&querytype=locwx&toffset=0&lat=52.3086&lon=4.7639&alt=1500&airports=EHAM");
    // The station reply has no rate of its own and is followed by a pause of 2000; the wrrl of the
    // weather reply sets the 3000 before the next cycle.
    EXPECT_EQ(wx[0].stamp - metar[0].stamp, 2000);
    EXPECT_EQ(metar[1].stamp - wx[0].stamp, 3000);
    EXPECT_EQ(g_qnh.load(), 1009);
    EXPECT_EQ(g_rtTrafficClient.qnh.load(), 1009);
    EXPECT_EQ(g_mainWindow.g_qnhShown.load(), 1009);
    EXPECT_EQ(g_mainWindow.g_weatherLamp.load(), 3);
    EXPECT_TRUE(stops.reports().empty());
    // After the stop no weather request follows the nearest-METAR one.
    EXPECT_EQ(env.server.count(Route::Weather), 1u);
}

TEST_F(RtReaderThreads, QnhRules)
{
    struct Case {
        std::string qnh;  // the "data" member's text
        int shown;        // 0: nothing published
        std::string warning;
    };
    // Values from 930 to 1080 are taken as hPa. Larger ones are read as hundredths of an inch of
    // mercury: 2992 is 29.92 * 33.86 = 1013, and 1081 becomes 366, which is refused as too low.
    // Numbers are rounded, so 1013.5 gives 1014, but a text is cut, so "1013.7" gives 1013. An
    // unusable text or a true falls back to 1013 with a warning, while null publishes nothing.
    const Case cases[] = {
        {R"({"QNH":1012})", 1012, ""},
        {R"({"QNH":2992})", 1013, ""},
        {R"({"QNH":2950})", 999, ""},
        {R"({"QNH":1081})", 0, "===> Strange QNH 366 found in {"},
        {R"({"QNH":929})", 0, "===> Strange QNH 929 found in"},
        {R"({"QNH":930})", 930, ""},
        {R"({"QNH":1080})", 1080, ""},
        {R"({"QNH":1013.5})", 1014, ""},
        {R"({"QNH":"1013.7"})", 1013, ""},
        {R"({"QNH":1e10})", 0, "===> Strange QNH 727251930 found in {"},
        {R"({"QNH":-1e300})", 0, "===> Strange QNH -2147483648 found in {"},
        {R"({"QNH":"abc"})", 1013, "===> QNH string invalid arg: "},
        {R"({"QNH":"99999999999"})", 1013, "===> QNH string out of range: "},
        {R"({"QNH":true})", 1013, "===> No QNH found in {"},
        {R"({"QNH":null})", 0, "===> No QNH found in {"},
        {"null", 0, "===> No QNH found in {"},
        {"[1013]", 0, "===> weather exception: "},
    };
    for (const Case& k : cases) {
        // Cleared so that a row which publishes nothing shows 0 instead of the value of the row
        // before.
        g_mainWindow.g_qnhShown = 0;
        g_rtWeatherClient.stop = false;
        // A value that no row expects, so that several rows in a row giving 1013 do not depend on
        // each other.
        g_rtWeatherClient.lastQnh = 1;
        // Queued explicitly so that the hung reply below is the second station request and comes
        // after the weather reply under test.
        env.server.script(Route::NearestMetar, rtsim::Server::defaultReply(Route::NearestMetar));
        env.server.script(Route::Weather, Reply::json(reply(200, R"("data":)" + k.qnh)));
        env.server.script(Route::NearestMetar, hung(reply(200)));
        run(WeatherReader);
        EXPECT_EQ(g_mainWindow.g_qnhShown.load(), k.shown) << k.qnh;
        if (!k.warning.empty()) {
            EXPECT_NE(env.log().find(k.warning), std::string::npos) << k.qnh;
        }
        // Rows that publish nothing leave g_qnh at its earlier value, so it is compared only after
        // a published one.
        if (k.shown) {
            EXPECT_EQ(g_qnh.load(), k.shown) << k.qnh;
        }
    }
    EXPECT_TRUE(stops.reports().empty());
}

TEST_F(RtReaderThreads, WeatherReaderEndsOrGoesOn)
{
    // 500 and an empty station list only end their cycle.
    env.server.script(Route::NearestMetar, Reply::json(reply(200, R"("data":[])")));
    env.server.script(Route::Weather, Reply::json(reply(500, R"("message":"later")")));
    env.server.script(Route::NearestMetar, Reply::json(reply(403)));
    env.server.script(Route::Weather, Reply::json(reply(403)));
    // The 403 ends the reader only on the weather route; on the station route it costs one cycle.
    // The 500 on the weather route also ends just its cycle.
    run(WeatherReader, false);
    // empty list, 403 (skipped), then two good stations for the two weather requests
    EXPECT_EQ(env.server.count(Route::NearestMetar), 4u);
    EXPECT_EQ(env.server.count(Route::Weather), 2u);
    EXPECT_EQ(stops.reports(), (std::vector<bool>{false}));
    EXPECT_TRUE(g_rtTrafficClient.stop.load());
    EXPECT_EQ(g_mainWindow.g_weatherLamp.load(), 3);
    const std::string log = env.log();
    EXPECT_NE(log.find("===> 500 json weather later"), std::string::npos);
    EXPECT_NE(log.find("===> Weather RT API: No data for this license type"), std::string::npos);

    // The first run raised this flag when it gave up. The second shows that a 401 does end the
    // reader on the station route, and that it reports true.
    g_rtTrafficClient.stop = false;
    env.server.script(Route::NearestMetar, Reply::json(reply(401)));
    run(WeatherReader, false);
    EXPECT_EQ(stops.reports(), (std::vector<bool>{false, true}));
}

TEST_F(RtReaderThreads, TheReadersStopEachOther)
{
    // Just the weather side is refused. Its end raises the traffic stop flag, and the Traffic
    // Reader then leaves quietly, so the two threads together make one report.
    env.server.script(Route::Weather, Reply::json(reply(403)));
    std::thread weather(WeatherReader);
    std::thread traffic(TrafficReader);
    weather.join();
    traffic.join();
    EXPECT_EQ(stops.reports(), (std::vector<bool>{false}));
    EXPECT_EQ(g_mainWindow.g_trafficLamp.load(), 3);
    EXPECT_EQ(g_mainWindow.g_weatherLamp.load(), 3);
    EXPECT_EQ(env.log().find("Traffic RT API"), std::string::npos);
}

TEST(RtLamps, ChangeOnlyOnEdges)
{
    rt_test::resetClientState();
    g_mainWindow.g_rtLamp = true;
    // The station flag alone is enough to light the weather lamp; a QNH need not have been seen.
    g_rtWeatherClient.qnhSeen = false;
    g_rtWeatherClient.metarOk = true;
    g_rtTrafficClient.liveCount = 3;
    gf_updateRtLamps();
    EXPECT_EQ(g_mainWindow.g_weatherLamp.load(), 1);
    EXPECT_EQ(g_mainWindow.g_trafficLamp.load(), 1);
    // 3 stands for a value set elsewhere, such as the one the lamp holds after a reader has ended.
    // Repeating the update with unchanged inputs must not overwrite it.
    g_mainWindow.g_weatherLamp = 3;  // no edge: left alone
    gf_updateRtLamps();
    EXPECT_EQ(g_mainWindow.g_weatherLamp.load(), 3);
    g_rtWeatherClient.metarOk = false;
    g_rtTrafficClient.liveCount = 0;
    gf_updateRtLamps();
    EXPECT_EQ(g_mainWindow.g_weatherLamp.load(), 2);
    EXPECT_EQ(g_mainWindow.g_trafficLamp.load(), 2);
    // With this switched off, the station flag coming back is not shown and the lamp stays at 2.
    g_mainWindow.g_rtLamp = false;
    g_rtWeatherClient.metarOk = true;
    gf_updateRtLamps();
    EXPECT_EQ(g_mainWindow.g_weatherLamp.load(), 2);
    // There is no fixture here, so the test itself has to clean the globals for the tests after
    // it.
    rt_test::resetClientState();
}

}  // namespace
