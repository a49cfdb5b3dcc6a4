// The closest-airport search over a world-wide list of 40 000 airports.
#include "refdata/airports.h"
#include "tests/support/airports_builder.h"

#include "foundation/folders.h"
#include "refdata/downloads.h"
#include "tools/distserver/dist_server.h"

#include "raw_read.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <random>

namespace {

// A folder holding input/airports_p3d.xml with n airports.
std::filesystem::path writeWorld(std::size_t n)
{
    // The airport count is part of the name, so worlds of different sizes do not share a folder.
    const auto folder = std::filesystem::temp_directory_path() / ("tvnk_bench_airports_" + std::to_string(n));
    std::filesystem::create_directories(folder / g_inputFolder);
    writeAirportsFile(folder / g_inputFolder / g_airportsXmlName, airportsWorld(n, 7));
    return folder;
}

void readWorld(const std::filesystem::path& folder)
{
    // gf_readAirports takes no path, so the folder is made the current directory for the read and
    // the old one is put back afterwards. The current directory belongs to the whole process:
    // nothing else may rely on relative paths meanwhile.
    const auto old = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    gf_resetAirports();
    gf_readAirports();
    std::filesystem::current_path(old);
}

void loadWorld(std::size_t n)
{
    // The files are needed only for the read. Once the list is in g_airports the folder can go,
    // before any timing starts.
    const auto folder = writeWorld(n);
    readWorld(folder);
    std::filesystem::remove_all(folder);
}

void BM_ClosestAirport(benchmark::State& state)
{
    // This comes before the change of directory below, because loading switches to its own folder
    // and back.
    loadWorld(static_cast<std::size_t>(state.range(0)));
    // Stand files of neighbouring airports are asked of a loopback stand-in with none: nothing
    // leaves the machine, and the probes' files land in a folder of their own.
    const auto work = std::filesystem::temp_directory_path() / "tvnk_bench_closest";
    std::filesystem::create_directories(work / "served");
    const auto old = std::filesystem::current_path();
    std::filesystem::current_path(work);
    distserver::DistServer server(work / "served");
    server.start();
    // The server has to be running first, since its base URL is what the downloads are pointed at.
    gf_setDownloadBase(server.baseUrl());
    // A fixed seed gives the same 256 positions in every run, so results stay comparable.
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> lat(-60, 70), lon(-180, 180);
    std::vector<LatLon> positions;
    for (int i = 0; i < 256; ++i)
        positions.push_back({lat(rng), lon(rng)});
    std::size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(gf_closestAirport(positions[i++ % positions.size()]));
    state.counters["airports"] = static_cast<double>(g_airports.size());
    gf_resetAirports();
    server.stop();
    gf_setDownloadBase("");
    // The current directory is moved back before the folder is deleted, as Windows refuses to
    // remove a directory that a process is working in.
    std::filesystem::current_path(old);
    std::filesystem::remove_all(work);
}
BENCHMARK(BM_ClosestAirport)->Arg(40000)->Unit(benchmark::kMicrosecond);

// The search through the airport index against one walk over the whole list, same positions.
void BM_ClosestIndexAgainstWalk(benchmark::State& state)
{
    loadWorld(40000);
    std::mt19937 rng(5);
    // Latitudes reach both poles here, while BM_ClosestAirport stays between -60 and 70.
    std::uniform_real_distribution<double> lat(-90, 90), lon(-180, 180);
    std::vector<LatLon> positions;
    for (int i = 0; i < 256; ++i)
        positions.push_back({lat(rng), lon(rng)});
    // Positions next to airports, so the searches find candidates as well as nothing.
    for (std::size_t i = 0; i < 256; ++i) {
        // 7919 shares no factor with 40 000, so the 256 picks are all different and scattered over
        // the list: entry 0, 7919, 15838, and at i = 6 the product 47514 wraps to 7514.
        const Airport& a = g_airports[(i * 7919) % g_airports.size()];
        // 0.01 degrees of latitude is about 1.1 km, so the position lies close to the airport but
        // not on it.
        positions.push_back({a.lat + 0.01, a.lon - 0.01});
    }
    using Clock = std::chrono::steady_clock;
    Clock::duration indexed{}, walked{};
    std::size_t i = 0;
    for (auto _ : state) {
        // Both searches get the same position. The 256 random ones come first, then the 256 beside
        // airports, so a run needs 512 iterations to cover the whole mix once.
        const LatLon& p = positions[i++ % positions.size()];
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(gf_closestCandidates(p));
        // One clock reading ends the indexed search and starts the walk, so no time between the
        // two goes uncounted.
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(gf_closestCandidatesLinear(p));
        walked += Clock::now() - t1;
        indexed += t1 - t0;
    }
    state.SetLabel("closest airport: index against a walk over 40 000");
    // Both sums cover the same iterations, so their quotient needs no division by the count. At
    // the target of 0.05 the index takes a twentieth of the walk's time.
    state.counters["ratio"] = std::chrono::duration<double>(indexed) / std::chrono::duration<double>(walked);
    state.counters["ratio_target"] = 0.05;
    gf_resetAirports();
}
BENCHMARK(BM_ClosestIndexAgainstWalk)->Unit(benchmark::kMicrosecond);

void BM_FindAirport(benchmark::State& state)
{
    loadWorld(40000);
    std::size_t i = 0;
    // Every code asked for is taken from the list itself, so this measures lookups of airports
    // that exist. The stride spreads them over the list instead of asking for neighbours in turn.
    for (auto _ : state)
        benchmark::DoNotOptimize(gf_findAirport(g_airports[(i++ * 7919) % g_airports.size()].code));
    gf_resetAirports();
}
BENCHMARK(BM_FindAirport);

void BM_ReadAirports(benchmark::State& state)
{
    const auto folder = writeWorld(40000);
    // The raw read also leaves the file in the page cache, so the loads timed below start just as
    // warm as the yardstick.
    const double raw = rawReadSeconds(folder / g_inputFolder / g_airportsXmlName);
    std::chrono::steady_clock::duration reading{};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        readWorld(folder);
        reading += std::chrono::steady_clock::now() - start;
    }
    state.SetLabel("airport list loading against a raw read");
    state.counters["x_raw_read"] =
        std::chrono::duration<double>(reading).count() / static_cast<double>(state.iterations()) / raw;
    state.counters["x_raw_read_target"] = -1;  // none stated
    gf_resetAirports();
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_ReadAirports)->Unit(benchmark::kMillisecond);

} // namespace
