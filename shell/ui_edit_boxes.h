#pragma once
// The 15 edit boxes: Enter reads, checks, stores and applies the typed value. Also the time-shift
// operation that other parts of the program call.

#include <atomic>
#include <cstdint>
#include <string>

#include "foundation/settings_objects.h"
#include "platform/window/window.h"

// Enter in the edit box with that id (the window's Enter handler); false for other ids.
bool lf_onEditEnter(platform::ControlId id);

// Read and apply the typed whole number / decimal; true when the value changed.
bool procesTbInt(EditIntParam& setting);
bool procesTbFloat(EditFloatParam& setting);
// The box's text, trimmed of blanks, tabs and line ends.
std::string lf_readEditText(platform::ControlId id);

void lf_onBlockCallsignEnter();
void lf_onDestinationEnter();
// Sets, saves and shows DESTINATION and makes that airport the first park airport.
void lf_applyDestination(const std::string& code, double latitude, double longitude);
void lf_applyInstallPath(const std::string& text);

// Applies a time shift of minutes (at most 4 weeks) to both RealTraffic clients, shows and saves
// it; unless quiet, the traffic in the simulator is replaced (by the main loop). Any thread.
void lf_setTimeShift(int minutes, bool quiet);
// Main-loop thread (through gf_serveWindowRequests): replaces the traffic of the old time after a
// time shift: live aircraft removed or their creation withdrawn, all statics removed, renewal asked.
void lf_replaceTrafficAfterTimeShift();
// Shows and saves minutes as days, hours and minutes.
void lf_splitTimeShift(int minutes);

// Largest time shift in minutes (4 weeks).
inline constexpr int kMaxTimeShiftMinutes = 40320;
