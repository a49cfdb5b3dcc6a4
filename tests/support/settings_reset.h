#pragma once
// Puts every setting that parameters.xml holds back to its default (tests and fuzz targets).

#include "foundation/settings_file.h"

namespace tvnk_test {

inline void resetAllSettings()
{
    const ParameterLoadLists lists = gf_parameterLoadLists();
    for (auto* p : lists.checkBoxes)
        p->resetToDefault();
    for (auto* p : lists.hiddenInts)
        p->resetToDefault();
    for (auto* p : lists.editInts)
        p->resetToDefault();
    for (auto* p : lists.texts)
        p->resetToDefault();
    for (auto* p : lists.editTexts)
        p->resetToDefault();
}

} // namespace tvnk_test
