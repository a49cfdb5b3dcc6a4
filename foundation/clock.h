#pragma once
// The one source of time: wall clock, steady clock and sleeping. Tests install a FakeClock,
// whose sleeps advance its virtual time and return at once.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>

namespace zor {

class Clock {
public:
    using WallTime = std::chrono::system_clock::time_point;
    using SteadyTime = std::chrono::steady_clock::time_point;
    using Duration = std::chrono::nanoseconds;

    virtual ~Clock() = default;
    virtual WallTime wallNow() = 0;
    virtual SteadyTime steadyNow() = 0;
    virtual void sleepFor(Duration d) = 0;
    virtual void sleepUntil(SteadyTime t) = 0;
};

// The real clocks of the machine.
class SystemClock final : public Clock {
public:
    WallTime wallNow() override;
    SteadyTime steadyNow() override;
    void sleepFor(Duration d) override;
    void sleepUntil(SteadyTime t) override;
};

// Virtual time for tests. Both clocks advance together on advance() and on every sleep.
// onSleep, when set, runs after each sleep (outside the clock's lock), so a test can change
// the state a polling loop waits for.
class FakeClock final : public Clock {
public:
    // Starts at the given wall time (seconds since 1970 UTC); the steady clock starts at 0.
    explicit FakeClock(std::int64_t unixSeconds = 1745488800); // Thu Apr 24 10:00:00 2025

    WallTime wallNow() override;
    SteadyTime steadyNow() override;
    void sleepFor(Duration d) override;
    void sleepUntil(SteadyTime t) override;

    void advance(Duration d);
    void setWall(std::int64_t unixSeconds);
    void setOnSleep(std::function<void()> f);
    std::int64_t sleepCount() const;

private:
    mutable std::mutex m_mutex;
    WallTime m_wall;
    SteadyTime m_steady{};
    std::int64_t m_sleeps = 0;
    std::function<void()> m_onSleep;
};

// The clock in use; the system clock unless a test installed another.
Clock& gf_clock();
// Installs a clock (nullptr: back to the system clock). The caller keeps it alive while installed.
void gf_setClock(Clock* clock);

// Installs a clock for a scope.
class ScopedClock {
public:
    explicit ScopedClock(Clock& clock);
    ~ScopedClock();
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;

private:
    Clock* m_previous;
};

} // namespace zor

// Shorthands over the clock in use.
zor::Clock::WallTime gf_wallNow();
zor::Clock::SteadyTime gf_steadyNow();
std::int64_t gf_unixNow(); // whole seconds since 1970 UTC
void gf_sleepFor(zor::Clock::Duration d);
void gf_sleepUntil(zor::Clock::SteadyTime t);
