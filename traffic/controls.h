#pragma once
// Flaps, gear, throttle and the parked lights of an act, sent as client events
// (main-loop thread; each append takes g_simConnectMutex for the append only).
// The flaps and the throttle remember the last index sent, so an unchanged
// setting sends nothing.

#include <cstdint>

#include "traffic/acts.h"

// Index 0..3 sends FLAPS_SET; 4 (none sent) is only remembered; above throws
// std::out_of_range. Rotorcraft never get flaps.
void setFlaps(Act& act, int32_t index);
// GEAR_SET every time (no memory); never for rotorcraft.
void setGear(Act& act, bool down);
// Index 0..4 sends THROTTLE_SET; 5 (none sent) is only remembered; above throws.
void setThrottle(Act& act, int32_t index);
// Idle, flaps up, engines off and the parked light set.
void shutDownAtStand(Act& act);
