// One 10-ms step of a live act: position on the straight leg or the curve,
// heading steering, the take-off rotation and climb-out, the landing flare.

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "foundation/log.h"
#include "parking/parking.h"
#include "traffic/controls.h"
#include "traffic/motion.h"
#include "traffic/traffic.h"

namespace {

// Advances one act by one cycle, horizontally first and then in height and attitude. The segment
// start supplies the position steps or the curve; this code only spends them. A take-off has its
// own countdown in lf_takeOffStep, while the other phases pass through lf_flareStages, which may
// replace the steps, and then lf_integrate, which applies them in the same cycle. Pitch is
// negative with the nose up, so climbing and flaring lower its value.
constexpr double k_twoPi = 2 * k_pi;
constexpr double k_flarePitch = -4 * k_degToRad;

// Turns the heading toward the target bearing (radians) by at most legTurnRate,
// never past the target.
void lf_steerToward(LiveAct& act, double target)
{
    const double h = act.heading * k_radToDeg;
    const double t = target * k_radToDeg;
    // Within half a degree the heading is left alone.
    if (std::abs(h - t) <= 0.5)
        return;
    // Clockwise means the target lies less than 180 degrees ahead. From 350 to 10 the second half
    // applies, since 10 <= 170, and the heading rises through north.
    const bool clockwise = h <= 180 ? (h < t && t < h + 180) : (t >= h || t <= h - 180);
    const double remaining = std::abs(gf_angleDiff(act.heading, target));
    const double step = std::min(act.legTurnRate, remaining);
    act.heading += clockwise ? step : -step;
    if (act.heading >= k_twoPi)
        act.heading -= k_twoPi;
    else if (act.heading < 0)
        act.heading += k_twoPi;
}

void lf_moveHorizontally(LiveAct& act)
{
    if (!act.curve.isSet()) {
        switch (act.phase) {
        case PushBack:
        case PushedBack:
        case Taxi:
            if (act.groundTurning)
                lf_steerToward(act, act.legTrack);
            break;
        case TaxiToStand:
            lf_steerToward(act, act.legTrack);
            break;
        default:
            act.heading += act.headingStep;
            if (act.heading > k_twoPi)
                act.heading -= k_twoPi;
            else if (act.heading < 0)
                act.heading += k_twoPi;
            break;
        }
        // A pushed-back act may still turn on the spot here, but it keeps its position.
        if (act.phase != PushedBack) {
            act.lat += act.latStep;
            act.lon += act.lonStep;
        }
        return;
    }
    // The cap keeps the progress inside the range positionAt accepts, so an act whose next segment
    // starts late waits at the end of the curve.
    act.curveProgress = std::min(act.curveProgress + act.curveProgressStep, 0.999999);
    const CurvePoint p = positionAt(act.curve, act.curveProgress);
    // The act keeps its last position and heading for this cycle.
    if (!p.ok) {
        gf_logWarning(fmt::format("{} error in curve at index: {:.2F}", act.identity.callsign, act.curveProgress));
        return;
    }
    act.lat = p.position.lat;
    act.lon = p.position.lon;
    double target = p.heading;
    if (act.phase == PushBack) {  // the tail leads
        target += k_pi;
        if (target >= k_twoPi)
            target -= k_twoPi;
    }
    lf_steerToward(act, target);
}

// Rotation, then climb-out with the altitude step growing in stages.
void lf_takeOffStep(LiveAct& act)
{
    // A positive counter is the rotation, zero is a cycle without climb, and negative values count
    // the cycles of the climb-out.
    act.takeOffCounter -= 1;
    const int32_t counter = act.takeOffCounter;
    if (counter > 0) {
        act.onGround = 0;
        if (act.pitch > act.rotationPitch)
            act.pitch += act.pitchStep;
        return;
    }
    act.bank += act.bankStep;
    if (act.pitch > act.climbPitch)
        act.pitch += (act.climbPitch - act.rotationPitch) / act.climbSteps;
    if (counter == 0)
        return;
    // The climb builds up over about three seconds: a tenth of altitudeStep for 99 cycles, a fifth
    // for 100 and half for 100, then the full step from -300 on.
    if (counter >= -99) {
        act.altitude += act.altitudeStep / 10;
    } else if (counter >= -199) {
        act.altitude += act.altitudeStep / 5;
    } else if (counter >= -299) {
        act.altitude += act.altitudeStep / 2;
    } else if (counter == -300) {
        // The counter passes -300 once per climb-out, so the gear command is sent a single time.
        setGear(act, false);
        act.altitude += act.altitudeStep;
    } else {
        act.altitude += act.altitudeStep;
        if (act.pitch <= act.climbPitch) {
            // Both the climb attitude and 800 of height are needed to leave the take-off. From the
            // next cycle lf_integrate takes over and adds pitchStep, so it has to be zero to hold
            // the attitude.
            act.pitchStep = 0;
            if (act.heightAgl >= 800) {
                setThrottle(act, act.category == 5 ? 4 : 3);
                act.previousPhase = act.phase;
                act.phase = Airborne;
                act.takeOffCounter = 1;
            }
        }
    }
}

void lf_flareStages(LiveAct& act)
{
    // The negated comparison also stops here when the height is NaN.
    if (!(act.heightAgl <= 400) || !act.onApproach || act.onGround)
        return;
    // The front entry's vertical speed is kept in line with the altitude step: -0.1 per 10 ms is
    // about -600 per minute. The buffer may have run dry, hence the check.
    auto frontVs = [&](double fpm) {
        if (!act.buffer.empty())
            act.buffer.front().verticalSpeed = fpm;
    };
    switch (act.flareStage) {
    case 0: {
        // The main-loop thread writes the park airport, so it reads it without the lock.
        if (!act.groundElevationKnown && !g_parkAirport.code.empty()) {
            act.groundElevation = g_parkAirport.alt;
            act.groundElevationKnown = 1;
        }
        // The lower of the two heights starts the flare. With staticCg 5, altitude 135 and
        // elevation 100, the 35 over the runway is enough even if heightAgl still says 60.
        act.heightOverRunway = act.groundElevationKnown ? act.altitude - act.groundElevation : act.heightAgl;
        if (std::min(act.heightAgl, act.heightOverRunway) <= act.staticCg + 30) {
            act.pitchStep = (k_flarePitch - act.pitch) / act.flareSteps;
            act.altitudeStep = -0.1;
            frontVs(-601);
            act.flareStage = 1;
            g_flareActive = true;
        }
        break;
    }
    case 1:
        // Later stages go by heightAgl alone. At most one stage is passed per cycle, so an act
        // that is already very low still gets each change in turn.
        if (act.heightAgl <= act.staticCg + 20) {
            act.groundElevationKnown = 0;
            act.altitudeStep = -0.075;
            frontVs(-450);
            act.flareStage = 2;
        }
        break;
    case 2:
        if (act.heightAgl <= act.staticCg + 10) {
            act.groundElevationKnown = 0;
            setThrottle(act, 0);
            act.altitudeStep = -0.05;
            frontVs(-300);
            act.flareStage = 3;
        }
        break;
    case 3:
        if (act.heightAgl <= act.staticCg + 3) {
            act.groundElevationKnown = 0;
            act.altitudeStep = -0.025;
            frontVs(-150);
            act.flareStage = 4;
        }
        break;
    default:
        break;
    }
}

void lf_integrate(LiveAct& act)
{
    // This test comes before flareStage, which is still above 0 after touchdown; the other order
    // would keep lowering an act that is already on the ground.
    if (act.deRotating) {
        act.pitch += act.pitchStep;
        if (act.pitch > act.staticPitch) {  // the nose came down past its parked attitude
            act.pitch = act.staticPitch;
            act.pitchStep = 0;
            act.bank = 0;
            act.bankStep = 0;
            act.deRotating = 0;
            // Clearing flareStage here ends the landing, and the following cycles take the plain
            // onGround branch.
            act.flareStage = 0;
        }
        act.bank += act.bankStep;
    } else if (act.flareStage > 0) {
        // Pitch is held at the flare limit of 4 degrees nose up, however long the act floats.
        act.pitch = std::max(act.pitch + act.pitchStep, k_flarePitch);
        act.bank += act.bankStep;
        act.altitude += act.altitudeStep;
    } else if (act.onGround) {
        // On the ground the attitude is pinned, so leftover steps from the air have no effect.
        act.pitch = act.staticPitch;
        act.bank = 0;
    } else {
        act.pitch += act.pitchStep;
        act.bank += act.bankStep;
        act.altitude += act.altitudeStep;
    }
}

}  // namespace

void moveOneCycle(LiveAct& act)
{
    lf_moveHorizontally(act);
    if (act.phase == TakeOff) {
        lf_takeOffStep(act);
    } else {
        lf_flareStages(act);
        lf_integrate(act);
    }
    // Steps across the 180-degree meridian leave the longitude just out of range, and one
    // correction brings it back.
    if (act.lon > 180)
        act.lon -= 360;
    else if (act.lon < -180)
        act.lon += 360;
}
