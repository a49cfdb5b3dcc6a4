// Least body of the airports scan until the scenery scan exists: nothing is
// scanned, and the request is cleared as after a scan.

#include "foundation/log.h"
#include "foundation/settings_catalogue.h"
#include "foundation/settings_file.h"
#include "scenery/scenery.h"

void gf_scanAirports()
{
    gf_logLine("No add-on airports scanned: the airports scan is not available in this build");
    g_offlineLearningCount = 0;
    SCAN_AIRPORTS.setValue(false);
    gf_saveBoolParam(SCAN_AIRPORTS);
    SCAN_AIRPORTS.showCheck();
}
