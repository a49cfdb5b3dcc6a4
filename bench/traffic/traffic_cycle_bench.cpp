// One traffic cycle with 500 live aircraft in the simulator while a 500-record
// live batch is absorbed two records a cycle, printed as its share of the 10-ms
// cycle ("cycle_share"). Each aircraft gets a new position as often as it uses
// one up, so the buffers keep about their size over any number of cycles.

#include <benchmark/benchmark.h>

#include <chrono>
#include <optional>

#include "foundation/random.h"
#include "realtraffic/live_records.h"
#include "realtraffic/rt_client.h"
#include "refdata/dbase.h"
#include "simlink/sim_queues.h"
#include "tests/support/dbase_builder.h"
#include "tests/support/foundation_tempdir.h"
#include "tests/support/simlink_session.h"
#include "traffic/acts.h"
#include "traffic/traffic.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kCycleSeconds = 0.010;
constexpr int kActs = 500;
constexpr int kBufferEntries = 10;
constexpr int32_t kEntryCycles = 250;       // a batch lasts 250 cycles at two records a cycle
constexpr double kSpeedKnots = 400;
constexpr double kStepDeg = kSpeedKnots * 2.5 / 3600 / 60;  // 2.5 s northward at 400 kt

uint32_t hexOf(int i)
{
    return 0x400000u + static_cast<uint32_t>(i);
}

PosEntry entryAt(int i, int step, int32_t due)
{
    PosEntry e;
    e.lat = 45 + (i % 25) * 0.2 + step * kStepDeg;
    e.lon = 5 + (i / 25) * 0.2;
    e.altitude = 12000;
    e.airborne = 1;
    e.groundSpeed = kSpeedKnots;
    e.airspeed = kSpeedKnots;
    e.dueCycle = due;
    return e;
}

class Traffic {
public:
    Traffic()
    {
        m_cwd.emplace(m_dir.path());
        tvnk_test::writeBytes("dbase.xml", dbaseXml(DbaseTable::sample()));
        gf_resetDbase();
        gf_readDbaseFile("dbase.xml");
        tvnk_test::simLinkSetUp();
        tvnk_test::simConnect();
        gf_resetTraffic();
        gf_setRtHandOver(true);
        gf_seedRandom(3);
        const int32_t now = g_cycleCount;
        for (int i = 0; i < kActs; ++i) {
            AcIdentity identity;
            identity.type = "A320";
            identity.callsign = "BNC" + std::to_string(i);
            AcRecord record = gf_initAcFromIdentity(identity);
            record.id = static_cast<int32_t>(hexOf(i));
            // Staggered, so the acts do not all start a leg in the same cycle.
            LiveAct act(entryAt(i, 0, now + i % kEntryCycles), record, 1000);
            for (int k = 1; k < kBufferEntries; ++k)
                act.buffer.push_back(entryAt(i, k, now + i % kEntryCycles + k * kEntryCycles));
            act.status = InSim;
            act.phase = Airborne;
            act.objectId = 1000 + i;
            act.lat = act.buffer.front().lat;
            act.lon = act.buffer.front().lon;
            act.altitude = 12000;
            g_liveActs.push_back(std::move(act));
        }
        m_step = kBufferEntries;
    }
    ~Traffic()
    {
        gf_setRtHandOver(false);
        gf_resetTraffic();
        tvnk_test::simLinkTearDown();
        gf_resetDbase();
        m_cwd.reset();
    }

    // A new live batch once the last one is used up: one record per aircraft,
    // 2.5 s after the last.
    void feed()
    {
        {
            std::lock_guard lock(g_liveBatchMutex);
            if (!g_liveBatch.empty())
                return;
        }
        for (int i = 0; i < kActs; ++i) {
            RtLiveRecord r;
            r.hexId = hexOf(i);
            r.identity.type = "A320";
            r.identity.callsign = "BNC" + std::to_string(i);
            r.pos = entryAt(i, m_step, 0);
            r.rtTime = 1000 + m_step * 2.5;
            m_client.live.push_back(std::move(r));
        }
        gf_scheduleRtBatch(m_client, 30);
        ++m_step;
    }

private:
    tvnk_test::TempDir m_dir;
    std::optional<tvnk_test::ScopedCwd> m_cwd;
    zor::RtTrafficClient m_client;
    int m_step = 0;
};

void BM_TrafficCycle(benchmark::State& state)
{
    Traffic traffic;
    Clock::duration total{};
    for (auto _ : state) {
        traffic.feed();
        const auto start = Clock::now();
        gf_trafficCycle();
        total += Clock::now() - start;
        // The link's frames would send these; here they are only dropped.
        std::lock_guard lock(g_simConnectMutex);
        g_positionFront->clear();
    }
    double entries = 0;
    int inSim = 0;
    for (const LiveAct& act : g_liveActs) {
        entries += static_cast<double>(act.buffer.size());
        inSim += act.status == InSim;
    }
    state.counters["cycle_share"] =
        std::chrono::duration<double>(total).count() / static_cast<double>(state.iterations()) / kCycleSeconds;
    state.counters["cycle_share_target"] = 0.01;
    state.counters["live_in_sim"] = inSim;
    state.counters["mean_buffer"] = g_liveActs.empty() ? 0 : entries / static_cast<double>(g_liveActs.size());
}
BENCHMARK(BM_TrafficCycle)->Unit(benchmark::kMicrosecond)->Iterations(5000);

}  // namespace
