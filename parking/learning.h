#pragma once
// Learning of stand options from live traffic: real options from aircraft seen parked, soft
// options from departures, the repeat guard of soft learning, and the callsign pair an option
// gives back to a live aircraft. Main-loop thread, with g_parkposList; no lock.
#include <cstdint>

#include "foundation/week_time.h"
#include "parking/parking.h"
#include "traffic/acts.h"

// The soft counterpart of gf_addRealOption (no leaving).
bool lf_addSoftOption(int32_t standNumber, const AcRecord& aircraft, bool continueVisit, WeekTime weekTime);
// Teaches the likely stand of a departing live aircraft a soft option.
void gf_learnSoftOption(const LiveAct& aircraft, bool takeOff);
// False when the aircraft was used for learning 0, 1 or 2 half-hours ago (unless forced);
// otherwise records the current half-hour for it.
bool lf_softLearnGuard(WeekTime now, int32_t aircraftId, bool force);
