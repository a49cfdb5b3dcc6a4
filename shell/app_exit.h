#pragma once
// Exit and restart: every stop or new start of the run goes through gf_requestExit.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string_view>

enum class ExitReason : int {
    NOT_YET_SET = 0,
    SIM_WAS_CLOSED = 1,
    RESTART = 2,
    RESTART_IPP = 3,    // restart keeping the scan check boxes
    USER_CLOSED_SIM = 4,
    SYSTEM_ERROR = 5,
};

// The name written to Log.txt ("SIM WAS CLOSED", "RESTART_IPP", ...).
std::string_view gf_exitReasonName(ExitReason reason);
inline bool gf_isRestartReason(ExitReason reason)
{
    return reason == ExitReason::RESTART || reason == ExitReason::RESTART_IPP;
}

// Shared flags, written by atomic exchange, read by every thread.
extern std::atomic<std::uint8_t> g_exiting;       // an exit or restart is under way
extern std::atomic<std::uint8_t> g_stopRequested; // final stop (user closed the program)
extern std::atomic<std::uint8_t> g_restarting;    // the current run is a restart
extern std::atomic<std::uint8_t> g_readerError;   // a RealTraffic reader stopped with an error
extern std::atomic<int> g_exitReason;             // ExitReason of the request being served

inline bool gf_exitOrStop()
{
    return g_exiting.load() != 0 || g_stopRequested.load() != 0;
}

// The process exit code of a final exit: 0 when the user ended the program (close box or a
// termination signal), 1 for every other reason.
inline int gf_exitCodeOf(ExitReason reason)
{
    return reason == ExitReason::USER_CLOSED_SIM ? 0 : 1;
}

// Any thread. Only the first request acts until its sequence has ended.
void gf_requestExit(ExitReason reason, int delay);
// Called by a RealTraffic reader that ends with an error.
void gf_readerStopped(bool reauthenticate, std::string_view readerName = "WeatherReader");

// The exit thread's body.
void FinalExit(int delay);
void lf_restartCountdown(int seconds);
void lf_resetTimeShiftParams();

// Seam: how gf_requestExit starts the exit thread (default: a detached std::thread).
// Tests install a launcher that keeps the thread joinable or runs the body later.
using ExitThreadLauncher = std::function<void(std::function<void()>)>;
void gf_setExitThreadLauncher(ExitThreadLauncher launcher);

// Threads of one run (the start-up / main-loop thread and the two readers) hold a
// RunThreadGuard for their whole life, so the exit sequence can wait for their end
// before it touches the act lists or resets the run state.
class RunThreadGuard {
public:
    RunThreadGuard();
    ~RunThreadGuard();
    RunThreadGuard(const RunThreadGuard&) = delete;
    RunThreadGuard& operator=(const RunThreadGuard&) = delete;
};
int gf_runThreadCount();
void gf_waitForRunThreads();
