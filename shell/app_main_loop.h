#pragma once
// Main loop: the 10 ms cycle, the per-second step and the timed jobs.

#include <atomic>
#include <chrono>
#include <cstdint>

extern std::atomic<std::int32_t> g_secondsCounter; // seconds of the schedule
// g_secondTick (simlink/user_aircraft.h): set by the simulator thread once a simulator second.
extern std::atomic<std::uint8_t> g_flightPaused;
extern int g_notRunningCountdown;
extern std::atomic<std::uint8_t> g_renewalPhase;   // 1 between the two renewal steps

// Requests of the window, set there and consumed here by atomic exchange.
extern std::atomic<std::uint8_t> g_reReadRequest;
extern std::atomic<std::uint8_t> g_flushStaticRequest;
extern std::atomic<std::uint8_t> g_blockCallsignChanged;
extern std::atomic<std::uint8_t> g_depthRaised;
extern std::atomic<std::uint8_t> g_renewalRequest;
extern std::atomic<std::uint8_t> g_ptOnlyTurnedOn; // the new RT_PARKTRAFFIC_ONLY value

void mainLoop();
bool lf_mainLoopCycle();
void lf_flightNotRunningCycle();
void lf_everySecond();
void lf_every30Seconds();
void lf_serviceReReadRequest();

// The 10-ms grid: sleeps until the deadline when a whole millisecond remains (a late
// cycle catches up without sleeping), restarts the grid at a pending tick, and moves
// the deadline on by 10 ms.
void lf_waitForNextCycle(std::chrono::steady_clock::time_point& deadline);
