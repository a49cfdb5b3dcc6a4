/*
 * Defines the hooks with defaults that need no other part: status text goes to the log if wanted,
 * the rest are constants or no-ops.
 */
#include "foundation/hooks.h"

#include "foundation/log.h"

zor::Hook<void(const std::string&, bool)> g_statusLineHook{[](const std::string& text, bool log) {
    if (log && !text.empty())
        gf_logLine(text);
}};

zor::Hook<std::string()> g_programVersionHook{[] { return std::string("10.9.3"); }};

zor::Hook<std::int64_t()> g_weekClockDataTimeHook{[] { return std::int64_t{0}; }};

zor::Hook<void()> g_versionChangeHook{[] {}};

zor::Hook<void(int)> g_trafficRangeHook{[](int) {}};
