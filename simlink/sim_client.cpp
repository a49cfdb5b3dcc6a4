// The SimConnect thread: open, register, poll every millisecond, and the ways it ends.

#include "simlink/sim_client.h"

#include <chrono>
#include <exception>

#include <fmt/format.h>

#include "foundation/clock.h"
#include "foundation/errors.h"
#include "foundation/log.h"
#include "foundation/settings_catalogue.h"
#include "platform/system/system.h"
#include "shell/app_exit.h"
#include "shell/ui_status_lines.h"
#include "simlink/sim_detect.h"
#include "simlink/sim_link_internal.h"
#include "simlink/user_aircraft.h"

using namespace std::chrono_literals;

std::atomic<HANDLE> g_hSimConnect{nullptr};
std::atomic<int> g_p3dVersion{5};
std::atomic<uint8_t> g_beforeSimConnect{1};
std::atomic<uint8_t> g_flightRunning{0};
std::atomic<float> g_frameRate{0.0F};
int g_frameCounter = 0;

void gf_initSimConnectQueues(int p3dVersion)
{
    g_p3dVersion = p3dVersion;
    {
        std::lock_guard lock(g_simConnectMutex);
        g_positionBuffers[0].reserve(256);
        g_positionBuffers[1].reserve(256);
        g_simCreateRequests.reserve(256);
        g_simRemoveRequests.reserve(256);
    }
    g_sentPackets.reserve(256);
    g_newObjectIds.reserve(256);
    g_simConnectFailed = false;
}

namespace {

void lf_countedDispatch(SIMCONNECT_RECV* message, DWORD size, void* delivered)
{
    ++*static_cast<int*>(delivered);
    lf_dispatch(message, size, nullptr);
}

}  // namespace

// The simulator hands out one message a call. A poll takes every message waiting,
// so that the by-type replies about hundreds of aircraft (up to five times a second
// while one flares) neither pile up nor hold up the frames queued behind them.
HRESULT gf_dispatchWaiting()
{
    constexpr int k_maxMessagesPerPoll = 5000;  // the stop request is still seen between two polls
    HRESULT result = S_OK;
    for (int taken = 0; taken < k_maxMessagesPerPoll; ++taken) {
        int delivered = 0;
        result = SimConnect_CallDispatch(g_hSimConnect, &lf_countedDispatch, &delivered);
        if (result != S_OK || delivered == 0)
            break;
    }
    return result;
}

namespace {

// Raises the timer resolution for as long as the dispatch loop runs, also when it
// is left by an exception.
struct TimerPeriod {
    TimerPeriod() { platform::timeBeginPeriod(1); }
    ~TimerPeriod() { platform::timeEndPeriod(1); }
    TimerPeriod(const TimerPeriod&) = delete;
    TimerPeriod& operator=(const TimerPeriod&) = delete;
};

// Polls until a stop is requested. False when the simulator has gone: after its
// QUIT the calls fail, and the connection is closed so that the program does not
// wait for a simulator that will never answer again. A stop closes the connection
// too, so that a restart never leaves the old one open beside the new one.
bool lf_dispatchLoop(const std::stop_token& stop)
{
    TimerPeriod period;
    while (!stop.stop_requested()) {
        const HRESULT result = gf_dispatchWaiting();
        const auto after = gf_steadyNow();
        if (result != S_OK && gf_simQuitReceived()) {
            g_flightRunning.exchange(0);
            lf_closeSimConnect();
            return false;
        }
        gf_sleepUntil(after + 1ms);
    }
    if (SimConnect_Close(g_hSimConnect.exchange(nullptr)) != S_OK)
        gf_logWarning("SimConnect close failed!");
    return true;
}

// A user error ended the thread. When the flight had already been running, the
// run goes on past its start-up wait and would queue aircraft that no one sends:
// end it the way a closed connection does.
void lf_endRunAfterUserError()
{
    if (!gf_simFlightSeenRunning() || g_exiting.load() != 0)
        return;
    gf_logLine(fmt::format("{} will stop: no more simulator link", "TVNK_P3D"));
    gf_requestExit(ExitReason::SIM_WAS_CLOSED, 0);
}

}  // namespace

void SimClient(std::stop_token stop)
{
    bool shown = false;
    try {
        while (!gf_exitOrStop() && !stop.stop_requested()) {
            if (!shown) {
                gf_setStatus("Waiting for Prepar3Dv" + gf_simMajorVersion() + " ...", true);
                shown = true;
            }
            HANDLE handle = nullptr;
            if (SimConnect_Open(&handle, "TVNK_P3D", nullptr, 0, nullptr, 0) != S_OK) {
                gf_sleepFor(1s);
                continue;
            }
            g_hSimConnect = handle;
            g_beforeSimConnect.exchange(0);
            gf_simConnectionOpened();
            lf_setUpSimConnect();
            if (!lf_dispatchLoop(stop))
                break;
        }
    } catch (const zor::UserErrorException& e) {
        gf_setError(e.what());
        lf_endRunAfterUserError();
    } catch (const std::exception& e) {
        gf_setError(e.what());
        g_flightRunning.exchange(0);
        lf_closeSimConnect();
    } catch (...) {
        gf_setError(fmt::format("Exception in {}", "SimClient"));
        g_flightRunning.exchange(0);
        lf_closeSimConnect();
    }
    lf_reserveUserStand();
}

void gf_resetSimLink()
{
    g_p3dVersion = P3D_VERSION.value();
    g_beforeSimConnect.exchange(1);
    g_flightRunning.exchange(0);
    g_hSimConnect = nullptr;
    g_frameCounter = 0;
    gf_resetSimQueues();
    gf_resetUserAircraft();
}
