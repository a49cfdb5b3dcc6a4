#pragma once
// Identity changes of live acts (main-loop thread).

#include "traffic/acts.h"

struct RtLiveRecord;

// Applies a record's identity to the act before its position is appended;
// false when the record's position must not be appended.
bool updateFromRtRecord(LiveAct& act, const RtLiveRecord& record);
