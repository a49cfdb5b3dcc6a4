// Least bodies of the traffic-engine services not built yet: no act is
// created, a due act drops its front entry, nothing moves.

#include <algorithm>

#include <fmt/format.h>

#include "foundation/log.h"
#include "realtraffic/live_records.h"
#include "traffic/creation_gate.h"
#include "traffic/identity_changes.h"
#include "traffic/motion.h"
#include "traffic/traffic.h"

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

// ---- Least bodies of the flight phases, stands and learning ----

void setUpAirLeg(LiveAct& act)
{
    if (act.phase != TakeOff && act.phase != Airborne) {
        act.previousPhase = act.phase;
        act.phase = Airborne;
    }
    const PosEntry& next = act.buffer.at(1);
    const int32_t n = std::max(next.dueCycle - g_cycleCount.load(), 25);
    act.legSpeed = next.airspeed;
    act.legVerticalSpeed = next.verticalSpeed;
    act.altitudeStep = (next.altitude - act.altitude) / n;
    act.headingStep = turnAtNext(act) / n;
    act.pitchStep = 0;
    act.bankStep = 0;
}

void prepareGroundLeg(LiveAct& act)
{
    if (act.phase != PushBack && act.phase != PushedBack && act.phase != Parked && !act.buffer.at(1).stationary)
        groundTurnTreatment(act);
    retimeGroundLeg(act);
}

void setUpGroundLeg(LiveAct& act)
{
    if (act.phase == Airborne || act.phase == Parked) {
        act.previousPhase = act.phase;
        act.phase = Taxi;
    }
    if (!act.rollingOut && !act.takeOffRoll)
        lf_relaxWindows(act);
    if (act.flareStage == 0 && act.phase != TakeOff) {
        act.pitch = act.staticPitch;
        act.bank = 0;
        act.pitchStep = 0;
        act.bankStep = 0;
    }
    const PosEntry& next = act.buffer.at(1);
    const int32_t n = std::max(next.dueCycle - g_cycleCount.load(), 25);
    if (act.curve.isSet())
        act.curveProgressStep = 1.0 / n;
    act.legSpeed = act.phase == PushBack ? -next.groundSpeed : next.groundSpeed;
}

bool extrapolate(LiveAct&)
{
    return false;
}

void onLanded(LiveAct& act)
{
    if (act.status == Removing || act.phase == TakeOff)
        return;
    act.onGround = 1;
    act.altitudeStep = 0;
    act.takeOffCounter = 1;
}

void gf_learnSoftOption(LiveAct&, bool) {}

// ---- Least bodies of the arrival rules and identity changes ----

bool standWantedByLive(const Parkpos&, const LiveAct&, const LiveAct&)
{
    return false;
}

bool adjacentLiveBlocks(int32_t, const Parkpos&, const LiveAct&, const LiveAct&)
{
    return false;
}

void clearStandForLive(const LiveAct&, const Parkpos&) {}

void checkCargoStand(LiveAct&) {}

bool lf_ghostHasOriginal(const std::string&)
{
    return false;
}

void lf_removeGhost(const std::string&) {}
