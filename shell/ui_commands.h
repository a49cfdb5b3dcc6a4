#pragma once
// The main window's behaviour: its handlers (in place of the window procedure), what every check
// box and push button does, and the helpers that keep controls and counters in step.

#include <atomic>
#include <cstdint>

#include "platform/window/window.h"

// Requests of the window that touch the traffic engine's act lists; set on the UI thread and
// served on the main-loop thread by gf_serveWindowRequests.
// -1: none; 0 or 1: send this nav-lights state to every parked aircraft in the simulator.
extern std::atomic<std::int8_t> g_navLightsRequest;
// 1: the time shift changed, replace the traffic of the old time.
extern std::atomic<std::uint8_t> g_timeShiftReplaceRequest;
// Main-loop thread, every cycle (flight running or not): serves the two requests above.
void gf_serveWindowRequests();

// The handlers the main window is created with (initInstance).
platform::WindowHandlers gf_mainWindowHandlers();
// The handlers, one per window message.
void lf_onCreate();
void lf_onPaint(platform::Canvas& canvas);
void lf_onClose();
// A termination signal (SIGINT, SIGTERM, SIGHUP): the program closes as after the close box.
void lf_onTerminate(int signal);
void lf_onAppMessage(platform::AppMessage message);
// A click on a check box or push button; false when the id is none of them.
bool lf_onCommand(platform::ControlId id);

// Enables or disables the time-shift boxes and check boxes; disabling greys their captions.
void lf_enableTimeShiftControls(bool enable);
// Main-loop thread: refreshes liveCount, parkedLiveCount and parkedStaticCount.
void lf_updateCounters();
// A setting that changes the park airport's static parking was changed.
void lf_onParkingSettingChanged();
// Clears BLOCK_CALLSIGN (saved) and tells the main loop.
void lf_unblockCallsign();
