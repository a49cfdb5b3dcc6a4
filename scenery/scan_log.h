#pragma once
// The scan log of the airports scan (output/info/AirportsScanLog.txt) and the informational
// Log.txt lines of the scan. Lines are appended from the search and from every scan task, so
// g_scanLog is touched only under g_scanLogMutex; the driver writes and empties it under the
// same mutex.
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

extern std::vector<std::string> g_scanLog;
extern std::mutex g_scanLogMutex;

// Any thread: appends a copy of the line.
void gf_addScanLogLine(std::string_view line);

// A copy of the lines gathered so far (for tests and the driver's checks).
std::vector<std::string> gf_scanLogLines();

// Empties the scan log (capacity kept).
void gf_clearScanLog();

// Plain Log.txt line of the scan: written only while LOG is ticked.
void gf_sceneryInfo(std::string_view text);
