#pragma once
// Removal of acts (main-loop thread). gf_removeAct, the withdrawal of queued
// creations and gf_applyMaxLive are declared in traffic/traffic.h.

#include <cstdint>

// Removes the live act in the simulator farthest from the user when it lies
// more than 0.1 nm beyond the distance (nm); true when there was none.
bool lf_removeFarthestLive(double distanceNm);

// The stand with this number (if any) is no longer occupied.
void gf_freeStand(int32_t number);
