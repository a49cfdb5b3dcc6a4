/*
 * Checks the texts, half-hour slots and day numbers derived from Unix times, and the WeekTime
 * value that packs day and slot into one integer. The current time comes from a FakeClock, unless
 * g_weekClockDataTimeHook delivers a time of its own, which then takes precedence for the week
 * clock but not for the UTC clock. Expected local and UTC times are equal throughout, as these
 * functions work in UTC.
 */
#include "foundation/clock.h"
#include "foundation/hooks.h"
#include "foundation/week_time.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {
constexpr std::int64_t k_thu1000 = 1745488800; // Thu Apr 24 10:00:00 2025 UTC
}

TEST(WeekTime, TimeTextAndItsCuts)
{
    EXPECT_EQ(gf_timeText(k_thu1000), "Thu Apr 24 10:00:00 2025");
    EXPECT_EQ(gf_timeText(0), "Thu Jan  1 00:00:00 1970");
    EXPECT_THROW(gf_timeText(-1), std::runtime_error);
    // The upper limit is tested at its edge: this is the first second of the year 3001.
    EXPECT_THROW(gf_timeText(32535216000), std::runtime_error); // 3001

    zor::FakeClock clock(1764849600); // Thu Dec  4 12:00:00 2025
    zor::ScopedClock use(clock);
    EXPECT_EQ(gf_dateText(), "Dec  4, 2025");
    EXPECT_EQ(gf_utcClockText(), "12:00:00");
    EXPECT_EQ(gf_clockText(), "12:00:00");
}

TEST(WeekTime, Slots)
{
    struct Case {
        std::int64_t t;
        int slot;
    };
    // A slot is half an hour, counted from midnight: 10:29:59 is still slot 20 and 10:30:00 begins
    // slot 21. The last slot of a day is 47, and midnight starts again at 0.
    for (const Case& c : {Case{k_thu1000 + 29 * 60 + 59, 20}, Case{k_thu1000 + 30 * 60, 21},
                          Case{k_thu1000 + 13 * 3600 + 59 * 60, 47}, Case{k_thu1000 + 14 * 3600, 0}})
        EXPECT_EQ(gf_slotOf(c.t), c.slot) << gf_timeText(c.t);
}

TEST(WeekTime, NowFromTheWeekClock)
{
    zor::FakeClock clock(k_thu1000 + 45 * 60); // Thu 10:45
    zor::ScopedClock use(clock);
    const WeekTime now = gf_weekTimeNow();
    EXPECT_EQ(now, gf_makeWeekTime(4, 21));
    // The day lies in the low 32 bits and the slot in the high ones, so comparing two values as
    // integers orders them by slot before day.
    EXPECT_EQ(now, (std::int64_t{21} << 32) | 4);
    EXPECT_EQ(gf_weekTimeDay(now), 4);
    EXPECT_EQ(gf_weekTimeSlot(now), 21);
    EXPECT_EQ(gf_slotNow(), 21);

    // The RealTraffic data time takes over the week clock while it applies.
    std::int64_t dataTime = 0;
    // The lambda refers to dataTime, so the assignment below takes effect without a new hook. Zero
    // means that there is no data time, and the clock shows the system's time without the "<<<"
    // mark.
    zor::ScopedHook hook(g_weekClockDataTimeHook, [&] { return dataTime; });
    EXPECT_EQ(gf_clockText(), "10:45:00");
    dataTime = k_thu1000 - 24 * 3600 + 5; // Wed 10:00:05
    EXPECT_EQ(gf_clockText(), "<<< 10:00:05");
    EXPECT_EQ(gf_weekTimeNow(), gf_makeWeekTime(3, 20));
    EXPECT_EQ(gf_utcClockText(), "10:45:00"); // always the system clock
}

TEST(WeekTime, DayNames)
{
    EXPECT_EQ(gf_dayName(1), "Monday");
    EXPECT_EQ(gf_dayName(7), "Sunday");
    EXPECT_EQ(gf_dayName(0), "wrong day");
    EXPECT_EQ(gf_dayName(8), "wrong day");
    EXPECT_EQ(gf_dayName(-1), "wrong day");
    // A complete WeekTime is accepted as well: only its day part counts.
    EXPECT_EQ(gf_dayName(gf_makeWeekTime(4, 21)), "Thursday");
}

TEST(WeekTime, SlotDistance)
{
    struct Case {
        int dayA, slotA, dayB, slotB, distance;
    };
    // A day has 48 slots. Sunday and Monday are neighbours across the end of the week, so day 7
    // slot 0 to day 1 slot 47 is 48 + 47 = 95. Days 2 and 7 are counted through the week, 5 * 48 =
    // 240.
    const Case cases[] = {
        {1, 47, 2, 0, 1}, {7, 47, 1, 0, 1}, {7, 0, 1, 47, 95}, {2, 0, 7, 0, 240}, {3, 10, 3, 10, 0}, {4, 5, 4, 9, 4},
    };
    for (const Case& c : cases) {
        const WeekTime a = gf_makeWeekTime(c.dayA, c.slotA), b = gf_makeWeekTime(c.dayB, c.slotB);
        EXPECT_EQ(gf_slotDistance(a, b), c.distance) << c.dayA << "/" << c.slotA << " " << c.dayB << "/" << c.slotB;
        EXPECT_EQ(gf_slotDistance(b, a), c.distance) << "swapped";
    }
    // An unreadable day (0) orders before every real day.
    EXPECT_EQ(gf_slotDistance(gf_makeWeekTime(0, 0), gf_makeWeekTime(1, 0)), 48);
}
