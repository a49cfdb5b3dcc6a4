#pragma once
// Seams for the calls foundation makes into later parts of the program (the status line,
// the program version and its change, the RealTraffic data time, the traffic range).
// Each hook has a default that keeps foundation working alone; the owning part sets it
// at start-up, tests set it with ScopedHook. Calls copy the target out under a lock and
// run it outside the lock, so a hook may be replaced while another thread calls it.
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <utility>

namespace zor {

template <class Sig>
class Hook;

template <class R, class... A>
class Hook<R(A...)> {
public:
    using Function = std::function<R(A...)>;

    explicit Hook(Function fallback) : m_fallback(std::move(fallback)), m_target(m_fallback) {}

    // Replaces the target; an empty function restores the default. Returns the previous target.
    Function set(Function target)
    {
        std::lock_guard lock(m_mutex);
        Function previous = std::move(m_target);
        m_target = target ? std::move(target) : m_fallback;
        return previous;
    }

    void reset() { set(Function{}); }

    R operator()(A... args) const
    {
        Function target;
        {
            std::lock_guard lock(m_mutex);
            target = m_target;
        }
        return target(std::forward<A>(args)...);
    }

private:
    mutable std::mutex m_mutex;
    Function m_fallback;
    Function m_target;
};

// Sets a hook for the lifetime of the object and restores the previous target after.
template <class H>
class ScopedHook {
public:
    ScopedHook(H& hook, typename H::Function target) : m_hook(hook), m_previous(hook.set(std::move(target))) {}
    ~ScopedHook() { m_hook.set(std::move(m_previous)); }
    ScopedHook(const ScopedHook&) = delete;
    ScopedHook& operator=(const ScopedHook&) = delete;

private:
    H& m_hook;
    typename H::Function m_previous;
};

} // namespace zor

// Status line: (text, log it). Filled by the window's status line functions (gf_setStatus).
// Default: the text goes to Log.txt when log is set and the text is not empty.
extern zor::Hook<void(const std::string&, bool)> g_statusLineHook;

// The program version as "major.minor.patch". Filled from g_programVersion by the
// reference-data part. Default: this build's version.
extern zor::Hook<std::string()> g_programVersionHook;

// The RealTraffic data time in whole seconds since 1970 when the week clock follows it
// (professional licence, a time shift applied, a data time received), else 0.
// Filled by the RealTraffic client. Default: 0 (the week clock is the system clock).
extern zor::Hook<std::int64_t()> g_weekClockDataTimeHook;

// The settings were loaded: the reference-data part records a new program version and
// makes sure the licence file exists (gf_onVersionChange). Default: nothing happens.
extern zor::Hook<void()> g_versionChangeHook;

// The traffic radius in nautical miles changed (settings loaded, range set); the RealTraffic
// part keeps its range copies from it. Default: nothing happens.
extern zor::Hook<void(int)> g_trafficRangeHook;
