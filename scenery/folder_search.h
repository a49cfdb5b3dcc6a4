#pragma once
// The search of one add-on scenery folder for airport files, one scan task per file on a
// detached thread (at most g_scanTaskLimit at once), and the two tests that keep the simulator's
// stock scenery out of the scan. The search runs on the scan driver's thread and reports its
// failures in the scan log only.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>

// The body of one scan task; it lowers g_scanTaskCount when it ends, also on failure.
using ScanTaskFunction = std::function<void(const std::filesystem::path&)>;

// The launch order of the scan task running on this thread (1, 2, ... over the whole process, in
// folder order and then iteration order); 0 outside a scan task.
std::uint64_t gf_currentScanTaskOrder();

// True when the text holds one of the stock scenery folder markers ("\World", "\0103", ...),
// with either separator.
bool lf_isStockSceneryPath(std::string_view pathText);
// True when the text holds the text of g_stockAirportsPath (case-sensitive).
bool lf_containsStockAirportsPath(std::string_view pathText);
// Exactly ".BGL" or ".bgl".
bool lf_isBglExtension(std::string_view extension);

// Walks the folder recursively and runs one task per airport file; returns when every task it
// launched has ended. The one-argument form runs the decoding task.
void lf_searchAirportsInFolder(const std::filesystem::path& folder, const ScanTaskFunction& task);
void lf_searchAirportsInFolder(const std::filesystem::path& folder);
