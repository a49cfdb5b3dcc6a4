// Main loop: one cycle every 10 ms on the steady clock; a per-second step on every
// simulator second and the timed jobs on the seconds counter.
#include "shell/app_main_loop.h"

#include <chrono>

#include <fmt/format.h>

#include "foundation/clock.h"
#include "foundation/log.h"
#include "foundation/settings_catalogue.h"
#include "foundation/week_time.h"
#include "parking/parking.h"
#include "platform/system/system.h"
#include "shell/app_exit.h"
#include "simlink/user_aircraft.h"
#include "shell/app_links.h"
#include "shell/app_reporter.h"
#include "shell/app_startup.h"
#include "shell/app_ui.h"
#include "shell/soak_report.h"
#include "shell/ui_display_model.h"
#include "traffic/traffic.h"

using namespace std::chrono_literals;

namespace {

// Gives the timer resolution back however the loop ends.
struct TimerResolution {
    // Asks for 1 ms timer steps, since the usual Windows step of about 15 ms is longer than the 10
    // ms cycle. The end call must name the same period.
    TimerResolution() { platform::timeBeginPeriod(1); }
    ~TimerResolution() { platform::timeEndPeriod(1); }
};

// Serves one queued id per call, so five waiting ids take five simulator seconds. The id is popped
// before the search: if its aircraft has gone, the check is simply dropped.
void lf_serveLiveCheck()
{
    if (g_liveCheckQueue.empty())
        return;
    const int32_t hexId = g_liveCheckQueue.front();
    g_liveCheckQueue.pop_front();
    for (LiveAct& act : g_liveActs) {
        if (act.id != hexId)
            continue;
        if (!act.identity.coupledSearchDone) {
            lf_searchForCoupledCsAroundThisTime(g_weekTime.load(), act);
            act.identity.coupledSearchDone = 1;
        }
        const std::string& callsign = act.identity.callsign;
        if (!callsign.empty()) {
            // The rule gets the callsign without its last character, so "ABC12D" is passed as
            // "ABC12". At most one matching static aircraft is removed for each id.
            const LiveDuplicateRule rule{act, callsign.substr(0, callsign.size() - 1), act.onGround != 0};
            for (StaticAct& statik : g_staticActs) {
                if (gf_staticDuplicatesLive(statik, rule)) {
                    gf_shellLinks().removeAct(statik);
                    break;
                }
            }
        }
        return;
    }
}

void lf_checkLiveAgainstParked()
{
    for (LiveAct& act : g_liveActs) {
        if (!act.onGround || (act.phase != Taxi && act.phase != TaxiToStand) || act.status != InSim ||
            act.takeOffRoll || act.rollingOut)
            continue;
        // An aircraft that has not moved since its last check is skipped. The exact comparison
        // works because the stored values are plain copies.
        if (act.lat == act.staticCheckLat && act.lon == act.staticCheckLon)
            continue;
        act.staticCheckLat = act.lat;
        act.staticCheckLon = act.lon;
        const LiveAct copy = act;
        for (StaticAct& statik : g_staticActs) {
            if (removeStaticIfColliding(copy, statik))
                break;
        }
    }
}

// Runs on the 15-second step and needs two of them: the first locks the controls and starts
// collecting ids, the second applies the adjustments. A request raised at second 1200 comes after
// this step, so collecting starts at 1215 and the adjustments follow at 1230.
void lf_renewalStep()
{
    if (!g_renewalRequest.load())
        return;
    if (g_renewalPhase.load() == 0) {
        g_renewalPhase.store(1);
        gf_shellLinks().lockParkingControls();
        gf_shellLinks().startCollectingIds();
        return;
    }
    g_renewalPhase.store(0);
    lf_clearErrorLine();
    if (!gf_parkAirportIcao().empty() && !g_parkposList.empty()) {
        gf_shellLinks().parkingAdjustments(g_ptOnlyTurnedOn.load() != 0);
        g_ptOnlyTurnedOn.exchange(0);
    }
    // Cleared last, so lf_every30Seconds raises no second request meanwhile. Without a park
    // airport or stands the request ends here with nothing adjusted.
    g_renewalRequest.exchange(0);
}

} // namespace

void lf_serviceReReadRequest()
{
    // While static parking is active the request stays set and is tried again at the next call.
    if (!g_reReadRequest.load() || g_staticParkingActive.load())
        return;
    std::string text;
    if (gf_shellLinks().reReadParkAirports(true, text))
        lf_showStatus(text, true);
    lf_enableReReadAndDestination();
    g_reReadRequest.exchange(0);
}

void lf_every30Seconds()
{
    const int n = g_secondsCounter.load();
    if (g_depthRaised.load()) {
        g_noMatchCodes.clear();
        g_depthRaised.exchange(0);
    }
    if (AUTO_RANGE.value())
        gf_shellLinks().autoRange();
    if (g_readerError.load()) {
        lf_showError("1001: RT error");
        // The error flag is not cleared here; repeated calls do no harm, as gf_requestExit ignores
        // them while an exit is under way.
        gf_requestExit(ExitReason::SYSTEM_ERROR, 0);
    }
    if (n % 60 != 0)
        return;
    // Minutes to the next renewal: second 60 shows 19, second 1140 shows 1 and second 1200 shows
    // 20 again.
    lf_showRenewalMinutes(20 - ((n / 60) % 20));
    if (n % 1200 != 0)
        return;
    gf_shellLinks().logUnmatchedCodes();
    if (g_apfLoaded.load() && (!INITIAL_LOAD_ONLY.value() || RT_PARKTRAFFIC_ONLY.value()) &&
        !g_renewalRequest.load())
        g_renewalRequest.exchange(1);
    // 86400 is a multiple of 1200, so this test is reached once a day and the counter stays within
    // 86400.
    if (n % 86400 == 0) {
        g_secondsCounter.store(0);
        gf_shellLinks().logLiveryMatchSummary();
        g_liveryMemory.clear();
    }
}

void lf_everySecond()
{
    ShellLinks& links = gf_shellLinks();
    if (g_flightPaused.load()) {
        g_flightPaused.store(0);
        gf_logLine(fmt::format("{} Flight resumed", gf_utcClockText()));
        links.setRtHandOver(true);
    }
    lf_ageStatusLine();
    lf_refreshCounters();
    g_weekTime.exchange(gf_weekTimeNow());

    if (links.rtProfessional() && SIM_TIME.value()) {
        const std::int64_t s = links.simUtcSeconds();
        const std::int64_t ref = g_simTimeRef.load();
        // The reference is one step old, so normal running differs by about a second and only a
        // jump passes. A simulator 3659 seconds behind real time gives a shift of 60 minutes; one
        // ahead gives 0.
        if (s - ref >= 30 || ref - s >= 30) {
            const std::int64_t minutes = (gf_unixNow() - s) / 60;
            lf_applyTimeShift(minutes > 0 ? static_cast<int>(minutes) : 0, false);
        }
        g_simTimeRef.store(s);
    }

    ++g_secondsCounter;
    lf_serveLiveCheck();

    if (g_flushStaticRequest.load()) {
        links.removeAllStatics();
        g_flushStaticRequest.exchange(0);
        if (!INITIAL_LOAD_ONLY.value()) {
            // With this on, lf_every30Seconds raises no renewal unless RT_PARKTRAFFIC_ONLY is set.
            INITIAL_LOAD_ONLY.setValue(true);
            INITIAL_LOAD_ONLY.showCheck();
        }
    }

    if (links.userOnGround()) {
        if (COLLISION_USER_GND.value())
            gf_avoidUserOnGround();
    } else if (COLLISION_USER_AIR.value()) {
        for (LiveAct& act : g_liveActs) {
            if (gf_avoidUserInAir(act))
                break;
        }
    }

    if (COLLISION_LIVE_PARKED_GND.value() && !g_staticActs.empty())
        lf_checkLiveAgainstParked();

    if (g_blockCallsignChanged.load()) {
        const std::string blocked = BLOCK_CALLSIGN.value();
        if (!blocked.empty()) {
            for (LiveAct& act : g_liveActs) {
                if (act.identity.callsign == blocked && act.status == InSim) {
                    links.removeAct(act);
                    break;
                }
            }
        }
        g_blockCallsignChanged.exchange(0);
    }
}

void lf_flightNotRunningCycle()
{
    ShellLinks& links = gf_shellLinks();
    // Done only in the first cycle of a pause; lf_everySecond reverses the hand-over at the first
    // tick after the flight resumes.
    if (!g_flightPaused.load()) {
        links.setRtHandOver(false);
        g_flightPaused.store(1);
        g_notRunningCountdown = 100;
        links.clearPositionUpdates();
        gf_logLine(fmt::format("{} Flight not running", gf_utcClockText()));
    }
    links.processSimMsgs();
    // No per-second step runs in this state, so counting 100 cycles of 10 ms stands in for about
    // one second.
    if (--g_notRunningCountdown <= 0) {
        lf_serviceReReadRequest();
        links.updateQueryBox();
        g_notRunningCountdown = 100;
        lf_refreshCounters();
        g_weekTime.exchange(gf_weekTimeNow());
    }
}

bool lf_mainLoopCycle()
{
    ShellLinks& links = gf_shellLinks();
    lf_serveWindowRequests();
    if (!links.flightRunning()) {
        lf_flightNotRunningCycle();
        return !gf_exitOrStop();
    }
    links.trafficCycle();
    std::uint8_t tick = 1;
    // Takes the tick and clears it in one atomic step, so one set by another thread in between is
    // not lost. Ticks that pile up before this point count as one.
    if (!g_secondTick.compare_exchange_strong(tick, 0))
        return !gf_exitOrStop(); // also without simulator seconds the loop must see an exit
    lf_everySecond();
    if (gf_exitOrStop())
        return false;
    const int n = g_secondsCounter.load();
    if (n % 15 == 0) {
        links.updateRtLamps();
        const auto [lat, lon] = links.userPosition();
        links.setTrafficOwnPosition(lat, lon);
        links.updateQueryBox();
        if (!gf_reservedStandCopy().empty())
            links.clearReservedStand();
        lf_serviceReReadRequest();
        lf_renewalStep();
        if (n % 30 == 0)
            lf_every30Seconds();
        // The 15-second work ends the cycle, so at second 240, also a multiple of 16, the airport
        // check is left out. An exit requested in here is noticed by the next cycle.
        return true;
    }
    if (n % 16 == 0 && g_renewalPhase.load() == 0)
        links.checkParkAirport(false);
    if (n % 61 == 0 && !g_staticActs.empty()) {
        for (const LiveAct& act : g_liveActs)
            links.removeStaticTwin(act);
    }
    return true;
}

void lf_waitForNextCycle(std::chrono::steady_clock::time_point& deadline)
{
    const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - gf_steadyNow());
    if (remaining >= 1ms)
        gf_sleepUntil(deadline);
    // A late loop catches up without sleeping: after a 35 ms cycle three short ones follow at
    // once. A waiting tick drops that backlog and counts the next 10 ms from now.
    if (g_secondTick.load())
        deadline = gf_steadyNow();
    deadline += 10ms;
}

void mainLoop()
{
    // An exception leaving a thread's function would terminate the process, so it is caught and
    // reported here.
    try {
        ShellLinks& links = gf_shellLinks();
        links.checkParkAirport(true);
        links.updateRtLamps();
        g_secondsCounter.store(0);
        auto deadline = gf_steadyNow() + 10ms;
        g_weekTime.exchange(gf_weekTimeNow());
        links.setRtHandOver(true);
        TimerResolution resolution;
        gf_resetSoakReport();
        for (;;) {
            const auto start = gf_steadyNow();
            const bool goOn = lf_mainLoopCycle();
            // Measures the cycle's work without the wait, and includes the last cycle too.
            gf_soakCycleDone(gf_steadyNow() - start);
            if (!goOn)
                break;
            lf_waitForNextCycle(deadline);
        }
    } catch (...) {
        lf_reportException("mainLoop");
    }
}
