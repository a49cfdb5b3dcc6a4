#pragma once
// Helpers the end-to-end tests share: the run folder and the run of a test again in its
// environment, Log.txt reading, bounded polling, and the objects the program made in the
// stand-in simulator.
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/simconnect/sim_control.h"
#include "tools/runfolder/run_folder.h"

namespace e2e {

// Set in the environment of a test's second run (the one that runs the program).
inline constexpr const char* kChildMark = "TVNK_E2E_CHILD";

std::string lf_readFile(const std::filesystem::path& path);
// The lines of the text, without their '\r'.
std::vector<std::string> lf_lines(const std::string& text);
// Index of the first line at or after from that holds text; lines.size() when none does.
std::size_t lf_find(const std::vector<std::string>& lines, const std::string& text, std::size_t from = 0);
std::size_t lf_countLines(const std::vector<std::string>& lines, const std::string& text);
// The last 25 lines of the log, each on a line of its own, for a failure text.
std::string lf_logTail(const std::filesystem::path& log);

int lf_threadCount();
// Polls cond every 20 ms until it holds or the limit has passed.
bool lf_waitUntil(const std::function<bool()>& cond, std::chrono::milliseconds limit);
// Adds options to a sanitizer's option variable, keeping those already there.
void lf_addOptions(const char* variable, const std::string& options);

// A fresh run folder with the program folder and its docs; returns the run's runtime folder.
std::filesystem::path lf_freshRunFolder(const runfolder::Layout& layout);
// Lays out the run folder and runs this test again in the run's environment (kChildMark set);
// returns only when that could not be done.
void lf_prepareAndRunAgain(const runfolder::Layout& layout);

// The checks of a driver thread, reported by the test's thread.
struct Findings {
    std::mutex mutex;
    std::vector<std::string> failures;
    void add(const std::string& text)
    {
        std::lock_guard lock(mutex);
        failures.push_back(text);
    }
};

// AI objects the program made that were started (engines on).
std::vector<simstandin::ObjectInfo> lf_startedObjects();
// Started objects present that a connection of the program made (0: any connection).
std::size_t lf_startedObjectsOf(DWORD exceptConnection = 0);

// The window's error line.
std::string lf_errorLine();

} // namespace e2e
