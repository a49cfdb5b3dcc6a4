// The static parking computation and the renewal on a synthetic 1000-stand airport with 50
// options a stand, each against one plain pass over all options testing one weekday and
// half-hour in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>

#include <fmt/format.h>

#include "foundation/settings_catalogue.h"
#include "parking/stand_options.h"
#include "parking/static_parking.h"
#include "realtraffic/rt_client.h"
#include "tests/support/synthetic_airport.h"
#include "traffic/position_buffer.h"
#include "traffic/traffic.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

// Options on weekday 3 only while the week time is weekday 1: no stand is ever found, so both
// kinds search all 48 offsets.
void sparseAirport()
{
    tvnk_test::SyntheticAirport a;
    a.stands = 1000;
    a.columns = 40;
    a.optionsPerStand = 50;
    a.halfHoursPerOption = 1;
    a.fixedDay = 3;
    a.softEvery = 2;
    tvnk_test::buildSyntheticAirport(a);
}

void useSettings()
{
    MAX_FIT.setValue(47);
    PARK_SOFT.setValue(true);
    parking_percentage.setValue(100);
    g_weekTime = gf_makeWeekTime(1, 20);
}

void resetSettings()
{
    PARK_SOFT.resetToDefault();
    MAX_FIT.resetToDefault();
    parking_percentage.resetToDefault();
}

// 500 live callsigns, collected as between the renewal's two steps.
void collectLiveCallsigns()
{
    std::lock_guard lock(g_rtTrafficClient.collectMutex);
    for (int i = 0; i < 500; ++i)
        g_rtTrafficClient.callsigns.insert(fmt::format("LIV{}", i));
}

// Each iteration prepares (untimed), then times one plain pass over all options testing one
// weekday and half-hour and the measured call; their ratio is the counter, at most 250 its target.
void againstPlainPass(benchmark::State& state, const char* counter, const std::function<void()>& prepare,
                      const std::function<void()>& measured)
{
    double plain = 0, work = 0;
    int64_t hits = 0;
    for (auto _ : state) {
        state.PauseTiming();
        prepare();
        state.ResumeTiming();
        const auto t0 = Clock::now();
        for (const Parkpos& stand : g_parkposList)
            for (const ParkposOpt& o : stand.opts)
                hits += (gf_optInUse(o) && o.day == 1 && gf_slotSet(o.hh, 20)) ? 1 : 0;
        const auto t1 = Clock::now();
        measured();
        const auto t2 = Clock::now();
        plain += seconds(t0, t1);
        work += seconds(t1, t2);
    }
    benchmark::DoNotOptimize(hits);
    state.counters[counter] = work / plain;
    state.counters[std::string(counter) + "_target"] = 250;
}

void BM_ComputeStaticParking(benchmark::State& state)
{
    sparseAirport();
    useSettings();
    againstPlainPass(state, "compute_per_pass", collectLiveCallsigns, [] { lf_computeStaticParking(); });
    g_parkposList.clear();
    g_staticCandidates.clear();
    resetSettings();
}
BENCHMARK(BM_ComputeStaticParking)->Unit(benchmark::kMillisecond)->Iterations(1);

// The airport again (the traffic reset empties the stand table) with 600 statics made from
// options on its first stands and 100 live aircraft parked on the next.
void fillActs()
{
    gf_resetTraffic();
    sparseAirport();
    for (int i = 0; i < 600; ++i) {
        const Parkpos& s = g_parkposList[static_cast<size_t>(i)];
        AcRecord r;
        r.identity.airline = "KLM";
        r.identity.type = "B738";
        r.identity.callsign = fmt::format("KLM{}*", i);
        r.identity.previousCallsign = fmt::format("KLM{}", i);
        r.id = i + 1;
        g_staticActs.emplace_back(r, s.number, s.latitude, s.longitude, s.heading, s.cargo);
        g_staticActs.back().status = InSim;
        g_staticActs.back().source = 1;
        g_staticActs.back().objectId = 1000 + i;
        g_staticActs.back().parkedSlot = static_cast<uint64_t>(g_weekTime.load());
    }
    for (int i = 0; i < 100; ++i) {
        AcRecord r;
        r.identity.airline = "KLM";
        r.identity.type = "B738";
        r.identity.callsign = fmt::format("LIVE{}", i);
        r.id = 0x400000 + i;
        g_liveActs.emplace_back(PosEntry{}, r, 0.0);
        LiveAct& a = g_liveActs.back();
        a.standId = g_parkposList[static_cast<size_t>(600 + i)].number;
        a.phase = Parked;
        a.status = InSim;
        a.objectId = 5000 + i;
        a.parkedSince = gf_wallTicks();
    }
}

void BM_ParkingAdjustments(benchmark::State& state)
{
    useSettings();
    againstPlainPass(
        state, "renewal_per_pass",
        [] {
            fillActs();
            collectLiveCallsigns();
        },
        [] { gf_parkingAdjustments(false); });
    gf_resetTraffic();
    resetSettings();
}
BENCHMARK(BM_ParkingAdjustments)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
