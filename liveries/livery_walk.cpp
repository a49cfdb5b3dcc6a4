// The livery folder walk and its scan tasks.

#include "liveries/livery_walk.h"

#include <deque>
#include <future>
#include <string>
#include <thread>

#include <fmt/format.h>

#include "foundation/log.h"
#include "foundation/strings.h"
#include "liveries/ivao_files.h"
#include "shell/app_exit.h"

namespace fs = std::filesystem;

namespace {

void lf_advance(fs::recursive_directory_iterator& it) { ++it; }

LiveryWalkSeams lf_defaultSeams() { return {lf_searchLiveriesinFile, lf_searchIvaoLiveriesInFile, lf_advance}; }

// Waits for the oldest task and splices its list onto g_liveries (a list merge would need
// sorted inputs; the whole list is sorted once after the last folder).
void lf_takeOldest(std::deque<std::future<LiveryList>>& futures)
{
    std::future<LiveryList> oldest = std::move(futures.front());
    futures.pop_front();
    LiveryList found = oldest.get();
    g_liveries.splice(g_liveries.end(), found);
}

} // namespace

LiveryWalkSeams g_liveryWalkSeams = lf_defaultSeams();

void lf_resetLiveryWalkSeams() { g_liveryWalkSeams = lf_defaultSeams(); }

bool lf_isLiveryScanFile(const fs::path& path)
{
    // The name first: a tree holds hundreds of texture files for each scan file, and the
    // status costs a system call.
    const std::string name = path.filename().string();
    const std::string_view view(name);
    const bool named = view.size() > 4 && gf_equalsUpperCased(".CFG", view.substr(view.size() - 4)) &&
                       (gf_equalsUpperCased("AIRCRAFT", view.substr(0, view.size() - 4)) ||
                        gf_equalsUpperCased("SIM", view.substr(0, view.size() - 4)));
    return named && fs::is_regular_file(fs::status(path));
}

void lf_searchLiveriesInFolder(int priority, const fs::path& folder)
{
    std::deque<std::future<LiveryList>> futures;
    try {
        fs::recursive_directory_iterator it(folder);
        for (; it != fs::recursive_directory_iterator(); g_liveryWalkSeams.advance(it)) {
            const fs::path& path = it->path();
            try {
                const std::string& text = path.native();
                if (text.find("airport") != std::string::npos || text.size() >= 250)
                    it.disable_recursion_pending();
                if (!lf_isLiveryScanFile(path))
                    continue;
                gf_waitForScanSlot();
                if (gf_exitOrStop())
                    break;
                const bool ivao =
                    text.find("ivao_x-csl") != std::string::npos || text.find("IVAO_MTL") != std::string::npos;
                std::packaged_task<LiveryList(int, const fs::path&)> task(ivao ? g_liveryWalkSeams.ivaoTask
                                                                               : g_liveryWalkSeams.plainTask);
                futures.push_back(task.get_future());
                std::thread(std::move(task), priority, path).detach();
                ++g_scanTaskCount;
            } catch (const std::exception& e) {
                gf_logWarning(fmt::format("liveries search in {} aborted, cause: {}", path.string(), e.what()));
            }
            if (futures.size() > static_cast<std::size_t>(g_scanTaskLimit.load())) {
                try {
                    lf_takeOldest(futures);
                } catch (const std::exception& e) {
                    gf_logWarning(fmt::format("liveries search aborted, futs inner, {}", e.what()));
                }
            }
        }
    } catch (const std::exception& e) {
        gf_logWarning(fmt::format("liveries search in folder {} aborted because of iterator problem: {}",
                                  folder.string(), e.what()));
    }
    // Every started task is waited for, also after an iterator problem: their titles are
    // taken already, so their liveries would be lost for the whole scan otherwise.
    while (!futures.empty()) {
        try {
            lf_takeOldest(futures);
        } catch (const std::exception& e) {
            gf_logWarning(fmt::format("liveries search aborted, futs outer, {}", e.what()));
        }
    }
}
