#pragma once
// Shared set-up of the RealTraffic client tests: a fresh working folder with Log.txt,
// the fake clock, the stand-in server, and recorders of the readers' hand-overs.

#include <mutex>
#include <string>
#include <vector>

#include "foundation/clock.h"
#include "foundation/hooks.h"
#include "realtraffic/live_records.h"
#include "realtraffic/rt_seams.h"
#include "tests/support/foundation_tempdir.h"
#include "tests/support/rt_standin.h"

namespace rt_test {

inline void resetClientState() { tvnk_test::resetRtClientState(); }

class Env {
public:
    Env();
    ~Env();
    // Log.txt as written so far.
    std::string log() const;
    // Fake steady time in milliseconds.
    int64_t nowMs() const;
    std::string statusText() const;
    std::string errorText() const;

    tvnk_test::TempDir dir;
    tvnk_test::ScopedCwd cwd{dir.path()};
    mutable zor::FakeClock clock;
    zor::ScopedClock scopedClock{clock};
    tvnk_test::RtStandIn standIn;
    rtsim::Server& server = standIn.server;
};

// Records every batch handed over, instead of the traffic engine.
class BatchRecorder {
public:
    struct Batch {
        int delay = 0;
        std::vector<RtLiveRecord> records;
    };
    BatchRecorder();
    std::vector<Batch> batches() const;

private:
    mutable std::mutex m_mutex;
    std::vector<Batch> m_batches;
    zor::ScopedHook<decltype(g_rtScheduleBatchHook)> m_hook;
};

// Records the readers' stop reports.
class StopRecorder {
public:
    StopRecorder();
    std::vector<bool> reports() const;

private:
    mutable std::mutex m_mutex;
    std::vector<bool> m_reports;
    zor::ScopedHook<decltype(g_rtReaderStoppedHook)> m_hook;
};

// A JSON reply text with the given status and extra members.
std::string reply(int status, const std::string& members = "");

}  // namespace rt_test
