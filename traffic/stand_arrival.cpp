// A taxiing live act that stops near a free stand of the park airport is given
// it, rolls onto it at push speed, parks, shuts down and teaches the stand.

#include "traffic/stand_arrival.h"

#include <algorithm>
#include <string>

#include <fmt/format.h>

#include "foundation/geometry.h"
#include "foundation/log.h"
#include "foundation/settings_catalogue.h"
#include "foundation/week_time.h"
#include "parking/parking.h"
#include "parking/static_parking.h"
#include "parking/stands.h"
#include "simlink/user_aircraft.h"
#include "traffic/controls.h"
#include "traffic/flight_phases.h"
#include "traffic/motion.h"
#include "traffic/position_buffer.h"
#include "traffic/traffic.h"

namespace {

// Metres divided by 1852, the metres in a nautical mile, because gf_distanceNm works in nautical
// miles: 35 m becomes about 0.0189.
constexpr double k_stopNearNm = 35.0 / 1852;
constexpr double k_wideSearchNm = 55.0 / 1852;
constexpr double k_narrowSearchNm = 20.0 / 1852;
constexpr double k_parkedNm = 2.0 / 1852;
constexpr int32_t k_minRollCycles = 100;  // the roll onto the stand takes at least a second
constexpr int32_t k_stopCycles = 50;

// stopCheck reads previousPhase to tell a stop just after push-back from an arrival, so a phase
// written without this helper would leave that test with a stale value.
void lf_changePhase(LiveAct& act, int32_t phase)
{
    act.previousPhase = act.phase;
    act.phase = phase;
}

// The reserved stand and the stand the user aircraft stands on are never given.
bool lf_standRefused(const Parkpos& stand)
{
    const std::string reserved = gf_reservedStandCopy();
    if (!reserved.empty() && stand.id == reserved)
        return true;
    const UserAircraft user = lf_userAircraftCopy();
    const std::string userStand = gf_nearestStandName(LatLon{user.lat, user.lon});
    return !userStand.empty() && userStand == stand.id;
}

// The aircraft learns the stand at its parking half-hour.
void lf_learnArrival(LiveAct& act)
{
    // Only an aircraft with a known airline on a stand of its own kind is learned, cargo on cargo
    // or passenger on passenger.
    if (act.identity.airline.empty() || act.cargo != act.cargoStand)
        return;
    const auto parkedAt = static_cast<WeekTime>(act.parkedSlot);
    if (!gf_addRealOption(act.standId, act, false, parkedAt, false))
        return;
    const int32_t slot = gf_weekTimeSlot(parkedAt);
    // Each act has one guard: a later arrival overwrites its slot instead of adding a second
    // entry. This is reached only when the option was really added.
    auto guard = std::find_if(g_softLearnGuard.begin(), g_softLearnGuard.end(),
                              [&](const SoftLearnGuard& g) { return g.id == act.id; });
    if (guard == g_softLearnGuard.end())
        g_softLearnGuard.push_back(SoftLearnGuard{act.id, slot});
    else
        guard->slot = slot;
    gf_enforceMaxPark(false);
}

}  // namespace

// Judges the stop by the last buffered entry, so the buffer must not be empty. When a stand is
// assigned the phase becomes TaxiToStand, and the Taxi test then keeps later calls from assigning
// another one.
void stopCheck(LiveAct& act)
{
    if (!act.buffer.back().stationary || act.phase != Taxi || !g_apfLoaded.load())
        return;
    // Just off a stand: the stop is the push-back's or the pull-out's, not an arrival.
    if (!act.towed &&
        (act.previousPhase == Parked || act.previousPhase == PushBack || act.previousPhase == PushedBack))
        return;
    // An extrapolated act is not tested for speed or distance. One that landed here gets the 55 m
    // search, any other the 20 m search.
    if (act.extrapolationCount > 0) {
        lf_assignStandOnStop(act, act.landedHere != 0);
        return;
    }
    const PosEntry& last = act.buffer.back();
    // The stop may still lie ahead in the buffer, so the act must be slow and within 35 m of it
    // before its remaining path is dropped. at(1) needs at least two entries.
    if (act.buffer.at(1).groundSpeed <= 5 &&
        gf_distanceNm(LatLon{act.lat, act.lon}, last.position()) <= k_stopNearNm)
        lf_assignStandOnStop(act, false);
}

bool lf_assignStandOnStop(LiveAct& act, bool wide)
{
    const PosEntry& stop = act.buffer.back();
    // The position is remembered even when the search below fails or the stand is refused, so one
    // stop is searched once and not on every call.
    if (stop.lat == act.lastStopLat && stop.lon == act.lastStopLon)
        return false;
    act.lastStopLat = stop.lat;
    act.lastStopLon = stop.lon;
    Parkpos* stand = gf_findStandAt(stop.position(), act, wide ? k_wideSearchNm : k_narrowSearchNm, wide);
    if (stand == nullptr || lf_standRefused(*stand))
        return false;
    // Conflicts are cleared while the act is still in Taxi. The removal walks do not exclude the
    // newcomer itself; only its phase keeps it from matching.
    removeLiveAtStand(*stand, act);
    for (int32_t overlap : stand->overlaps)
        removeAdjacentLive(overlap, *stand, act);
    clearStandForLive(act, *stand);
    act.standLat = stand->latitude;
    act.standLon = stand->longitude;
    act.standHeading = stand->heading;
    act.standId = stand->number;
    act.cargoStand = stand->cargo;
    // Only the front entry stays, so the roll starts there and the buffered stop is dropped. The
    // reference stop may dangle from here on.
    act.buffer.resize(1);
    lf_changePhase(act, TaxiToStand);
    addStandEntry(act, stand->latitude, stand->longitude, stand->heading);
    return true;
}

void addStandEntry(LiveAct& act, double lat, double lon, double heading)
{
    // A copy, whereas front is a reference that the push_back calls below may invalidate; both due
    // cycles are therefore computed before the first push.
    const PosEntry from = act.buffer.back();
    const PosEntry& front = act.buffer.front();
    const double distance = gf_distanceNm(from.position(), LatLon{lat, lon});
    // A very short leg is stretched to 100 cycles. With the front entry due at 2000, the stand is
    // then reached at 2100 and the stop falls due at 2150.
    const int32_t d = std::max(lf_legCycles(distance, act.pushSpeed), k_minRollCycles);
    act.buffer.back().groundSpeed = act.pushSpeed;

    PosEntry e;
    e.lat = lat;
    e.lon = lon;
    e.bank = act.bank;
    e.bankValid = 1;
    e.trueHeadingValid = 0;
    e.altitude = act.altitude;
    e.groundSpeed = act.pushSpeed;
    e.airspeed = act.pushSpeed;
    // heading is in radians and track in degrees; legTrack below keeps the radians.
    e.track = heading * k_radToDeg;
    e.verticalSpeed = 0;
    e.airborne = 0;
    e.stationary = from.lat == lat && from.lon == lon ? 1 : 0;
    e.headingFlag = front.headingFlag;
    e.dueCycle = front.dueCycle + d;
    PosEntry stop = e;
    stop.groundSpeed = 0;
    stop.airspeed = 0;
    stop.stationary = 1;
    stop.dueCycle = front.dueCycle + d + k_stopCycles;
    act.buffer.push_back(e);
    act.buffer.push_back(stop);

    act.legTrack = heading;
    if (act.extrapolationCount > 0) {
        act.extrapolationCount = 0;
        act.earlyWindow = 3000;
        act.lateWindow = act.takeOffRoll ? 5000 : 3000;
    }
}

void arriveAtStand(LiveAct& act)
{
    // More than 2 m off the stand the act goes back to Taxi, where stopCheck can look for a stand
    // again. Nothing below has run yet, so there is nothing to undo.
    if (gf_distanceNm(LatLon{act.lat, act.lon}, LatLon{act.standLat, act.standLon}) > k_parkedNm) {
        lf_changePhase(act, Taxi);
        return;
    }
    lf_changePhase(act, Parked);
    if (Parkpos* stand = gf_standByNumber(act.standId))
        stand->occupied = 1;
    // Must be set before lf_learnArrival, which takes the learned half-hour from it.
    act.parkedSlot = static_cast<uint64_t>(g_weekTime.load());
    if (act.towed && LOG.value())
        gf_logIndented(fmt::format("towed aircraft {} parks", act.identity.logText()));
    act.buffer.front().stationary = 1;
    act.parkedSince = gf_wallTicks();
    act.standDistLast = 0;
    act.standLeaveCount = 0;
    checkCargoStand(act);
    shutDownAtStand(act);
    if (LOG.value())
        gf_logLine(fmt::format("{:8}: {:8} arrived at stand", gf_standIdText(act.standId), act.identity.callsign));
    g_liveCheckQueue.push_back(act.id);
    lf_learnArrival(act);
}

void checkCargoStand(LiveAct& act)
{
    // cargoStand was copied from the stand at assignment, so a stand already marked as cargo
    // causes no second update or warning.
    if (!act.cargo || act.cargoStand)
        return;
    for (Parkpos& stand : g_parkposList) {
        if (stand.number != act.standId)
            continue;
        stand.cargo = 1;
        stand.cargoChanged = 1;
        gf_countApfUpdate();  // repaints "# updates" only when the shown number changes
        gf_logWarning(fmt::format("{} stand: {}, cargo attribute set to true, {} parked here", gf_parkAirportIcao(),
                                  stand.id, act.identity.logText()));
        return;
    }
}
