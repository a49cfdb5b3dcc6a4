// Scan log lines and the scan's informational Log.txt lines.

#include "scenery/scan_log.h"

#include "foundation/log.h"
#include "foundation/settings_catalogue.h"

// Keeps the scan lines in one shared vector, locked for each append, copy and clear, while the
// informational lines bypass it and depend on the LOG setting.
std::vector<std::string> g_scanLog;
std::mutex g_scanLogMutex;

void gf_addScanLogLine(std::string_view line)
{
    std::lock_guard lock(g_scanLogMutex);
    g_scanLog.emplace_back(line);
}

std::vector<std::string> gf_scanLogLines()
{
    std::lock_guard lock(g_scanLogMutex);
    // The copy is made before the lock is released, so later appends cannot disturb it.
    return g_scanLog;
}

void gf_clearScanLog()
{
    std::lock_guard lock(g_scanLogMutex);
    g_scanLog.clear();
}

void gf_sceneryInfo(std::string_view text)
{
    if (LOG.value())
        gf_logLine(text);
}
