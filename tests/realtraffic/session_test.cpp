// Authentication and sign-off against the stand-in, and the licence staying secret.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "foundation/clock.h"
#include "foundation/errors.h"
#include "realtraffic/rt_client.h"
#include "realtraffic/rt_licence.h"
#include "realtraffic/rt_request.h"
#include "realtraffic/rt_session.h"
#include "shell/ui_display_model.h"
#include "shell/app_exit.h"
#include "shell/ui_status_lines.h"
#include "tests/realtraffic/rt_fixture.h"
#include "tests/support/hung_server.h"

using rtsim::Reply;
using rtsim::Route;
using rt_test::reply;

namespace {

// Holds no character that form encoding would change, so it appears unaltered in the request body.
// It is also distinctive enough for a search through the whole log to hit nothing else.
const char* const kLicence = "LIC-9f2e-secret";
const char* const kSoon = "Warning: Your RT license will expire soon";

// Copies the text out under g_displayMutex, so the caller compares its own string after the lock
// is released.
std::string licenceText()
{
    std::lock_guard lock(g_displayMutex);
    return g_mainWindow.g_rtLicenseText;
}

// what stays empty when nothing is thrown, so a table row can compare it in either case.
struct AuthOutcome {
    bool threw = false;
    std::string what;
    int64_t pausedMs = 0;
};

// Turns an exception into data so that a table loop goes on past a refusal. The clock is read
// again after the catch, so a pause made before the throw counts too: a 402 gives threw and 12000
// ms together.
AuthOutcome authenticate(rt_test::Env& env)
{
    AuthOutcome out;
    const int64_t before = env.nowMs();
    try {
        gf_authenticateRt();
    } catch (const std::exception& e) {
        out.threw = true;
        out.what = e.what();
    }
    out.pausedMs = env.nowMs() - before;
    return out;
}

// The fixture object, and with it env and its server, is built anew for each test and before SetUp
// runs, so no scripted reply or recorded request is shared through env.
class RtSession : public ::testing::Test {
protected:
    void SetUp() override { g_rtLicense = kLicence; }
    // Counts from the program's own clock, so the days-left texts do not depend on the date of the
    // run.
    int64_t expiryIn(int64_t seconds) const { return gf_unixNow() + seconds; }
    rt_test::Env env;
};

TEST_F(RtSession, AcceptedLicenceOpensTheSession)
{
    // The 5 hours on top of 10 days keep the count away from a day boundary: 882000 s / 86400 is
    // 10.2, shown as 10, and time passing during the test cannot turn it into 9.
    env.server.script(Route::Auth, Reply::json(reply(200, R"("GUID":"g-1","type":1,"wrrl":1500,"server":"s7","expiry":)" +
                                                               std::to_string(expiryIn(10 * 86400 + 5 * 3600)))));
    AuthOutcome o = authenticate(env);
    EXPECT_FALSE(o.threw) << o.what;
    // The pause is the wrrl value of the reply; replies without a numeric wrrl give 2000 in the
    // tests below.
    EXPECT_EQ(o.pausedMs, 1500);
    // One authentication serves both clients, which must end up with the same GUID.
    EXPECT_EQ(g_rtWeatherClient.guid(), "g-1");
    EXPECT_EQ(g_rtTrafficClient.guid(), "g-1");
    EXPECT_TRUE(g_mainWindow.g_rtLamp.load());
    EXPECT_FALSE(g_rtProfessional.load());
    EXPECT_EQ(licenceText(), "RT standard license, 10 days left");
    EXPECT_EQ(env.statusText(), "");
    auto req = env.server.requests(Route::Auth);
    ASSERT_EQ(req.size(), 1u);
    EXPECT_EQ(req[0].body, std::string("license=") + kLicence + "&software=TVNK_P3D_10.9.3");
    EXPECT_TRUE(req[0].gzipAccepted);
    EXPECT_NE(env.log().find("Authenticated at RT server \"s7\""), std::string::npos);
}

// The licence is percent-encoded before it goes into the form: & becomes %26, = becomes %3D, +
// becomes %2B and % becomes %25. Sent raw, this one would bring a second software field with it.
TEST_F(RtSession, TheLicenceCannotAddFormFields)
{
    g_rtLicense = "ab&software=x+1%=";
    env.server.script(Route::Auth, Reply::json(reply(200, R"("GUID":"g")")));
    authenticate(env);
    EXPECT_EQ(env.server.requests(Route::Auth).back().body, "license=ab%26software%3Dx%2B1%25%3D&software=TVNK_P3D_10.9.3");
}

TEST_F(RtSession, LicenceLineAndExpiryWarning)
{
    // An empty text stands for a line with a negative day count, of which only the beginning is
    // checked.
    struct Case {
        std::string members;
        std::string text;
        bool warning;
        bool professional;
        int64_t pause;
    };
    // Days are cut, not rounded: 1 day 20 hours is 158400 s, or 1.83 days, and reads "1 day" in
    // the singular, while 20 hours read "0 days". In the last row the values are strings where
    // numbers are expected, so they are passed over: type "2" stays standard, wrrl "5" leaves the
    // pause at 2000, and the expiry gives a negative count with the warning.
    const Case cases[] = {
        {R"("GUID":"g","type":2,"expiry":)" + std::to_string(expiryIn(10 * 86400 + 3600)),
         "RT professional license, 10 days left", false, true, 2000},
        {R"("GUID":"g","expiry":)" + std::to_string(expiryIn(86400 + 20 * 3600)), "RT standard license, 1 day left", true,
         false, 2000},
        {R"("GUID":"g","expiry":)" + std::to_string(expiryIn(20 * 3600)), "RT standard license, 0 days left", true, false,
         2000},
        {R"("GUID":"g","expiry":"soon","type":"2","wrrl":"5")", "", true, false, 2000},
    };
    for (const Case& k : cases) {
        // The last three rows all expect the same warning; one left over from the row before would
        // let a row pass without having raised it.
        gf_clearStatus();
        env.server.script(Route::Auth, Reply::json(reply(200, k.members)));
        AuthOutcome o = authenticate(env);
        EXPECT_FALSE(o.threw);
        EXPECT_EQ(o.pausedMs, k.pause);
        if (!k.text.empty()) {
            EXPECT_EQ(licenceText(), k.text);
        }
        else {
            // rfind with position 0 matches only at the start of the text. The minus sign is
            // required, the number after it is left open.
            EXPECT_EQ(licenceText().rfind("RT standard license, -", 0), 0u) << licenceText();
        }
        EXPECT_EQ(env.statusText() == "Warning: Your RT license will expire soon", k.warning) << k.members;
        EXPECT_EQ(g_rtProfessional.load(), k.professional);
    }
}

// Three kinds of outcome: 402, 404 and 405 throw, show their text and pause 12 s; 500 throws with
// the normal 2 s pause and shows nothing; other failures neither throw nor show anything and are
// recognised by the missing GUID.
TEST_F(RtSession, RefusalsAndFailures)
{
    struct Case {
        const char* name;
        Reply reply;
        bool threw;
        std::string what;
        bool guid;
        int64_t pause;
        std::string status;
    };
    // The same kind of accepted reply sent compressed; the GUID is found only if the client
    // unpacks the body before parsing it.
    Reply gz = Reply::json(reply(200, R"("GUID":"gz")"));
    gz.gzip = true;
    // A missing exception does not mean success, which is why threw and guid are separate columns:
    // 400, 406 and unreadable bodies give false in both. Only a numeric status in the JSON can
    // refuse, so "402" as text and an HTTP 500 around a status of 200 are both accepted.
    const Case cases[] = {
        {"expired", Reply::json(reply(402)), true, "402: Your RT license is expired", false, 12000,
         "Your RT license is expired"},
        {"unknown licence", Reply::json(reply(404)), true, "404: RT did not recognize your license", false, 12000,
         "RT did not recognize your license"},
        {"second session", Reply::json(reply(405)), true,
         "405: More than one RealTraffic session is not possible, do not run the RealTraffic app", false, 12000,
         "More than one RealTraffic session is not possible, do not run the RealTraffic app"},
        {"database down", Reply::json(reply(500)), true, "sys error 500: No RT database connection", false, 2000, ""},
        {"parameter fault", Reply::json(reply(400)), false, "", false, 2000, ""},
        {"undocumented status", Reply::json(reply(406)), false, "", false, 2000, ""},
        {"not JSON", Reply::json("<html>busy</html>"), false, "", false, 2000, ""},
        {"empty reply", Reply::json(""), false, "", false, 2000, ""},
        // Accepted without an expiry: the warning shows.
        {"status as text counts as success", Reply::json(R"({"status":"402","GUID":"t"})"), false, "", true, 2000, kSoon},
        {"HTTP status is not looked at", Reply::json(reply(200, R"("GUID":"h")"), 500), false, "", true, 2000, kSoon},
        {"compressed reply", gz, false, "", true, 2000, kSoon},
    };
    for (const Case& k : cases) {
        // Each row starts from the reset client state, not from what the row before left. The
        // licence is set after the reset so that the reset cannot undo it.
        rt_test::resetClientState();
        g_rtLicense = kLicence;
        env.server.script(Route::Auth, k.reply);
        AuthOutcome o = authenticate(env);
        EXPECT_EQ(o.threw, k.threw) << k.name << " " << o.what;
        EXPECT_EQ(o.what, k.what) << k.name;
        EXPECT_EQ(!g_rtWeatherClient.guid().empty(), k.guid) << k.name;
        // Holds for failures as well: then both GUIDs are empty, never just one.
        EXPECT_EQ(g_rtTrafficClient.guid(), g_rtWeatherClient.guid()) << k.name;
        EXPECT_EQ(o.pausedMs, k.pause) << k.name;
        EXPECT_EQ(env.statusText(), k.status) << k.name;
    }
    // The log is searched once for the whole table, so these checks show that the lines were
    // written but not which row wrote the exception line.
    const std::string log = env.log();
    EXPECT_NE(log.find("===> Authentication refused, status: 406"), std::string::npos);
    EXPECT_NE(log.find("===> authentication exception: "), std::string::npos);
}

// Two ways to fail before any reply arrives: nothing listens on the port, or the base address
// itself is turned down. Both are reported in the log only.
TEST_F(RtSession, UnreachableOrUnsafeHostsFailWithoutException)
{
    // The port is noted while the server still runs; after stop() the same address leads to a
    // closed port.
    const int port = env.server.port();
    env.server.stop();
    gf_setRtApiBase("http://127.0.0.1:" + std::to_string(port));
    AuthOutcome o = authenticate(env);
    EXPECT_FALSE(o.threw);
    EXPECT_TRUE(g_rtWeatherClient.guid().empty());
    EXPECT_NE(env.log().find(" Authentication code: "), std::string::npos);

    // The logged sentence proves that the address rule refused this host, rather than a failed
    // name lookup or connection.
    gf_setRtApiBase("http://rt.example.com");
    o = authenticate(env);
    EXPECT_FALSE(o.threw);
    EXPECT_NE(env.log().find("plain http is accepted for loopback hosts only"), std::string::npos);
}

TEST(RtApiBase, PlainHttpOnlyForLoopback)
{
    struct Case { const char* base; bool allowed; };
    // The scheme is compared without regard to case, and https may go to a named host. For http
    // the whole host must be a loopback one: starting with "127." is not enough, as 127.evil.com
    // shows, and neither is an address followed by more labels. A user part, another scheme or no
    // scheme is refused.
    for (Case k : {Case{"https://rt.example.com", true}, Case{"HTTPS://rt.example.com:8443/x", true},
                   Case{"http://127.0.0.1:8080", true}, Case{"http://localhost:1", true}, Case{"http://[::1]:5", true},
                   Case{"http://127.1.2.3", true}, Case{"http://rt.example.com", false},
                   Case{"http://127.0.0.1.example.com", false}, Case{"http://127.evil.com", false},
                   Case{"http://user@127.0.0.1", false}, Case{"ftp://127.0.0.1", false}, Case{"127.0.0.1", false},
                   Case{"", false}})
        EXPECT_EQ(gf_rtApiBaseAllowed(k.base), k.allowed) << k.base;
}

// Only a reply with status 200 closes the session. After any other reply in the table the GUID and
// the lamp stay as they were, and nothing is thrown.
TEST_F(RtSession, SignOff)
{
    struct Case {
        const char* name;
        Reply reply;
        bool closed;
        std::string line;
    };
    // A reply without a status member is treated as status 100, which is the number logged in the
    // second row.
    const Case cases[] = {
        {"accepted", Reply::json(reply(200, R"("message":"bye","server":"s2")")), true, "bye RT server \"s2\""},
        {"no status", Reply::json(R"({"message":"x"})"), false, "===> Deauthentication failed, status: 100"},
        {"refused", Reply::json(reply(406)), false, "===> Deauthentication failed, status: 406"},
        {"not JSON", Reply::json("oops"), false, "===> deauthentication exception: "},
    };
    for (const Case& k : cases) {
        // Both are set again for each row because an accepted sign-off clears them, and the next
        // row would have nothing to lose.
        g_rtTrafficClient.setGuid("g-42");
        g_mainWindow.g_rtLamp = true;
        env.server.script(Route::Deauth, k.reply);
        const int64_t before = env.nowMs();
        gf_deauthenticateRt();
        EXPECT_EQ(env.nowMs(), before) << "no pause after the sign-off";
        EXPECT_EQ(g_rtTrafficClient.guid().empty(), k.closed) << k.name;
        EXPECT_EQ(!g_mainWindow.g_rtLamp.load(), k.closed) << k.name;
        // Each row looks for a different text, so a line logged by an earlier row cannot satisfy
        // it.
        EXPECT_NE(env.log().find(k.line), std::string::npos) << k.name;
        // Requests pile up over the rows; back() is the one this row sent.
        EXPECT_EQ(env.server.requests(Route::Deauth).back().body, "GUID=g-42");
    }
}

// Every licence and authentication outcome: the licence text shows up nowhere.
TEST_F(RtSession, TheLicenceNeverLeaks)
{
    // Collects whatever a user could have been shown and is searched at the end. Whether a step
    // throws is not checked here, so quiet outcomes count as well.
    std::vector<std::string> texts;
    // Keeps both the raw exception text and the text as displayed, then clears the error so the
    // next one starts from nothing.
    auto shown = [&](const std::exception& e) {
        texts.push_back(e.what());
        gf_setError(e.what());  // as the exception reporter shows it
        texts.push_back(env.errorText());
        gf_clearError();
    };
    // In order: a well-formed file, a string that never ends, an array in place of the string, an
    // array at the top, and bare text. The broken shapes matter most, since a JSON parser's
    // message may quote the input it stumbled over.
    const std::string files[] = {"{\"License\":\"" + std::string(kLicence) + "\"}",
                                 "{\"License\":\"" + std::string(kLicence), "{\"License\":[\"" + std::string(kLicence) + "\"]}",
                                 "[\"" + std::string(kLicence) + "\"]", std::string(kLicence)};
    for (const std::string& f : files) {
        tvnk_test::writeBytes(env.dir / "RealTraffic.lic", f + "\n");
        try {
            gf_readRtLicense();
        } catch (const std::exception& e) {
            shown(e);
        }
        texts.push_back(env.statusText());
    }
    // Set again because reading the files above may have changed it.
    g_rtLicense = kLicence;
    for (int status : {200, 400, 402, 404, 405, 500, 406}) {
        env.server.script(Route::Auth, Reply::json(reply(status, R"("GUID":"g")")));
        try {
            gf_authenticateRt();
        } catch (const std::exception& e) {
            shown(e);
        }
        texts.push_back(env.statusText());
    }
    env.server.script(Route::Auth, Reply::json("not json"));
    // Needs no try block: a reply that is not JSON ends without an exception, and one escaping
    // here would fail the test.
    gf_authenticateRt();
    for (const std::string& t : texts) EXPECT_EQ(t.find(kLicence), std::string::npos) << t;
    EXPECT_EQ(env.log().find(kLicence), std::string::npos);
    // The shorter search also catches a licence that was logged cut off.
    EXPECT_EQ(env.log().find("LIC-9f2e"), std::string::npos);
}

}  // namespace

namespace {

TEST(RtClientState, WriterAndRestartValues)
{
    char bytes[] = "abc";
    // Without a target string the writer reports 0 bytes taken. libcurl treats a count other than
    // the one it offered as a write error and ends the transfer.
    EXPECT_EQ(callbackwriter(bytes, 1, 3, nullptr), 0u);
    std::string out = "x";
    EXPECT_EQ(callbackwriter(bytes, 1, 3, &out), 3u);
    EXPECT_EQ(out, "xabc");

    // This is the global client, so every field gets a value unlike its restart value; otherwise a
    // field the reset forgot would go unnoticed.
    zor::RtTrafficClient& t = g_rtTrafficClient;
    t.record = nlohmann::json::array({1, 2});
    t.rrl = 5000;
    t.stop = true;
    t.toffset = 60;
    t.setGuid("g");
    t.qnh = 990;
    t.setAirportElevation(12);
    t.setBoxState({{1, 2, 3, 4}, {5, 6}, 7});
    t.reportBlocked = false;
    t.resetForRestart();
    EXPECT_TRUE(t.record.is_array());
    EXPECT_TRUE(t.record.empty());
    EXPECT_EQ(t.rrl.load(), 5000);  // kept from the API
    EXPECT_FALSE(t.stop.load());
    EXPECT_EQ(t.toffset.load(), 0);
    EXPECT_TRUE(t.guid().empty());
    EXPECT_EQ(t.qnh.load(), 1013);
    EXPECT_FALSE(t.airportElevationKnown());
    EXPECT_EQ(t.boxState().boxRange, -1);
    EXPECT_EQ(t.box().top, 52.44);
    EXPECT_TRUE(t.reportBlocked);
    EXPECT_TRUE(t.trafficSeen);
    // reset() empties record but keeps its JSON kind: an array becomes an empty array, text
    // becomes "", and null stays null.
    t.record = "text";
    t.reset();
    EXPECT_EQ(t.record, "");
    t.record = nullptr;
    t.reset();
    EXPECT_TRUE(t.record.is_null());
    // Leaves the global client in its start state for the tests that follow.
    rt_test::resetClientState();
}

}  // namespace

// Closing the program while the service hangs: the running request ends at once, while the
// sign-off, sent during the exit, still goes out.
class RtSessionFixesThreads : public RtSession {};

TEST_F(RtSessionFixesThreads, AnExitEndsAHungRequestButNotTheSignOff)
{
    using namespace std::chrono_literals;
    // Kept so that the sign-off below can go back to the server that answers.
    const std::string standIn = gf_rtApiBase();
    tvnk_test::HungServer hung;
    ASSERT_GT(hung.port(), 0);
    gf_setRtApiBase(hung.baseUrl());
    // A promise allows a wait with a time limit; the future from std::async would block in its
    // destructor until the request ended.
    std::promise<zor::RtTransfer> done;
    std::future<zor::RtTransfer> result = done.get_future();
    std::thread reader([&] {
        std::string out;
        done.set_value(zor::gf_rtPost("/v4/traffic", "GUID=g-1", out, nullptr));
    });
    // The request must already be under way when the exit flag is set, or the test would not show
    // that a running one is interrupted.
    ASSERT_TRUE(hung.awaitClient(5s));
    const auto start = std::chrono::steady_clock::now();
    g_exiting = 1;
    const bool ended = result.wait_for(1s) == std::future_status::ready;
    // Taken before the join, so it covers only the time from the flag to the end of the request.
    const auto took = std::chrono::steady_clock::now() - start;
    reader.join();  // without the fix only the 30 s stall limit would end it
    EXPECT_TRUE(ended);
    EXPECT_LT(took, 1s);
    // libcurl gives this code when a callback asks it to stop, which tells the exit apart from a
    // timeout or a lost connection.
    EXPECT_EQ(result.get().code, CURLE_ABORTED_BY_CALLBACK);

    gf_setRtApiBase(standIn);
    env.server.script(Route::Deauth, Reply::json(reply(200, R"("message":"bye","server":"s2")")));
    g_rtTrafficClient.setGuid("g-42");
    // g_exiting is still 1 here on purpose: the same flag that ended the traffic request must not
    // stop the sign-off.
    gf_deauthenticateRt();
    // The flag is global; left at 1 it would cut short the requests of later tests.
    g_exiting = 0;
    EXPECT_EQ(env.server.requests(Route::Deauth).size(), 1u);
    EXPECT_TRUE(g_rtTrafficClient.guid().empty());
}
