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
