// Least bodies of the livery services until the livery scan and matching exist:
// the scan finds no liveries and says so, the catalogue is empty.

#include "foundation/log.h"
#include "foundation/settings_catalogue.h"
#include "foundation/settings_file.h"
#include "liveries/liveries.h"
#include "shell/ui_display_model.h"

void gf_scanLiveries(bool newScan)
{
    gf_logLine("No liveries: the livery scan is not available in this build");
    g_mainWindow.liveryCount = 0;
    gf_invalidate(infoPanelRect);
    if (newScan) {
        SCAN_LIVERIES.setValue(false);
        gf_saveBoolParam(SCAN_LIVERIES);
        SCAN_LIVERIES.showCheck();
    }
}

void gf_logUnmatchedCodes() {}

void gf_logLiveryMatchSummary() {}
