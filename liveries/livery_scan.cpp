// The livery scan driver: folders, walks, the post-processing of the scanned list, the reports
// and LiveriesScanned.xml, and the index built once per process.

#include "liveries/livery_scan.h"

#include <filesystem>
#include <unordered_map>

#include <fmt/format.h>

#include "foundation/errors.h"
#include "foundation/paths.h"
#include "foundation/settings_catalogue.h"
#include "foundation/settings_file.h"
#include "liveries/ai_packages.h"
#include "liveries/liveries.h"
#include "liveries/livery_file.h"
#include "liveries/livery_index.h"
#include "liveries/livery_log.h"
#include "liveries/livery_walk.h"
#include "liveries/regcodes.h"
#include "liveries/scan_lists.h"
#include "refdata/similar_types.h"
#include "shell/app_exit.h"
#include "shell/ui_display_model.h"
#include "shell/ui_status_lines.h"

namespace fs = std::filesystem;

namespace {

// Runs the livery scan from the choice of folders to the finished index. gf_scanLiveries collects
// the folders, and lf_scanOrReadLiveries either walks them or reloads the saved list; both ways
// lead to lf_processScannedLiveries. The steps share g_liveries: the walks append to it,
// lf_processNewScan corrects, filters and sorts it in place, and the processing builds the index
// from it and then empties it. Whatever needs the scanned list must therefore run before the
// processing.
void lf_showLiveryCount(std::int64_t count)
{
    g_mainWindow.liveryCount = count;
    gf_invalidate(infoPanelRect);
}

// The line break keeps the two parts apart: without it "AB" with "C" and "A" with "BC" would share
// one key.
std::string lf_pairKey(const LiveryData& livery) { return livery.airl + '\n' + livery.type; }

} // namespace

void lf_applyPriorityFilter()
{
    // Two passes are needed because the smallest priority of a pair may come late in the list.
    // Priorities 3, 1 and 1 for one airline and type leave the two liveries with 1.
    std::unordered_map<std::string, std::int32_t> smallest;
    for (const LiveryData& livery : g_liveries) {
        const auto [entry, inserted] = smallest.try_emplace(lf_pairKey(livery), livery.prio);
        if (!inserted && livery.prio < entry->second)
            entry->second = livery.prio;
    }
    // Every key was entered by the loop above, so at cannot throw here.
    g_liveries.remove_if([&smallest](const LiveryData& livery) { return livery.prio > smallest.at(lf_pairKey(livery)); });
}

void lf_scanLiveryFolder(LiveryScanCounters& counters, const std::string& folder)
{
    if (folder.empty())
        return;
    const fs::path path = gf_windowsPath(folder);
    if (!fs::exists(path)) {
        lf_logInfo(folder + " does not exist, skipped!");
        return;
    }
    if (!fs::is_directory(path)) {
        lf_logInfo(folder + " is not a folder name, skipped!");
        return;
    }
    // Missing folders use up no number: the first existing one gets 1, and from the tenth on all
    // share 10.
    if (counters.folderPriority < 10)
        ++counters.folderPriority;
    if (gf_exitOrStop())
        return;
    lf_searchLiveriesInFolder(counters.folderPriority, path);
    const auto n = static_cast<std::int64_t>(g_liveries.size());
    // The size covers all folders so far, so this message appears only while nothing at all has
    // been found; a later folder without liveries is logged with a growth of 0.
    if (n == 0) {
        lf_logInfo(fmt::format("No liveries {}", "found in " + folder));
        return;
    }
    // The walk only appends, so 100 liveries before and 120 after mean 20 from this folder.
    const std::int64_t growth = n - counters.previousSize;
    lf_logInfo(fmt::format("{} liverie{} {}", growth, growth == 1 ? "" : "s", "found in " + folder));
    counters.total += growth;
    counters.previousSize = n;
}

void lf_processScannedLiveries()
{
    // A further start-up in the same process keeps the index it has; the newly scanned list is
    // just dropped below.
    if (g_liveriesProcessed.load()) {
        lf_logInfo("Processing scanned liveries skipped; already done in previous start-up");
    } else {
        lf_logInfo("\nProcessing scanned liveries");
        lf_showLiveryCount(static_cast<std::int64_t>(g_liveries.size()));
        lf_buildLiveryCatalogue();
        lf_buildAirlineLiveryMaps();
        lf_checkInlineRegcodes();
        lf_processRegcodeFiles();
        lf_logInfo(fmt::format("{} registration codes", g_regcodeMap.size()));
        lf_buildModelLiveryMaps();
        lf_logInfo(fmt::format("{} airlines, {} pax aircraft models and {} cargo aircraft models",
                               g_liveryCatalogue.size(), g_modelLiveries[0].size(), g_modelLiveries[1].size()));
        gf_buildSimilarModels();
        lf_logGenericLiveries();
        for (int category = 0; category <= 5; ++category)
            lf_countCategoryLiveries(category);
        // Set last, so that an exception in any builder leaves the index marked as not done.
        g_liveriesProcessed.store(true);
    }
    g_liveries.clear();
}

void lf_processNewScan(std::size_t folderCount, std::int64_t total)
{
    // The display, scan lists and status are tidied here because the exception skips the same
    // calls further down.
    if (g_liveries.empty()) {
        lf_showLiveryCount(0);
        lf_clearScanLists();
        gf_clearStatus();
        throw zor::UserErrorException(53, "no liveries found");
    }
    if (folderCount > 1)
        lf_logInfo(fmt::format("{} in total", total));
    // The walk splices the tasks' lists in the order found; the livery order comes first.
    g_liveries.sort();
    for (LiveryData& livery : g_liveries)
        lf_applyDbaseToLivery(livery);
    // The filter groups by airline and type, so it must see the values after the dbase correction.
    if (LIG_PRIORITIZE.value())
        lf_applyPriorityFilter();
    // The correction may have upset the order, and unique removes only equal neighbours.
    g_liveries.sort();
    g_liveries.unique();
    lf_writeScanSummary();
    lf_clearScanLists();
    gf_clearStatus();
    // Must come before the processing, which leaves g_liveries empty.
    lf_writeLiveriesScanned();
    lf_processScannedLiveries();
}

bool lf_scanOrReadLiveries(bool newScan, const std::vector<std::string>& folders)
{
    if (!newScan) {
        lf_readLiveriesScanned();
        lf_processScannedLiveries();
        return true;
    }
    g_liveries.clear();
    // A scan cut short earlier left its lists and titles: none may count as taken now.
    lf_clearScanLists();
    lf_removeScanOutputFiles();
    // Read before the first walk, so that the titles are known when the scan tasks start.
    lf_readDontUseTitles();
    LiveryScanCounters counters;
    for (const std::string& folder : folders)
        lf_scanLiveryFolder(counters, folder);
    // A scan cut short is neither saved nor indexed, as its list may be incomplete.
    if (gf_exitOrStop())
        return true;
    lf_processNewScan(folders.size(), counters.total);
    return true;
}

void gf_scanLiveries(bool newScan)
{
    if (newScan) {
        gf_setStatus(std::string("Scanning ") + (LIG_PRIORITIZE.value() && !LIG_AUTOMATIC.value() ? "prioritized " : "") +
                         "for liveries ...",
                     false);
        lf_logInfo(std::string("\n++++++++++++++++++++++++ liveries scan ") +
                   (LIG_AUTOMATIC.value() ? "automatic" : "manual") + " starts ++++++++++++++++++++++++++++++++");
    } else {
        lf_logInfo("\n++++++++++++++++++++++++ liveries scan starts ++++++++++++++++++++++++++++++++");
    }
    std::vector<std::string> folders;
    folders.reserve(10);
    if (newScan) {
        if (LIG_AUTOMATIC.value()) {
            lf_readAddOnsCfg(folders);
            lf_readSimObjectsCfg(folders);
        } else {
            // The order of the settings sets the priority and empty ones are skipped: with only
            // lfolder0 and lfolder3 set to existing folders, these get 1 and 2.
            for (const StringParam* folder : {&lfolder0, &lfolder1, &lfolder2, &lfolder3, &lfolder4, &lfolder5,
                                              &lfolder6, &lfolder7, &lfolder8, &lfolder9})
                if (const std::string value = folder->value(); !value.empty())
                    folders.push_back(value);
            // Only the manual choice ends here; an automatic scan without folders runs on and ends
            // in error 53.
            if (folders.empty())
                throw zor::UserErrorException(
                    48, "Set lfolder parameter(-s) to your liveries first, see Manual 5.1 (or check Liveries automatic)");
        }
    }
    lf_scanOrReadLiveries(newScan, folders);
    // Reached only when no exception ended the scan, so after error 48 or 53 the request for a new
    // scan stays set.
    if (newScan) {
        SCAN_LIVERIES.setValue(false);
        gf_saveBoolParam(SCAN_LIVERIES);
        SCAN_LIVERIES.showCheck();
        gf_invalidate(settingsPanelRect);
    }
    lf_logInfo("-------------------------- liveries scan ends   --------------------------------\n");
}
