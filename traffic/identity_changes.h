#pragma once
// Identity changes of live acts (main-loop thread): a record's callsign and
// route taken over, the re-creation under a new identity, and ghosts.

#include <string>

#include "traffic/acts.h"

struct RtLiveRecord;

// Applies a record's identity to the act before its position is appended;
// false when the record's position must not be appended.
bool updateFromRtRecord(LiveAct& act, const RtLiveRecord& record);
// The route of an act waiting for its creation: each airport the record names is taken.
void takeRoute(LiveAct& act, const RtLiveRecord& record);
// The route of an act in the simulator; false when the route changed.
bool mergeRoute(LiveAct& act, const RtLiveRecord& record);
// Prepares the act to be created anew where it is: its front entry due next
// cycle and status Recreating. The caller queues the old object's removal.
void recreateForNewLivery(LiveAct& act);
// A live act not being removed has the ghost's callsign without its last character.
bool lf_ghostHasOriginal(const std::string& ghostCallsign);
// Removes the ghost (callsign + "_") of this aircraft, if any.
void lf_removeGhost(const std::string& callsign);
