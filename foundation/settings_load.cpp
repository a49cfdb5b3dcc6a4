#include "foundation/settings_catalogue.h"
#include "foundation/settings_file.h"
#include "realtraffic/query_box.h"
#include "refdata/version_change.h"

void lf_loadSettings()
{
    ParameterLoadLists lists = gf_parameterLoadLists();
    gf_loadParameters(lists.checkBoxes, lists.hiddenInts, lists.editInts, lists.texts, lists.editTexts);
    gf_onVersionChange();
    gf_setTrafficRange(LATERAL_RANGE.value());
}
