// The stand table's searches on a synthetic airport of 1000 stands with 50 options each, every
// one printed as its share of one 10-ms main-loop cycle ("cycle_share"): the user's stand at a new
// position, the free stand at a position through the option fallback, the likely stand of a
// departure, the coupled-callsign search and a real learning that fills a gap.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <chrono>
#include <cmath>

#include "foundation/random.h"
#include "parking/learning.h"
#include "parking/parking.h"
#include "parking/stands.h"
#include "simlink/user_aircraft.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kCycleSeconds = 0.010;
constexpr double kNmPerMetre = 1.0 / 1852.0;
constexpr double kMetresPerDegreeLat = 111194.9;
constexpr int kStands = 1000;
constexpr int kOptions = 50;
constexpr int kColumns = 40;

double cycleShare(Clock::duration total, benchmark::IterationCount iterations)
{
    return std::chrono::duration<double>(total).count() / static_cast<double>(iterations) / kCycleSeconds;
}

LatLon gridPoint(double row, double col)
{
    return LatLon{50.0 + row * 60.0 / kMetresPerDegreeLat, 8.0 + col * 30.0 / (kMetresPerDegreeLat * 0.6427876)};
}

// Rows of 40 gates 30 m apart, rows 60 m apart; every 10th a ramp stand, every 7th cargo,
// every 25th a helipad. The options cycle over airlines, types, weekdays and half hours.
void buildAirport()
{
    static const char* const airlines[] = {"DLH", "BAW", "AFR", "KLM", "UAE", "EWG"};
    static const char* const types[] = {"A320", "B738", "A388", "E190", "B77W", "A319"};
    g_parkposList.clear();
    g_parkposList.reserve(kStands);
    for (int i = 0; i < kStands; ++i) {
        const LatLon at = gridPoint(i / kColumns, i % kColumns);
        std::vector<ParkposOpt> opts;
        for (int j = 0; j < kOptions; ++j) {
            const int a = (i + j) % 6;
            ParkposOpt o;
            o.airline = airlines[a];
            o.type = types[a];
            o.reg = fmt::format("R{}-{}", i, j);
            o.callsign = fmt::format("{}{}", airlines[a], 100 + j);
            o.coupledCallsign = fmt::format("{}{}", airlines[a], 200 + j);
            o.hh = (uint64_t{1} << ((i * 3 + j) % 48)) | (uint64_t{1} << ((i * 5 + j * 7) % 48));
            o.number = j + 1;
            o.day = 1 + (i + j) % 7;
            o.real = 1;
            opts.push_back(std::move(o));
        }
        g_parkposList.emplace_back(fmt::format("S{}", i), std::move(opts), at.lat, at.lon, 0, 20, i % 7 == 6,
                                   i % 10 == 9, i % 25 == 24);
        g_parkposList.back().number = i + 1;
    }
    gf_publishStandSnapshot();
    g_userOnGround = true;
    gf_seedRandom(7);
}

AcRecord airliner(const std::string& callsign)
{
    AcRecord a;
    a.identity.airline = "QQQ";
    a.identity.type = "Q320";
    a.identity.callsign = callsign;
    a.identity.registration = "D-QQQQ";
    a.radius = 17 * kNmPerMetre;
    a.category = 2;
    a.id = 123456;
    return a;
}

void BM_NearestStandAtANewPosition(benchmark::State& state)
{
    buildAirport();
    int i = 0;
    const auto start = Clock::now();
    for (auto _ : state) {
        const LatLon at = gridPoint(12, 20 + 1e-4 * (++i % 1000));
        benchmark::DoNotOptimize(gf_nearestStandName(at));
    }
    state.counters["cycle_share"] = cycleShare(Clock::now() - start, state.iterations());
    state.counters["cycle_share_target"] = 0.01;
}
BENCHMARK(BM_NearestStandAtANewPosition)->Unit(benchmark::kMicrosecond);

void BM_FindStandAtThroughTheOptionFallback(benchmark::State& state)
{
    buildAirport();
    // 70 m beyond the last row's first stand, whose options name the callsign: no stand within
    // 55 m, so the option fallback decides.
    const LatLon at = gridPoint((kStands - 1) / kColumns + 70.0 / 60.0, 0);
    const AcRecord a = airliner("DLH100");
    const auto start = Clock::now();
    for (auto _ : state)
        benchmark::DoNotOptimize(gf_findStandAt(at, a, 55 * kNmPerMetre, true));
    state.counters["cycle_share"] = cycleShare(Clock::now() - start, state.iterations());
    state.counters["cycle_share_target"] = 0.02;
}
BENCHMARK(BM_FindStandAtThroughTheOptionFallback)->Unit(benchmark::kMicrosecond);

void BM_ChooseStand(benchmark::State& state)
{
    buildAirport();
    const AcRecord a = airliner("DLH100");
    const WeekTime at = gf_makeWeekTime(3, 20);
    const auto start = Clock::now();
    for (auto _ : state)
        benchmark::DoNotOptimize(lf_chooseStand(at, a, true));
    state.counters["cycle_share"] = cycleShare(Clock::now() - start, state.iterations());
    state.counters["cycle_share_target"] = 0.10;
}
BENCHMARK(BM_ChooseStand)->Unit(benchmark::kMicrosecond);

void BM_CoupledCallsignSearchWithoutMatch(benchmark::State& state)
{
    buildAirport();
    AcRecord a = airliner("DLH999");
    a.category = 3;
    a.identity.airline = "DLH";
    const WeekTime at = gf_makeWeekTime(3, 20);
    const auto start = Clock::now();
    for (auto _ : state) {
        lf_searchForCoupledCsAroundThisTime(at, a);
        benchmark::DoNotOptimize(a.identity.coupledCallsign);
    }
    state.counters["cycle_share"] = cycleShare(Clock::now() - start, state.iterations());
    state.counters["cycle_share_target"] = 0.05;
}
BENCHMARK(BM_CoupledCallsignSearchWithoutMatch)->Unit(benchmark::kMicrosecond);

void BM_AddRealOptionFillingAGap(benchmark::State& state)
{
    buildAirport();
    const AcRecord a = airliner("QQQ1");
    Parkpos& stand = g_parkposList[kStands / 2];
    gf_addRealOption(stand.number, a, false, gf_makeWeekTime(3, 20), false);
    ParkposOpt& learned = stand.opts.back();
    const auto start = Clock::now();
    for (auto _ : state) {
        // Back to one half-hour and its visit, then three half-hours later.
        learned.hh = uint64_t{1} << 20;
        stand.realVisits[a.id] = StandVisit{3, 20, learned.number};
        benchmark::DoNotOptimize(gf_addRealOption(stand.number, a, true, gf_makeWeekTime(3, 23), false));
    }
    state.counters["cycle_share"] = cycleShare(Clock::now() - start, state.iterations());
    state.counters["cycle_share_target"] = 0.001;
    g_apfUpdates = 0;
}
BENCHMARK(BM_AddRealOptionFillingAGap)->Unit(benchmark::kMicrosecond);

} // namespace
