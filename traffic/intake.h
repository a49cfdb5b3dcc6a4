#pragma once
// The engine's intake of RealTraffic records (main-loop thread): each record is
// merged into the play-out buffer of its live act, ignored, or made into a new
// live act.

#include <cstdint>

struct LiveAct;
struct RtLiveRecord;

// Merges the record into its live act, ignores it, or creates a new live act.
void lf_takeRtRecord(RtLiveRecord& record);
// True when the record belongs to the act (whether it was used or ignored).
bool mergeRtRecord(LiveAct& act, const RtLiveRecord& record);
// Fills a missing or invalid type from the registration, then creates the act.
void lf_resolveTypeAndCreate(RtLiveRecord& record);
// Applies the category and altitude filters and appends a new live act.
void lf_createLiveAct(RtLiveRecord& record);
// Whether the category's setting lets such aircraft in (Light, HighPerf, Rotorcraft).
bool lf_categoryTaken(int32_t category);
// The altitude rule for records of acts that are not yet in the simulator.
bool isCreationAltitude(const RtLiveRecord& record);

// One cycle's intake: every queued buffered batch whole, in batch order, then
// up to two records from the end of the live batch. Records are moved out
// under g_liveBatchMutex and merged after it is released.
void lf_takeRtRecords();
