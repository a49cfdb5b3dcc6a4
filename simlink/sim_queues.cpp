// The request queues towards the simulator and the position double buffer.

#include "simlink/sim_queues.h"

#include "simlink/sim_client.h"
#include "simlink/sim_ids.h"
#include "simlink/sim_link_internal.h"

// Gathers creations, removals and client events from other threads in vectors that the link's
// frame flush sends later, and holds the two position buffers. The producers append under
// g_simConnectMutex, so whatever one call adds stays together and in order. The mutex is not
// recursive, so code that already holds it must not call them.
std::mutex g_simConnectMutex;
std::vector<CreateRequest> g_simCreateRequests;
std::vector<int32_t> g_simRemoveRequests;
std::vector<SimClientEvent> g_simClientEvents;

std::vector<PosUpdate> g_positionBuffers[2];
std::vector<PosUpdate>* g_positionBack = &g_positionBuffers[0];
std::vector<PosUpdate>* g_positionFront = &g_positionBuffers[1];

std::vector<SentPacket> g_sentPackets;
std::vector<uint32_t> g_newObjectIds;
std::vector<uint32_t> g_askedObjectIds;
std::atomic<bool> g_simConnectFailed{false};

void gf_queueCreation(const CreateRequest& request)
{
    std::lock_guard lock(g_simConnectMutex);
    g_simCreateRequests.push_back(request);
}

void gf_queueRemoval(int32_t objectId)
{
    std::lock_guard lock(g_simConnectMutex);
    g_simRemoveRequests.push_back(objectId);
}

// Takes no lock itself: the caller must hold g_simConnectMutex, which lets several events be
// appended under one lock.
static void lf_appendEvent(int32_t objectId, uint32_t eventId, int32_t data)
{
    g_simClientEvents.push_back({static_cast<uint32_t>(objectId), eventId, data});
}

void gf_queueLightStates(int32_t objectId, const LightStates& states)
{
    // One lock spans all seven appends, so no other thread's event can land inside the set.
    std::lock_guard lock(g_simConnectMutex);
    lf_appendEvent(objectId, EVT_NAV_LIGHTS, states.nav);
    lf_appendEvent(objectId, EVT_BEACON_LIGHTS, states.beacon);
    lf_appendEvent(objectId, EVT_LANDING_LIGHTS, states.landing);
    lf_appendEvent(objectId, EVT_TAXI_LIGHTS, states.taxi);
    lf_appendEvent(objectId, EVT_STROBES, states.strobes);
    lf_appendEvent(objectId, EVT_LOGO_LIGHTS, states.logo);
    lf_appendEvent(objectId, EVT_CABIN_LIGHTS, states.cabin);
}

void gf_queueNavLights(int32_t objectId, int32_t value)
{
    std::lock_guard lock(g_simConnectMutex);
    lf_appendEvent(objectId, EVT_NAV_LIGHTS, value);
}

void gf_queueCabinLights(int32_t objectId, int32_t value)
{
    std::lock_guard lock(g_simConnectMutex);
    lf_appendEvent(objectId, EVT_CABIN_LIGHTS, value);
}

void gf_queueClientEvent(int32_t objectId, uint32_t eventId, int32_t data)
{
    std::lock_guard lock(g_simConnectMutex);
    lf_appendEvent(objectId, eventId, data);
}

void lf_releaseAndFreeze(int32_t objectId)
{
    std::lock_guard lock(g_simConnectMutex);
    // The release is sent at once while the freezes wait in the queue, so the simulator gets the
    // release first. Data 1 switches each freeze on.
    SimConnect_AIReleaseControl(g_hSimConnect, static_cast<uint32_t>(objectId), REQ_RELEASE_CONTROL);
    lf_appendEvent(objectId, EVT_FREEZE_LAT_LON, 1);
    lf_appendEvent(objectId, EVT_FREEZE_ALTITUDE, 1);
    lf_appendEvent(objectId, EVT_FREEZE_ATTITUDE, 1);
}

void gf_clearPositionUpdates()
{
    std::lock_guard lock(g_simConnectMutex);
    // Both buffers are emptied because either may hold positions; the pointers keep their present
    // roles.
    g_positionBack->clear();
    g_positionFront->clear();
}

void gf_resetSimQueues()
{
    std::lock_guard lock(g_simConnectMutex);
    // Cleared by index and not through the pointers, so the result is the same whichever way round
    // the pointers stood.
    g_positionBuffers[0].clear();
    g_positionBuffers[1].clear();
    g_positionBack = &g_positionBuffers[0];
    g_positionFront = &g_positionBuffers[1];
    g_simCreateRequests.clear();
    g_simRemoveRequests.clear();
    g_simClientEvents.clear();
    g_sentPackets.clear();
    g_newObjectIds.clear();
    g_askedObjectIds.clear();
}
