#pragma once
// Identity changes of live acts (main-loop thread).

#include <string>

#include "traffic/acts.h"

struct RtLiveRecord;

// Applies a record's identity to the act before its position is appended;
// false when the record's position must not be appended.
bool updateFromRtRecord(LiveAct& act, const RtLiveRecord& record);
// A live act not being removed has the ghost's callsign without its last character.
bool lf_ghostHasOriginal(const std::string& ghostCallsign);
// Removes the ghost (callsign + "_") of this aircraft, if any.
void lf_removeGhost(const std::string& callsign);
