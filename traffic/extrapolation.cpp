// Guessed entries for a live act whose buffer has run dry: a taxiing act
// holds, a parked one keeps its stand a week, a moving one goes on along its
// heading for a few steps; when nothing more is allowed the act goes.

#include <algorithm>

#include "foundation/geometry.h"
#include "foundation/settings_catalogue.h"
#include "parking/parking.h"
#include "realtraffic/query_box.h"
#include "simlink/user_aircraft.h"
#include "traffic/categories.h"
#include "traffic/flight_phases.h"
#include "traffic/intake.h"
#include "traffic/motion.h"
#include "traffic/removal.h"
#include "traffic/traffic.h"

namespace {

// Supplies a live act with guessed buffer entries when no reported one follows. extrapolate either
// lets lf_hold keep the act in place, has addExtrapolatedEntry append a copy of the front entry
// moved ahead, or returns false when no further entry is due. The act's extrapolationCount carries
// the series from call to call: 0 starts one with the allowance from lf_guessesAllowed, higher
// values count down to 1, and finding 1 ends it by storing -1. New entries are built from
// buffer.at(0), so the buffer must not be empty.
constexpr int32_t k_weekCycles = 604800 * 100;

LatLon lf_where(const LiveAct& act)
{
    return LatLon{act.lat, act.lon};
}

// Another taxiing act in the simulator within 1.2 x the sum of both half spans.
bool lf_inTaxiingActsWay(const LiveAct& act)
{
    for (const LiveAct& other : g_liveActs) {
        if (!other.onGround || other.phase != Taxi || other.status != InSim || other.objectId == act.objectId)
            continue;
        // The radii are compared directly with a distance in nautical miles and must be in that
        // unit: two radii of 0.01 block each other up to 0.024.
        if (gf_distanceNm(lf_where(act), lf_where(other)) <= 1.2 * (act.radius + other.radius))
            return true;
    }
    return false;
}

bool lf_hold(LiveAct& act)
{
    if (lf_inTaxiingActsWay(act)) {
        act.holding = 0;
        act.holdStartCycle = 0;
        return false;
    }
    const int32_t now = g_cycleCount.load();
    if (act.holding) {
        // 6000 cycles of 10 ms are a minute and the division drops the remainder, so a limit of 5
        // refuses only from 36000 cycles on. holdStartCycle is set on the first hold alone, which
        // makes repeated holds add up.
        if ((now - act.holdStartCycle) / 6000 > MAX_HOLDING_MINUTES.value())
            return false;
    } else {
        act.holdStartCycle = now;
    }
    act.holding = 1;
    PosEntry e = act.buffer.at(0);
    e.groundSpeed = 0;
    e.stationary = 1;
    e.dueCycle += 300;
    act.buffer.push_back(e);
    // Should the act leave the holding phases with this value, its next dry call ends the supply
    // instead of starting a fresh series.
    act.extrapolationCount = 1;
    return true;
}

int32_t lf_guessesAllowed(const LiveAct& act)
{
    if (!lf_categoryTaken(act.category))
        return 0;
    if (act.onGround)
        return act.phase == Parked ? 1 : 10;
    if (g_autoRangeAtAirport.load())
        return 0;
    const UserAircraft user = gf_userSnapshotCopy();
    const LatLon userAt{user.lat, user.lon};
    if (!userAt.hasPosition())
        return 8;
    // The half mile keeps guesses away from the edge of the range: with a range of 40 the act must
    // be closer than 39.5.
    return gf_distanceNm(lf_where(act), userAt) < g_trafficRangeNm.load() - 0.5 ? 8 : 0;
}

// Guessed speed (kt) and vertical speed (fpm) on the ground.
void lf_groundGuess(const LiveAct& act, PosEntry& e)
{
    // Each guess starts from the speed of the one before once that has become the front entry. A
    // roll-out from 145 kt thus runs 100, 80, 60, 30, 20 and stays at 20, while a take-off from 30
    // kt runs 40, 80, 110, 150, 170, 180.
    const double g0 = e.groundSpeed;
    if (act.rollingOut) {
        e.groundSpeed = g0 >= 140 ? 100 : g0 >= 100 ? 80 : g0 >= 80 ? 60 : g0 >= 60 ? 30 : 20;
        e.verticalSpeed = 0;
    } else if (act.takeOffRoll) {
        if (g0 <= 30) {
            e.groundSpeed = 40;
        } else if (g0 <= 60) {
            e.groundSpeed = 80;
        } else if (g0 <= 100) {
            e.groundSpeed = 110;
        } else if (g0 <= 140) {
            e.groundSpeed = 150;
            e.verticalSpeed = 600;
        } else if (g0 <= 160) {
            e.groundSpeed = 170;
            e.verticalSpeed = 1200;
        } else {
            e.groundSpeed = 180;
            e.verticalSpeed = 2400;
        }
    } else {
        e.groundSpeed = 0;
        e.stationary = 1;
    }
}

}  // namespace

bool extrapolate(LiveAct& act)
{
    // Arrival comes before the count is looked at, so the allowance and the entry below use the
    // phase that arriveAtStand leaves behind.
    if (act.phase == TaxiToStand) {
        arriveAtStand(act);
    } else if (act.phase == PushedBack || (act.phase == Taxi && !act.takeOffRoll && !act.rollingOut)) {
        return lf_hold(act);
    }
    const int32_t count = act.extrapolationCount;
    if (count < 0)
        return false;
    if (count == 1) {
        act.extrapolationCount = -1;
        return false;
    }
    if (count > 1) {
        addExtrapolatedEntry(act, count - 1);
        return true;
    }
    const int32_t allowed = lf_guessesAllowed(act);
    if (allowed <= 0)
        return false;
    addExtrapolatedEntry(act, allowed);
    return true;
}

void addExtrapolatedEntry(LiveAct& act, int32_t count)
{
    act.extrapolationCount = count;
    const PosEntry& front = act.buffer.at(0);
    PosEntry e = front;
    const int32_t s = act.onGround ? 3 : 8;
    if (front.stationary || act.phase == Parked) {
        e.stationary = 1;
        e.groundSpeed = 0;
    } else {
        if (act.onGround) {
            lf_groundGuess(act, e);
        } else {
            const double g0 = front.groundSpeed;
            // With an allowance of 8 the first five approach guesses keep the speed and the last
            // three lose a tenth each, 140 kt becoming 126, 113.4 and 102.06. The floor of 1 keeps
            // the speed above zero, so the act still moves.
            if (act.onApproach)
                e.groundSpeed = count < 4 ? g0 : std::max(g0 * 90 / 100, 1.0);
            else
                e.groundSpeed = std::max(g0 * 95 / 100, 1.0);
        }
        if (e.groundSpeed > 0) {
            // An hour has 360000 cycles, so cycles times knots over that is nautical miles: 8 s at
            // 180 kt give 0.4, converted to feet for the call.
            const LatLon p = gf_destinationPoint(front.position(), act.heading,
                                                 s * 100 * e.groundSpeed * k_feetPerNm / 360000);
            e.lat = p.lat;
            e.lon = p.lon;
            e.stationary = p.lat == front.lat && p.lon == front.lon;
            bool vertical = false;
            if (act.onApproach && act.flareStage == 0) {
                e.verticalSpeed = -667;
                e.altitude -= s * 10.005;
                vertical = true;
            } else if (act.phase == TakeOff) {
                // This replaces a vertical speed set by lf_groundGuess. 1500 feet per minute are
                // 25 feet per second, so an 8 s step climbs 200 feet.
                e.verticalSpeed = 1500;
                e.altitude += s * 25;
                vertical = true;
            }
            if (vertical) {
                e.airborne = e.altitude > 0;
                if (e.altitude <= 0)
                    e.altitude = 0;
            }
        }
    }
    e.dueCycle += act.phase == Parked ? k_weekCycles : s * 100;
    if (act.phase == Parked) {
        // The stand counts as free for others while the act stays on it.
        act.seenAtStand = 0;
        if (act.standId != 0) {
            if (Parkpos* stand = gf_standByNumber(act.standId))
                stand->occupied = 0;
        }
    }
    act.buffer.push_back(e);
}
