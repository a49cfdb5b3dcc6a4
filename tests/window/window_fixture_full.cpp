/*
 * Adds the main window to the base fixture. The request flags and window globals are reset before
 * and after each test, exit launches are counted instead of run, and the helpers drive the window
 * through the headless backend.
 */
#include "parking/parking.h"
#include "realtraffic/query_box.h"
#include "realtraffic/rt_client.h"
#include "shell/app_exit.h"
#include "shell/app_main_loop.h"
#include "shell/ui_commands.h"
#include "shell/ui_display_model.h"
#include "shell/ui_edit_boxes.h"
#include "simlink/sim_client.h"
#include "tests/window/window_fixture.h"

void WindowTest::lf_resetRequests()
{
    for (auto* flag : {&g_reReadRequest, &g_flushStaticRequest, &g_blockCallsignChanged, &g_depthRaised,
                       &g_renewalRequest, &g_ptOnlyTurnedOn, &g_timeShiftReplaceRequest}) {
        flag->store(0);
    }
    g_navLightsRequest = -1;
    g_secondsCounter = 0;
    g_timeShiftActive = false;
    g_savedMaxLive = 300;
    g_manualRange = 40;
    g_trafficRangeNm = 40;
    // The range above in metres plus 10000: 40 * 1852 + 10000 = 84080. Change it together with
    // g_trafficRangeNm.
    g_trafficRangeMetres = 40 * 1852 + 10000;
    g_exiting = 0;
    g_exitReason = 0;
    g_beforeSimConnect = 1;
    g_apfLoaded = 0;
    g_rtTrafficClient.toffset = 0;
    g_rtWeatherClient.toffset = 0;
}

void WindowTest::SetUp()
{
    WindowBaseTest::SetUp();
    lf_resetRequests();
    // The function passed in is dropped, so no exit sequence runs.
    gf_setExitThreadLauncher([this](const std::function<void()>&) { ++m_exitThreads; });
}

void WindowTest::TearDown()
{
    // The launcher captured this fixture, so it must be replaced before the fixture is destroyed.
    gf_setExitThreadLauncher({});
    lf_resetRequests();
    WindowBaseTest::TearDown();
}

void WindowTest::openWindow()
{
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_TRUE(initInstance("TVNK_P3D"));
    platform::headless::pump();
}

void WindowTest::enter(std::uint16_t controlId, const std::string& text)
{
    platform::setEnabled(controlId, true);
    ASSERT_TRUE(platform::headless::typeText(controlId, text));
    ASSERT_TRUE(platform::headless::pressEnter(controlId));
}
