// Status and error lines of the main window.
#include "shell/ui_status_lines.h"

#include <algorithm>

#include <fmt/format.h>

#include "foundation/log.h"
#include "shell/ui_display_model.h"

void gf_setStatus(const std::string& text, bool logIt)
{
    std::lock_guard lock(g_displayMutex);
    // An error stays until gf_clearError removes it; until then even an empty text changes nothing
    // here.
    if (!g_mainWindow.errorText.empty()) {
        return;
    }
    g_mainWindow.statusText = text;
    if (text.empty()) {
        g_mainWindow.statusSecond = 0;
    } else {
        // Zero means "no status to age", so a text set before the first counted second is stored
        // as second 1. Otherwise gf_ageStatusLine would never clear it.
        g_mainWindow.statusSecond = std::max(1, g_mainWindow.displaySeconds.load());
    }
    if (logIt && !text.empty()) {
        gf_logLine(text);
    }
    gf_invalidate(statusLineRect);
}

void gf_clearStatus()
{
    gf_setStatus(std::string(), true);
}

void gf_setError(std::string_view text)
{
    std::lock_guard lock(g_displayMutex);
    g_mainWindow.statusText.clear();
    g_mainWindow.statusSecond = 0;
    g_mainWindow.errorText = std::string(text);
    gf_logLine(fmt::format("Error {}", text));
    gf_invalidate(statusLineRect);
}

void gf_clearError()
{
    {
        // The lock must be released before gf_clearStatus, which takes it again. The error has to
        // go first, or gf_setStatus would return early.
        std::lock_guard lock(g_displayMutex);
        g_mainWindow.errorText.clear();
    }
    gf_clearStatus();
}

void gf_ageStatusLine()
{
    const int now = ++g_mainWindow.displaySeconds;
    // Test and clear under one hold, so a status set in between is not cleared early.
    std::lock_guard lock(g_displayMutex);
    const int since = g_mainWindow.statusSecond.load();
    // A status set at second 100 is cleared when the counter reaches 125.
    if (since > 0 && now - since >= kStatusLifetimeSeconds) {
        g_mainWindow.statusText.clear();
        g_mainWindow.statusSecond = 0;
        gf_invalidate(statusLineRect);
    }
}
