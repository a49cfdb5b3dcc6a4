#pragma once
// Scenery airport scan: what the start-up and the state panels use of it.

#include <atomic>

// Stand files the last airports scan copied to the offline-learning folder.
extern std::atomic<int> g_offlineLearningCount;

// The add-on airport scan of the start-up; clears SCAN_AIRPORTS at the end.
// Exceptions reach the caller.
void gf_scanAirports();
