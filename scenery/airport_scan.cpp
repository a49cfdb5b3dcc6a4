// Airport scan driver, scan log file and offline-learning copies.

#include "scenery/airport_scan.h"

#include <fmt/format.h>

#include "foundation/config_lines.h"
#include "foundation/errors.h"
#include "foundation/folders.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/settings_catalogue.h"
#include "foundation/settings_file.h"
#include "foundation/strings.h"
#include "parking/apf.h"
#include "scenery/archive_links.h"
#include "scenery/folder_search.h"
#include "scenery/scan_log.h"
#include "scenery/scenery.h"
#include "scenery/scenery_folders.h"
#include "shell/app_exit.h"
#include "shell/ui_display_model.h"
#include "shell/ui_status_lines.h"

namespace fs = std::filesystem;

// Drives one scan for add-on airports, from choosing the folders to preparing copies for offline
// learning. gf_scanAirports gathers the folder list, empties both output folders and hands the
// list to lf_runAirportsScan, which searches folder by folder, writes g_scanLog to disk and then
// copies suitable stand files into g_tbloFolder. g_offlineLearningCount carries the number of
// copies from the ORBX pass to the third party pass, so the ORBX pass has to run first. A stop
// request ends the run before the copies and leaves SCAN_AIRPORTS set.
const std::string k_offlineLearningContact = "airports@tolvenark.invalid";

namespace {

void lf_offlineLearningRequest()
{
    gf_logWarning(fmt::format("Please zip the folder \"{}\" and mail it to {}, so that these airports can be "
                              "learned off line",
                              fs::absolute(g_tbloFolder).string(), k_offlineLearningContact));
}

void lf_setSimaddonAllDone(bool done)
{
    g_mainWindow.g_simaddonAllDone = done;
    gf_invalidate(infoPanelRect);
}

// Copies folder/<ICAO>.xml into TBLO; when it was copied and the airport also has a link file,
// the stand file remains only in TBLO. Returns whether a copy was made.
bool lf_copyToTblo(const fs::path& folder, const std::string& icao, fs::path& source, fs::path& target)
{
    // Falls back to the plain path when no file name matches in any case. Both paths go back to
    // the callers, which name them in their warnings.
    source = gf_findIcase(folder, icao + ".xml").value_or(folder / gf_icaoXmlPath(icao));
    target = g_tbloFolder / gf_icaoXmlPath(icao);
    if (!fs::copy_file(source, target, fs::copy_options::overwrite_existing))
        return false;
    gf_sceneryInfo(fmt::format("{} copied to {}", icao, target.string()));
    if (gf_findIcase(folder, icao + ".txt"))
        fs::remove(source);
    return true;
}

void lf_copySimaddonFiles(const std::vector<std::string>& orbx)
{
    fs::create_directories(g_tbloFolder);
    int copied = 0, unfit = 0;
    for (const auto& icao : orbx) {
        if (!gf_suitableForOfflineLearning(icao)) {
            ++unfit;
            continue;
        }
        fs::path source, target;
        if (lf_copyToTblo(g_myOrbxFolder, icao, source, target))
            ++copied;
        else
            gf_logWarning(fmt::format("failed to copy {}", source.string()));
    }
    // An unfit airport counts as done, a failed copy does not: of 5 airports, 3 copied and 2 unfit
    // give 5 and true, while 2 copied and 2 unfit give 4 and false.
    lf_setSimaddonAllDone(static_cast<std::size_t>(copied + unfit) == orbx.size());
    if (copied > 0) {
        g_offlineLearningCount = copied;
        gf_sceneryInfo("\n");
        lf_offlineLearningRequest();
    } else {
        gf_sceneryInfo("All your ORBX airports are done, no off line learning needed.");
        fs::remove_all(g_tbloFolder);
    }
}

void lf_copyThirdpartyFiles(const std::vector<std::string>& third)
{
    fs::create_directories(g_tbloFolder);
    int copied = 0;
    for (const auto& icao : third) {
        if (!gf_suitableForOfflineLearning(icao))
            continue;
        fs::path source, target;
        if (lf_copyToTblo(g_myThirdpartyFolder, icao, source, target))
            ++copied;
        else
            gf_logWarning(fmt::format("\"{}\" failed to copy \"{}\"", source.string(), target.string()));
    }
    if (copied > 0) {
        // Adds to what the ORBX pass stored, since both passes fill the same folder.
        g_offlineLearningCount += copied;
        gf_sceneryInfo("\n");
        lf_offlineLearningRequest();
    } else {
        gf_sceneryInfo("All your third party airports are done, no off line learning needed.");
        // ORBX copies may already be in the folder; it goes only when neither pass has put a file
        // there.
        if (g_offlineLearningCount == 0)
            fs::remove_all(g_tbloFolder);
    }
}

} // namespace

std::vector<std::string> gf_listIcaoXmlFiles(const fs::path& folder)
{
    std::vector<std::string> stems;
    stems.reserve(512);
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (!entry.is_regular_file())
            continue;
        std::string stem = entry.path().stem().string();
        // Takes EDDF.xml and eddf.XML, but neither EDDF_old.xml nor EDDF.txt.
        if (gf_equalsUpperCased(".XML", entry.path().extension().string()) && stem.size() == 4)
            stems.push_back(std::move(stem));
    }
    return stems;
}

void gf_removeFolderFiles(const fs::path& folder)
{
    try {
        if (!fs::exists(folder) || !fs::is_directory(folder))
            return;
        // Collects the paths before removing, because it is unspecified whether a directory
        // iterator notices changes made to the folder while it runs.
        std::vector<fs::path> entries;
        for (const auto& entry : fs::directory_iterator(folder))
            entries.push_back(entry.path());
        // symlink_status looks at a link itself, so a link whose target is gone is still removed.
        // A subfolder that holds files makes remove throw, which ends the loop and becomes the
        // user error below.
        for (const auto& entry : entries)
            if (fs::exists(fs::symlink_status(entry)) && !fs::remove(entry))
                gf_sceneryInfo(folder.string() + " could not be removed");
    } catch (const std::exception& e) {
        throw zor::UserErrorException(5, e.what());
    }
}

void lf_searchAirportFolder(const std::string& folder)
{
    if (folder.empty())
        return;
    const fs::path path = gf_windowsPath(folder);
    // The error_code overloads do not throw: a path that cannot be queried is reported as missing
    // and the scan goes on with the next folder.
    std::error_code ec;
    if (!fs::exists(path, ec)) {
        gf_setStatus(folder + " does not exist, skipped!", true);
        return;
    }
    if (fs::is_directory(path, ec)) {
        if (!lf_containsStockAirportsPath(path.string()))
            lf_searchAirportsInFolder(path);
        return;
    }
    gf_setStatus(folder + " is not a folder name, skipped!", true);
}

bool lf_runAirportsScan(const std::vector<std::string>& folders)
{
    g_airportsScanSuccess = false;
    gf_resetOutputFileOrder();
    try {
        if (fs::exists(g_airportsScanLogFile))
            fs::remove(g_airportsScanLogFile);
    } catch (const std::exception&) {
        gf_sceneryInfo("problems with removing previous files (maybe still open?)");
    }
    g_offlineLearningCount = 0;
    {
        std::lock_guard lock(g_scanLogMutex);
        if (g_scanLog.capacity() < 2048)
            g_scanLog.reserve(2048);
    }

    for (const auto& folder : folders)
        lf_searchAirportFolder(folder);

    {
        std::lock_guard lock(g_scanLogMutex);
        if (gf_writeLinesToFile(g_scanLog, g_airportsScanLogFile))
            gf_sceneryInfo(g_airportsScanLogFile.string() + " written");
        // Cleared even if the file could not be written, so the next log starts without old lines.
        g_scanLog.clear();
    }
    gf_clearStatus();
    // A stop skips the copies: their fitness test may download, which would hold up the exit.
    if (gf_exitOrStop())
        return g_airportsScanSuccess;

    // Both lists are taken before copying, because lf_copyToTblo can remove stand files from these
    // folders.
    const std::vector<std::string> third = gf_listIcaoXmlFiles(g_myThirdpartyFolder);
    const std::vector<std::string> orbx = gf_listIcaoXmlFiles(g_myOrbxFolder);
    // Starting value: no ORBX stand file means nothing is left to do; otherwise
    // lf_copySimaddonFiles sets the final one.
    lf_setSimaddonAllDone(orbx.empty());
    // Copies from an earlier scan would otherwise be mixed with the new ones.
    if (fs::exists(g_tbloFolder))
        fs::remove_all(g_tbloFolder);
    if (!orbx.empty())
        lf_copySimaddonFiles(orbx);
    if (!third.empty())
        lf_copyThirdpartyFiles(third);

    if (g_airportsScanSuccess)
        gf_sceneryInfo("Airports scan successful");
    return g_airportsScanSuccess;
}

void gf_scanAirports()
{
    gf_setStatus("Scanning for addon airports ...", false);
    gf_sceneryInfo(fmt::format("\n++++++++++++++++++++++++ airports scan {}starts +++++++++++++++++++++++++++++",
                               AFG_AUTOMATIC.value() ? "automatic " : "manual "));
    std::vector<std::string> folders;
    folders.reserve(10);
    if (AFG_AUTOMATIC.value()) {
        lf_readSceneryCfg(folders);
        lf_readSceneryAddOnsXml(folders);
    } else {
        lf_collectAfolderPaths(g_airportFolderParams, folders);
        if (folders.empty())
            throw zor::UserErrorException(49, "Set afolder parameter(-s) to your add-on airports first, see Manual 6.1");
    }
    // Emptied only after the folder list is known: the manual mode throws above when no folder is
    // set, and then the results of the last scan stay.
    gf_removeFolderFiles(g_myOrbxFolder);
    gf_removeFolderFiles(g_myThirdpartyFolder);

    const bool found = lf_runAirportsScan(folders);
    if (gf_exitOrStop()) {
        // Left ticked and unsaved, so the next start-up scans again.
        gf_sceneryInfo("Airports scan interrupted");
        return;
    }
    if (!found)
        gf_setStatus("Warning: Scan has not found any add-on airports", true);

    // A finished scan clears the tick and saves it even when it found nothing, so that the next
    // start-up does not scan again by itself.
    SCAN_AIRPORTS.setValue(false);
    gf_saveBoolParam(SCAN_AIRPORTS);
    SCAN_AIRPORTS.showCheck();
    gf_invalidate(settingsPanelRect);
    gf_sceneryInfo("-------------------------- airports scan ends    ----------------------------\n");
}
