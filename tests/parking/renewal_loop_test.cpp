// The 20-minute renewal as the main loop runs it: its first 15-s step locks the parking controls
// and lets the RealTraffic client collect the live identities, the second runs the adjustments
// with what was collected.
#include "platform/window/headless.h"
#include "platform/window/window.h"
#include "shell/app_links.h"
#include "shell/app_main_loop.h"
#include "shell/ui_controls.h"
#include "simlink/user_aircraft.h"
#include "tests/parking/parked_traffic_reply_fixture.h"

namespace {

// Drives the real main-loop cycle one simulated second at a time and watches the renewal pass from
// request to collecting to adjusting. The shell links are inert except for a flight reported as
// running and the program's own functions for locking, collecting and adjusting. Progress is read
// from the seconds counter, the request and the phase, which are globals and are put back to 0
// afterwards. The window must exist before the controls are created, and both before the loop
// runs.
class RenewalLoopTest : public ParkedReplyTest {
protected:
    void SetUp() override
    {
        ParkedReplyTest::SetUp();
        platform::headless::reset();
        ASSERT_TRUE(platform::createMainWindow("TVNK_P3D", 400, 20, {}));
        lf_createControls();
        // Starting from the inert links keeps the cycle from reaching other parts of the program;
        // only what the renewal needs is put back.
        ShellLinks links = gf_inertShellLinks();
        const ShellLinks program = gf_programShellLinks();
        links.flightRunning = [] { return true; };
        links.lockParkingControls = program.lockParkingControls;
        links.startCollectingIds = program.startCollectingIds;
        links.parkingAdjustments = program.parkingAdjustments;
        m_links.emplace(links);
        INITIAL_LOAD_ONLY.setValue(false);
        g_apfLoaded = 1;
    }
    void TearDown() override
    {
        // The replaced links go first, before the window and the state they work on are reset.
        m_links.reset();
        g_apfLoaded = 0;
        g_renewalRequest = 0;
        g_renewalPhase = 0;
        g_secondsCounter = 0;
        g_secondTick = 0;
        g_rtTrafficClient.collectIds = false;
        platform::headless::reset();
        ParkedReplyTest::TearDown();
    }
    // One main-loop cycle that carries a simulator second.
    static void second()
    {
        // The tick is set by hand because it marks a passed second for the cycle, which then moves
        // the seconds counter on.
        g_secondTick = 1;
        ASSERT_TRUE(lf_mainLoopCycle());
    }

    // Optional because the links are put together in SetUp and have to be released at a chosen
    // point in TearDown.
    std::optional<ScopedShellLinks> m_links;
};

TEST_F(RenewalLoopTest, TheTwoStepsLockCollectAndAdjust)
{
    stands(6);
    parking_percentage.setValue(100);
    // The options have to hold at the time the loop will see, so day and slot come from the same
    // clock. A fixed week time would be overwritten in the first cycle.
    const WeekTime now = gf_weekTimeNow();  // the loop sets the week time every second
    const int day = gf_weekTimeDay(now), slot = gf_weekTimeSlot(now);
    option(1, "KLM1", "KLM2", day, {slot});
    option(2, "KLM3", "", day, {slot});
    StaticAct& coupledLive = addStatic(1, "KLM1*");
    coupledLive.identity.previousCallsign = "KLM1";
    coupledLive.identity.coupledCallsign = "KLM2";
    coupledLive.parkedSlot = static_cast<uint64_t>(now);
    const int32_t coupledObject = coupledLive.objectId;
    StaticAct& stays = addStatic(2, "KLM3*");
    stays.identity.previousCallsign = "KLM3";
    stays.parkedSlot = static_cast<uint64_t>(now);
    const int32_t staysObject = stays.objectId;
    // An empty but valid reply: the request succeeds and brings no parked aircraft.
    serve(nlohmann::json::object());

    // The renewal falls due every 20 minutes, 20 * 60 = 1200 seconds, so one more second triggers
    // it.
    g_secondsCounter = 1199;
    second();  // 1200: the renewal is requested
    EXPECT_EQ(g_renewalRequest.load(), 1);
    EXPECT_FALSE(g_staticParkingActive.load());
    // The first step comes at the next multiple of 15, at 1215.
    while (g_secondsCounter.load() < 1215)
        second();
    EXPECT_EQ(g_renewalPhase.load(), 1);
    EXPECT_TRUE(g_staticParkingActive.load());
    EXPECT_FALSE(platform::isEnabled(parking_percentage.controlId));
    EXPECT_FALSE(platform::isEnabled(g_reReadButton.controlId));
    EXPECT_TRUE(g_rtTrafficClient.collectIds.load());
    // Parked traffic is not yet requested in the first step; the single request checked below
    // belongs to the second.
    EXPECT_TRUE(rt.server.requests(rtsim::Route::ParkedTraffic).empty());
    {
        // What the Traffic Reader collects meanwhile: KLM1's coupled flight is in the air.
        std::lock_guard lock(g_rtTrafficClient.collectMutex);
        g_rtTrafficClient.callsigns.insert("KLM2");
    }
    // Until 1230 the collected callsign must have no effect, so the queue is checked before each
    // second.
    while (g_secondsCounter.load() < 1230) {
        EXPECT_TRUE(g_removeQueue.empty()) << g_secondsCounter.load();
        second();
    }
    EXPECT_EQ(g_renewalPhase.load(), 0);
    EXPECT_EQ(g_renewalRequest.load(), 0);
    EXPECT_FALSE(g_rtTrafficClient.collectIds.load());
    EXPECT_EQ(rt.server.requests(rtsim::Route::ParkedTraffic).size(), 1U);
    // Only the static whose coupled flight is in the air goes. KLM3 has a current option and no
    // live match, so it stays.
    EXPECT_EQ(std::vector<int32_t>(g_removeQueue.begin(), g_removeQueue.end()), std::vector<int32_t>{coupledObject});
    EXPECT_NE(staysObject, coupledObject);
    EXPECT_TRUE(logHas("Parking adjustments: 1 to be removed, 0 to be added")) << logText();
}

}  // namespace
