// A live act's identity kept current from its records: new callsigns and
// routes, the re-creation of its object under the new identity, and ghosts
// (the same aircraft reported a second time with a trailing "_").

#include "traffic/identity_changes.h"

#include <fmt/format.h>

#include "foundation/geometry.h"
#include "foundation/log.h"
#include "foundation/settings_catalogue.h"
#include "foundation/week_time.h"
#include "parking/parking.h"
#include "parking/static_parking.h"
#include "realtraffic/live_records.h"
#include "traffic/traffic.h"

namespace {

// Keeps callsign, registration and route of live acts in step with incoming records.
// updateFromRtRecord decides by the act's status: an act waiting for creation just has its details
// filled in, while one in the simulator goes through mergeRoute and the callsign check, where
// ghosts are removed or turned away. A changed identity then leads to recreateForNewLivery, which
// readies the buffer and status, and the old object's id goes on g_removeQueue. The result tells
// the caller whether to append the record's position, so the identity must be handled before the
// position.
bool lf_isGhostCallsign(const std::string& callsign)
{
    return !callsign.empty() && callsign.back() == '_';
}

// One end of the route: the act takes the record's airport only when it has none.
enum class RouteEnd { Same, Taken, Differs };

RouteEnd lf_mergeAirport(std::string& own, const std::string& reported)
{
    // A missing airport counts as Same, so a record with gaps cannot announce a new route.
    if (reported.empty() || own == reported)
        return RouteEnd::Same;
    if (own.empty()) {
        own = reported;
        return RouteEnd::Taken;
    }
    return RouteEnd::Differs;
}

}  // namespace

void takeRoute(LiveAct& act, const RtLiveRecord& record)
{
    AcRoute& route = act.identity.route;
    const AcRoute& reported = record.identity.route;
    // No object exists yet for such an act, so overwriting its airports calls for no re-creation.
    if (!reported.destination.empty() && reported.destination != route.destination)
        route.destination = reported.destination;
    if (!reported.origin.empty() && reported.origin != route.origin)
        route.origin = reported.origin;
}

bool mergeRoute(LiveAct& act, const RtLiveRecord& record)
{
    AcRoute& route = act.identity.route;
    const AcRoute& reported = record.identity.route;
    bool unchanged = true;
    const RouteEnd destination = lf_mergeAirport(route.destination, reported.destination);
    if (destination == RouteEnd::Taken)
        unchanged = false;
    const RouteEnd origin = lf_mergeAirport(route.origin, reported.origin);
    if (origin == RouteEnd::Taken)
        unchanged = false;
    // Only a change at both ends makes a new route. An act on AMS-LHR keeps it when a record says
    // AMS-CDG, but takes over CDG-FRA unless the exception below applies.
    if (destination != RouteEnd::Differs || origin != RouteEnd::Differs)
        return unchanged;
    // Records of a flight back to the park airport name it as destination
    // before the origin is updated: that is no new route yet.
    if (route.origin == gf_parkAirportCopy().iata && reported.destination == route.origin)
        return unchanged;
    route = reported;
    // An act on the ground starts taxiing afresh with its new route, unless it is bound for a
    // stand or parked. previousPhase is written only on a real change, so an act already in Taxi
    // keeps the phase it came from.
    if (act.onGround && act.phase != TaxiToStand && act.phase != Parked) {
        if (act.phase != Taxi)
            act.previousPhase = act.phase;
        act.phase = Taxi;
        act.legTrack = act.heading;
    }
    return false;
}

bool updateFromRtRecord(LiveAct& act, const RtLiveRecord& record)
{
    // The identity stays fixed during a take-off roll or an approach, where re-creating the object
    // would interrupt the movement; the position is still used.
    if (act.takeOffRoll || act.onApproach)
        return true;
    AcIdentity& identity = act.identity;
    const std::string& callsign = record.identity.callsign;
    if (act.status == WaitingForCreation) {
        takeRoute(act, record);
        if (identity.registration.empty())
            identity.registration = record.identity.registration;
        if (identity.callsign.empty() && !callsign.empty())
            identity.callsign = callsign;
        return true;
    }
    // This relies on the order of the phase values: only those from Taxi to New take part.
    if (act.status != InSim || act.phase < Taxi || act.phase > New)
        return true;

    const bool routeKept = mergeRoute(act, record);
    // A record that gives the registration as its callsign brings no new identity, so the act
    // keeps the callsign it has.
    if (!callsign.empty() && callsign != identity.callsign && callsign != identity.registration) {
        identity.callsign = callsign;
        identity.previousCallsign = callsign;
        identity.coupledCallsign.clear();
        if (!lf_isGhostCallsign(callsign))
            lf_removeGhost(callsign);
        else if (lf_ghostHasOriginal(callsign))
            return false;
    } else if (routeKept) {
        return true;
    }

    // With the setting off the new identity is kept in the act, but the object stays as it is.
    if (!GUID_CHANGES.value())
        return true;
    if (LOG.value())
        gf_logIndented(identity.logText());
    recreateForNewLivery(act);
    act.keptHeading = act.heading;
    // objectId still names the old object here. If the buffer was empty the act is now Removing,
    // and this entry removes its object too.
    g_removeQueue.push_back(act.objectId);
    return false;
}

void recreateForNewLivery(LiveAct& act)
{
    if (act.buffer.empty()) {
        // Nothing steps an act without a front entry: it goes with its object.
        gf_logWarning("hurry up");
        act.status = Removing;
        return;
    }
    PosEntry f = act.buffer.front();
    if (act.phase == Parked) {
        if (act.buffer.size() > 1) {
            if (LOG.value())
                gf_logLine(fmt::format("{:8}: {} {} livery change stream.size: {} !", gf_standIdText(act.standId),
                                       act.identity.callsign, gf_utcClockText(), act.buffer.size()));
            // A parked act needs only its stand position; later entries would move it off while
            // its object is being replaced.
            act.buffer.resize(1);
        }
        PosEntry& front = act.buffer.front();
        front.stationary = 1;
        front.track = act.heading * k_radToDeg;
        f.stationary = 1;
    } else {
        // The act is usually somewhere between two entries, so the new object has to appear at the
        // current position and not at the old front entry.
        f.lat = act.lat;
        f.lon = act.lon;
        f.altitude = act.altitude;
        f.bank = act.bank;
        f.bankValid = 1;
        PosEntry& front = act.buffer.front();
        // The old front entry becomes the target of the first leg, which is a standstill only when
        // the act is exactly there.
        front.stationary = front.lat == act.lat && front.lon == act.lon ? 1 : 0;
    }
    f.dueCycle = g_cycleCount.load() + 1;
    act.buffer.push_front(f);
    act.status = Recreating;
}

bool lf_ghostHasOriginal(const std::string& ghostCallsign)
{
    if (ghostCallsign.empty())
        return false;
    // The last character is cut off unchecked, so callers must pass a callsign that ends in the
    // ghost mark.
    const std::string original = ghostCallsign.substr(0, ghostCallsign.size() - 1);
    for (const LiveAct& act : g_liveActs)
        if (act.status != Removing && act.identity.callsign == original)
            return true;
    return false;
}

void lf_removeGhost(const std::string& callsign)
{
    const std::string ghostCallsign = callsign + "_";
    for (LiveAct& ghost : g_liveActs) {
        if (ghost.status == Removing || ghost.identity.callsign != ghostCallsign)
            continue;
        if (LOG.value()) {
            if (ghost.phase == Parked)
                gf_logLine(fmt::format("{:8}: {:8} is a ghost and will be removed, continue with {}",
                                       gf_standIdText(ghost.standId), ghostCallsign, callsign));
            else
                gf_logIndented(fmt::format("{:8} is a ghost and will be removed, continue with {}", ghostCallsign,
                                           callsign));
        }
        g_ghostCallsigns.push_back(ghostCallsign);
        gf_removeAct(ghost);
        // One call removes one ghost at most, the first match not already being removed.
        return;
    }
}
