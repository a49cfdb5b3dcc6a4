/*
 * Runs the program's own index builders over rows given by a test, using the process-wide
 * g_liveries as their input. buildLiveryCatalogue comes first and finishLiveryIndex next;
 * resetLiveryIndexAndMatching clears up so that the following test does not meet the old index.
 */
#include "tests/support/livery_catalogue_builder.h"

#include "liveries/liveries.h"
#include "liveries/livery_data.h"
#include "liveries/livery_index.h"
#include "liveries/livery_matching.h"
#include "refdata/similar_types.h"

namespace tvnk_test {

void buildLiveryCatalogue(const std::vector<LiveryRow>& rows, bool sortFirst)
{
    g_liveries.clear();
    for (const LiveryRow& row : rows)
        g_liveries.emplace_back(row.airl, row.type, row.title, row.atcid, 0, row.cargo);
    if (sortFirst)
        g_liveries.sort();
    lf_buildLiveryCatalogue();
    lf_buildAirlineLiveryMaps();
    lf_buildModelLiveryMaps();
    // Only the input list is emptied here; the built index stays until
    // resetLiveryIndexAndMatching.
    g_liveries.clear();
}

void finishLiveryIndex()
{
    gf_buildSimilarModels();
    lf_logGenericLiveries();
    for (int category = 0; category <= 5; ++category)
        lf_countCategoryLiveries(category);
}

void resetLiveryIndexAndMatching()
{
    gf_resetSimilarModels();
    gf_resetLiveryIndex();
    gf_resetLiveryMatching();
    g_regcodeMap.clear();
    g_specialLiveries.clear();
    g_lightTypes.clear();
    g_bizjetTypes.clear();
    g_rotorcraftTypes.clear();
    g_liveries.clear();
    g_liveriesProcessed = false;
}

} // namespace tvnk_test
