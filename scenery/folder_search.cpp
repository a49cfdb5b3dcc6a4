// Airport folder search: stock-scenery tests, the recursive walk and the scan tasks.

#include "scenery/folder_search.h"

#include <atomic>
#include <deque>
#include <future>
#include <string>
#include <thread>

#include <fmt/format.h>

#include "foundation/folders.h"
#include "foundation/strings.h"
#include "scenery/bgl_decode.h"
#include "scenery/scan_log.h"
#include "shell/app_exit.h"

namespace fs = std::filesystem;

namespace {

// Walks one folder tree, filters its files and runs one task on its own thread for each file that
// passes. Stock directories are pruned first, and only a file that passes the filter takes a scan
// slot and a launch number. Each task leaves its result or exception in a future; the queue of
// futures is trimmed from the front during the walk and emptied after it, which keeps the function
// from returning while a task still runs. Failures of an entry, a task or the iterator are logged
// rather than passed on.
constexpr const char* k_stockMarkers[] = {
    "Cities", "CITIES", "cities", "World", "BASE",
    "0006", "0007", "0103", "0106", "0107", "0206", "0207", "0307", "0407", "0505", "0506", "0507", "0606", "0607",
    "0706", "0707", "0805", "0806", "0807", "0900", "0906", "0907", "1000", "1006", "1007", "1100", "1102", "1107",
    "AFRI", "ASIA", "AUST", "EURE", "EURW", "NAMC", "NAME", "NAMW", "OCEN", "SAME",
    "Global", "Bathymetry"};

std::atomic<std::uint64_t> g_scanTaskLaunches{0};
thread_local std::uint64_t t_scanTaskOrder = 0;

// The search starts at index 1 so that text[at - 1] exists; a marker at the very start does not
// count. Only the front of a marker is tied to a separator: in "D:\Worldwide" the hit at 3 follows
// a backslash and matches, while "D:\MyWorld" does not.
bool lf_containsMarker(std::string_view text, std::string_view marker)
{
    for (std::size_t at = text.find(marker, 1); at != std::string_view::npos; at = text.find(marker, at + 1))
        if (text[at - 1] == '\\' || text[at - 1] == '/')
            return true;
    return false;
}

bool lf_qualifies(const fs::directory_entry& entry, const std::string& entryPath)
{
    const fs::file_status status = entry.status(); // throws when the query fails
    // The tests run from cheap to costly, so lf_hasAirportSection is called only once type,
    // extension and path have passed. Both words are looked for in the whole path, so a folder
    // named "statics" excludes everything below it.
    return fs::is_regular_file(status) && lf_isBglExtension(entry.path().extension().string())
        && entryPath.find("statics") == std::string::npos && entryPath.find("_heliports") == std::string::npos
        && lf_hasAirportSection(entry.path());
}

} // namespace

std::uint64_t gf_currentScanTaskOrder() { return t_scanTaskOrder; }

bool lf_isStockSceneryPath(std::string_view pathText)
{
    for (const char* marker : k_stockMarkers)
        if (lf_containsMarker(pathText, marker))
            return true;
    return false;
}

bool lf_containsStockAirportsPath(std::string_view pathText)
{
    return pathText.find(g_stockAirportsPath.string()) != std::string_view::npos;
}

bool lf_isBglExtension(std::string_view extension) { return extension == ".BGL" || extension == ".bgl"; }

void lf_searchAirportsInFolder(const fs::path& folder, const ScanTaskFunction& task)
{
    const std::string folderText = folder.string();
    gf_addScanLogLine("Scanning for addon airports in " + folderText);
    std::deque<std::future<void>> futures;
    try {
        for (fs::recursive_directory_iterator it(folder), end; it != end; ++it) {
            std::string entryPath;
            try {
                const fs::directory_entry& entry = *it;
                entryPath = entry.path().string();
                if (lf_containsStockAirportsPath(entryPath)) {
                    std::error_code ec;
                    if (entry.is_directory(ec))
                        it.disable_recursion_pending();
                    continue;
                }
                if (!lf_qualifies(entry, entryPath))
                    continue;
                // The break ends only the walk; tasks already started are still waited for below.
                if (g_exiting.load() != 0 || g_stopRequested.load() != 0)
                    break;
                gf_waitForScanSlot();
                const std::uint64_t order = ++g_scanTaskLaunches;
                // The job copies the path because the iterator's entry changes with the next step.
                // An exception from the task is stored in its future and rethrown by get().
                std::packaged_task<void()> job([task, path = entry.path(), order] {
                    t_scanTaskOrder = order;
                    task(path);
                });
                futures.push_back(job.get_future());
                std::thread(std::move(job)).detach();
                ++g_scanTaskCount;
                // With a limit of 4, the fifth future makes the size 5, so the walk waits for the
                // oldest task and goes on with 4.
                if (futures.size() > static_cast<std::size_t>(g_scanTaskLimit.load())) {
                    try {
                        futures.front().get();
                    } catch (const std::exception& e) {
                        gf_addScanLogLine(fmt::format("{} airports search aborted, futs inner, \n{}\n{}\n{}", "===> ",
                                                      e.what(), futures.size(), entryPath));
                    }
                    futures.pop_front();
                }
            } catch (const std::exception& e) {
                gf_addScanLogLine(
                    fmt::format("{} airports search in folder {} aborted, cause: {}", "===> ", folderText, e.what()));
            }
        }
    } catch (const std::exception& e) {
        gf_addScanLogLine(fmt::format("{} airports search in folder {} aborted because of iterator problem: {}",
                                      "===> ", folderText, e.what()));
    }
    // Also after an iteration failure: no task may outlive the search.
    while (!futures.empty()) {
        // Each future has its own try, so one failed task does not end the wait for the rest.
        try {
            futures.front().get();
        } catch (const std::exception& e) {
            gf_addScanLogLine(
                fmt::format("{} airports search in {} aborted, futs outer error: {}", "===> ", folderText, e.what()));
        }
        futures.pop_front();
    }
}

void lf_searchAirportsInFolder(const fs::path& folder)
{
    lf_searchAirportsInFolder(folder, [](const fs::path& file) { lf_toParkingPositions(file); });
}
