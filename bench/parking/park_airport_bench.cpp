// The 16-s park-airport check with a moved user over a 3000-entry park-airport list (every entry
// measured, the list sorted), against its yardstick measured in the same run: 3000 plain
// distance calls.
#include <benchmark/benchmark.h>

#include <chrono>
#include <random>

#include <fmt/format.h>

#include "foundation/geometry.h"
#include "parking/park_airport_choice.h"
#include "simlink/user_aircraft.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kEntries = 3000;

// Entries spread over the globe, deterministic; the user flies above the airport height, so
// the check measures and sorts the list and chooses nothing.
void buildList(std::vector<LatLon>& positions)
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> lat(-60.0, 70.0), lon(-180.0, 180.0);
    std::lock_guard lock(g_parkAirportMutex);
    g_parkAirports.clear();
    positions.clear();
    for (int i = 0; i < kEntries; ++i) {
        const LatLon at{lat(rng), lon(rng)};
        positions.push_back(at);
        g_parkAirports.push_back(ParkAirport{fmt::format("X{:03}", i), "", at.lat, at.lon, 0});
    }
}

UserAircraft userAt(int step)
{
    UserAircraft u;
    u.lat = 50.0 + 1e-3 * (step % 500);
    u.lon = 8.0 + 1e-3 * (step % 700);
    u.altitude = 35000;
    return u;
}

void BM_CheckParkAirportMovedUser(benchmark::State& state)
{
    std::vector<LatLon> positions;
    buildList(positions);
    g_userOnGround = false;
    double check = 0, baseline = 0;
    int step = 0;
    for (auto _ : state) {
        gf_setUserSnapshot(userAt(++step));
        const auto t0 = Clock::now();
        gf_checkParkAirport(false);
        const auto t1 = Clock::now();
        const LatLon user{userAt(step).lat, userAt(step).lon};
        double sum = 0;
        for (const LatLon& p : positions)
            sum += gf_distanceNm(p, user);
        benchmark::DoNotOptimize(sum);
        const auto t2 = Clock::now();
        check += std::chrono::duration<double>(t1 - t0).count();
        baseline += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["check_per_distances"] = check / baseline;
    state.counters["check_per_distances_target"] = 4;
    std::lock_guard lock(g_parkAirportMutex);
    g_parkAirports.clear();
    gf_resetParkAirportChoice();
}
BENCHMARK(BM_CheckParkAirportMovedUser)->Unit(benchmark::kMicrosecond);

} // namespace
