#pragma once
// The messages of the simulator link and the Traffic Reader as the engine
// handles them, and the settling of new objects until they start. All of it
// runs on the main-loop thread inside gf_processSimMsgs, under g_simMsgMutex.

#include <cstdint>

#include "simlink/sim_queues.h"
#include "traffic/acts.h"

void lf_dispatchSimMsg(const SimMsg& msg);
// A live act's object exists; false when the message names no AI object.
bool lf_onLiveCreated(LiveAct& act, const SimMsg& msg);
void lf_stepLightCheck(SimMsg& check);
// Engines, lights and controls of a live act at the end of its check.
void startAfterCreation(LiveAct& act);
bool lf_parkStaticAfterCreation(SimMsg& check, StaticAct& act);
// The AI flight plan of a live act with a known origin and destination.
void writeFlightPlan(LiveAct& act);
void lf_onObjectRemoved(int32_t objectId);
bool removeIfBlocked(LiveAct& act, int32_t hexId);
// Drops live acts whose creation went out long ago and was never reported.
void lf_giveUpUnreportedCreations();

// Cycles after its request reached the link within which a creation must be reported.
inline constexpr int32_t k_creationReportCycles = 1000;
