// The RealTraffic stand-in itself: routing, raw bodies, compression, hung replies.
#include <future>

#include <httplib.h>
#include <gtest/gtest.h>

#include "tools/rtserver/rt_serve_scenario.h"
#include "tools/rtserver/rt_server.h"

using rtsim::Reply;
using rtsim::Route;

namespace {

// The path alone decides except for /v4/traffic, where the body does: locationtraffic is live, the
// same querytype with buffercount is buffered, and a missing querytype is Unknown. The version is
// part of the path, so /v3/auth is Unknown too.
TEST(RtStandIn, RoutesByPathAndQueryType)
{
    struct Case { const char* path; const char* body; Route route; };
    for (Case k : {Case{"/v4/auth", "license=x", Route::Auth}, Case{"/v4/deauth", "GUID=g", Route::Deauth},
                   Case{"/v4/traffic", "GUID=g&querytype=locationtraffic&toffset=0", Route::LiveTraffic},
                   Case{"/v4/traffic", "querytype=locationtraffic&buffercount=5", Route::BufferedTraffic},
                   Case{"/v4/traffic", "querytype=parkedtraffic", Route::ParkedTraffic},
                   Case{"/v4/traffic", "GUID=g", Route::Unknown}, Case{"/v4/nearestmetar", "", Route::NearestMetar},
                   Case{"/v4/weather", "querytype=locwx", Route::Weather}, Case{"/v3/auth", "", Route::Unknown}})
        EXPECT_EQ(rtsim::classify(k.path, k.body), k.route) << k.path << " " << k.body;
    EXPECT_EQ(rtsim::formFields("a=1+2&b=%41&c")["a"], "1+2");  // never decoded
    EXPECT_EQ(rtsim::formFields("a=1+2&b=%41&c")["b"], "%41");
    rtsim::Box b = rtsim::boxOf("top=52.44&bottom=52.17&left=4.54&right=4.98");
    EXPECT_DOUBLE_EQ(b.left, 4.54);
}

TEST(RtStandInThreads, CompressionHangsAndRecording)
{
    rtsim::Server server;
    server.start();
    httplib::Client client("127.0.0.1", server.port());
    // Keeps httplib from unpacking the body itself, so the test looks at the reply as it was sent.
    client.set_decompress(false);
    const httplib::Headers gzip{{"Accept-Encoding", "deflate,gzip"}};
    Reply packed = Reply::json(R"({"status":200,"data":{}})");
    packed.gzip = true;
    server.script(Route::Weather, packed);
    auto r = client.Post("/v4/weather", gzip, "GUID=g&querytype=locwx", "application/x-www-form-urlencoded");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->get_header_value("Content-Encoding"), "gzip");
    // A scripted reply is used up by one request. This second one accepts gzip as well but gets
    // the default reply, uncompressed.
    r = client.Post("/v4/weather", gzip, "GUID=g&querytype=locwx", "application/x-www-form-urlencoded");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->get_header_value("Content-Encoding"), "");
    EXPECT_EQ(r->body, rtsim::Server::defaultReply(Route::Weather).body);

    Reply stuck = Reply::json("", 503);
    stuck.hang = true;
    server.script(Route::Auth, stuck);
    // Post blocks until the reply comes, so it needs its own thread while this one releases it.
    auto pending = std::async(std::launch::async, [&] {
        httplib::Client c2("127.0.0.1", server.port());
        return c2.Post("/v4/auth", "license=x&software=y", "application/x-www-form-urlencoded");
    });
    // The release has to come after the request is being held, hence the wait.
    ASSERT_TRUE(server.waitForHung(1));
    server.releaseHung();
    auto hungReply = pending.get();
    ASSERT_TRUE(hungReply);
    // Releasing a held request delivers its scripted reply, here 503 with an empty body, and does
    // not break the connection.
    EXPECT_EQ(hungReply->status, 503);
    EXPECT_EQ(hungReply->body, "");

    // A frozen server: every route hangs, also one that has a script, until released.
    server.script(Route::Deauth, Reply::json(R"({"status":200})"));
    server.hangEverything(true);
    // The second request goes out only after the first is answered, so at most one of them hangs
    // at a time and both waits below ask for 1.
    auto frozen = std::async(std::launch::async, [&] {
        httplib::Client c3("127.0.0.1", server.port());
        auto a = c3.Post("/v4/deauth", "GUID=g", "application/x-www-form-urlencoded");
        auto b = c3.Post("/v4/nearestmetar", "GUID=g", "application/x-www-form-urlencoded");
        return a && b && a->body == R"({"status":200})";
    });
    ASSERT_TRUE(server.waitForHung(1));
    server.releaseHung();
    // Waiting for the second request's arrival first makes sure that the hang seen next is its
    // own, not the one just released. It also shows that a request is recorded when it arrives,
    // before it is answered.
    ASSERT_TRUE(server.waitFor(Route::NearestMetar, 1));
    ASSERT_TRUE(server.waitForHung(1));  // the next request hangs again
    // Switched off before the release, so that nothing arriving afterwards is held and
    // frozen.get() can return.
    server.hangEverything(false);
    server.releaseHung();
    EXPECT_TRUE(frozen.get());
    EXPECT_EQ(server.count(Route::NearestMetar), 1u);

    // Recorded requests stay in order of arrival, and at(0) is the first one sent to that route.
    ASSERT_EQ(server.count(Route::Weather), 2u);
    EXPECT_EQ(server.requests(Route::Auth).at(0).body, "license=x&software=y");
    EXPECT_TRUE(server.requests(Route::Weather).at(0).gzipAccepted);
    server.stop();
}

TEST(RtStandInThreads, ScenarioServesAsManyParkedAircraftAsAsked)
{
    // Shared and const, so both servers of the loop can serve the same scenario.
    auto scenario = std::make_shared<const rtsim::TrafficScenario>(rtsim::Airport{}, 1, 1, 1, 1, 1);
    for (int stands : {12, 200}) {
        rtsim::Server server;
        // The clock is a fixed value, which makes the replies independent of the time of the run.
        // Each count gets a server of its own, set up before it starts.
        rtsim::serveScenario(server, scenario, [] { return 1700000000.0; }, 2000, stands);
        server.start();
        httplib::Client client("127.0.0.1", server.port());
        auto r = client.Post("/v4/traffic", "GUID=g&querytype=parkedtraffic", "application/x-www-form-urlencoded");
        ASSERT_TRUE(r);
        // One count is small and one large, so a fixed number of parked aircraft or a low upper
        // limit would fail one of them.
        EXPECT_EQ(nlohmann::json::parse(r->body).at("data").size(), static_cast<std::size_t>(stands));
        server.stop();
    }
}

}  // namespace
