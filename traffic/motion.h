#pragma once
// The motion of live acts in the simulator (main-loop thread).

#include "traffic/acts.h"

// Called when the front entry is due: starts the next segment, extrapolates a
// dry buffer, removes the act when nothing can be done. Never throws.
void nextPosMain(LiveAct& act);
// One 10-ms step of position and attitude while the front entry is not stationary.
void moveOneCycle(LiveAct& act);
// The reported positions show the take-off roll.
void beginTakeOffRoll(LiveAct& act);
