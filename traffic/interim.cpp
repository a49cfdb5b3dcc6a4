// Least bodies of the traffic-engine services not built yet: no act is
// created, a due act drops its front entry, nothing moves.

#include "realtraffic/live_records.h"
#include "simlink/user_aircraft.h"
#include "traffic/creation_gate.h"
#include "traffic/identity_changes.h"
#include "traffic/intake.h"
#include "traffic/motion.h"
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

void lf_creationGate(LiveAct&) {}

void nextPosMain(LiveAct& act)
{
    if (act.buffer.size() >= 2)
        act.buffer.pop_front();
    else
        gf_removeAct(act);
}

void moveOneCycle(LiveAct&) {}

void beginTakeOffRoll(LiveAct& act)
{
    act.takeOffRoll = 1;
}

bool updateFromRtRecord(LiveAct&, const RtLiveRecord&)
{
    return true;
}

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
