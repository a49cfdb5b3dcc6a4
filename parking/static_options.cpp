// The option search of one kind and one slot offset: a free stand's option that held an aircraft
// then becomes a static candidate unless that aircraft flies live, is a candidate already or
// stands elsewhere.
#include <algorithm>
#include <stdexcept>

#include <fmt/format.h>

#include "foundation/log.h"
#include "foundation/random.h"
#include "foundation/settings_catalogue.h"
#include "foundation/strings.h"
#include "parking/stand_options.h"
#include "parking/static_parking.h"
#include "refdata/dbase_queries.h"
#include "traffic/traffic.h"

// Proposes at most one aircraft for each free stand at one slot offset back from the week time.
// lf_searchStands gathers the options that held that slot, prefers an identity already standing
// there and otherwise draws at random, then asks lf_passOver whether the aircraft is in use
// elsewhere. An accepted option is copied to the caller's list and its stand is taken at once, so
// overlapping stands later in the pass are already blocked. A rejected option is marked, and the
// stand can offer another at the next offset.
static bool lf_liveCallsign(const std::string& callsign)
{
    return !callsign.empty() &&
           (g_candidateCallsigns.count(callsign) != 0 || g_candidateCallsigns.count(callsign + "_") != 0);
}

// One shared field is enough. Empty fields are left out, since otherwise two records without a
// registration would count as the same aircraft.
bool lf_sameCandidateIdentity(const StaticCandidate& candidate, const ParkposOpt& option)
{
    return (!option.callsign.empty() && candidate.callsign == option.callsign) ||
           (!option.coupledCallsign.empty() && candidate.callsign == option.coupledCallsign) ||
           (!option.reg.empty() && candidate.reg == option.reg);
}

// Compares against g_staticCandidates, so candidates of earlier offsets must have been merged
// there by lf_searchOptsUpToMaxFit before the next offset is searched.
static bool lf_passOver(const ParkposOpt& option)
{
    for (const StaticCandidate& c : g_staticCandidates)
        if (lf_sameCandidateIdentity(c, option))
            return true;
    if (lf_liveCallsign(option.callsign) || lf_liveCallsign(option.coupledCallsign))
        return true;
    for (const LiveStayer& s : g_liveStayers)
        if ((!option.callsign.empty() && s.callsign == option.callsign) ||
            (!option.coupledCallsign.empty() && s.callsign == option.coupledCallsign))
            return true;
    for (const StaticAct& act : g_staticActs) {
        // Acts of source 1 do not rule an option out here; lf_standingIdentity looks for exactly
        // those in order to keep them.
        if (act.source != 0 || act.status != InSim)
            continue;
        const std::string& cs = act.identity.callsign;
        if ((!option.callsign.empty() && cs == option.callsign + "*") ||
            (!option.coupledCallsign.empty() && cs == option.coupledCallsign + "*") ||
            (!option.reg.empty() && act.identity.registration == option.reg))
            return true;
    }
    return false;
}

// Would the option's aircraft touch a static aircraft already standing on an overlapping stand?
static bool lf_touchesNeighbour(const Parkpos& stand, const ParkposOpt& option)
{
    // The blocked mark covers only stands taken in this computation. Aircraft left standing from
    // before are found through g_staticActs instead.
    for (int32_t n : stand.overlaps) {
        for (const StaticAct& act : g_staticActs) {
            if (act.standId != n || act.status != InSim)
                continue;
            const double d = gf_distanceNm(LatLon{act.standLat, act.standLon}, LatLon{stand.latitude, stand.longitude});
            // With centres 50 m apart, half spans of 18 m and 30 m give 48 m and do not touch,
            // while 18 m and 34 m give 52 m and do.
            if (d < gf_halfSpan(act.identity.type) + gf_halfSpan(option.type))
                return true;
            break;
        }
    }
    return false;
}

// The option of an identity already standing here, so that it stays; nullptr when none.
static const ParkposOpt* lf_standingIdentity(const Parkpos& stand)
{
    for (const StaticAct& act : g_staticActs) {
        if (act.source != 1 || act.standId != stand.number)
            continue;
        for (const ParkposOpt& o : stand.opts) {
            // The callsign alone is not enough: airline and type must agree as well.
            if (!gf_sameAirlineAndType(o, act.identity))
                continue;
            if ((!o.callsign.empty() && gf_equalsWithStar(o.callsign, act.identity.callsign)) ||
                (!o.coupledCallsign.empty() && gf_equalsWithStar(o.coupledCallsign, act.identity.callsign)))
                return &o;
        }
    }
    return nullptr;
}

static bool lf_holdsNextSlot(const Parkpos& stand, const ParkposOpt& option, WeekTime now)
{
    // An option without a coupled callsign counts as holding the next slot without any look at the
    // stand's options.
    return option.coupledCallsign.empty() || gf_holdsNextSlot(stand, option, now);
}

void lf_searchStands(WeekTime weekTime, bool real, int32_t offset, std::vector<StaticCandidate>& offsetList)
{
    int day = gf_weekTimeDay(weekTime);
    int slot = gf_weekTimeSlot(weekTime) - offset;
    // On day 1 at slot 3, offset 5 gives slot -2, which becomes slot 46 of day 7. A single wrap is
    // enough for offsets up to 48.
    if (slot < 0) {
        slot += 48;
        day = day - 1 == 0 ? 7 : day - 1;
    }
    const bool anyDay = WEEK.value();
    const bool helicopters = HELICOPTERS.value();
    std::vector<int32_t> numbers;
    numbers.reserve(256);
    try {
        for (Parkpos& stand : g_parkposList) {
            if (stand.reserved != 0 || stand.usedByStatic != 0)
                continue;
            if (stand.blocked != 0 || (stand.heli != 0 && !helicopters))
                continue;
            numbers.clear();
            for (const ParkposOpt& o : stand.opts) {
                // The soft and the real pass each see only their own kind. With WEEK on, the
                // weekday is ignored and the slot alone decides.
                if (!gf_optInUse(o) || o.real != (real ? 1 : 0) || (!anyDay && o.day != day) || !gf_slotSet(o.hh, slot))
                    continue;
                if (!stand.overlaps.empty() && lf_touchesNeighbour(stand, o))
                    continue;
                numbers.push_back(o.number);
            }
            if (numbers.empty())
                continue;
            const ParkposOpt* chosen = nullptr;
            // With a single match there is nothing to choose between, so the standing aircraft is
            // looked up only for two or more.
            if (numbers.size() > 1)
                chosen = lf_standingIdentity(stand);
            if (chosen == nullptr) {
                if (numbers.size() > 1)
                    std::shuffle(numbers.begin(), numbers.end(), g_randomEngine);
                // The shuffle leaves a random number in front; the option is then found again by
                // that number.
                for (const ParkposOpt& o : stand.opts)
                    if (gf_optInUse(o) && o.number == numbers.front()) {
                        chosen = &o;
                        break;
                    }
            }
            if (chosen == nullptr)
                continue;
            // The cast is valid because stand.opts is not const here; only the pointer is, and the
            // mark below has to be written.
            ParkposOpt& option = const_cast<ParkposOpt&>(*chosen);
            if ((!option.reg.empty() &&
                 std::any_of(g_staticCandidates.begin(), g_staticCandidates.end(),
                             [&](const StaticCandidate& c) { return c.reg == option.reg; })) ||
                lf_passOver(option)) {
                // gf_optInUse leaves marked options out, so later offsets do not draw this one
                // again while the mark stands.
                option.passedOver = true;
                continue;
            }
            StaticCandidate c;
            c.ptHexId = 0;
            c.source = 1;
            c.standNumber = stand.number;
            // The offset travels with the candidate because lf_computeStaticParking sorts and cuts
            // by it.
            c.slotOffset = offset;
            c.airline = option.airline;
            c.type = option.type;
            c.callsign = option.callsign;
            c.coupledCallsign = option.coupledCallsign;
            c.reg = option.reg;
            c.nextSlot = lf_holdsNextSlot(stand, option, weekTime);
            offsetList.push_back(std::move(c));
            // Besides blocking the overlapping stands, this raises the count by which
            // lf_searchOptsUpToMaxFit decides to stop.
            lf_takeStand(stand);
        }
    } catch (const std::exception& e) {
        // An exception ends the pass for all remaining stands, but candidates already in
        // offsetList are kept.
        gf_logWarning(fmt::format("exception in lf_searchStands, day: {}, offset {}: {}", lf_weekTimeText(weekTime),
                                  offset, e.what()));
    }
}
