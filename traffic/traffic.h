#pragma once
// The traffic engine's containers and the services the shell, the simulator
// link and the RealTraffic client call.

#include <atomic>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <list>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "simlink/sim_queues.h"
#include "traffic/acts.h"

struct RtLiveRecord;
namespace zor {
class RtTrafficClient;
}

// ---- Containers (main-loop thread unless a mutex is named) ----

// Traffic cycles run; play-out due times count in it. Atomic: the Traffic Reader
// reads it when it schedules a batch.
extern std::atomic<int32_t> g_cycleCount;
extern std::vector<LiveAct> g_liveActs;
extern std::vector<StaticAct> g_staticActs;
extern std::deque<CreateRequest> g_liveCreateQueue;
extern std::deque<CreateRequest> g_staticCreateQueue;
extern std::deque<int32_t> g_removeQueue;       // simulator object ids to remove
extern std::vector<int32_t> g_pendingCreateIds;
extern std::vector<std::string> g_ghostCallsigns;
extern std::set<std::string> g_noMatchCodes;     // codes without a livery match
extern std::unordered_map<int32_t, std::string_view> g_liveryMemory;  // hex id -> livery title
extern std::list<int32_t> g_liveCheckQueue;      // hex ids for the per-second checks
extern std::set<int32_t> g_givenUpIds;          // hex ids whose creation was never reported, this run
extern bool g_flareActive;
extern std::filesystem::path g_flightPlanFolder;

// Messages from the simulator link and the Traffic Reader. g_simMsgMutex is
// always taken before g_simConnectMutex, never after it.
extern std::mutex g_simMsgMutex;
extern std::vector<SimMsg> g_simMsgs;
extern std::vector<SimMsg> g_lightChecks;

// The live batch handed over by the Traffic Reader; g_mainLoopActive is read
// and written only under g_liveBatchMutex, which is never held with another lock.
// Buffered batches wait whole, in arrival order, for the next traffic cycle.
extern std::mutex g_liveBatchMutex;
extern std::vector<RtLiveRecord> g_liveBatch;
extern std::vector<std::vector<RtLiveRecord>> g_bufferedBatches;
extern bool g_mainLoopActive;

// ---- Services ----

// One 10-ms traffic cycle; called by the main loop while the flight runs.
void gf_trafficCycle();
// Drains the simulator messages and steps the light checks.
void gf_processSimMsgs();
// At a run's end, after the main loop: every creation the simulator reported that the engine has
// not taken over (waiting in the messages or settling) gets a removal request, so that no object
// of the run stays behind.
void gf_removeReportedCreations();
// Appends a copy of the message under g_simMsgMutex.
void gf_postSimMsg(const SimMsg& msg);

// Schedules the reader client's current batch (delay in whole seconds) and
// leaves the batch empty: 30 hands it to the main loop when that takes batches
// and the previous one is used up, any other delay queues it whole for the
// next traffic cycle (also before the main loop runs).
void gf_scheduleRtBatch(zor::RtTrafficClient& client, int32_t delaySeconds);
// The main loop takes live batches only while on.
void gf_setRtHandOver(bool on);

// Once per process: reserves the engine's containers.
void gf_reserveTrafficContainers();
// Empties all traffic state at a stop or restart.
void gf_resetTraffic();

// The removal request of an act, live or static.
void gf_removeAct(Act& act);
// Withdraw not yet sent creation requests with this callsign and erase their
// acts; true when one was found.
bool gf_cancelQueuedLiveCreation(const std::string& callsign);
bool gf_cancelQueuedStaticCreation(const std::string& callsign);
// The creations requested for these callsigns leave: a queued one is withdrawn with
// its act, one already sent is removed as soon as the simulator reports its object.
// Withdrawing erases acts, so a walk over the acts collects the callsigns first.
void gf_withdrawLiveCreations(const std::vector<std::string>& callsigns);
void gf_withdrawStaticCreations(const std::vector<std::string>& callsigns);
// Brings the number of live acts in the simulator down to MAX_LIVE.
void gf_applyMaxLive();

// The per-second duplicate test of one new live act against a static act.
struct LiveDuplicateRule {
    const LiveAct& live;
    std::string callsignStem;  // the live callsign without its last character
    bool onGround = false;
};
bool gf_staticDuplicatesLive(const StaticAct& staticAct, const LiveDuplicateRule& rule);
// Removes the first static act in the simulator that twins the live act.
void gf_removeStaticTwin(const LiveAct& live);
// Collision rules with the user aircraft.
void gf_avoidUserOnGround();
bool gf_avoidUserInAir(LiveAct& live);
// Removes the static act when the live act's position collides with its stand.
bool removeStaticIfColliding(const LiveAct& live, StaticAct& staticAct);

// Sends the all-lights toggle to one object itself.
void gf_allLightsToggle(int32_t objectId);
