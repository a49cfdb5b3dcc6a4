// The static parking computation on a synthetic 1000-stand airport with 50 options a stand,
// against one plain pass over all options testing one weekday and half-hour in the same run.
#include <benchmark/benchmark.h>

#include <chrono>

#include <fmt/format.h>

#include "foundation/settings_catalogue.h"
#include "parking/stand_options.h"
#include "parking/static_parking.h"
#include "realtraffic/rt_client.h"
#include "tests/support/synthetic_airport.h"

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

void BM_ComputeStaticParking(benchmark::State& state)
{
    sparseAirport();
    MAX_FIT.setValue(47);
    PARK_SOFT.setValue(true);
    parking_percentage.setValue(100);
    g_weekTime = gf_makeWeekTime(1, 20);
    double plain = 0, compute = 0;
    int64_t hits = 0;
    for (auto _ : state) {
        {
            std::lock_guard lock(g_rtTrafficClient.collectMutex);
            for (int i = 0; i < 500; ++i)
                g_rtTrafficClient.callsigns.insert(fmt::format("LIV{}", i));
        }
        const auto t0 = Clock::now();
        for (const Parkpos& stand : g_parkposList)
            for (const ParkposOpt& o : stand.opts)
                hits += (gf_optInUse(o) && o.day == 1 && gf_slotSet(o.hh, 20)) ? 1 : 0;
        const auto t1 = Clock::now();
        lf_computeStaticParking();
        const auto t2 = Clock::now();
        plain += seconds(t0, t1);
        compute += seconds(t1, t2);
    }
    benchmark::DoNotOptimize(hits);
    state.counters["compute_per_pass"] = compute / plain;  // target: at most 250
    g_parkposList.clear();
    g_staticCandidates.clear();
    PARK_SOFT.resetToDefault();
    MAX_FIT.resetToDefault();
    parking_percentage.resetToDefault();
}
BENCHMARK(BM_ComputeStaticParking)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
