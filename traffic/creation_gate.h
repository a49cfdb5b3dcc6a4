#pragma once
// The creation gate of new live acts (main-loop thread).

#include "traffic/acts.h"

// Decides for a live act in status 0 whether it is created now, waits, loses
// its oldest position or is dropped; called once per cycle for each such act.
void lf_creationGate(LiveAct& act);
