/*
 * Puts the shared run state back to its start values so that the start-up sequence can run again
 * in the same process. Calls that reach the links, the window or the range hook go through
 * lf_exitStep, so a failing one is reported and the rest still run. The flags and counters are set
 * directly in between, and the exit reason is cleared last.
 */
#include "shell/app_reset.h"

#include <algorithm>

#include "foundation/folders.h"
#include "foundation/hooks.h"
#include "foundation/settings_catalogue.h"
#include "foundation/settings_file.h"
#include "shell/app_links.h"
#include "simlink/user_aircraft.h"
#include "shell/app_main_loop.h"
#include "shell/app_startup.h"
#include "shell/app_ui.h"
#include "traffic/traffic.h"

void lf_resetRunState(ExitReason reason)
{
    ShellLinks& links = gf_shellLinks();
    lf_exitStep([] { lf_clearErrorLine(); });
    lf_exitStep([&] { links.resetRtClients(); });
    if (reason == ExitReason::RESTART) {
        lf_exitStep([] {
            // Saved as well as set, because the next start-up loads the settings again before it
            // looks at the scan switches.
            SCAN_LIVERIES.setValue(false);
            gf_saveBoolParam(SCAN_LIVERIES);
            SCAN_AIRPORTS.setValue(false);
            gf_saveBoolParam(SCAN_AIRPORTS);
        });
    }
    g_secondTick.exchange(0);
    g_readerError.exchange(0);
    g_stopRequested.exchange(0);
    g_exiting.exchange(0);
    g_flightPaused.store(0);

    g_renewalRequest.exchange(0);
    g_secondsCounter.store(0);
    g_renewalPhase.store(0);
    g_blockCallsignChanged.exchange(0);
    g_stockAirportsPath.clear();
    LATERAL_RANGE.setClamped(LATERAL_RANGE.value());
    lf_exitStep([] { g_trafficRangeHook(LATERAL_RANGE.value()); });
    lf_exitStep([&] { links.resetSimLink(); });
    lf_exitStep([&] { links.resetTraffic(); });
    lf_exitStep([] { lf_resetDisplayModel(); });
    g_exitReason.store(0);
}
