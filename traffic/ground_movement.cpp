// Ground legs of a live act: leaving the stand, the push-back stages, the
// throttle by taxi and take-off speed, the level attitude and the start of
// the take-off roll and of the rotation.

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "foundation/log.h"
#include "foundation/settings_catalogue.h"
#include "parking/learning.h"
#include "parking/parking.h"
#include "simlink/sim_ids.h"
#include "simlink/sim_queues.h"
#include "traffic/categories.h"
#include "traffic/controls.h"
#include "traffic/flight_phases.h"
#include "traffic/motion.h"
#include "traffic/removal.h"
#include "traffic/traffic.h"

namespace {

// Prepares and sets up the ground segments of a live act. prepareGroundLeg first does what the
// phase asks for, such as ending a push stage, leaving the stand or treating a turn, and then
// retimes the leg; setUpGroundLeg turns the front and next entries into throttle, attitude, leg
// speed and per-cycle steps, and may start the rotation. The take-off builds on the takeOffRoll
// flag, which beginTakeOffRoll sets and lf_rotationCheck requires before startRotation moves the
// act to TakeOff. Setting up a leg needs at least two buffer entries.
inline constexpr CategoryValues k_rotationSpeedKnots{90, 110, 140, 150, 220, 0};

void lf_setPhase(LiveAct& act, int32_t phase)
{
    act.previousPhase = act.phase;
    act.phase = phase;
}

// Phase 0: the straight part of the push is done, or the whole push.
void lf_pushStageDone(LiveAct& act)
{
    // A stage of 2 drops to 1 and begins the turning part, a stage of 1 drops to 0 and ends the
    // push, and a higher one only counts down.
    act.pushStage -= 1;
    if (act.pushStage == 1) {
        if (act.pushTurnKnown) {
            if (act.pushTurnClockwise)
                act.buffer.back() = act.pendingPushEntry;
            startCurve(act);
            // Set after startCurve, so that 90 stands whatever that call stored.
            act.curveTurnDeg = 90;
        } else {
            act.buffer.pop_back();  // no side point: the push stays straight
        }
        return;
    }
    if (act.pushStage > 0)
        return;
    act.legTrack = act.heading;
    gf_queueClientEvent(act.objectId, EVT_ENGINE_AUTO_START, 0);
    setThrottle(act, 0);
    setFlaps(act, 1);
    lf_setPhase(act, PushedBack);
    act.pushStage = 1;
    act.pushedBackDistance = 900;  // nothing measured yet
    act.extrapolationCount = 0;
    act.leaveStandPending = 0;
}

void lf_leaveStand(LiveAct& act)
{
    act.lateWindow = act.takeOffRoll ? 5000 : 3000;
    act.earlyWindow = 3000;
    if (!act.leaveStandPending)
        return;
    const LatLon stand{act.standLat, act.standLon};
    const PosEntry& last = act.buffer.back();
    // Both angles are in radians and the difference is folded into half a turn either way. With
    // the stand heading 350 degrees, a bearing of 20 gives -330, folded to 30, and the act pulls
    // out; a bearing of 190 gives -160 and it is pushed back. Rounding makes 89.6 count as 90, a
    // push-back.
    double d = (stand.bearingTo(last.position()) - act.standHeading) * k_radToDeg;
    d = std::remainder(d, 360.0);
    if (d <= -180)
        d += 360;
    if (std::abs(std::round(d)) < 90)
        pullOut(act);
    else
        pushBack(act);
}

void lf_takeOffThrottle(LiveAct& act)
{
    if (act.category == k_catRotorcraft) {
        setThrottle(act, 4);
        return;
    }
    // Either entry can reach a step, the next one needing 5 kt more, so the throttle rises ahead
    // of the speed: 18 kt now and 26 kt next select 2.
    const double g0 = act.buffer.at(0).groundSpeed;
    const double g1 = act.buffer.at(1).groundSpeed;
    if (g0 >= 25 || g1 >= 30)
        setThrottle(act, 4);
    else if (g0 >= 20 || g1 >= 25)
        setThrottle(act, 2);
    else if (g0 >= 15 || g1 >= 20)
        setThrottle(act, 1);
    else
        setThrottle(act, 0);
}

void lf_rotationCheck(LiveAct& act, int32_t n)
{
    if (!act.takeOffRoll || act.phase == TakeOff || act.buffer.at(0).groundSpeed < 43)
        return;
    bool allClimbing = true;
    for (size_t i = 1; i < act.buffer.size(); ++i)
        allClimbing = allClimbing && act.buffer[i].verticalSpeed > 256;
    const bool airborne = allAirborneAhead(act);
    // Without a climb above 256 feet per minute in every later entry, the act rotates only when
    // all of them are airborne and at rotation speed.
    if (!allClimbing) {
        if (!allAboveVrAhead(act) || !airborne)
            return;
        act.altitudeStep = act.climbCap;
    } else {
        // The climb to the next entry is spread over the n cycles of the leg, so 50 feet over 200
        // cycles give 0.25 per cycle. The floor of 0.1 foot keeps the step positive when that
        // entry is not higher.
        act.altitudeStep = airborne ? std::max(act.buffer.at(1).altitude - act.altitude, 0.1) / n : act.climbCap;
    }
    startRotation(act);
}

}  // namespace

void prepareGroundLeg(LiveAct& act)
{
    switch (act.phase) {
    case PushBack:
        lf_pushStageDone(act);
        break;
    case PushedBack:
        break;
    case Parked:
        lf_leaveStand(act);
        break;
    default:
        if (!act.buffer.at(1).stationary)
            groundTurnTreatment(act);
        stopCheck(act);
        break;
    }
    // Retiming comes last because the phase handling above may replace or drop buffer entries.
    retimeGroundLeg(act);
}

void setUpGroundLeg(LiveAct& act)
{
    if (act.phase == Airborne || act.phase == Parked) {
        lf_setPhase(act, Taxi);  // the throttle stays as it is
    } else if (act.takeOffRoll) {
        lf_takeOffThrottle(act);
    } else if (act.rollingOut) {
        rollOutStep(act);
    } else {
        setThrottle(act, act.category == k_catRotorcraft ? 4 : 0);
    }
    if (!act.rollingOut && !act.takeOffRoll)
        lf_relaxWindows(act);
    // A flare or a take-off has its own pitch movement under way, which levelling here would cut
    // off.
    if (act.flareStage == 0 && act.phase != TakeOff) {
        act.pitch = act.staticPitch;
        act.bank = 0;
        act.pitchStep = 0;
        act.bankStep = 0;
    }
    const PosEntry& next = act.buffer.at(1);
    // At least a quarter of a second, so an entry that is due or overdue causes neither a division
    // by zero nor a negative step.
    const int32_t n = std::max(next.dueCycle - g_cycleCount.load(), 25);
    if (act.curve.isSet())
        act.curveProgressStep = 1.0 / n;
    // The push moves the act tail first, hence the negative speed.
    act.legSpeed = act.phase == PushBack ? -next.groundSpeed : next.groundSpeed;
    // Must follow the levelling above, since startRotation computes its pitch step from the
    // current pitch and the levelling would set that step back to zero.
    lf_rotationCheck(act, n);
}

bool allAirborneAhead(const LiveAct& act)
{
    // The front entry is left out. With no entry after it the answer is true, and an empty buffer
    // is not allowed.
    return std::all_of(act.buffer.begin() + 1, act.buffer.end(), [](const PosEntry& e) { return e.airborne != 0; });
}

bool allAboveVrAhead(const LiveAct& act)
{
    // A category whose table value is 0 passes at any speed that is not negative, so only the
    // airborne test holds it back.
    const double vr = k_rotationSpeedKnots.at(static_cast<size_t>(act.category));
    return std::all_of(act.buffer.begin() + 1, act.buffer.end(), [vr](const PosEntry& e) { return e.groundSpeed >= vr; });
}

void setUpTakeOffRoll(LiveAct& act, int32_t throttleIndex)
{
    act.takeOffRoll = 1;
    setThrottle(act, throttleIndex);
    if (act.category != k_catRotorcraft)
        gf_queueClientEvent(act.objectId, EVT_SPOILERS, 0);
    setFlaps(act, 1);
    act.onApproach = 0;
    act.landedHere = 0;
    act.climbConfigSet = 0;
    gf_queueLightStates(act.objectId, LightStates{1, 1, 1, 1, 1, 1, 0});
    act.lateWindow = 5000;
    act.earlyWindow = 3000;
}

void beginTakeOffRoll(LiveAct& act)
{
    if (act.towed)
        gf_logWarning("towed aircraft takes-off?");
    // The roll starts at throttle 0; lf_takeOffThrottle raises it as the entries get faster.
    setUpTakeOffRoll(act, 0);
    if (!act.identity.airline.empty())
        gf_learnSoftOption(act, true);
}

void startRotation(LiveAct& act)
{
    act.takeOffCounter = act.rotationSteps;
    // Spreads the pitch change evenly over rotationSteps, which must not be zero: 10 units over
    // 200 steps are 0.05 each.
    act.pitchStep = (act.rotationPitch - act.pitch) / act.rotationSteps;
    act.bank = 0;
    act.bankStep = 0;
    // An act can get here without a recorded roll, as in a touch-and-go, and is given the roll's
    // lights, flaps and windows first.
    if (!act.takeOffRoll)
        beginTakeOffRoll(act);
    lf_setPhase(act, TakeOff);
    if (LOG.value()) {
        const AcRoute& route = act.identity.route;
        const bool fromHere =
            !route.origin.empty() && !route.destination.empty() && route.origin == g_parkAirport.iata;
        gf_logIndented(fmt::format("{:8} took-off{}", act.identity.callsign, fromHere ? " to " + route.destination : ""));
    }
    // Clears the curve and the heading step, so the act lifts off straight ahead.
    act.curve.t0 = CurveSegment::kNone;
    act.curve.t1 = CurveSegment::kNone;
    act.curve.controlEast = CurveSegment::kNone;
    act.curve.controlNorth = CurveSegment::kNone;
    act.headingStep = 0;
    if (act.rollingOut) {  // a touch-and-go
        act.rollingOut = 0;
        act.onApproach = 0;
        act.landedHere = 0;
        // Has to come after beginTakeOffRoll, which sets the throttle to 0.
        setThrottle(act, 4);
        if (act.category != k_catRotorcraft)
            gf_queueClientEvent(act.objectId, EVT_SPOILERS, 0);
        setFlaps(act, 1);
    }
}
