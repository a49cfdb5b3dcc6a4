#pragma once
// The traffic radius and the query box around the user.

#include <atomic>
#include <cstdint>

extern std::atomic<double> g_trafficRangeNm;      // radius of the query box and the distance filter
extern std::atomic<int32_t> g_trafficRangeMetres; // radius * 1852 + 10000
extern std::atomic<uint8_t> g_autoRangeAtAirport; // AUTO_RANGE on and the radius exactly 10 nm
// Traffic radius in nm the user set by hand, remembered while AUTO_RANGE is on; the window's range
// box and a park airport's file set it.
extern std::atomic<int32_t> g_manualRange;

// Recomputes the traffic client's box when the user moved or the radius changed.
void gf_updateQueryBox();
// Chooses the radius from the user's situation (callers: only while AUTO_RANGE is on).
void gf_autoRange();
// LATERAL_RANGE := nm within its bounds; the copies follow. No repaint, no box.
void gf_setTrafficRange(int nm);
