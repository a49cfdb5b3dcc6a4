// Least bodies of the traffic-engine services until the engine exists: the
// cycle drains the simulator messages and the live batch, no act is created.

#include <fmt/format.h>

#include "foundation/log.h"
#include "realtraffic/live_records.h"
#include "simlink/user_aircraft.h"
#include "traffic/intake.h"
#include "traffic/traffic.h"

void lf_takeRtRecord(RtLiveRecord&) {}

void gf_processSimMsgs()
{
    std::lock_guard lock(g_simMsgMutex);
    g_simMsgs.clear();
}

void gf_trafficCycle()
{
    gf_processSimMsgs();
    {
        std::lock_guard lock(g_liveBatchMutex);
        for (int i = 0; i < 2 && !g_liveBatch.empty(); ++i) {
            lf_takeRtRecord(g_liveBatch.back());
            g_liveBatch.pop_back();
        }
    }
    if (g_cycleCount % 100 == 0)
        gf_setUserSnapshot(gf_requestUserAircraft());
    ++g_cycleCount;
}

void gf_removeAct(Act& act)
{
    if (act.status == WaitingForCreation) {
        act.deleteFlag = 1;
        return;
    }
    act.status = Removing;
    if (act.objectId != 0)
        g_removeQueue.push_back(act.objectId);
    else
        gf_logLine(fmt::format("gf_removeAct: act {} has no object id", act.id));
}

static bool lf_cancelQueuedCreation(std::deque<CreateRequest>& queue, const std::string& callsign)
{
    const auto before = queue.size();
    std::erase_if(queue, [&](const CreateRequest& r) { return r.callsign == callsign; });
    return queue.size() != before;
}

bool gf_cancelQueuedLiveCreation(const std::string& callsign)
{
    const bool found = lf_cancelQueuedCreation(g_liveCreateQueue, callsign);
    if (found)
        std::erase_if(g_liveActs, [&](const LiveAct& a) {
            return a.status == CreationRequested && a.identity.callsign == callsign;
        });
    return found;
}

bool gf_cancelQueuedStaticCreation(const std::string& callsign)
{
    const bool found = lf_cancelQueuedCreation(g_staticCreateQueue, callsign);
    if (found)
        std::erase_if(g_staticActs, [&](const StaticAct& a) {
            return a.status == CreationRequested && a.identity.callsign == callsign;
        });
    return found;
}

void gf_applyMaxLive() {}

bool gf_staticDuplicatesLive(const StaticAct&, const LiveDuplicateRule&)
{
    return false;
}

void gf_removeStaticTwin(const LiveAct&) {}

void gf_avoidUserOnGround() {}

bool gf_avoidUserInAir(LiveAct&)
{
    return false;
}

bool removeStaticIfColliding(const LiveAct&, StaticAct&)
{
    return false;
}

void gf_allLightsToggle(int32_t) {}
