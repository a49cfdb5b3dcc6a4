// The request queues towards the simulator and the position double buffer.

#include "simlink/sim_queues.h"

std::mutex g_simConnectMutex;
std::vector<CreateRequest> g_simCreateRequests;
std::vector<int32_t> g_simRemoveRequests;
std::vector<SimClientEvent> g_simClientEvents;

static std::vector<PosUpdate> s_positionBuffers[2];
std::vector<PosUpdate>* g_positionBack = &s_positionBuffers[0];
std::vector<PosUpdate>* g_positionFront = &s_positionBuffers[1];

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
