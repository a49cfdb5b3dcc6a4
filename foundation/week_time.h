#pragma once
// Time of the week in half-hour slots, and the clock and date texts of log lines and files.
// Times are signed seconds since 1970 UTC; every text is cut from gf_timeText's 24 characters.
#include <atomic>
#include <cstdint>
#include <string>

// Slot (0..47) in the high 32 bits, weekday (Monday 1 .. Sunday 7, 0 unreadable) in the low 32.
using WeekTime = std::int64_t;

// The current week time, refreshed at start and every second by the main loop.
extern std::atomic<WeekTime> g_weekTime;

constexpr WeekTime gf_makeWeekTime(int day, int slot)
{
    return static_cast<WeekTime>((static_cast<std::uint64_t>(static_cast<std::uint32_t>(slot)) << 32) |
                                 static_cast<std::uint32_t>(day));
}
constexpr int gf_weekTimeDay(WeekTime w) { return static_cast<int>(static_cast<std::uint32_t>(w)); }
constexpr int gf_weekTimeSlot(WeekTime w) { return static_cast<int>(static_cast<std::uint64_t>(w) >> 32); }

// asctime layout of t in UTC without its line end: "Thu Apr 24 10:00:00 2025".
// Throws std::runtime_error for a time before 1970 or after the year 3000.
std::string gf_timeText(std::int64_t t);

std::string gf_utcClockText(); // hh:mm:ss of the system clock
std::string gf_dateText();     // "Dec  4, 2025" of the system clock
std::string gf_clockText();    // hh:mm:ss of the week clock, "<<< " first when it is the data time

// The week clock: the RealTraffic data time when it applies (g_weekClockDataTimeHook), else the
// system clock.
std::int64_t gf_weekClockNow();

int gf_slotNow();             // slot of the week clock
int gf_slotOf(std::int64_t t); // slot of t
WeekTime gf_weekTimeNow();    // reads the week clock once for both day and slot

// "Monday" .. "Sunday", or "wrong day". Takes a weekday number or a WeekTime (its low half).
std::string gf_dayName(std::int64_t day);

// Half-hour slots from the earlier to the later week time, 0..335 (Monday follows Sunday).
std::int32_t gf_slotDistance(WeekTime a, WeekTime b);
