#pragma once
// Live acts at the park airport's stands: a stopped taxiing act given a stand
// and its path there, the arrival, the cargo mark, and the conflicts with the
// aircraft already at or beside the stand (on a stop and at a parked creation).
// Main-loop thread only: acts, g_parkposList and the learning structures.

#include <cstdint>
#include <string>

#include "traffic/acts.h"

struct Parkpos;

// ---- Stopping and arriving ----

// Gives a stopped act a free stand near its last buffered entry (55 m with the
// option fallback when wide, else 20 m) and the path to it; true when assigned.
bool lf_assignStandOnStop(LiveAct& act, bool wide);
// Appends the roll at push speed to the target and the stop 50 cycles later.
void addStandEntry(LiveAct& act, double lat, double lon, double heading);

// ---- Conflicts (each walks the act vector in order) ----

// Removes the first live act parked in the simulator at the stand; true when one was.
bool removeLiveAtStand(const Parkpos& stand, const LiveAct& newcomer);
// Removes every live act parked or pushing back at the overlapping stand number
// when the two stands lie within the two aircraft's spacing.
void removeAdjacentLive(int32_t overlappingStand, const Parkpos& stand, const LiveAct& newcomer);
// At creation: true when the live act holding the stand keeps it; removes it
// when the newcomer is to have it.
bool standWantedByLive(const Parkpos& stand, const LiveAct& newcomer);
// At creation: true when a live act of another callsign at the overlapping
// stand number stands within the spacing.
bool adjacentLiveBlocks(int32_t overlappingStand, const Parkpos& stand, const LiveAct& newcomer);
// Static acts at the stand and too close at its overlapping stands make way.
void clearStandForLive(const LiveAct& newcomer, const Parkpos& stand);
// Removes the first static in the simulator at the overlapping stand number
// that stands within the spacing.
void removeAdjacentStatic(int32_t overlappingStand, const Parkpos& stand, const LiveAct& newcomer);

// Whether aircraft of the two types at the two stands would touch: the stands'
// distance below 1.1 x the sum of the half spans.
bool lf_standsTooClose(const Parkpos& a, const std::string& typeA, const Parkpos& b, const std::string& typeB);

// Marks the stand as a cargo stand when a cargo aircraft parks on a passenger one.
void checkCargoStand(LiveAct& act);
