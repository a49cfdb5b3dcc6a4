// Leaving a stand: forward out of it, or tail first with an optional turn of
// 90 degrees to the side the reported nose turns to.

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "foundation/geometry.h"
#include "foundation/log.h"
#include "foundation/settings_catalogue.h"
#include "parking/parking.h"
#include "simlink/sim_ids.h"
#include "simlink/sim_queues.h"
#include "traffic/controls.h"
#include "traffic/flight_phases.h"
#include "traffic/motion.h"
#include "traffic/traffic.h"

namespace {

// Cycles to cover the distance at the speed, kept inside int32.
int32_t lf_cyclesAt(double distanceNm, double knots)
{
    // Distance over speed gives hours, and the factor counts 100 cycles per second: 0.1 nm at 5
    // knots is 0.02 h, so 7200 cycles or 72 seconds.
    const double cycles = distanceNm / knots * 360000;
    // The negated test also catches NaN, as from 0 nm at 0 knots, and the infinity of a zero
    // speed, so the conversion below gets a value that fits.
    if (!(cycles < 1e9))
        return 1'000'000'000;
    return static_cast<int32_t>(std::lround(std::max(cycles, 0.0)));
}

PosEntry lf_pushEntry(const LatLon& at, double knots, int32_t due)
{
    PosEntry e;
    e.lat = at.lat;
    e.lon = at.lon;
    e.groundSpeed = knots;
    e.dueCycle = due;
    return e;
}

double lf_wrapTwoPi(double a)
{
    // std::fmod keeps the sign of its input, so a negative remainder needs one full turn added:
    // -90 degrees becomes 270.
    a = std::fmod(a, 2 * k_pi);
    return a < 0 ? a + 2 * k_pi : a;
}

// A turn flag left from the taxi to the stand would steer the nose on the way out.
void lf_forgetGroundTurn(LiveAct& act)
{
    act.groundTurning = 0;
    act.groundTurnDeg = 0;
}

void lf_leavingStandLights(const LiveAct& act)
{
    // In the order that lf_lights in traffic/sim_messages.cpp uses, nav, beacon, taxi and logo
    // lights are on, and landing lights, strobes and cabin are off.
    gf_queueLightStates(act.objectId, LightStates{1, 1, 0, 1, 0, 1, 0});
}

}  // namespace

void pullOut(LiveAct& act)
{
    act.leaveStandPending = 0;
    act.extrapolationCount = 0;
    lf_forgetGroundTurn(act);
    const LatLon p = gf_destinationPoint(LatLon{act.standLat, act.standLon}, act.standHeading,
                                         2 * act.radius * k_feetPerNm);
    // Entry 0 stays as the start of the path, so the buffer must not be empty: at() throws
    // otherwise. The resize drops the reported positions behind it.
    act.buffer.at(0).groundSpeed = act.pushSpeed;
    act.buffer.resize(1);
    const int32_t now = g_cycleCount.load();
    act.buffer.push_back(
        lf_pushEntry(p, act.pushSpeed, now + lf_cyclesAt(gf_distanceNm(LatLon{act.lat, act.lon}, p), act.pushSpeed)));
    act.previousPhase = act.phase;
    act.phase = Taxi;
    act.legTrack = act.heading;
    lf_leavingStandLights(act);
    gf_queueClientEvent(act.objectId, EVT_ENGINE_AUTO_START, 0);
    setThrottle(act, 0);
    setFlaps(act, 1);
    if (LOG.value())
        gf_logLine(fmt::format("{:8}: {:8} pulling out", gf_standIdText(act.standId), act.identity.callsign));
}

void pushBack(LiveAct& act)
{
    act.extrapolationCount = 0;
    lf_forgetGroundTurn(act);
    // The tail's direction out of the stand: a stand heading of 90 degrees gives 270.
    const double r = lf_wrapTwoPi(act.standHeading + k_pi);
    const Parkpos* stand = gf_standByNumber(act.standId);
    if (stand == nullptr) {
        // No path: the act follows its reported positions, and has left.
        act.leaveStandPending = 0;
        return;
    }
    const LatLon here{act.lat, act.lon};
    const LatLon p1 = gf_destinationPoint(here, r, 2.5 * stand->radius * k_feetPerNm);
    act.buffer.at(0).groundSpeed = act.pushSpeed;
    act.legTrack = act.heading;
    const int32_t now = g_cycleCount.load();
    const int32_t t1 = lf_cyclesAt(gf_distanceNm(here, p1), act.pushSpeed);
    act.buffer.resize(1);
    act.buffer.push_back(lf_pushEntry(p1, act.pushSpeed, now + t1));
    insertMidpoint(act);

    const double side = act.radius * k_feetPerNm;
    // p2 and p3 lie one act radius to either side of p1, at right angles to the push line, one for
    // each turn.
    const LatLon p2 = gf_destinationPoint(p1, lf_wrapTwoPi(r + k_pi / 2), side);
    const LatLon p3 = gf_destinationPoint(p1, lf_wrapTwoPi(r - k_pi / 2), side);
    const PosEntry& mid = act.buffer.at(1);
    // The slanted way from the midpoint is longer than the remaining half of the line, so the turn
    // entry falls due after p1. With t1 = 1000 and 600 cycles from the midpoint to p2, p1 is due
    // at now + 1000 and the turn at now + 1100.
    const int32_t due = now + t1 / 2 + lf_cyclesAt(gf_distanceNm(mid.position(), p2), act.pushSpeed);
    // Only one branch can be in the buffer: p3 goes in, while p2 waits here with the same due
    // cycle, so that either can take the last place.
    act.pendingPushEntry = lf_pushEntry(p2, act.pushSpeed, due);
    act.buffer.push_back(lf_pushEntry(p3, act.pushSpeed, due));

    lf_leavingStandLights(act);
    act.previousPhase = act.phase;
    act.phase = PushBack;
    act.pushStage = 2;
}
