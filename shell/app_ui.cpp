// The shell's writes to the main window go through the window's own operations.
#include "shell/app_ui.h"

#include "foundation/settings_catalogue.h"
#include "platform/window/window.h"
#include "shell/app_links.h"
#include "shell/ui_controls.h"
#include "shell/ui_display_model.h"
#include "shell/ui_status_lines.h"

void lf_showStatus(const std::string& text, bool log) { gf_setStatus(text, log); }
void lf_showError(const std::string& text) { gf_setError(text); }
void lf_clearErrorLine() { gf_clearError(); }
void lf_resetDisplayModel() { gf_resetDisplayModel(); }
void lf_refreshCounters() { gf_shellLinks().updateCounters(); }
// Start-up, settings and licence handling all change the shift through this one call, with the
// total in minutes.
void lf_applyTimeShift(int minutes, bool quiet) { gf_shellLinks().setTimeShift(minutes, quiet); }
void lf_serveWindowRequests() { gf_shellLinks().serveWindowRequests(); }

void lf_enableReReadAndDestination()
{
    gf_enableControl(g_reReadButton, true);
    gf_enableControl(DESTINATION, true);
}

void lf_enableReReadButton(bool enabled) { gf_enableControl(g_reReadButton, enabled); }
void lf_enableFlushStaticButton(bool enabled) { gf_enableControl(g_flushStaticButton, enabled); }
void lf_enableUnblockButton(bool enabled) { gf_enableControl(g_unblockButton, enabled); }

void lf_ageStatusLine() { gf_ageStatusLine(); }
void lf_enableSetting(const ParamControl& control, bool enabled) { gf_enableControl(control, enabled); }
// Works on the box by its control id and passes no setting, so the stored value is not changed
// here. Start-up uses this to blank parking_percentage while its value stays in force.
void lf_clearSettingBox(const ParamControl& control) { gf_clearEditBox(control.controlId); }
void lf_showIntSetting(const EditIntParam& setting) { gf_showIntParam(setting); }
void lf_showStringSetting(const EditStringParam& setting) { gf_showStringParam(setting); }

void lf_enableTimeShiftBoxes(bool enabled)
{
    // The three parts form one shift, so they are switched together.
    for (const EditIntParam* part : {&TIME_SHIFT_DAYS, &TIME_SHIFT_HOURS, &TIME_SHIFT_MINS})
        gf_enableControl(*part, enabled);
}

void lf_enableTimeShiftControlsFor(bool professional) { gf_shellLinks().enableTimeShiftControls(professional); }

void lf_dimTimeShiftLabels()
{
    // The flag only takes effect when the info panel is drawn, hence the invalidate after it. The
    // other functions below that write to g_mainWindow follow the same order: field first, then
    // repaint.
    g_mainWindow.timeShiftLabelsActive = false;
    gf_invalidate(infoPanelRect);
}

void lf_applyPtOnly() { gf_shellLinks().applyPtOnly(); }

void lf_applyDestinationAt(const std::string& code, double latitude, double longitude)
{
    gf_shellLinks().applyDestination(code, latitude, longitude);
}

void lf_setTopMost(bool on) { platform::setTopMost(on); }
void lf_clearTimeShiftActive() { gf_shellLinks().clearTimeShiftActive(); }
void lf_saveMaxLive() { gf_shellLinks().saveMaxLive(); }
// Overwrites the remembered value with the current range, so calling it after an automatic range
// was set would lose the user's own.
void lf_rememberManualRange() { gf_shellLinks().rememberManualRange(); }
void lf_repaintInfoPanel() { gf_invalidate(infoPanelRect); }
void lf_repaintSettingsPanel() { gf_invalidate(settingsPanelRect); }

void lf_setAirportFolderCounts(int simaddon, int thirdparty)
{
    // Both counts are written before the single repaint request, so the panel does not show a new
    // count beside an old one.
    g_mainWindow.simaddonCount = simaddon;
    g_mainWindow.thirdpCount = thirdparty;
    gf_invalidate(infoPanelRect);
}

void lf_setRtAndSimLamps(bool on)
{
    // lf_run calls this with false before the connection thread starts, so a restart does not
    // begin with the lamps of the previous run.
    g_mainWindow.g_rtLamp = on;
    gf_invalidate(infoPanelRect);
    g_mainWindow.simLamp = on;
    gf_invalidate(infoPanelRect);
}

void lf_lightRtLamp()
{
    // Only ends the dark state; which colour appears is decided by g_rtLamp, which lf_run has set
    // to false earlier.
    g_mainWindow.rtLampDark = false;
    gf_invalidate(infoPanelRect);
}

void lf_setReaderLampsIdle()
{
    // lf_run calls this after the authentication and before either reader thread starts, so it
    // cannot overwrite a lamp state set by a reader of this run.
    g_mainWindow.g_trafficLamp = 2;
    gf_invalidate(infoPanelRect);
    g_mainWindow.g_weatherLamp = 2;
    gf_invalidate(infoPanelRect);
}
