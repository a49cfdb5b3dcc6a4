/*
 * Runs the simulator link from the calling thread by resetting its globals and stepping its
 * connection by hand. simLinkSetUp comes first, then simConnect, then frames or dispatches;
 * simLinkTearDown ends it.
 */
#include "simlink_session.h"

#include <functional>

#include <gtest/gtest.h>

#include "foundation/settings_catalogue.h"
#include "platform/simconnect/sim_control.h"
#include "shell/app_exit.h"
#include "simlink/sim_client.h"
#include "simlink/sim_link_internal.h"

namespace tvnk_test {

void simLinkSetUp()
{
    simstandin::reset();
    // The launcher drops the function it is given, so a requested exit leaves its flags to read.
    gf_setExitThreadLauncher([](std::function<void()>) {});
    g_exiting = 0;
    g_stopRequested = 0;
    g_exitReason = 0;
    SIM_INSTALL_PATH.setValue("");
    P3D_VERSION.setValue(5);
    gf_resetSimLink();
    gf_initSimConnectQueues(5);
}

void simLinkTearDown()
{
    simstandin::reset();
    gf_resetSimLink();
    g_exiting = 0;
    g_exitReason = 0;
    gf_setExitThreadLauncher(nullptr);
}

void simConnect()
{
    HANDLE h = nullptr;
    ASSERT_EQ(SimConnect_Open(&h, "TVNK_P3D", nullptr, 0, nullptr, 0), S_OK);
    g_hSimConnect = h;
    gf_simConnectionOpened();
    lf_setUpSimConnect();
}

void simDispatch()
{
    gf_dispatchWaiting();
}

void simFrame()
{
    simstandin::pumpFrame();
    simDispatch();
}

std::optional<int> simExitReason()
{
    // g_exiting tells no exit from one whose reason is 0.
    if (g_exiting.load() == 0)
        return std::nullopt;
    return g_exitReason.load();
}

}  // namespace tvnk_test
