// Learning of stand options: real and soft options with their visits and gap filling, soft
// learning at departure and its repeat guard, and the coupled-callsign search.

#include "parking/learning.h"

#include <algorithm>
#include <exception>

#include <fmt/format.h>

#include "foundation/log.h"
#include "foundation/settings_catalogue.h"
#include "parking/stand_options.h"
#include "parking/stands.h"

namespace {

// Records at which half-hours of the week an aircraft uses a stand, as bits 0 to 47 in the hh of
// an option. Real and soft learning both pass through lf_learnAt into lf_learnOption, which adds
// or extends an option and remembers the last visit per aircraft id, so that short gaps can be
// filled later. For departing aircraft gf_learnSoftOption finds the stand itself and uses
// g_softLearnGuard against repeats. The callsign search goes the other way and copies a learned
// pair into a live aircraft.
constexpr int kSlots = 48;
// A visit is bridged over at most five half-hours, so no more than four are filled in between.
constexpr int kLongestGap = 5;

// Weekdays run from 1 to 7, so the day before 1 is 7.
int lf_dayBefore(int day) { return day <= 1 ? 7 : day - 1; }

// Learning looks at every option with a number, passed over or not, so that it never makes a
// second option of the same registration, weekday and kind.
ParkposOpt* lf_learnedOption(Parkpos& stand, int day, int32_t real, const std::string& registration)
{
    auto it = std::find_if(stand.opts.begin(), stand.opts.end(), [&](const ParkposOpt& o) {
        return o.number != 0 && o.day == day && o.real == real && o.reg == registration;
    });
    return it == stand.opts.end() ? nullptr : &*it;
}

// Fills the half-hours between the visit and now (gaps of 1..5) and marks now with the callsign.
// Across midnight the half-hours of the day before go, without a callsign, to the option the
// visit set; those after midnight go to today's option.
void lf_fillGap(Parkpos& stand, StandVisit& visit, const ParkposOpt& today, WeekTime weekTime,
                const std::string& callsign)
{
    const int day = gf_weekTimeDay(weekTime);
    const int slot = gf_weekTimeSlot(weekTime);
    for (int gap = 1; gap <= kLongestGap; ++gap) {
        // Same day: a visit at slot 20 and now at slot 23 match at gap 3, so 21 and 22 are filled
        // and then 23 is marked. A slot that cannot be marked ends the filling, but the current
        // one is still tried.
        if (visit.weekday == day && (visit.slot + gap) % kSlots == slot) {
            for (int k = 1; k < gap; ++k)
                if (!lf_markOptSlot(stand.opts, gf_makeWeekTime(day, (visit.slot + k) % kSlots), today.number,
                                    callsign))
                    break;
            lf_markOptSlot(stand.opts, weekTime, today.number, callsign);
            visit.weekday = day;
            visit.slot = slot;
            return;
        }
        // Across midnight: a visit at slot 46 and now at slot 1 give 1 - 46 + 48 = 3. Slot 47 goes
        // to yesterday's option and s = 48 becomes slot 0 of today's.
        if (visit.weekday == lf_dayBefore(day) && slot - visit.slot + kSlots == gap) {
            for (int k = 1; k < gap; ++k) {
                const int s = visit.slot + k;
                const bool marked = s < kSlots
                    ? lf_markOptSlot(stand.opts, gf_makeWeekTime(visit.weekday, s), visit.optNumber, "")
                    : lf_markOptSlot(stand.opts, gf_makeWeekTime(day, s - kSlots), today.number, callsign);
                if (!marked)
                    break;
            }
            lf_markOptSlot(stand.opts, weekTime, today.number, callsign);
            // The visit now belongs to today's option, so the next gap starts from there.
            visit = StandVisit{day, slot, today.number};
            return;
        }
    }
}

// The shared core of real and soft learning at one stand.
bool lf_learnOption(Parkpos& stand, const AcRecord& aircraft, bool continueVisit, WeekTime weekTime, bool leaving,
                    int32_t real)
{
    // Real and soft visits are kept apart, so one kind does not move the starting point of the
    // other.
    auto& visits = real ? stand.realVisits : stand.softVisits;
    const int day = gf_weekTimeDay(weekTime);
    const int slot = gf_weekTimeSlot(weekTime);
    const AcIdentity& identity = aircraft.identity;

    ParkposOpt* option = lf_learnedOption(stand, day, real, identity.registration);
    if (!option) {
        lf_addOpt(stand.opts, identity, real, weekTime, identity.callsign, identity.registration);
        // lf_addOpt has put the new option last, so back() gives its number. emplace leaves an
        // existing entry alone: after midnight yesterday's visit remains the start of the next
        // gap.
        visits.emplace(aircraft.id, StandVisit{day, slot, stand.opts.back().number});
        gf_countApfUpdate();
        return true;
    }
    // A half-hour already set, or an option that came from the file, teaches nothing new. The
    // visit is still ended when the aircraft leaves.
    if (gf_slotSet(option->hh, slot) || option->fromFile != 0) {
        if (leaving)
            visits.erase(aircraft.id);
        return false;
    }
    option->hh = gf_withSlot(option->hh, slot);

    auto visit = visits.find(aircraft.id);
    // Without continueVisit the half-hour is marked, but no visit is opened or moved on.
    if (!continueVisit) {
        // nothing to fill in
    } else if (visit == visits.end()) {
        if (!leaving)
            visits.emplace(aircraft.id, StandVisit{day, slot, option->number});
    } else if (!(visit->second.weekday == day && visit->second.slot == slot)) {
        lf_fillGap(stand, visit->second, *option, weekTime, identity.callsign);
    }
    if (leaving)
        visits.erase(aircraft.id);
    gf_countApfUpdate();
    return true;
}

bool lf_learnAt(int32_t standNumber, const AcRecord& aircraft, bool continueVisit, WeekTime weekTime, bool leaving,
                int32_t real)
{
    if (g_parkposList.empty())
        return false;
    Parkpos* stand = lf_findParkposByNumber(standNumber);
    if (!stand)
        return false;
    // An exception while learning becomes a warning and false, so it does not reach the caller.
    try {
        return lf_learnOption(*stand, aircraft, continueVisit, weekTime, leaving, real);
    } catch (const std::exception& e) {
        gf_logWarning(fmt::format("Add {} option exception, hh_now: {}, {}", real ? "real" : "soft",
                                  gf_weekTimeSlot(weekTime), e.what()));
        return false;
    }
}

} // namespace

bool gf_addRealOption(int32_t standNumber, const AcRecord& aircraft, bool continueVisit, WeekTime weekTime,
                      bool leaving)
{
    // Real learning needs both names. The soft route does not make this test.
    if (aircraft.identity.registration.empty() || aircraft.identity.callsign.empty())
        return false;
    return lf_learnAt(standNumber, aircraft, continueVisit, weekTime, leaving, 1);
}

bool lf_addSoftOption(int32_t standNumber, const AcRecord& aircraft, bool continueVisit, WeekTime weekTime)
{
    return lf_learnAt(standNumber, aircraft, continueVisit, weekTime, false, 0);
}

bool lf_softLearnGuard(WeekTime now, int32_t aircraftId, bool force)
{
    const int slot = gf_weekTimeSlot(now);
    auto entry = std::find_if(g_softLearnGuard.begin(), g_softLearnGuard.end(),
                              [&](const SoftLearnGuard& g) { return g.id == aircraftId; });
    if (entry == g_softLearnGuard.end()) {
        g_softLearnGuard.push_back(SoftLearnGuard{aircraftId, slot});
        return true;
    }
    // The difference is taken modulo 48 to work across midnight: from slot 47 to slot 1 it is 2
    // and refused, to slot 2 it is 3 and allowed.
    if (!force && (slot - entry->slot + kSlots) % kSlots < 3)
        return false;
    entry->slot = slot;
    return true;
}

void gf_learnSoftOption(const LiveAct& aircraft, bool takeOff)
{
    if (!LEARN_SOFT.value() || !g_learnSoftAllowed)
        return;
    const Airport park = gf_parkAirportCopy();
    if (park.code.empty())
        return;
    if (gf_distanceNm(LatLon{aircraft.lat, aircraft.lon}, park.position()) > 5.0)
        return;
    // The height limit does not apply when the caller reports a take-off.
    if (!takeOff && aircraft.heightAgl >= 2500)
        return;
    if (aircraft.standId != 0)
        return;

    const WeekTime now = gf_weekTimeNow();
    // An aircraft with a soft visit is first continued at that stand, which also fills a short
    // gap. If the visit is from this very half-hour or nothing is added, the search ends and the
    // guard below decides.
    for (const Parkpos& stand : g_parkposList) {
        auto visit = stand.softVisits.find(aircraft.id);
        if (visit == stand.softVisits.end())
            continue;
        if (gf_makeWeekTime(visit->second.weekday, visit->second.slot) != now &&
            lf_addSoftOption(stand.number, aircraft, true, now)) {
            // Forced, so that the waiting time counts from now even if the last entry is less than
            // three half-hours old.
            lf_softLearnGuard(now, aircraft.id, true);
            return;
        }
        break;
    }

    // The guard records the half-hour as it allows the attempt, so leaving further down without a
    // stand still delays the next try.
    if (!lf_softLearnGuard(now, aircraft.id, false))
        return;
    const int day = gf_weekTimeDay(now);
    const int slot = gf_weekTimeSlot(now);
    for (Parkpos& stand : g_parkposList)
        if (lf_findOptNearSlot(stand.opts, day, slot, aircraft.identity.registration))
            return;  // known from real learning
    const Parkpos* likely = lf_chooseStand(now, aircraft, true);
    if (!likely)
        return;
    // When nothing was added the guard entry is taken back, so the next call may try again at
    // once.
    if (!lf_addSoftOption(likely->number, aircraft, false, now))
        std::erase_if(g_softLearnGuard, [&](const SoftLearnGuard& g) { return g.id == aircraft.id; });
}

void lf_searchForCoupledCsAroundThisTime(WeekTime weekTime, AcRecord& aircraft)
{
    std::string callsign = aircraft.identity.callsign;
    // One trailing underscore is ignored in the comparison; a callsign of just "_" ends the
    // search.
    if (!callsign.empty() && callsign.back() == '_')
        callsign.pop_back();
    if (callsign.empty())
        return;
    const int day = gf_weekTimeDay(weekTime);
    const int slot = gf_weekTimeSlot(weekTime);
    // The search reaches 14 half-hours, or seven hours, to each side for category 3 and five hours
    // for the others.
    const int window = aircraft.category == 3 ? 14 : 10;
    // The window is cut at the ends of the day and does not wrap: slot 5 with window 10 gives 0 to
    // 15.
    const int low = std::max(0, slot - window);
    const int high = std::min(kSlots - 1, slot + window);
    if (low > high)
        return;
    // One bit per half-hour searched: 30 to 47 gives 18 ones shifted left by 30. The widest window
    // is 29 bits, so the shift stays below 64.
    const uint64_t searched = ((uint64_t{1} << (high - low + 1)) - 1) << low;
    for (const Parkpos& stand : g_parkposList)
        for (const ParkposOpt& o : stand.opts) {
            // Either half of the pair may match, and the first fitting option wins. Both halves
            // are then copied in the option's order, whichever one matched.
            if (gf_optInUse(o) && o.day == day && (o.hh & searched) != 0 &&
                o.airline == aircraft.identity.airline && !o.coupledCallsign.empty() &&
                (o.callsign == callsign || o.coupledCallsign == callsign)) {
                aircraft.identity.previousCallsign = o.callsign;
                aircraft.identity.coupledCallsign = o.coupledCallsign;
                return;
            }
        }
}
