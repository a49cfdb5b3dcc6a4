// Cost per call of the geometry functions the 10 ms traffic cycle uses, with the number of heap
// allocations per call (expected 0) as a counter.
#include "foundation/geometry.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

namespace {
// Atomic because the replaced operator new serves the whole process and may be entered from
// several threads; relaxed increments suffice for a plain count.
std::atomic<long> g_allocations{0};
}

// g++ sees the malloc inside the replaced operator new and warns about the matching free.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would be taken here for exhausted memory and throw, so one
    // byte is requested instead.
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

// Latitudes run from -80 to 79 and longitudes from -179 to 178. For i = 5, 185 % 160 = 25 gives
// latitude -55 and 455 % 358 = 97 gives longitude -82.
std::vector<LatLon> lf_positions()
{
    std::vector<LatLon> positions;
    for (int i = 0; i < 1024; ++i)
        positions.push_back({-80.0 + (i * 37 % 160), -179.0 + (i * 91 % 358)});
    return positions;
}

template <class F>
void lf_run(benchmark::State& state, F f)
{
    const std::vector<LatLon> positions = lf_positions();
    std::size_t i = 0;
    // Read after the positions are built, so their allocations stay out of the count.
    const long before = g_allocations.load();
    for (auto _ : state) {
        // The mask wraps at the 1024 positions, which works because that is a power of two: i =
        // 1023 pairs the last position with the first.
        f(positions[i & 1023], positions[(i + 1) & 1023]);
        ++i;
    }
    state.counters["allocs_per_call"] =
        benchmark::Counter(static_cast<double>(g_allocations.load() - before) / static_cast<double>(state.iterations()));
    state.counters["allocs_per_call_target"] = 0;
}

void BM_DistanceNm(benchmark::State& state)
{
    lf_run(state, [](const LatLon& a, const LatLon& b) { benchmark::DoNotOptimize(gf_distanceNm(a, b)); });
}

void BM_DestinationPoint(benchmark::State& state)
{
    lf_run(state, [](const LatLon& a, const LatLon&) { benchmark::DoNotOptimize(gf_destinationPoint(a, 1.2, 3000.0)); });
}

void BM_BearingTo(benchmark::State& state)
{
    lf_run(state, [](const LatLon& a, const LatLon& b) { benchmark::DoNotOptimize(a.bearingTo(b)); });
}

void BM_AngleDiff(benchmark::State& state)
{
    lf_run(state, [](const LatLon& a, const LatLon& b) {
        // Adding 2 keeps both angles positive: -80 degrees becomes about 0.60 rad.
        benchmark::DoNotOptimize(gf_angleDiff(a.lat * k_degToRad + 2, b.lat * k_degToRad + 2));
    });
}

} // namespace

BENCHMARK(BM_DistanceNm);
BENCHMARK(BM_DestinationPoint);
BENCHMARK(BM_BearingTo);
BENCHMARK(BM_AngleDiff);
