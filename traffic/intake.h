#pragma once
// The engine's intake of single RealTraffic records.

struct RtLiveRecord;

// Merges the record into its live act, ignores it, or creates a new live act.
void lf_takeRtRecord(RtLiveRecord& record);
