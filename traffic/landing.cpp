// Touchdown and roll-out of a live act, and the flag that makes the cycle ask
// for ground data more often while some act flares.

#include <cmath>
#include <mutex>

#include <fmt/format.h>

#include "foundation/log.h"
#include "foundation/settings_catalogue.h"
#include "parking/parking.h"
#include "simlink/sim_client.h"
#include "simlink/sim_ids.h"
#include "simlink/sim_queues.h"
#include "traffic/categories.h"
#include "traffic/controls.h"
#include "traffic/flight_phases.h"
#include "traffic/motion.h"
#include "traffic/traffic.h"

// Turns ground contact into a roll-out and tells whether some act is still flaring. onLanded
// records the touchdown heading and the per-cycle pitch and bank steps, which lf_integrate then
// spends while deRotating is set. rollOutStep compares later headings with that touchdown heading,
// so it relies on onLanded having run first. Handle positions go straight to SimConnect under
// g_simConnectMutex, whereas spoiler events and lights are queued.
void lf_setControls(const LiveAct& act, double spoilers, double lever)
{
    double values[3] = {spoilers, lever, lever};
    std::lock_guard lock(g_simConnectMutex);
    // A failure only costs the animation of the handles.
    (void)SimConnect_SetDataOnSimObject(g_hSimConnect, DEF_CONTROLS, static_cast<SIMCONNECT_OBJECT_ID>(act.objectId),
                                        0, 0, sizeof values, values);
}

bool gf_someActFlaring()
{
    // flareStage stays above 0 until de-rotation ends, so onGround is needed to leave out acts
    // that have already touched down.
    for (const LiveAct& act : g_liveActs) {
        if (act.status == InSim && act.flareStage > 0 && !act.onGround)
            return true;
    }
    return false;
}

void onLanded(LiveAct& act)
{
    // lf_takeOffStep clears onGround and counts takeOffCounter down, and a late ground report must
    // not overwrite either.
    if (act.status == Removing || act.phase == TakeOff)
        return;
    if (act.flareStage > 0 || act.onApproach) {
        act.deRotating = 1;
        act.rollingOut = 1;
        act.touchdownHeading = act.heading;
        act.onApproach = 0;
        act.landedHere = 1;
        if (LOG.value()) {
            const AcRoute& route = act.identity.route;
            const bool here = !route.origin.empty() && !route.destination.empty() &&
                              route.destination == g_parkAirport.iata;
            gf_logIndented(fmt::format("{:8} landed{}", act.identity.callsign, here ? " from " + route.origin : ""));
        }
        if (act.category != k_catRotorcraft)
            gf_queueClientEvent(act.objectId, EVT_SPOILERS, 16383);
        if (act.category != k_catLight)
            lf_setControls(act, 100, act.reversers ? -100 : 100);
        // The remaining attitude is spread evenly: a bank of 2 degrees over 100 steps gives -0.02
        // degrees per cycle.
        const int32_t steps = act.deRotationSteps;
        if (steps > 0) {
            act.pitchStep = (act.staticPitch - act.pitch) / steps;
            act.bankStep = -act.bank / steps;
        } else {
            gf_logWarning(fmt::format("{} ! onGround slots {:.1F}", act.identity.callsign, static_cast<double>(steps)));
            act.pitchStep = act.staticPitch;
            act.bankStep = 0;
        }
        g_liveCheckQueue.push_back(act.id);
    }
    // This also runs for a contact without approach or flare, which gets no roll-out.
    act.onGround = 1;
    act.altitudeStep = 0;
    act.takeOffCounter = 1;
}

void rollOutStep(LiveAct& act)
{
    const bool rotor = act.category == k_catRotorcraft;
    // The small tolerance lets a turn of exactly 15 degrees count despite rounding in the
    // conversion.
    if (std::abs(gf_angleDiff(act.touchdownHeading, act.heading)) * k_radToDeg >= 15 - 1e-9) {  // turned off the runway
        setFlaps(act, 0);
        act.rollingOut = 0;
        act.touchdownHeading = 0;
        setThrottle(act, rotor ? 4 : 0);
        if (!rotor)
            gf_queueClientEvent(act.objectId, EVT_SPOILERS, 0);
        if (act.category != k_catLight)
            lf_setControls(act, 0, 0);
        gf_queueLightStates(act.objectId, LightStates{1, 1, 0, 1, 0, 1, 1});
        return;
    }
    // Spoilers and reversers stay out above 90 knots. The buffer must hold an entry here, since
    // at(0) throws on an empty one.
    if (act.buffer.at(0).groundSpeed > 90)
        return;
    if (!rotor)
        gf_queueClientEvent(act.objectId, EVT_SPOILERS, 0);
    if (act.category != k_catLight)
        lf_setControls(act, 0, 0);
    setFlaps(act, 1);
}
