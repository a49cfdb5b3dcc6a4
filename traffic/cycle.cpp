// The traffic cycle: the engine's clock, its pacing of removals and creations
// towards the simulator link, and the hand-over of the live positions.

#include "traffic/cycle.h"

#include <algorithm>

#include "foundation/geometry.h"
#include "foundation/log.h"
#include "parking/parking.h"
#include "realtraffic/query_box.h"
#include "simlink/sim_client.h"
#include "simlink/sim_ids.h"
#include "simlink/user_aircraft.h"
#include "traffic/creation_gate.h"
#include "traffic/flight_phases.h"
#include "traffic/intake.h"
#include "traffic/motion.h"
#include "traffic/traffic.h"

namespace {

void lf_stepInSim(LiveAct& act)
{
    // An empty buffer counts as due: nextPosMain then extrapolates or removes.
    if (act.buffer.empty() || g_cycleCount >= act.buffer.front().dueCycle) {
        nextPosMain(act);
        act.verticalSpeed = act.legVerticalSpeed / 60;
        const bool stationary = !act.buffer.empty() && act.buffer.front().stationary;
        act.airspeed = stationary ? 0 : act.legSpeed;
    }
    if (act.status != InSim)
        return;
    if (act.buffer.empty() || !act.buffer.front().stationary)
        moveOneCycle(act);
    if (act.objectId != 0)
        g_positionBack->push_back(PosUpdate{act.lat, act.lon, act.pitch, act.bank, act.heading, act.altitude,
                                            act.verticalSpeed, act.airspeed, static_cast<uint32_t>(act.objectId)});
}

// One removal every 10 cycles, one creation every 50 (live first); statics are
// placed only in a creation slot no live creation used.
void lf_paceRequests(int32_t n)
{
    if (n % 10 != 0)
        return;
    if (!g_removeQueue.empty()) {
        gf_queueRemoval(g_removeQueue.front());
        g_removeQueue.pop_front();
    }
    if (n % 50 != 0)
        return;
    if (!g_liveCreateQueue.empty()) {
        const CreateRequest& request = g_liveCreateQueue.front();
        gf_queueCreation(request);
        // Noted so that a creation the simulator never reports can be given up.
        for (LiveAct& act : g_liveActs)
            if (act.id == request.actId && act.status == CreationRequested)
                act.createSentCycle = n;
        g_liveCreateQueue.pop_front();
        return;
    }
    if (!g_staticCreateQueue.empty()) {
        gf_queueCreation(g_staticCreateQueue.front());
        g_staticCreateQueue.pop_front();
    }
    if (!g_staticCandidates.empty())
        gf_placeNextStatic();
}

// The newest creation decision becomes a request.
void lf_buildPendingRequest()
{
    if (g_pendingCreateIds.empty())
        return;
    const int32_t id = g_pendingCreateIds.back();
    g_pendingCreateIds.pop_back();
    auto it = std::find_if(g_liveActs.begin(), g_liveActs.end(), [id](const LiveAct& a) {
        return static_cast<uint32_t>(a.id) == static_cast<uint32_t>(id);
    });
    if (it == g_liveActs.end())
        return;
    const LiveAct& act = *it;
    CreateRequest r;
    r.initPos.Latitude = act.lat;
    r.initPos.Longitude = act.lon;
    r.initPos.Altitude = act.altitude;
    r.initPos.Pitch = act.pitch * k_radToDeg;
    r.initPos.Bank = act.bank * k_radToDeg;
    r.initPos.Heading = act.heading * k_radToDeg;
    r.initPos.OnGround = (!act.buffer.empty() && !act.buffer.front().airborne) ? 1 : 0;
    r.initPos.Airspeed = 0;
    r.callsign = act.identity.callsign;
    r.liveryTitle = act.liveryTitle;
    r.actId = act.id;
    g_liveCreateQueue.push_back(std::move(r));
}

void lf_requestNearbyGroundData(int32_t n)
{
    const int32_t every = g_flareActive ? 20 : 100;
    if (n % every != 0 || g_simConnectFailed.load())
        return;
    std::lock_guard lock(g_simConnectMutex);
    if (gf_requestAcInRange(g_trafficRangeMetres.load()) != S_OK) {
        gf_logWarning("SimConnect request ac within range fails");
        gf_countSimConnectError();
    }
}

}  // namespace

void lf_handOverPositions()
{
    std::unique_lock lock(g_simConnectMutex, std::try_to_lock);
    if (!lock.owns_lock()) {
        if (g_frameRate.load() <= 50) {
            g_positionBack->clear();
            return;
        }
        lock.lock();
    }
    std::swap(g_positionBack, g_positionFront);
    g_positionBack->clear();
}

void lf_stepLiveActs()
{
    for (LiveAct& act : g_liveActs) {
        if (act.status == InSim)
            lf_stepInSim(act);
        else if (act.status == WaitingForCreation)
            lf_creationGate(act);
    }
    std::erase_if(g_liveActs, [](const LiveAct& a) { return a.deleteFlag != 0; });
    // Ground data serve every act at once: asked often while any act flares.
    g_flareActive = gf_someActFlaring();
    lf_handOverPositions();
}

void gf_trafficCycle()
{
    const int32_t n = g_cycleCount;
    gf_processSimMsgs();
    lf_stepLiveActs();
    lf_paceRequests(n);
    lf_takeRtRecords();
    lf_buildPendingRequest();
    lf_requestNearbyGroundData(n);
    if (n % 100 == 0)
        gf_setUserSnapshot(gf_requestUserAircraft());
    g_cycleCount = n + 1;
}
