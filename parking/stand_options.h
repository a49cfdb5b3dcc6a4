#pragma once
// Small operations on the options of one stand that the stand choice, the option learning, the
// option search and the parking adjustments share. An option is in use when its number is not 0
// and it carries no passedOver mark. Main-loop thread, with the stand list; no locking here.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/identity.h"
#include "foundation/week_time.h"
#include "liveries/livery_data.h"
#include "parking/parking.h"
#include "traffic/acts.h"

// Airline and type of the records gf_sameAirlineAndType compares.
inline const std::string& gf_airlineOf(const ParkposOpt& o) { return o.airline; }
inline const std::string& gf_typeOf(const ParkposOpt& o) { return o.type; }
inline const std::string& gf_airlineOf(const AcIdentity& i) { return i.airline; }
inline const std::string& gf_typeOf(const AcIdentity& i) { return i.type; }
inline const std::string& gf_airlineOf(const AcRecord& r) { return r.identity.airline; }
inline const std::string& gf_typeOf(const AcRecord& r) { return r.identity.type; }
inline const std::string& gf_airlineOf(const LiveryData& l) { return l.airl; }
inline const std::string& gf_typeOf(const LiveryData& l) { return l.type; }

// Same airline and same type, compared exactly (case counts).
template <class A, class B>
bool gf_sameAirlineAndType(const A& a, const B& b)
{
    return gf_airlineOf(a) == gf_airlineOf(b) && gf_typeOf(a) == gf_typeOf(b);
}

inline bool gf_optInUse(const ParkposOpt& o) { return o.number != 0 && !o.passedOver; }

// Whether the slot's bit is set; a slot outside 0..47 throws std::out_of_range
// "invalid bitset position".
bool gf_slotSet(uint64_t hh, int slot);
// The set with the slot's bit added; the same error for a slot outside 0..47.
uint64_t gf_withSlot(uint64_t hh, int slot);

// Looks backwards from start over offset slots for a set bit of the option's hh. When the range
// reaches into the previous day, remaining := the slots still to test at its end (at most 46),
// else -1. A start outside 0..47 logs a line and gives false.
bool testRange(const ParkposOpt& option, int start, int offset, int& remaining);

// The option is in use, real, and carries the callsign (own or coupled) or the aircraft's
// airline and type.
bool lf_matchingRealOpt(const std::string& callsign, const AcRecord& aircraft, const ParkposOpt& option);
bool lf_hasMatchingRealOpt(const std::vector<ParkposOpt>& options, const std::string& callsign,
                           const AcRecord& aircraft);
// No option in use holds the week time's weekday and slot.
bool lf_freeAtSlot(const std::vector<ParkposOpt>& options, WeekTime time);
// The option holds the half-hour after the week time; after the day's last half-hour, an option
// in use of its airline and type on the stand holds the next weekday's first.
bool gf_holdsNextSlot(const Parkpos& stand, const ParkposOpt& option, WeekTime time);

// Appends a learned option (number: the last kept one + 1); the registration table's record,
// when found, gives airline and type. A slot outside 0..47 throws std::out_of_range.
void lf_addOpt(std::vector<ParkposOpt>& options, const AcIdentity& identity, int32_t real, WeekTime time,
               const std::string& callsign, const std::string& registration);
// Sets the week time's slot in the option of that number (number not 0, passed over or not) and
// records the callsign; false when there is none or the slot is bad (warning logged).
bool lf_markOptSlot(std::vector<ParkposOpt>& options, WeekTime time, int32_t number, const std::string& callsign);
// The first real option (number not 0) of that weekday and registration holding the slot, else
// the slot before, else the slot after (wrapping within the day); nullptr when none.
ParkposOpt* lf_findOptNearSlot(std::vector<ParkposOpt>& options, int weekday, int slot,
                               const std::string& registration);

// "day={} hh={}" of the week time's weekday and slot.
std::string lf_weekTimeText(WeekTime time);
