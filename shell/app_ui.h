#pragma once
// What the start-up, the main loop and the exit sequence do to the main window: status and
// error lines, control states and display-model fields.

#include <string>

#include "foundation/settings_objects.h"

void lf_showStatus(const std::string& text, bool log);
void lf_showError(const std::string& text);
void lf_clearErrorLine();

// The display model's run fields back to their start values (restart).
void lf_resetDisplayModel();

void lf_refreshCounters();                        // the counter refresh of the window
void lf_applyTimeShift(int minutes, bool quiet);  // the window's time-shift step
void lf_serveWindowRequests();                    // requests of the window served by the main loop
void lf_enableReReadAndDestination();
void lf_enableReReadButton(bool enabled);
void lf_enableFlushStaticButton(bool enabled);
void lf_enableUnblockButton(bool enabled);
void lf_ageStatusLine();                          // one second of the status line's life

void lf_enableSetting(const ParamControl& control, bool enabled);
void lf_clearSettingBox(const ParamControl& control);
void lf_showIntSetting(const EditIntParam& setting);
void lf_showStringSetting(const EditStringParam& setting);
void lf_enableTimeShiftBoxes(bool enabled);
void lf_enableTimeShiftControlsFor(bool professional);
void lf_dimTimeShiftLabels();
void lf_applyPtOnly();
void lf_applyDestinationAt(const std::string& code, double latitude, double longitude);
void lf_setTopMost(bool on);
void lf_clearTimeShiftActive();

void lf_saveMaxLive();        // g_savedMaxLive := MAX_LIVE
void lf_rememberManualRange(); // g_manualRange := LATERAL_RANGE

void lf_repaintInfoPanel();
void lf_repaintSettingsPanel();
void lf_setAirportFolderCounts(int simaddon, int thirdparty);
void lf_setRtAndSimLamps(bool on);  // g_rtLamp and simLamp
void lf_lightRtLamp();              // the RT lamp shows red or green from now on
void lf_setReaderLampsIdle();
