// The traffic cycle with 500 live acts moving in the simulator: 300 on straight
// air legs, 150 on ground curve legs, 50 standing, about 2 % starting a segment
// each cycle; 500 ground-data messages wait before every 100th cycle. Printed as
// shares of the 10-ms cycle: the mean cycle and the cycle that drains the burst.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

#include "platform/simconnect/sim_control.h"
#include "simlink/sim_client.h"
#include "simlink/sim_link_internal.h"
#include "simlink/sim_queues.h"
#include "traffic/traffic.h"

namespace {

constexpr int kActs = 500;
constexpr int32_t kLegCycles = 50;  // one segment start per act every 50 cycles: 2 % a cycle

PosEntry lf_entry(double lat, double lon, int32_t due, bool airborne)
{
    PosEntry e;
    e.lat = lat;
    e.lon = lon;
    e.dueCycle = due;
    e.airborne = airborne;
    e.altitude = airborne ? 20000 : 0;
    e.groundSpeed = airborne ? 400 : 15;
    e.airspeed = e.groundSpeed;
    return e;
}

// Keeps a few legs ahead in every buffer: straight north in the air, a zig-zag
// of 30-degree turns on the ground (each corner becomes a curve).
void lf_refill(LiveAct& act, int index)
{
    const int kind = index < 300 ? 0 : index < 450 ? 1 : 2;
    if (kind == 2)
        return;
    while (act.buffer.size() < 6) {
        const PosEntry& b = act.buffer.back();
        const int32_t due = b.dueCycle + kLegCycles;
        if (kind == 0) {
            act.buffer.push_back(lf_entry(b.lat + 0.0009, b.lon, due, true));
        } else {
            const bool odd = (act.buffer.size() + static_cast<size_t>(due / kLegCycles)) % 2 != 0;
            act.buffer.push_back(lf_entry(b.lat + 0.00002, b.lon + (odd ? 0.00001 : -0.00001), due, false));
        }
    }
}

void lf_setUp()
{
    simstandin::reset();
    gf_resetSimLink();
    gf_initSimConnectQueues(5);
    HANDLE h = nullptr;
    SimConnect_Open(&h, "TVNK_P3D", nullptr, 0, nullptr, 0);
    g_hSimConnect = h;
    gf_simConnectionOpened();
    lf_setUpSimConnect();
    gf_reserveTrafficContainers();
    gf_resetTraffic();
    g_cycleCount = 1000;
    for (int i = 0; i < kActs; ++i) {
        const int kind = i < 300 ? 0 : i < 450 ? 1 : 2;
        const double lat = 50 + 0.01 * (i % 20);
        const double lon = 8 + 0.01 * (i / 20);
        LiveAct act;
        act.id = 0x400000 + i;
        act.objectId = 1000 + i;
        act.status = InSim;
        act.category = 2;
        act.turnRate = 0.07 * 0.017453292519943295;
        act.lat = lat;
        act.lon = lon;
        act.onGround = kind != 0;
        act.phase = kind == 0 ? Airborne : kind == 1 ? Taxi : Parked;
        act.identity.callsign = "BEN" + std::to_string(i);
        PosEntry first = lf_entry(lat, lon, 1000 + 1 + i % kLegCycles, kind == 0);
        if (kind == 2) {
            first.stationary = 1;
            first.dueCycle = 1 << 30;
        }
        act.buffer.push_back(first);
        if (kind == 2)
            act.buffer.push_back(first);
        lf_refill(act, i);
        g_liveActs.push_back(act);
    }
}

void lf_postGroundData()
{
    for (int i = 0; i < kActs; ++i) {
        SimMsg m;
        m.type = SimMsgGroundData;
        m.objectId = 1000 + i;
        m.actId = i >= 300 ? 1 : 0;
        m.a = 100;
        m.b = i >= 300 ? 8 : 2000;
        gf_postSimMsg(m);
    }
}

void BM_TrafficCycleWithMotion(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    lf_setUp();
    double total = 0;
    double burst = 0;
    int64_t cycles = 0;
    int64_t bursts = 0;
    for (auto _ : state) {
        // Outside the timed part: the simulator's side and the next legs.
        state.PauseTiming();
        SimConnect_CallDispatch(g_hSimConnect, [](SIMCONNECT_RECV*, DWORD, void*) {}, nullptr);
        for (int i = 0; i < kActs; ++i)
            lf_refill(g_liveActs[static_cast<size_t>(i)], i);
        lf_postGroundData();
        state.ResumeTiming();
        for (int c = 0; c < 100; ++c) {
            const auto start = Clock::now();
            gf_trafficCycle();
            const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
            total += seconds;
            if (c == 0) {
                burst += seconds;
                ++bursts;
            }
            ++cycles;
        }
    }
    state.counters["mean_cycle_share"] = total / static_cast<double>(cycles) / 0.01;
    state.counters["burst_cycle_share"] = burst / static_cast<double>(bursts) / 0.01;
    state.counters["mean_cycle_share_target"] = 0.01;
    state.counters["burst_cycle_share_target"] = 0.05;
    gf_resetTraffic();
    simstandin::reset();
    gf_resetSimLink();
}
BENCHMARK(BM_TrafficCycleWithMotion)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace
