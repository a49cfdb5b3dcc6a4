/*
 * Routes time reads and sleeps through one process-wide clock pointer, falling back to the system
 * clock while it is null. The shorthands at the end look the pointer up on each call, so a newly
 * installed clock takes effect from the next call on. The fake clock guards its times, sleep
 * counter and callback with one mutex, and its sleeps move virtual time instead of blocking the
 * thread.
 */
#include "foundation/clock.h"

#include <thread>

namespace zor {

Clock::WallTime SystemClock::wallNow() { return std::chrono::system_clock::now(); }
Clock::SteadyTime SystemClock::steadyNow() { return std::chrono::steady_clock::now(); }
void SystemClock::sleepFor(Duration d) { std::this_thread::sleep_for(d); }
void SystemClock::sleepUntil(SteadyTime t) { std::this_thread::sleep_until(t); }

FakeClock::FakeClock(std::int64_t unixSeconds)
    : m_wall(std::chrono::system_clock::time_point(std::chrono::seconds(unixSeconds)))
{
}

Clock::WallTime FakeClock::wallNow()
{
    std::lock_guard lock(m_mutex);
    return m_wall;
}

Clock::SteadyTime FakeClock::steadyNow()
{
    std::lock_guard lock(m_mutex);
    return m_steady;
}

void FakeClock::sleepFor(Duration d)
{
    std::function<void()> after;
    {
        std::lock_guard lock(m_mutex);
        // A zero or negative sleep leaves the time alone but is still counted and still runs the
        // callback.
        if (d > Duration::zero()) {
            m_wall += std::chrono::duration_cast<std::chrono::system_clock::duration>(d);
            m_steady += d;
        }
        ++m_sleeps;
        // Copied under the lock and called after its release, so the callback may itself call
        // advance() or setOnSleep() without deadlocking on the non-recursive mutex.
        after = m_onSleep;
    }
    if (after)
        after();
}

void FakeClock::sleepUntil(SteadyTime t)
{
    Duration d;
    {
        std::lock_guard lock(m_mutex);
        d = t - m_steady;
    }
    // Called with the lock released, since sleepFor takes it again. A target already past gives a
    // negative duration.
    sleepFor(d);
}

void FakeClock::advance(Duration d)
{
    std::lock_guard lock(m_mutex);
    m_wall += std::chrono::duration_cast<std::chrono::system_clock::duration>(d);
    m_steady += d;
}

void FakeClock::setWall(std::int64_t unixSeconds)
{
    // Only the wall clock jumps here; steady time keeps its value.
    std::lock_guard lock(m_mutex);
    m_wall = std::chrono::system_clock::time_point(std::chrono::seconds(unixSeconds));
}

void FakeClock::setOnSleep(std::function<void()> f)
{
    std::lock_guard lock(m_mutex);
    m_onSleep = std::move(f);
}

std::int64_t FakeClock::sleepCount() const
{
    std::lock_guard lock(m_mutex);
    return m_sleeps;
}

namespace {

SystemClock& lf_systemClock()
{
    static SystemClock clock;
    return clock;
}

std::atomic<Clock*> g_currentClock{nullptr};

} // namespace

Clock& gf_clock()
{
    Clock* c = g_currentClock.load(std::memory_order_acquire);
    return c ? *c : lf_systemClock();
}

void gf_setClock(Clock* clock) { g_currentClock.store(clock, std::memory_order_release); }

// The exchange hands back the clock it replaces, so scopes can nest as long as they end in reverse
// order.
ScopedClock::ScopedClock(Clock& clock) : m_previous(g_currentClock.exchange(&clock, std::memory_order_acq_rel)) {}

ScopedClock::~ScopedClock() { g_currentClock.store(m_previous, std::memory_order_release); }

} // namespace zor

zor::Clock::WallTime gf_wallNow() { return zor::gf_clock().wallNow(); }
zor::Clock::SteadyTime gf_steadyNow() { return zor::gf_clock().steadyNow(); }

std::int64_t gf_unixNow()
{
    using namespace std::chrono;
    // floor rounds down before 1970 too: -0.5 s gives -1, where a plain duration_cast would give
    // 0.
    return floor<seconds>(gf_wallNow().time_since_epoch()).count();
}

void gf_sleepFor(zor::Clock::Duration d) { zor::gf_clock().sleepFor(d); }
void gf_sleepUntil(zor::Clock::SteadyTime t) { zor::gf_clock().sleepUntil(t); }
