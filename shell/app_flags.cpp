// Process-wide flags of the exit sequence, the start-up and the main loop.
#include "shell/app_exit.h"
#include "shell/app_main_loop.h"
#include "shell/app_startup.h"

std::atomic<std::uint8_t> g_exiting{0};
std::atomic<std::uint8_t> g_stopRequested{0};
std::atomic<std::uint8_t> g_restarting{0};
std::atomic<std::uint8_t> g_readerError{0};
std::atomic<int> g_exitReason{0};

std::atomic<std::int32_t> g_secondsCounter{0};
std::atomic<std::uint8_t> g_flightPaused{0};
int g_notRunningCountdown = 100;
// 0 means no renewal is running. 1 means the parking controls are locked and ids are being
// collected, and the next 15-second step ends it.
std::atomic<std::uint8_t> g_renewalPhase{0};

std::atomic<std::uint8_t> g_reReadRequest{0};
std::atomic<std::uint8_t> g_flushStaticRequest{0};
std::atomic<std::uint8_t> g_blockCallsignChanged{0};
std::atomic<std::uint8_t> g_depthRaised{0};
std::atomic<std::uint8_t> g_renewalRequest{0};
std::atomic<std::uint8_t> g_ptOnlyTurnedOn{0};

std::jthread g_startUpThread;
std::jthread g_simConnectThread;
// Simulator UTC seconds at the last per-second step; a difference of 30 or more from it counts as
// a clock jump.
std::atomic<std::int64_t> g_simTimeRef{0};
