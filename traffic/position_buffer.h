#pragma once
// The play-out buffer of a live act and its filters (main-loop thread): each
// new position is appended, dropped, or only changes the act's state. Due
// cycles in a buffer are strictly ascending; stops are marked and shortened.

#include <cstdint>

#include "traffic/acts.h"

// Appends a RealTraffic position to the act's buffer by the act's phase.
void appendPosition(LiveAct& act, PosEntry entry);
// The repeat filter; false refuses the entry (which it may turn into a copy of the back entry).
bool filterRepeat(LiveAct& act, PosEntry& entry);
// The filter while the act approaches or rolls out after landing.
bool filterLandingEntry(LiveAct& act, PosEntry& entry);
// The filter while the act taxis to its stand or stands at it.
bool checkStandStop(LiveAct& act, PosEntry& entry);
// The act leaves the stand where it was parked.
void leaveStand(LiveAct& act);
// Drop a short stop from the back of the buffer.
void removeSmallStop(LiveAct& act, const PosEntry& entry);
void checkstops(LiveAct& act, int32_t count, const PosEntry& entry);

// Current system-clock time in 100-ns ticks since 1970.
int64_t gf_wallTicks();
