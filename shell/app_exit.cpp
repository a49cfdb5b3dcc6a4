// Exit and restart: the one exit request and the exit thread's sequence.
#include "shell/app_exit.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "foundation/clock.h"
#include "foundation/log.h"
#include "foundation/settings_catalogue.h"
#include "foundation/settings_file.h"
#include "foundation/week_time.h"
#include "parking/parking.h"
#include "platform/window/window.h"
#include "shell/app_entry.h"
#include "shell/app_links.h"
#include "shell/app_main_loop.h"
#include "shell/app_reporter.h"
#include "shell/app_reset.h"
#include "shell/app_startup.h"
#include "shell/app_ui.h"
#include "shell/ui_display_model.h"
#include "traffic/traffic.h"

using namespace std::chrono_literals;

namespace {

std::mutex s_launcherMutex;
ExitThreadLauncher s_launcher;

// One exit sequence at a time: a request accepted during a restart countdown waits
// here until the older sequence has given way.
std::mutex s_sequenceMutex;
// Counts accepted requests; a sequence that finds a newer one leaves the rest to it.
std::atomic<std::uint64_t> s_generation{0};
// Makes "accept a request" and "a restart sequence posts its start message" exclusive.
std::mutex s_requestMutex;

std::mutex s_runMutex;
std::condition_variable s_runEnded;
int s_runThreads = 0;

void lf_stopSimConnectThread(bool join)
{
    if (!g_simConnectThread.joinable())
        return;
    g_simConnectThread.request_stop();
    if (join)
        g_simConnectThread.join();
}

void lf_removeInjectedAircraft()
{
    // Cancelling a queued creation erases its act, so the pending ones are served after the walk.
    std::vector<std::string> pending;
    for (LiveAct& act : g_liveActs) {
        if (act.status == InSim)
            gf_shellLinks().removeAct(act);
        else if (act.status == CreationRequested)
            pending.push_back(act.identity.callsign);
    }
    gf_withdrawLiveCreations(pending);
}

} // namespace

std::string_view gf_exitReasonName(ExitReason reason)
{
    switch (reason) {
    case ExitReason::NOT_YET_SET: return "NOT_YET_SET";
    case ExitReason::SIM_WAS_CLOSED: return "SIM WAS CLOSED";
    case ExitReason::RESTART: return "RESTART";
    case ExitReason::RESTART_IPP: return "RESTART_IPP";
    case ExitReason::USER_CLOSED_SIM: return "USER CLOSED SIM";
    case ExitReason::SYSTEM_ERROR: return "SYSTEM ERROR";
    }
    return "NOT_YET_SET";
}

void gf_setExitThreadLauncher(ExitThreadLauncher launcher)
{
    std::lock_guard lock(s_launcherMutex);
    s_launcher = std::move(launcher);
}

void gf_requestExit(ExitReason reason, int delay)
{
    {
        std::lock_guard request(s_requestMutex);
        if (g_exiting.exchange(1) != 0)
            return;
        g_exitReason.store(static_cast<int>(reason));
        ++s_generation;
    }
    ExitThreadLauncher launcher;
    {
        std::lock_guard lock(s_launcherMutex);
        launcher = s_launcher;
    }
    auto body = [delay] { FinalExit(delay); };
    if (launcher)
        launcher(std::move(body));
    else
        std::thread(std::move(body)).detach();
}

void gf_readerStopped(bool reauthenticate, std::string_view readerName)
{
    lf_showStatus(fmt::format("The {} has stopped with an error", readerName), true);
    if (reauthenticate)
        gf_requestExit(ExitReason::RESTART, 15);
    else
        g_readerError.exchange(1);
}

RunThreadGuard::RunThreadGuard()
{
    std::lock_guard lock(s_runMutex);
    ++s_runThreads;
}

RunThreadGuard::~RunThreadGuard()
{
    std::lock_guard lock(s_runMutex);
    --s_runThreads;
    s_runEnded.notify_all();
}

int gf_runThreadCount()
{
    std::lock_guard lock(s_runMutex);
    return s_runThreads;
}

void gf_waitForRunThreads()
{
    std::unique_lock lock(s_runMutex);
    // Every run thread polls the exit flags in its waits; the bound only keeps a hung
    // network transfer from holding the exit for ever.
    if (!s_runEnded.wait_for(lock, 60s, [] { return s_runThreads == 0; }))
        gf_logWarning("FinalExit: a thread of the run did not end");
}

void lf_resetTimeShiftParams()
{
    for (EditIntParam* part : {&TIME_SHIFT_DAYS, &TIME_SHIFT_HOURS, &TIME_SHIFT_MINS}) {
        part->setClamped(0);
        gf_saveIntParam(*part);
    }
}

void lf_restartCountdown(int seconds)
{
    if (seconds <= 0)
        return;
    gf_logLine(fmt::format("Restarting after {} seconds\n\n\n\n\n", seconds));
    for (int i = 0; i < seconds; ++i) {
        if (gf_exitOrStop())
            return;
        const int r = seconds - i;
        lf_showStatus(fmt::format("Restarting after {} second{}", r, r == 1 ? "" : "s"), false);
        gf_sleepUntil(gf_steadyNow() + 1s);
    }
}

void FinalExit(int delay)
{
    std::lock_guard sequence(s_sequenceMutex);
    const std::uint64_t generation = s_generation.load();
    const auto reason = static_cast<ExitReason>(g_exitReason.load());
    const bool restart = gf_isRestartReason(reason);
    ShellLinks& links = gf_shellLinks();

    lf_exitStep([&] { gf_logLine(fmt::format("Exiting: {}", gf_exitReasonName(reason))); });
    if (reason == ExitReason::RESTART)
        lf_exitStep([] { lf_showStatus("Prepare for a restart ...", true); });
    lf_exitStep([&] {
        if (links.rtLoggedIn()) {
            links.stopReaders();
            gf_sleepFor(3s);
            links.deauthenticateRt();
        } else {
            // A reader may run without a session (started after the GUID wait ran out); the
            // wait below needs it ended. The restart reset clears the flags again.
            links.stopReaders();
            gf_sleepFor(500ms);
        }
    });
    // The act lists belong to the main loop: touch them only once it has ended.
    lf_exitStep([] { gf_waitForRunThreads(); });
    lf_exitStep([] { lf_removeInjectedAircraft(); });
    lf_exitStep([&] { links.removeAllStatics(); });
    lf_exitStep([&] { links.moveRemovalsToSim(); });
    // Creations sent before the main loop ended are reported only now: they go as well, within
    // the second the link has for the removals.
    lf_exitStep([&] { links.requestCreationReports(); });
    lf_exitStep([] { gf_sleepFor(500ms); });
    lf_exitStep([&] {
        links.removeReportedCreations();
        links.moveRemovalsToSim();
    });
    lf_exitStep([] { gf_sleepFor(500ms); });
    lf_exitStep([&] {
        if (reason == ExitReason::SYSTEM_ERROR) {
            gf_sleepFor(5s);
        } else if (reason == ExitReason::USER_CLOSED_SIM) {
            gf_logLine("User closed TVNK_P3D");
            g_stopRequested.exchange(1);
        }
    });
    // The new run opens its own connection only after the old one is closed.
    lf_exitStep([] { lf_stopSimConnectThread(true); });
    lf_exitStep([&] {
        g_liveryMemory.clear();
        links.removeFlightPlanFolder();
    });
    lf_exitStep([&] {
        if (!restart) {
            g_restarting.exchange(0);
            gf_setStringParam(DESTINATION, "");
            gf_setStringParam(BLOCK_CALLSIGN, "");
            lf_clearTimeShiftActive();
            if (KEEP_SIM_TIME_PAR.value()) {
                if (SIM_TIME.value())
                    lf_resetTimeShiftParams();
            } else {
                SIM_TIME.setValue(false);
                gf_saveBoolParam(SIM_TIME);
                lf_resetTimeShiftParams();
            }
            links.logLiveryMatchSummary();
            links.logUnmatchedCodes();
        } else {
            g_restarting.exchange(1);
            if (SIM_TIME.value())
                lf_resetTimeShiftParams();
        }
    });
    lf_exitStep([&] {
        if (!gf_parkAirportIcao().empty())
            links.stopAllParking();
    });
    if (restart) {
        lf_exitStep([&] { lf_resetRunState(reason); });
        lf_exitStep([&] { lf_restartCountdown(delay); });
    } else {
        lf_exitStep([] { g_ghostCallsigns.clear(); });
    }
    // A restart cleared the exit flag with the run state. A request accepted since then has
    // its own sequence waiting: that one decides how the program goes on, and its flag stays.
    std::lock_guard request(s_requestMutex);
    if (s_generation.load() != generation)
        return;
    g_exiting.exchange(0); // also when a failing reset step left it set
    lf_exitStep([] {
        if (platform::windowExists())
            platform::postAppMessage(g_restarting.load() != 0 ? kMsgStartRun : kMsgFinalQuit);
    });
}
