/*
 * Turns UTC seconds into calendar text and derives clock, date, half-hour slot and week time from
 * it. gf_timeText writes a fixed layout, and the other functions cut their parts out by position,
 * so a change to that layout must be carried into each of them. The week clock uses the time from
 * g_weekClockDataTimeHook unless that is 0, and then the current time. Days run from Monday as 1
 * to Sunday as 7, and slots from 0 to 47.
 */
#include "foundation/week_time.h"

#include "foundation/clock.h"
#include "foundation/hooks.h"
#include "foundation/log.h"

#include <ctime>
#include <map>
#include <stdexcept>
#include <string_view>

#include <fmt/format.h>

std::atomic<WeekTime> g_weekTime{0};

namespace {

// The bound also keeps the year at four digits, which the fixed positions in the text rely on.
constexpr std::int64_t k_lastTime = 32535215999; // 3000-12-31 23:59:59 UTC

int lf_decodeDay(std::string_view day)
{
    static constexpr std::string_view names[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    for (int i = 0; i < 7; ++i)
        if (day == names[i])
            return i + 1;
    gf_logLine(fmt::format("{}{}{}", "lf_decodeDay", " ?  ", day));
    // 0 lies outside the valid days 1 to 7, so an unknown name stays recognisable.
    return 0;
}

// Expects text laid out by gf_timeText, with the hour at 11 and the minute at 14, and checks no
// length. 14:45 gives 14 * 2 + 1 = slot 29.
int lf_slotOfText(const std::string& text)
{
    const int hour = (text[11] - '0') * 10 + (text[12] - '0');
    const int minute = (text[14] - '0') * 10 + (text[15] - '0');
    return hour * 2 + (minute >= 30 ? 1 : 0);
}

} // namespace

std::string gf_timeText(std::int64_t t)
{
    if (t < 0 || t > k_lastTime)
        throw std::runtime_error(fmt::format("time {} cannot be converted to a calendar time", t));
    static constexpr const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t tt = static_cast<std::time_t>(t);
    std::tm tm{};
    if (!gmtime_r(&tt, &tm))
        throw std::runtime_error(fmt::format("time {} cannot be converted to a calendar time", t));
    // The day is padded with a blank to two places so that everything after it keeps its position:
    // 0 gives "Thu Jan  1 00:00:00 1970".
    return fmt::format("{} {} {:2} {:02}:{:02}:{:02} {}", days[tm.tm_wday], months[tm.tm_mon], tm.tm_mday,
                       tm.tm_hour, tm.tm_min, tm.tm_sec, tm.tm_year + 1900);
}

std::string gf_utcClockText() { return gf_timeText(gf_unixNow()).substr(11, 8); }

std::string gf_dateText()
{
    const std::string text = gf_timeText(gf_unixNow());
    return text.substr(4, 6) + ", " + text.substr(20, 4);
}

std::int64_t gf_weekClockNow()
{
    // The hook is asked once and its answer kept, so the value tested is also the value returned.
    const std::int64_t dataTime = g_weekClockDataTimeHook();
    return dataTime != 0 ? dataTime : gf_unixNow();
}

std::string gf_clockText()
{
    const std::int64_t dataTime = g_weekClockDataTimeHook();
    // The "<<< " in front tells a time from the hook apart from the current time.
    if (dataTime != 0)
        return "<<< " + gf_timeText(dataTime).substr(11, 8);
    return gf_timeText(gf_unixNow()).substr(11, 8);
}

int gf_slotOf(std::int64_t t) { return lf_slotOfText(gf_timeText(t)); }

int gf_slotNow() { return gf_slotOf(gf_weekClockNow()); }

WeekTime gf_weekTimeNow()
{
    // Day and slot come from one text, so they belong to the same moment even when midnight passes
    // during the call.
    const std::string text = gf_timeText(gf_weekClockNow());
    const int day = lf_decodeDay(std::string_view(text).substr(0, 3));
    return gf_makeWeekTime(day, lf_slotOfText(text));
}

std::string gf_dayName(std::int64_t day)
{
    static const std::map<int, std::string> names = {{1, "Monday"}, {2, "Tuesday"},  {3, "Wednesday"}, {4, "Thursday"},
                                                     {5, "Friday"}, {6, "Saturday"}, {7, "Sunday"}};
    // The argument goes through gf_weekTimeDay before the lookup; a result outside 1 to 7 gives
    // "wrong day".
    const auto it = names.find(gf_weekTimeDay(day));
    return it == names.end() ? std::string("wrong day") : it->second;
}

// The distance in half-hour slots, the same for either order of the arguments and never negative
// for valid week times. Monday and Sunday are taken as neighbours across the turn of the week;
// other pairs are ordered by day, then slot.
std::int32_t gf_slotDistance(WeekTime a, WeekTime b)
{
    int aDay = gf_weekTimeDay(a), aSlot = gf_weekTimeSlot(a);
    int bDay = gf_weekTimeDay(b), bSlot = gf_weekTimeSlot(b);
    bool aLater;
    if (aDay == 1 && bDay == 7)
        aLater = true;
    else if (aDay == 7 && bDay == 1)
        aLater = false;
    else
        aLater = aDay > bDay || (aDay == bDay && aSlot >= bSlot);
    if (!aLater) {
        std::swap(aDay, bDay);
        std::swap(aSlot, bSlot);
    }
    std::int32_t distance = (aDay - bDay) * 48 + (aSlot - bSlot);
    // After the swap a is the later one, so this single test covers both argument orders. Monday
    // slot 2 and Sunday slot 46 give -288 - 44 = -332, and adding the week's 336 slots leaves 4.
    if (aDay == 1 && bDay == 7)
        distance += 336;
    return distance;
}
