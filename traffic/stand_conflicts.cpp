// Who makes way when a live act takes a stand: a live act parked at it or too
// close at an overlapping stand, and the statics at it or beside it.

#include <fmt/format.h>

#include "foundation/geometry.h"
#include "parking/parking.h"
#include "parking/static_parking.h"
#include "refdata/dbase_queries.h"
#include "traffic/removal.h"
#include "traffic/stand_arrival.h"
#include "traffic/traffic.h"

namespace {

std::string lf_withoutLast(const std::string& text)
{
    return text.empty() ? text : text.substr(0, text.size() - 1);
}

bool lf_endsInUnderscore(const std::string& text)
{
    return !text.empty() && text.back() == '_';
}

// The overlapping stand near enough to the newcomer's stand for both aircraft
// to touch; false when the number has no stand.
bool lf_overlapTooClose(int32_t overlappingStand, const Parkpos& stand, const std::string& otherType,
                        const LiveAct& newcomer)
{
    // An unknown stand number counts as not too close, so no aircraft is removed or held back
    // because of it.
    const Parkpos* overlap = gf_standByNumber(overlappingStand);
    return overlap != nullptr && lf_standsTooClose(*overlap, otherType, stand, newcomer.identity.type);
}

// The first static act whose stand is the newcomer's makes way.
void lf_staticMakesWay(const LiveAct& newcomer, const Parkpos& stand)
{
    // The first static assigned to this stand ends the walk, whatever its status. One that is
    // neither in the simulator nor requested is left alone.
    for (StaticAct& s : g_staticActs) {
        if (s.standId != stand.number)
            continue;
        if (s.status != InSim && s.status != CreationRequested)
            return;
        const AcIdentity& si = s.identity;
        const AcIdentity& li = newcomer.identity;
        const bool same = si.previousCallsign == li.callsign || si.registration == li.registration;
        // The text is built before any removal, because cancelling a queued creation erases the
        // act and with it the strings that s and si refer to.
        const std::string text = fmt::format("{:8}: {:8} {} makes way for{} {} {}", stand.id, si.callsign,
                                             si.registration, same ? " the same live version" : "", li.callsign,
                                             li.registration);
        if (s.status == InSim) {
            lf_logInfo(text);
            gf_removeAct(s);
        } else if (const std::string callsign = si.callsign; gf_cancelQueuedStaticCreation(callsign)) {
            lf_logInfo("queued " + text);  // s is gone with its request
        } else {
            // The request has already gone out and there is no object to remove yet, so the act is
            // marked to leave once it is created.
            s.removeWhenCreated = 1;
        }
        return;
    }
}

}  // namespace

bool lf_standsTooClose(const Parkpos& a, const std::string& typeA, const Parkpos& b, const std::string& typeB)
{
    // Both sides must be in the same unit, so the half spans have to be nautical miles too. With
    // half spans of 18 m and 30 m the limit is 1.1 x 48 = 52.8 m: stands 50 m apart are too close,
    // stands 55 m apart are not.
    const double d = gf_distanceNm(LatLon{a.latitude, a.longitude}, LatLon{b.latitude, b.longitude});
    return d < 1.1 * (gf_halfSpan(typeA) + gf_halfSpan(typeB));
}

bool removeLiveAtStand(const Parkpos& stand, const LiveAct& newcomer)
{
    for (LiveAct& other : g_liveActs) {
        // An act already pushing back is leaving and does not match here, although
        // removeAdjacentLive does remove one at a neighbouring stand.
        if (other.standId != stand.number || other.phase != Parked || other.status != InSim)
            continue;
        lf_logInfo(fmt::format("{:8}: {:8} removed, {} wants to park there", stand.id, other.identity.callsign,
                            newcomer.identity.callsign));
        gf_removeAct(other);
        return true;
    }
    return false;
}

void removeAdjacentLive(int32_t overlappingStand, const Parkpos& stand, const LiveAct& newcomer)
{
    for (LiveAct& other : g_liveActs) {
        if (other.standId != overlappingStand || (other.phase != Parked && other.phase != PushBack) ||
            other.status != InSim)
            continue;
        if (!lf_overlapTooClose(overlappingStand, stand, other.identity.type, newcomer))
            continue;
        lf_logInfo(fmt::format("{:8}: {:8} removed by parking {} at adjacent and possibly colliding stand {}",
                            gf_standIdText(overlappingStand), other.identity.callsign, newcomer.identity.callsign,
                            stand.id));
        // The walk goes on after a removal, so gf_removeAct must leave g_liveActs unchanged;
        // erasing the act there would invalidate this loop.
        gf_removeAct(other);
    }
}

// The first act found at the stand decides. False means the newcomer may have the stand, either
// because nobody held it or because the holder was just removed; on true nothing has been changed.
bool standWantedByLive(const Parkpos& stand, const LiveAct& newcomer)
{
    const std::string& n = newcomer.identity.callsign;
    for (LiveAct& other : g_liveActs) {
        if (other.standId != stand.number || other.status != InSim ||
            (other.phase != Parked && other.phase != PushBack && other.phase != PushedBack))
            continue;
        const std::string& c = other.identity.callsign;
        std::string text;
        // The order of the tests matters: equal callsigns come first, then the two forms of one
        // callsign, then ghosts of other flights, and seenAtStand last. A parked ABC12 keeps the
        // stand against ABC12_, while a parked ABC12_ gives way to ABC12.
        if (c == n) {
            text = fmt::format("{:8}: {:8} ac with same callsign {} wants it, remove existing ... ", stand.id, c, n);
        } else if (lf_withoutLast(n) == c) {
            return true;  // the newcomer is the parked act's ghost
        } else if (lf_withoutLast(c) == n) {
            // Here the callsigns are unrelated but only the parked one ends in an underscore:
            // XYZ9_ gives way to ABC12. When both or neither end in one, seenAtStand decides.
            text = fmt::format("{:8}: {:8} ghost, replace by {}", stand.id, c, n);
        } else if (lf_endsInUnderscore(c) && !lf_endsInUnderscore(n)) {
            text = fmt::format("{:8}: {:8} ghost, replace by {}", stand.id, c, n);
        } else if (lf_endsInUnderscore(n) && !lf_endsInUnderscore(c)) {
            return true;
        } else if (other.seenAtStand) {
            // Between two equal claims, the holder that was seen at the stand stays; one not seen
            // there is removed.
            return true;
        } else {
            text = fmt::format("{:8}: {:8} removed because another live {} wants the stand ...", stand.id, c, n);
        }
        lf_logInfo(text);
        gf_removeAct(other);
        return false;
    }
    return false;
}

// The counterpart of removeAdjacentLive for a creation: here the newcomer has to give way and
// nobody is removed. An act with the newcomer's own callsign never blocks it.
bool adjacentLiveBlocks(int32_t overlappingStand, const Parkpos& stand, const LiveAct& newcomer)
{
    for (const LiveAct& other : g_liveActs) {
        if (other.standId != overlappingStand || (other.phase != Parked && other.phase != PushBack) ||
            other.status != InSim || other.identity.callsign == newcomer.identity.callsign)
            continue;
        return lf_overlapTooClose(overlappingStand, stand, other.identity.type, newcomer);
    }
    return false;
}

void clearStandForLive(const LiveAct& newcomer, const Parkpos& stand)
{
    // At the stand itself a static that is only requested is dealt with too; at the overlapping
    // stands only those already in the simulator are.
    lf_staticMakesWay(newcomer, stand);
    for (int32_t overlap : stand.overlaps)
        removeAdjacentStatic(overlap, stand, newcomer);
}

void removeAdjacentStatic(int32_t overlappingStand, const Parkpos& stand, const LiveAct& newcomer)
{
    for (StaticAct& s : g_staticActs) {
        // A static that stands far enough away is passed over and the walk continues. At most one
        // is removed for each overlapping number.
        if (s.standId != overlappingStand || s.status != InSim ||
            !lf_overlapTooClose(overlappingStand, stand, s.identity.type, newcomer))
            continue;
        lf_logInfo(fmt::format("{:8}: {:8} removed by {} parking at adjacent stand {}", gf_standIdText(overlappingStand),
                            s.identity.callsign, newcomer.identity.callsign, stand.id));
        gf_removeAct(s);
        return;
    }
}
