/*
 * Reads and updates the learned options of a stand, each of which holds one weekday's half-hours
 * as bits 0 to 47 of a 64-bit set. The slot helpers check the range and throw, and the functions
 * above them either catch this and report failure or let it pass to the caller. Questions that
 * cross midnight have to look at another option, since a set covers a single day. An option number
 * of 0 marks a dropped entry, which the updates and lookups skip.
 */
#include "parking/stand_options.h"

#include <algorithm>
#include <stdexcept>

#include <fmt/format.h>

#include "foundation/log.h"
#include "parking/apf.h"

namespace {

constexpr int kSlotsPerDay = 48;

// Towing and ground callsigns are learned with a trailing '_'; one is dropped.
std::string lf_withoutTrailingUnderscore(const std::string& callsign)
{
    std::string text = callsign;
    if (!text.empty() && text.back() == '_')
        text.pop_back();
    return text;
}

void lf_checkSlot(int slot)
{
    if (slot < 0 || slot >= kSlotsPerDay)
        throw std::out_of_range("invalid bitset position");
}

} // namespace

bool gf_slotSet(uint64_t hh, int slot)
{
    lf_checkSlot(slot);
    return (hh >> slot & 1U) != 0;
}

uint64_t gf_withSlot(uint64_t hh, int slot)
{
    lf_checkSlot(slot);
    // The 64-bit one is needed because slots reach 47, and shifting a plain int that far is
    // undefined.
    return hh | uint64_t{1} << slot;
}

bool testRange(const ParkposOpt& option, int start, int offset, int& remaining)
{
    // Stays -1 on a hit, on an error, or when the window lies within the day. From slot 2 with
    // offset 5, slots 2, 1 and 0 are tested, and without a hit remaining becomes 3 for the caller
    // to use on the day before.
    remaining = -1;
    try {
        lf_checkSlot(start);
        const int low = start - offset;
        for (int s = start; s >= std::max(low, 0); --s)
            if (gf_slotSet(option.hh, s))
                return true;
        if (low < 0)
            remaining = std::min(-low, 46);
    } catch (const std::exception& e) {
        gf_logLine(fmt::format("{}exception {} in testRange, start: {}, offset: {}", "===> ", e.what(), start, offset));
    }
    return false;
}

bool lf_matchingRealOpt(const std::string& callsign, const AcRecord& aircraft, const ParkposOpt& option)
{
    if (!gf_optInUse(option) || option.real != 1)
        return false;
    // Airline and type alone are enough, so the callsign need not match.
    return option.callsign == callsign || option.coupledCallsign == callsign || gf_sameAirlineAndType(option, aircraft);
}

bool lf_hasMatchingRealOpt(const std::vector<ParkposOpt>& options, const std::string& callsign,
                           const AcRecord& aircraft)
{
    // Without this check an empty callsign would equal that of an option that has none.
    if (callsign.empty())
        return false;
    return std::any_of(options.begin(), options.end(),
                       [&](const ParkposOpt& o) { return lf_matchingRealOpt(callsign, aircraft, o); });
}

bool lf_freeAtSlot(const std::vector<ParkposOpt>& options, WeekTime time)
{
    const int day = gf_weekTimeDay(time);
    const int slot = gf_weekTimeSlot(time);
    return std::none_of(options.begin(), options.end(), [&](const ParkposOpt& o) {
        return gf_optInUse(o) && o.day == day && gf_slotSet(o.hh, slot);
    });
}

bool gf_holdsNextSlot(const Parkpos& stand, const ParkposOpt& option, WeekTime time)
{
    const int next = gf_weekTimeSlot(time) + 1;
    if (next <= 47)
        return gf_slotSet(option.hh, next);
    // Day 7 gives 7 % 7 + 1 = 1. The next day has its own option, so it is recognised by airline
    // and type, not by callsign.
    const int nextDay = gf_weekTimeDay(time) % 7 + 1;
    return std::any_of(stand.opts.begin(), stand.opts.end(), [&](const ParkposOpt& o) {
        return gf_optInUse(o) && o.day == nextDay && gf_sameAirlineAndType(o, option) && gf_slotSet(o.hh, 0);
    });
}

void lf_addOpt(std::vector<ParkposOpt>& options, const AcIdentity& identity, int32_t real, WeekTime time,
               const std::string& callsign, const std::string& registration)
{
    ParkposOpt option;
    option.callsign = lf_withoutTrailingUnderscore(callsign);
    // Done before the vector is touched, so an invalid slot throws with the options unchanged.
    option.hh = gf_withSlot(0, gf_weekTimeSlot(time));
    // Dropped entries at the end are removed so that numbering continues from the last one in use:
    // 1, 2, 0 becomes 1, 2 and the new option gets 3. Pointers to options do not survive this
    // call.
    while (!options.empty() && options.back().number == 0)
        options.pop_back();
    option.number = options.empty() ? 1 : options.back().number + 1;
    // Airline and type found for the registration take precedence over those in the identity.
    if (const auto registered = lf_registeredAirlineType(registration)) {
        option.airline = registered->first;
        option.type = registered->second;
    } else {
        option.airline = identity.airline;
        option.type = identity.type;
    }
    option.reg = registration;
    option.day = gf_weekTimeDay(time);
    option.fromFile = 0;
    option.real = real;
    options.push_back(std::move(option));
}

bool lf_markOptSlot(std::vector<ParkposOpt>& options, WeekTime time, int32_t number, const std::string& callsign)
{
    try {
        const std::string cs = lf_withoutTrailingUnderscore(callsign);
        for (ParkposOpt& o : options) {
            if (o.number == 0 || o.number != number)
                continue;
            o.hh = gf_withSlot(o.hh, gf_weekTimeSlot(time));
            if (!cs.empty()) {
                // The first callsign fills the empty field; a different one later becomes the
                // coupled callsign and replaces any earlier coupled one.
                if (o.callsign.empty())
                    o.callsign = cs;
                else if (cs != o.callsign && cs != o.coupledCallsign)
                    o.coupledCallsign = cs;
            }
            // Also true when the half-hour was already set; false means an unknown number or an
            // invalid time.
            return true;
        }
    } catch (const std::exception& e) {
        gf_logWarning(fmt::format("Update Option exception {} {}", lf_weekTimeText(time), e.what()));
    }
    return false;
}

ParkposOpt* lf_findOptNearSlot(std::vector<ParkposOpt>& options, int weekday, int slot,
                               const std::string& registration)
{
    lf_checkSlot(slot);
    const int before = slot == 0 ? kSlotsPerDay - 1 : slot - 1;
    const int after = slot == kSlotsPerDay - 1 ? 0 : slot + 1;
    // Slots form the outer loop, so an exact hit in a later option beats a neighbouring half-hour
    // in an earlier one. The returned pointer is valid only until the vector changes.
    for (const int s : {slot, before, after})
        for (ParkposOpt& o : options)
            if (o.number != 0 && o.real != 0 && o.day == weekday && o.reg == registration && gf_slotSet(o.hh, s))
                return &o;
    return nullptr;
}

std::string lf_weekTimeText(WeekTime time)
{
    return fmt::format("day={} hh={}", gf_weekTimeDay(time), gf_weekTimeSlot(time));
}
