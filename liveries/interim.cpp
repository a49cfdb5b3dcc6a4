// Least body of the livery scan until it exists: the scan finds no liveries and says so.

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
