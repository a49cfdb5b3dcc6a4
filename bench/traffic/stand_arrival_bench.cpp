// One stop given a stand on a 1000-stand park airport with 200 parked live and
// 500 static aircraft, against the 10-ms traffic cycle it has to fit in.
#include <benchmark/benchmark.h>

#include <chrono>

#include "foundation/geometry.h"
#include "parking/parking.h"
#include "parking/stands.h"
#include "tests/support/synthetic_airport.h"
#include "traffic/stand_arrival.h"
#include "traffic/traffic.h"

namespace {

using Clock = std::chrono::steady_clock;

// Places an in-sim act on the given stand. The stand number is stored only when phase is Parked,
// so the same helper also yields the taxiing act, which starts at a stand's position with standId
// 0.
LiveAct parkedLive(int32_t id, const Parkpos& stand, int32_t phase)
{
    LiveAct act;
    act.id = id;
    act.identity.callsign = "LIV" + std::to_string(id);
    act.identity.type = "A320";
    act.radius = 0.01;
    act.pushSpeed = 3;
    act.status = InSim;
    act.objectId = id;
    act.phase = phase;
    act.standId = phase == Parked ? stand.number : 0;
    act.lat = stand.latitude;
    act.lon = stand.longitude;
    act.onGround = 1;
    return act;
}

// Fills the airport once, then on each pass stops one taxiing act near another free stand and
// times only the assignment call, not the building of its buffer.
void BM_StopOnA1000StandAirport(benchmark::State& state)
{
    tvnk_test::SyntheticAirport a;
    a.stands = 1000;
    a.columns = 40;
    a.spacingMetres = 50;
    tvnk_test::buildSyntheticAirport(a);
    gf_publishStandSnapshot();
    g_apfLoaded = 1;
    // Parked live aircraft on every fifth stand, statics on every second one left.
    for (size_t i = 0; i < g_parkposList.size(); ++i) {
        const Parkpos& stand = g_parkposList[i];
        if (i % 5 == 0 && g_liveActs.size() < 200) {
            g_liveActs.push_back(parkedLive(20000 + static_cast<int32_t>(i), stand, Parked));
        } else if (i % 2 == 1 && g_staticActs.size() < 500) {
            AcRecord record;
            record.identity.type = "B738";
            record.identity.callsign = "ST" + std::to_string(i) + "*";
            record.id = static_cast<int32_t>(i);
            g_staticActs.emplace_back(record, stand.number, stand.latitude, stand.longitude, stand.heading, 0);
            g_staticActs.back().status = InSim;
            g_staticActs.back().objectId = 5000 + static_cast<int32_t>(i);
        }
    }
    // Added after the parked acts because the loop picks the act under test with back(). Its id
    // 90000 stays clear of theirs, which are 20000 plus the stand index.
    g_liveActs.push_back(parkedLive(90000, g_parkposList[0], Taxi));
    double spent = 0;
    int64_t stops = 0;
    size_t standIndex = 2;  // stands free of live and static aircraft: 2, 12, 22, ...
    for (auto _ : state) {
        LiveAct& act = g_liveActs.back();
        const Parkpos& stand = g_parkposList[standIndex];
        const LatLon stop = gf_destinationPoint(LatLon{stand.latitude, stand.longitude}, 0, 30);
        PosEntry front;
        front.lat = stop.lat;
        front.lon = stop.lon;
        front.dueCycle = 1000;
        // Both entries share one position. The second is stationary and due 200 cycles later,
        // which is 2 s at 10 ms a cycle.
        PosEntry last = front;
        last.stationary = 1;
        last.dueCycle = 1200;
        act.buffer = {front, last};
        // Phase and stand are put back on every pass, so nothing the previous call set in them
        // carries over.
        act.phase = Taxi;
        act.standId = 0;
        const auto t0 = Clock::now();
        const bool given = lf_assignStandOnStop(act, false);
        spent += std::chrono::duration<double>(Clock::now() - t0).count();
        stops += given ? 1 : 0;
        // With 1000 stands the 100 passes run from index 2 to 992, so no stand is aimed at twice.
        standIndex = (standIndex + 10) % g_parkposList.size();
    }
    // Mean seconds per stop over the 0.010 s cycle: 20 microseconds would give 0.002, and the
    // target of 0.01 equals 100 microseconds.
    state.counters["stop_per_cycle"] = spent / static_cast<double>(state.iterations()) / 0.010;
    state.counters["stop_per_cycle_target"] = 0.01;
    state.counters["stands_given"] = static_cast<double>(stops);
    gf_resetTraffic();
    g_apfLoaded = 0;
}
BENCHMARK(BM_StopOnA1000StandAirport)->Iterations(100);

}  // namespace
