// The creation gate: when a waiting live act is created, loses its oldest
// position or is dropped; its identity, livery, first phase and attitude.

#include "traffic/creation_gate.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "foundation/clock.h"
#include "foundation/geometry.h"
#include "foundation/settings_catalogue.h"
#include "liveries/liveries.h"
#include "parking/parking.h"
#include "refdata/dbase_queries.h"
#include "simlink/user_aircraft.h"
#include "traffic/identity_changes.h"
#include "traffic/removal.h"
#include "traffic/stand_arrival.h"
#include "traffic/traffic.h"

namespace {

// Decides once per cycle what happens to a live act that waits for creation. lf_gate tests timing,
// data, the user's surroundings, limits and identity in turn, and lf_creationGate carries out the
// verdict; losing the oldest entry means the same tests run again next cycle on a shorter buffer.
// A passing act goes to prepareCreation, which picks livery and phase, fills in position and
// attitude and puts the id on g_pendingCreateIds. From there the traffic cycle builds the request
// for the simulator.
constexpr double k_userGroundClearNm = 0.08099352051835854;  // 150 m
constexpr double k_userHoldNearNm = 500.0 / 1852;
constexpr double k_standSearchNm = 0.029697624190064796;    // 55 m
constexpr double k_standStopNm = 0.018898488120950324;      // 35 m
constexpr double k_groundPitch = 0.010471975511965976;      // 0.6 degrees

enum class Gate { Wait, DropOldest, Drop, Create };

bool lf_endsInUnderscore(const std::string& text)
{
    return !text.empty() && text.back() == '_';
}

// Where the user rules measure the act: a re-created act has its own position
// and course from its time in the simulator; a new one its first entries.
LatLon lf_measuredPosition(const LiveAct& act)
{
    return act.recreated ? LatLon{act.lat, act.lon} : act.buffer.front().position();
}

double lf_measuredCourse(const LiveAct& act)
{
    // Needs two entries for a new act; lf_gate has dropped shorter buffers before the user rules
    // run.
    if (act.recreated)
        return act.legTrack;
    return act.buffer.at(0).position().bearingTo(act.buffer.at(1).position());
}

int32_t lf_liveUnderWay()
{
    int32_t n = 0;
    for (const LiveAct& a : g_liveActs)
        n += a.status == CreationRequested || a.status == InSim;
    return n;
}

void lf_completeIdentity(LiveAct& act)
{
    AcIdentity& id = act.identity;
    if (id.registration.empty())
        return;
    for (const std::string& variant : gf_regcodeVariants(id.registration)) {
        std::optional<DbaseRecord> record;
        if (!gf_dbaseLookup(record, variant) || !record)
            continue;
        id.airline = record->opr.empty() ? record->airl : record->opr;
        id.type = record->type;
        act.cargo = record->cargo;
        // The registration stands in for an invalid callsign, which is why lf_gate completes the
        // identity before it tests the callsign. The first variant with a record ends the search.
        if (!id.hasValidCallsign())
            id.callsign = id.registration;
        return;
    }
}

Gate lf_userRules(LiveAct& act)
{
    const PosEntry& f = act.buffer.front();
    const UserAircraft u = gf_userSnapshotCopy();
    const LatLon user{u.lat, u.lon};
    if (g_userOnGround.load()) {
        // A hold set while the user was flying outlasts the landing: it keeps the act back while
        // the user moves faster than 8 knots, or while an act on the ground does so or is within
        // 500 m.
        if (act.userHold &&
            (u.groundSpeed > 8 || (!f.airborne && (f.groundSpeed > 8 || gf_distanceNm(f.position(), user) < k_userHoldNearNm))))
            return Gate::DropOldest;
        if (!f.airborne && COLLISION_USER_GND.value() && gf_distanceNm(f.position(), user) < k_userGroundClearNm)
            return Gate::DropOldest;
        return Gate::Create;
    }
    if (!COLLISION_USER_AIR.value())
        return Gate::Create;
    if (f.airborne) {
        if (userAirConflict(act)) {
            act.userHold = 1;
            return Gate::DropOldest;
        }
        return Gate::Create;
    }
    if (act.userHold)
        return Gate::DropOldest;
    const LatLon position = lf_measuredPosition(act);
    const double w = gf_distanceNm(user, position);
    const double turn = std::abs(gf_angleDiff(u.heading, user.bearingTo(position)));
    // The sine turns the angle off the user's heading into a sideways distance from the user's
    // line of flight. At 1 NM and 3 degrees that is about 318 ft, so the act is held; at 6
    // degrees, about 635 ft, it is not. The sine is small near 180 degrees too, so acts behind the
    // user count as well.
    if (w <= 1.5 && u.altAboveGround < 1000 && std::sin(turn) * w * k_feetPerNm <= 500) {
        act.userHold = 1;
        return Gate::DropOldest;
    }
    return Gate::Create;
}

Gate lf_gate(LiveAct& act)
{
    if (act.buffer.empty())
        return Gate::Drop;
    const PosEntry& f = act.buffer.front();
    // Creation starts 1 second before the first entry is due for airborne or stopped acts and 3
    // seconds before for moving ground traffic: due at 5000, a taxiing act is handled from cycle
    // 4700.
    const int32_t lead = f.airborne || f.groundSpeed == 0 ? 100 : 300;
    if (g_cycleCount.load() < f.dueCycle - lead)
        return Gate::Wait;
    // The course, heading and phase are worked out from the second entry, so one entry is not
    // enough.
    if (act.buffer.size() == 1)
        return Gate::Drop;
    // An aircraft whose creation was never reported is not tried again this run.
    if (g_givenUpIds.count(act.id) != 0)
        return Gate::Drop;
    AcIdentity& id = act.identity;
    if (lf_endsInUnderscore(id.callsign) &&
        std::find(g_ghostCallsigns.begin(), g_ghostCallsigns.end(), id.callsign) != g_ghostCallsigns.end())
        return Gate::Drop;
    const bool anyAirborne = std::any_of(act.buffer.begin(), act.buffer.end(), [](const PosEntry& e) { return e.airborne; });
    const bool anyGround = std::any_of(act.buffer.begin(), act.buffer.end(), [](const PosEntry& e) { return !e.airborne; });
    // Old entries go one per cycle until the rest agree: airborne, ground, ground becomes ground,
    // ground, and the act starts on the ground.
    if (anyAirborne && anyGround)
        return Gate::DropOldest;
    if (const Gate g = lf_userRules(act); g != Gate::Create)
        return g;
    // With more than 10 requests waiting, a new act uses up old entries instead of joining the
    // queue; an act that already has a phase passes.
    if (g_liveCreateQueue.size() > 10 && act.phase == New)
        return Gate::DropOldest;
    // -1 means no limit. At the limit, lf_removeFarthestLive gets this act's distance from the
    // user, and the act is dropped when it returns true.
    if (MAX_LIVE.value() != -1 && lf_liveUnderWay() >= MAX_LIVE.value()) {
        const UserAircraft u = gf_userSnapshotCopy();
        if (lf_removeFarthestLive(gf_distanceNm(LatLon{u.lat, u.lon}, act.buffer.front().position())))
            return Gate::Drop;
    }
    const std::string blocked = BLOCK_CALLSIGN.value();
    if (!blocked.empty() && blocked == id.callsign)
        return Gate::Drop;
    lf_completeIdentity(act);
    if (!id.hasValidCallsign())
        return Gate::Drop;
    if (id.airline.empty() && !id.airlineFromCallsign())
        id.airline = "PVT";
    // Asked after the identity is complete, because lf_choosePhase stores the code in that form
    // when no livery is found.
    if (g_noMatchCodes.count(id.airlineTypeRegText()) != 0)
        return Gate::Drop;
    if (lf_endsInUnderscore(id.callsign) && lf_ghostHasOriginal(id.callsign))
        return Gate::Drop;
    return Gate::Create;
}

void lf_setPhase(LiveAct& act, int32_t phase)
{
    act.previousPhase = act.phase;
    act.phase = phase;
}

// The stand a new act on the ground at the park airport is created at; false
// when the act is dropped or waits.
bool lf_placeAtStand(LiveAct& act, Parkpos& stand)
{
    const std::string reserved = gf_reservedStandCopy();
    const UserAircraft u = gf_userSnapshotCopy();
    if ((!reserved.empty() && stand.id == reserved) || stand.id == gf_nearestStandName(LatLon{u.lat, u.lon})) {
        act.deleteFlag = 1;
        return false;
    }
    bool blocked = standWantedByLive(stand, act);
    for (int32_t overlap : stand.overlaps) {
        if (blocked)
            break;
        blocked = adjacentLiveBlocks(overlap, stand, act);
    }
    if (blocked) {
        act.deleteFlag = 1;
        return false;
    }
    // Reached only after every refusal above, so a refused act leaves the stand's occupants alone.
    clearStandForLive(act, stand);
    PosEntry& f = act.buffer.front();
    f.stationary = 1;
    f.groundSpeed = 0;
    act.standLat = stand.latitude;
    act.standLon = stand.longitude;
    act.standHeading = stand.heading;
    act.standId = stand.number;
    act.cargoStand = stand.cargo;
    lf_setPhase(act, Parked);
    stand.occupied = 1;
    act.parkedSince = std::chrono::duration_cast<std::chrono::duration<int64_t, std::ratio<1, 10000000>>>(
                          gf_wallNow().time_since_epoch())
                          .count();
    act.standDistLast = 0;
    act.standLeaveCount = 0;
    checkCargoStand(act);
    // Only the entry that now describes the stand is kept, so prepareCreation must check the size
    // before it reads a second one.
    act.buffer.resize(1);
    f.lat = stand.latitude;
    f.lon = stand.longitude;
    // The entry's track is in degrees, the stand's heading in radians.
    f.track = stand.heading * k_radToDeg;
    const WeekTime now = g_weekTime.load();
    if (gf_addRealOption(stand.number, act, false, now, false)) {
        auto guard = std::find_if(g_softLearnGuard.begin(), g_softLearnGuard.end(),
                                  [&](const SoftLearnGuard& g) { return g.id == act.id; });
        if (guard == g_softLearnGuard.end())
            g_softLearnGuard.push_back(SoftLearnGuard{act.id, gf_weekTimeSlot(now)});
        else
            guard->slot = gf_weekTimeSlot(now);
    }
    gf_enforceMaxPark(true);
    return true;
}

// The first phase of a new act; false when it is dropped or waits for its next entry.
bool lf_choosePhase(LiveAct& act)
{
    if (!findLivery(act)) {
        // Remembered so that lf_gate turns away later acts with the same code without another
        // search.
        g_noMatchCodes.insert(act.identity.airlineTypeRegText());
        act.deleteFlag = 1;
        return false;
    }
    const PosEntry& f = act.buffer.at(0);
    const PosEntry& s = act.buffer.at(1);
    if (f.airborne) {
        lf_setPhase(act, Airborne);
        return true;
    }
    const Airport& park = g_parkAirport;  // written on this thread
    if (g_parkposList.empty() || park.code.empty() || gf_distanceNm(f.position(), park.position()) > 5) {
        lf_setPhase(act, Taxi);
        return true;
    }
    // A standing act is looked up at its first entry. One that is rolling to a stop is looked up
    // at its last, if the next speed is at most 5 knots and the last entry lies within 35 m of the
    // first.
    std::optional<LatLon> searchAt;
    if (f.stationary)
        searchAt = f.position();
    else if (s.groundSpeed <= 5 && gf_distanceNm(act.buffer.back().position(), f.position()) <= k_standStopNm)
        searchAt = act.buffer.back().position();
    if (!searchAt) {
        lf_setPhase(act, Taxi);
        return true;
    }
    if (Parkpos* stand = gf_findStandAt(*searchAt, act, k_standSearchNm, f.stationary != 0))
        return lf_placeAtStand(act, *stand);
    // An act standing away from any stand is not created as taxiing; it loses entries until it
    // moves or lf_gate drops it for having only one left.
    if (s.stationary) {
        act.buffer.pop_front();  // the gate runs again next cycle
        return false;
    }
    lf_setPhase(act, Taxi);
    return true;
}

double lf_initialPitch(const PosEntry& f)
{
    if (!f.airborne)
        return k_groundPitch;
    // Same rule as lf_pitchStep, so the first air leg starts from a fitting attitude: 1200 ft/min
    // up gives -7.4 degrees, nose up.
    double v = std::clamp(f.verticalSpeed, -3000.0, 2400.0);
    if (v < 0)
        v *= 0.5;
    return -0.05235987755982989 - (v / 600 * 2.2) * k_degToRad;
}

}  // namespace

void lf_creationGate(LiveAct& act)
{
    switch (lf_gate(act)) {
    case Gate::Wait:
        break;
    case Gate::DropOldest:
        act.buffer.pop_front();
        break;
    case Gate::Drop:
        act.deleteFlag = 1;
        break;
    case Gate::Create:
        prepareCreation(act);
        break;
    }
}

void prepareCreation(LiveAct& act)
{
    {
        // These references end with the block because lf_choosePhase may remove entries from the
        // buffer.
        PosEntry& f = act.buffer.at(0);
        PosEntry& s = act.buffer.at(1);
        if (s.stationary) {
            f.stationary = 1;
            f.groundSpeed = 0;
            s.groundSpeed = 0;
            if (act.buffer.size() > 2 && act.buffer[2].stationary)
                act.buffer[2].groundSpeed = 0;
        } else {
            f.stationary = 0;
        }
    }
    // An act that already has a phase keeps it and skips the livery and stand search.
    if (act.phase == New && !lf_choosePhase(act))
        return;

    const PosEntry& f = act.buffer.front();
    g_liveCheckQueue.push_back(act.id);
    act.lat = f.lat;
    act.lon = f.lon;
    act.altitude = f.altitude;
    act.verticalSpeed = f.verticalSpeed / 60;  // the payload holds feet per second
    act.airspeed = f.airspeed;
    act.bank = f.bankValid ? f.bank : 0;
    act.pitch = lf_initialPitch(f);

    double heading = 0;
    // A kept heading comes first, then the stand's. The bearing to the next entry is used only if
    // that entry is not stationary, since two points at one place give no direction.
    if (act.keptHeading)
        heading = *act.keptHeading;
    else if (act.phase == Parked)
        heading = act.standHeading;
    else if (act.buffer.size() < 2 || act.buffer[1].stationary)
        heading = f.track * k_degToRad;
    else
        heading = f.position().bearingTo(act.buffer[1].position());
    if (heading > 2 * k_pi)
        heading -= 2 * k_pi;
    else if (heading < 0)
        heading += 2 * k_pi;
    act.heading = heading;

    // Leaving the waiting status keeps the gate from running again for this act, so its id is
    // queued only once.
    act.status = CreationRequested;
    act.userHold = 0;
    g_pendingCreateIds.push_back(act.id);
    if (!lf_endsInUnderscore(act.identity.callsign))
        lf_removeGhost(act.identity.callsign);
}

bool findLivery(LiveAct& act)
{
    if (!act.liveryTitle.empty())
        return true;
    if (auto memory = g_liveryMemory.find(act.id); memory != g_liveryMemory.end()) {
        const std::string_view title = memory->second;
        // A remembered title that can no longer be used is forgotten, and the act is matched
        // afresh below.
        if (gf_isNotCreatedLivery(title)) {
            g_liveryMemory.erase(memory);
        } else {
            act.liveryTitle = title;
            return true;
        }
    }
    gf_matchLiveLivery(act);
    if (act.liveryTitle.empty())
        return false;
    g_liveryMemory[act.id] = act.liveryTitle;
    return true;
}

bool userAirConflict(const LiveAct& act)
{
    const UserAircraft u = gf_userSnapshotCopy();
    const LatLon user{u.lat, u.lon};
    const LatLon position = lf_measuredPosition(act);
    const double distance = gf_distanceNm(user, position);
    if (distance > 6 || std::abs(act.buffer.front().altitude - u.altitude) >= 3000)
        return false;
    // Gives the distance at which the act's course line passes the user's present position. At 5
    // NM, an angle of 5 degrees gives about 2650 ft, a conflict; 10 degrees gives about 5280 ft
    // and none. An act flying straight away counts too, as the sine is the same.
    const double theta = gf_angleDiff(user.bearingTo(position), lf_measuredCourse(act));
    return std::abs(std::sin(theta)) * distance * k_feetPerNm <= 4000;
}
