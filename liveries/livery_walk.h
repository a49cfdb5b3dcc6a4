#pragma once
// The walk of one livery folder: one scan task per aircraft.cfg / sim.cfg on a detached
// thread, at most g_scanTaskLimit in flight, their lists spliced onto g_liveries in the order
// the files were found. Start-up thread only; the seams are set by tests before a walk.

#include <filesystem>
#include <functional>

#include "liveries/aircraft_cfg.h"

using LiveryTask = LiveryList (*)(int priority, const std::filesystem::path& file);

struct LiveryWalkSeams {
    LiveryTask plainTask;
    LiveryTask ivaoTask;
    // One step of the folder iteration.
    std::function<void(std::filesystem::recursive_directory_iterator&)> advance;
};
extern LiveryWalkSeams g_liveryWalkSeams;
void lf_resetLiveryWalkSeams();

// Walks the folder and returns once every task it started has ended; throws nothing. Starts
// no further task once an exit or stop is requested.
void lf_searchLiveriesInFolder(int priority, const std::filesystem::path& folder);

// A regular file named aircraft.cfg or sim.cfg in any case. The name is tested first; the
// status of a file of such a name throws "status" on an error other than "not found".
bool lf_isLiveryScanFile(const std::filesystem::path& path);
