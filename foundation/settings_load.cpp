/*
 * Loads the listed settings before both hooks, reading LATERAL_RANGE last so that a change by the
 * version-change hook counts.
 */
#include "foundation/hooks.h"
#include "foundation/settings_catalogue.h"
#include "foundation/settings_file.h"

void lf_loadSettings()
{
    ParameterLoadLists lists = gf_parameterLoadLists();
    gf_loadParameters(lists.checkBoxes, lists.hiddenInts, lists.editInts, lists.texts, lists.editTexts);
    g_versionChangeHook();
    g_trafficRangeHook(LATERAL_RANGE.value());
}
