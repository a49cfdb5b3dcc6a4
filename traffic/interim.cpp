// Least bodies of the traffic-engine services not built yet: no act is
// created, a due act drops its front entry, nothing moves.

#include <algorithm>

#include <fmt/format.h>

#include "foundation/log.h"
#include "realtraffic/live_records.h"
#include "traffic/creation_gate.h"
#include "traffic/flight_phases.h"
#include "traffic/identity_changes.h"
#include "traffic/motion.h"
#include "traffic/traffic.h"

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

bool lf_ghostHasOriginal(const std::string&)
{
    return false;
}

void lf_removeGhost(const std::string&) {}
