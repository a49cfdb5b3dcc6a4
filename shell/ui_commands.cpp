// The main window's handlers and what its check boxes and push buttons do.
#include "shell/ui_commands.h"

#include <csignal>

#include <fmt/format.h>

#include "foundation/log.h"
#include "foundation/settings_catalogue.h"
#include "foundation/settings_file.h"
#include "foundation/strings.h"
#include "liveries/liveries.h"
#include "parking/parking.h"
#include "realtraffic/query_box.h"
#include "shell/app_exit.h"
#include "shell/app_main_loop.h"
#include "shell/app_startup.h"
#include "shell/ui_controls.h"
#include "shell/ui_display_model.h"
#include "shell/ui_edit_boxes.h"
#include "shell/ui_painting.h"
#include "shell/ui_status_lines.h"
#include "simlink/sim_client.h"
#include "simlink/sim_queues.h"
#include "traffic/traffic.h"

// Turns clicks, closing, termination signals and application messages of the main window into
// setting changes, status texts and requests to the rest of the program. A click is tried against
// the push buttons first, then against the check box table, where the setting is toggled and saved
// before its follow-up runs. Handlers leave the traffic lists alone: they raise atomic requests,
// and gf_serveWindowRequests takes the nav-lights and time-shift ones on the main loop. The
// counters go the other way, from the traffic lists into the display model, with a repaint only
// when a number changed.
std::atomic<std::int8_t> g_navLightsRequest{-1};
std::atomic<std::uint8_t> g_timeShiftReplaceRequest{0};

namespace {

const std::string k_programName = "TVNK_P3D";

// The condition is the box state that deserves a notice, so callers pass on or !on. The opposite
// state removes the status line, whatever text it held.
void lf_statusWhen(bool condition, const std::string& text)
{
    if (condition) {
        gf_setStatus(text, false);
    } else {
        gf_clearStatus();
    }
}

// While g_apfLoaded is 0 the flag stays as it is, so a click before loading leaves no change
// marked.
void lf_markApfChangedIfLoaded()
{
    if (g_apfLoaded.load() != 0) {
        g_apfSettingsChanged = true;
    }
}

// Switching on keeps the current LATERAL_RANGE in g_manualRange before gf_autoRange runs;
// switching off passes that number back to gf_setTrafficRange. With 40 in the box, on stores 40
// and off asks for 40 again. Swapping the store and the gf_autoRange call would risk keeping an
// automatic range as the manual one.
void lf_onAutoRange(bool on)
{
    g_apfSettingsChanged = true;
    // Exactly one of the two boxes is enabled: the typed range while the automatic one is off, the
    // height limit while it is on.
    gf_enableControl(LATERAL_RANGE, !on);
    gf_enableControl(AUTO_RANGE_ABOVE_HEIGHT, on);
    if (on) {
        g_manualRange = LATERAL_RANGE.value();
        gf_autoRange();
        return;
    }
    g_autoRangeAtAirport = 0;
    gf_setTrafficRange(g_manualRange);
    gf_showIntParam(LATERAL_RANGE);
    gf_clearStatus();
}

// Three cases: off clears the status, on before the simulator connection restarts the program so
// that the scan runs now, and on after it only announces the scan for the next start.
void lf_onScanBox(bool on, const std::string& nowText, const std::string& laterText)
{
    if (!on) {
        gf_clearStatus();
    } else if (g_beforeSimConnect.load() != 0) {
        gf_setStatus(nowText, true);
        gf_requestExit(ExitReason::RESTART_IPP, 2);
    } else {
        gf_setStatus(laterText, false);
    }
}

// The box is recognised by its address, so the argument must be the global setting object itself,
// not a copy. The setting already holds the new state, which matters to callees that read the
// setting instead of taking the argument.
void lf_onCheckBox(const BoolParam& box, bool on)
{
    if (&box == &RT_PARKTRAFFIC_ONLY) {
        // Reads RT_PARKTRAFFIC_ONLY itself and therefore depends on the toggle having been done.
        gf_applyPtOnly();
        // Set here regardless of g_apfLoaded; lf_onParkingSettingChanged below sets it only once
        // loading is done.
        g_apfSettingsChanged = true;
        g_ptOnlyTurnedOn.exchange(on ? 1 : 0);
        lf_onParkingSettingChanged();
        gf_invalidate(parkingPanelRect);
    } else if (&box == &SIM_TIME) {
        lf_applySimTime();
    } else if (&box == &NAV_LIGHTS_WHILE_PARKED) {
        g_navLightsRequest.exchange(on ? 1 : 0);
    } else if (&box == &AUTO_RANGE) {
        lf_onAutoRange(on);
    } else if (&box == &SCAN_LIVERIES) {
        // The flag is reset only in the case where lf_onScanBox goes on to request the restart,
        // and ahead of that request. When the scan waits for the next start, the current state
        // stays valid.
        if (on && g_beforeSimConnect.load() != 0) {
            g_liveriesProcessed = false;
        }
        lf_onScanBox(on, "Your liveries will be scanned",
                     fmt::format("Your liveries will be scanned at the next start of {}, recommended after you "
                                 "have add/removed AI aircraft models/liveries",
                                 k_programName));
    } else if (&box == &SCAN_AIRPORTS) {
        lf_onScanBox(on, "Your airports will be scanned",
                     fmt::format("Your airports will be scanned at the next start of {}, recommended after you "
                                 "have add/removed airports",
                                 k_programName));
    } else if (&box == &LIG_AUTOMATIC) {
        lf_statusWhen(!on, "The liveries defined by your lfolder parameters will be scanned");
    } else if (&box == &LIG_PRIORITIZE) {
        lf_statusWhen(on, "Liveries in lower lfolders that are already available will be skipped");
    } else if (&box == &AFG_AUTOMATIC) {
        lf_statusWhen(!on, "The airports defined by your afolder parameters will be scanned");
    } else if (&box == &PARK_SOFT || &box == &PARK_FAKE || &box == &WEEK) {
        lf_onParkingSettingChanged();
    } else if (&box == &INITIAL_LOAD_ONLY) {
        lf_statusWhen(on, "Initial Load Only: static parked aircraft are generated once, no renewal every 20 minutes");
        lf_markApfChangedIfLoaded();
    } else if (&box == &COLLISION_LIVE_PARKED_GND) {
        lf_statusWhen(!on, "Be aware, no collision avoidance with live aircraft vs parked static on the ground");
    } else if (&box == &COLLISION_USER_GND) {
        lf_statusWhen(!on, "Be aware, no collision avoidance with user aircraft on the ground");
    } else if (&box == &COLLISION_USER_AIR) {
        lf_statusWhen(!on, "Be aware, no collision avoidance with user aircraft in the air");
    } else if (&box == &SUPPRESS_STUB) {
        lf_statusWhen(on, "Exclude FSLTL-liveries titles ending with _STUB from scan");
    } else if (&box == &ALWAYS_ON_TOP) {
        lf_statusWhen(on, fmt::format("{}'s window will remain visible", k_programName));
        platform::setTopMost(on);
    } else if (&box == &LEARN_SOFT) {
        lf_markApfChangedIfLoaded();
    } else if (&box == &GUID_CHANGES) {
        lf_statusWhen(!on, "Be aware, no more livery updates: you miss correct data for Learn, LittleNavMap, etc..");
    }
    // KEEP_SIM_TIME_PAR, LOG, LIGHT_AIRCRAFT, HELICOPTERS, HIGH_PERF_AIRCRAFT, STRAIGHT_PBS_ONLY:
    // their readers use the value.
}

// The boxes lf_onCommand searches. A check box that is created in the layout table but absent here
// would not have its click toggled or saved.
BoolParam* const k_checkBoxes[] = {
    &RT_PARKTRAFFIC_ONLY, &KEEP_SIM_TIME_PAR,  &SIM_TIME,          &NAV_LIGHTS_WHILE_PARKED, &AUTO_RANGE,
    &SCAN_LIVERIES,       &SCAN_AIRPORTS,      &LIG_AUTOMATIC,     &LIG_PRIORITIZE,          &AFG_AUTOMATIC,
    &PARK_SOFT,           &PARK_FAKE,          &WEEK,              &INITIAL_LOAD_ONLY,       &COLLISION_LIVE_PARKED_GND,
    &COLLISION_USER_GND,  &COLLISION_USER_AIR, &SUPPRESS_STUB,     &LOG,                     &LIGHT_AIRCRAFT,
    &HELICOPTERS,         &HIGH_PERF_AIRCRAFT, &STRAIGHT_PBS_ONLY, &ALWAYS_ON_TOP,           &LEARN_SOFT,
    &GUID_CHANGES,
};

// The result tells whether the id belongs to a push button, not whether anything was done: Unblock
// with an empty callsign still returns true, which keeps the check box search from running.
bool lf_onButton(platform::ControlId id)
{
    if (id == g_unblockButton.controlId) {
        if (BLOCK_CALLSIGN.empty()) {
            gf_setStatus("Nothing to block or unblock...", false);
        } else {
            lf_unblockCallsign();
        }
    } else if (id == g_reReadButton.controlId) {
        // The request is raised for another part of the program to serve. Button and destination
        // box are disabled so that no second click or new destination comes in on top of it.
        g_reReadRequest.exchange(1);
        gf_enableControl(g_reReadButton, false);
        gf_enableControl(DESTINATION, false);
    } else if (id == g_flushStaticButton.controlId) {
        gf_setStatus("All static parked aircraft will be removed ...", false);
        g_flushStaticRequest.exchange(1);
        gf_enableControl(g_flushStaticButton, false);
    } else {
        return false;
    }
    return true;
}

}  // namespace

// The search stops at the first box that accepts the id. The settings panel is repainted even when
// nothing matched.
bool lf_onCommand(platform::ControlId id)
{
    bool matched = lf_onButton(id);
    if (!matched) {
        for (BoolParam* box : k_checkBoxes) {
            if (gf_toggleCheckBox(id, *box)) {  // toggles box and value, saves
                // The value is read after the toggle, so the follow-up gets the new state.
                lf_onCheckBox(*box, box->value());
                matched = true;
                break;
            }
        }
    }
    gf_invalidate(settingsPanelRect);
    return matched;
}

void lf_onCreate()
{
    lf_createControls();
}

void lf_onPaint(platform::Canvas& canvas)
{
    lf_paint(canvas);
}

// Nothing is destroyed here. In this code platform::quit is reached only through kMsgFinalQuit, so
// the exit can do its work first.
void lf_onClose()
{
    gf_setStatus(fmt::format("Close window button clicked, closing {} ...", k_programName), false);
    gf_requestExit(ExitReason::USER_CLOSED_SIM, 0);
}

void lf_onTerminate(int signal)
{
    const char* name = signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : signal == SIGHUP ? "SIGHUP" : "A signal";
    // The close box's road: the same exit with its sign-off and saves. Logged also while an error
    // line keeps the status from showing.
    const std::string text = fmt::format("{} received, closing {} ...", name, k_programName);
    gf_logLine(text);
    gf_setStatus(text, false);
    gf_requestExit(ExitReason::USER_CLOSED_SIM, 0);
}

void lf_onAppMessage(platform::AppMessage message)
{
    if (message == kMsgStartRun) {
        // Detached at once, so the UI thread never waits for a start-up thread.
        g_startUpThread = std::jthread(lf_startUpTVNK);
        g_startUpThread.detach();
    } else if (message == kMsgFinalQuit) {
        // The position is stored while the window is still there, and before the log closes, so
        // that the save can still write to it.
        saveWindowPosition();
        gf_closeLog();  // writes the closing time line
        // A final exit for any reason but the user's own is reported as a failure.
        platform::quit(gf_exitCodeOf(static_cast<ExitReason>(g_exitReason.load())));
    }
}

platform::WindowHandlers gf_mainWindowHandlers()
{
    platform::WindowHandlers h;
    h.onCreate = lf_onCreate;
    h.onPaint = lf_onPaint;
    // The lambdas drop the bool results, which the window has no use for.
    h.onCommand = [](platform::ControlId id) { lf_onCommand(id); };
    h.onEnter = [](platform::ControlId id) { lf_onEditEnter(id); };
    h.onClose = lf_onClose;
    h.onAppMessage = lf_onAppMessage;
    h.onTerminate = lf_onTerminate;
    return h;
}

void lf_unblockCallsign()
{
    // Copied before the setting is emptied, because the status text still names the callsign.
    const std::string old = BLOCK_CALLSIGN.value();
    if (old.empty()) {
        return;
    }
    BLOCK_CALLSIGN.setValue("");
    gf_saveStringParam(BLOCK_CALLSIGN);
    gf_showStringParam(BLOCK_CALLSIGN);
    gf_enableControl(g_unblockButton, false);
    gf_setStatus(fmt::format("no more blocking of live aircraft \"{}\"", old), true);
    // Raised last, so that a main loop that sees the flag finds the callsign already emptied.
    g_blockCallsignChanged.exchange(1);
}

void lf_enableTimeShiftControls(bool enable)
{
    for (const ParamControl* c : std::initializer_list<const ParamControl*>{
             &TIME_SHIFT_DAYS, &TIME_SHIFT_HOURS, &TIME_SHIFT_MINS, &SIM_TIME, &KEEP_SIM_TIME_PAR}) {
        gf_enableControl(*c, enable);
    }
    if (!enable) {
        g_mainWindow.timeShiftLabelsActive = false;
        gf_invalidate(infoPanelRect);
        gf_invalidate(settingsPanelRect);  // the captions that turn grey are painted there
    }
}

void lf_updateCounters()
{
    const int parkedLive = gf_averageFitLive(true);
    int live = 0;
    for (const LiveAct& act : g_liveActs) {
        // Parked live aircraft are counted apart: 12 in the simulator with 3 of them parked give 9
        // here.
        if (act.status == InSim && act.phase != Parked) {
            ++live;
        }
    }
    if (live != g_mainWindow.liveCount) {
        g_mainWindow.liveCount = live;
        gf_invalidate(infoPanelRect);
    }
    const int parkedStatic = gf_averageFitStatic(true);
    // Both parked figures are painted in the same panel, so one change repaints it once for both.
    if (parkedStatic != g_mainWindow.parkedStaticCount || parkedLive != g_mainWindow.parkedLiveCount) {
        g_mainWindow.parkedStaticCount = parkedStatic;
        g_mainWindow.parkedLiveCount = parkedLive;
        gf_invalidate(parkingPanelRect);
    }
}

void lf_onParkingSettingChanged()
{
    if (g_apfLoaded.load() == 0) {
        return;
    }
    g_apfSettingsChanged = true;
    // With this box on no renewal is requested; the settings change alone is recorded.
    if (INITIAL_LOAD_ONLY.value()) {
        gf_clearStatus();
        return;
    }
    // Seconds to the next multiple of 15, always 1 to 15: a counter of 37 gives 15 - 7 = 8, 44
    // gives 1, and 45 gives 15, not 0.
    const int wait = 15 - (g_secondsCounter.load() % 15);
    gf_setStatus(fmt::format("{} will respond in {} second{} ...", k_programName, wait, wait == 1 ? "" : "s"),
                 false);
    g_renewalRequest.exchange(1);
}

void gf_serveWindowRequests()
{
    // The exchange takes and clears the request in one step, so a click arriving meanwhile is kept
    // for the next cycle. Of several clicks between two cycles only the last state is sent.
    const int lights = g_navLightsRequest.exchange(-1);
    if (lights >= 0) {
        for (const StaticAct& act : g_staticActs) {
            if (act.status == InSim) {
                gf_queueNavLights(act.objectId, lights);
            }
        }
        for (const LiveAct& act : g_liveActs) {
            // Live aircraft that are not parked keep their lights; static ones need only be in the
            // simulator.
            if (act.status == InSim && act.phase == Parked) {
                gf_queueNavLights(act.objectId, lights);
            }
        }
    }
    if (g_timeShiftReplaceRequest.exchange(0) != 0) {
        lf_replaceTrafficAfterTimeShift();
    }
}
