#pragma once
// The livery scan driver of the start-up: a new scan of the livery folders, or the reload of
// LiveriesScanned.xml, then the index built once per process. Start-up thread only.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct LiveryScanCounters {
    int folderPriority = 0;         // given to the next existing folder; at most 10
    std::int64_t total = 0;         // liveries found by all folders so far
    std::int64_t previousSize = 0;  // size of g_liveries after the previous folder
};

// True on every normal return; failures are exceptions.
bool lf_scanOrReadLiveries(bool newScan, const std::vector<std::string>& folders);
void lf_scanLiveryFolder(LiveryScanCounters& counters, const std::string& folder);
// Keeps, per airline and type, only the liveries of the smallest priority present.
void lf_applyPriorityFilter();
void lf_processScannedLiveries();
// After the walks of a new scan: error 53 when nothing was found, else the dbase correction,
// the priority filter, sort and duplicates, the reports, LiveriesScanned.xml and the processing.
void lf_processNewScan(std::size_t folderCount, std::int64_t total);
