#pragma once
// The creation gate of new live acts and their first position (main-loop thread).

#include "traffic/acts.h"

// Decides for a live act in status 0 whether it is created now, waits, loses
// its oldest position or is dropped; called once per cycle for each such act.
void lf_creationGate(LiveAct& act);
// Chooses livery, first phase and attitude, and queues the creation.
void prepareCreation(LiveAct& act);
// Sets the act's liveryTitle; false when there is none.
bool findLivery(LiveAct& act);
// An airborne act whose course passes the flying user too closely.
bool userAirConflict(const LiveAct& act);

// Stand conflicts of a newcomer created at a stand: true when the other live
// act keeps the stand (or, for an overlapping stand number, its neighbour) for itself.
struct Parkpos;
bool standWantedByLive(const Parkpos& stand, const LiveAct& newcomer, const LiveAct& other);
bool adjacentLiveBlocks(int32_t overlappingStand, const Parkpos& stand, const LiveAct& newcomer,
                        const LiveAct& other);
// Static acts make way for a live act at the stand.
void clearStandForLive(const LiveAct& newcomer, const Parkpos& stand);
// Marks the stand as a cargo stand when a cargo aircraft parks on a passenger one.
void checkCargoStand(LiveAct& act);
