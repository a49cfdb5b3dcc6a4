// The client events of the act controls.

#include "traffic/controls.h"

#include <array>

#include "foundation/random.h"
#include "foundation/settings_catalogue.h"
#include "simlink/sim_ids.h"
#include "simlink/sim_queues.h"
#include "traffic/categories.h"

namespace {

// Turns setting indexes into client events for one act. Flaps and throttle compare with the index
// remembered in the act and send only a change, while gear is sent on each call; shutDownAtStand
// combines them with the engine and light events.
constexpr int32_t kFlapsNone = 4;
constexpr int32_t kThrottleNone = 5;
constexpr std::array<int32_t, 4> kFlapsData{0, 3072, 10240, 16383};
constexpr std::array<int32_t, 5> kThrottleData{0, 4914, 8191, 11468, 16383};

}  // namespace

void setFlaps(Act& act, int32_t index)
{
    // Checked before anything is sent or remembered, so a bad index throws for rotorcraft too and
    // leaves the act unchanged.
    if (index != kFlapsNone)
        (void)kFlapsData.at(static_cast<size_t>(index));
    if (index == act.flapsIndex || act.category == k_catRotorcraft)
        return;
    if (index != kFlapsNone)
        gf_queueClientEvent(act.objectId, EVT_FLAPS, kFlapsData[static_cast<size_t>(index)]);
    act.flapsIndex = index;
}

void setGear(Act& act, bool down)
{
    if (act.category == k_catRotorcraft)
        return;
    gf_queueClientEvent(act.objectId, EVT_GEAR, down ? 1 : 0);
}

void setThrottle(Act& act, int32_t index)
{
    if (index != kThrottleNone)
        (void)kThrottleData.at(static_cast<size_t>(index));
    if (index == act.throttleIndex)
        return;
    if (index != kThrottleNone)
        gf_queueClientEvent(act.objectId, EVT_THROTTLE, kThrottleData[static_cast<size_t>(index)]);
    act.throttleIndex = index;
}

void shutDownAtStand(Act& act)
{
    setThrottle(act, 0);
    setFlaps(act, 0);
    gf_queueClientEvent(act.objectId, EVT_ENGINE_AUTO_SHUTDOWN, 0);
    LightStates lights;
    lights.nav = NAV_LIGHTS_WHILE_PARKED.value() ? 1 : 0;
    lights.logo = 1;
    // Cabin lights stay on in about nine of ten cases, and never at a cargo stand.
    lights.cabin = (act.cargoStand == 0 && g_randomEngine() % 10 != 9) ? 1 : 0;
    gf_queueLightStates(act.objectId, lights);
}
