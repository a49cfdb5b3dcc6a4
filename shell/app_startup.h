#pragma once
// Start-up sequence: one run from the start message to the main loop, on its own thread.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <thread>

// The window procedure assigns a thread running lf_startUpTVNK on every start message
// and detaches it at once.
extern std::jthread g_startUpThread;
// Runs the SimConnect client with its stop token; assigned by lf_run.
extern std::jthread g_simConnectThread;

// Simulator UTC seconds at the last Sim Time check; 0 makes the next check apply the shift.
extern std::atomic<std::int64_t> g_simTimeRef;

void lf_startUpTVNK();
void lf_prepareStart();
void lf_createDataFolders();
void lf_enableControlsAfterStart();
void lf_applySimTime();
void lf_checkStockAirportsPath();
void lf_run();
bool lf_waitForSimAndUserPosition();
