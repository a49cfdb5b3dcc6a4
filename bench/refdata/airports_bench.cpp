// The closest-airport search over a world-wide list of 40 000 airports.
#include "refdata/airports.h"
#include "tests/support/airports_builder.h"

#include "foundation/folders.h"
#include "refdata/downloads.h"
#include "tools/distserver/dist_server.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>

namespace {

// A folder holding input/airports_p3d.xml with n airports.
std::filesystem::path writeWorld(std::size_t n)
{
    const auto folder = std::filesystem::temp_directory_path() / ("tvnk_bench_airports_" + std::to_string(n));
    std::filesystem::create_directories(folder / g_inputFolder);
    writeAirportsFile(folder / g_inputFolder / g_airportsXmlName, airportsWorld(n, 7));
    return folder;
}

void readWorld(const std::filesystem::path& folder)
{
    const auto old = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    gf_resetAirports();
    gf_readAirports();
    std::filesystem::current_path(old);
}

void loadWorld(std::size_t n)
{
    const auto folder = writeWorld(n);
    readWorld(folder);
    std::filesystem::remove_all(folder);
}

void BM_ClosestAirport(benchmark::State& state)
{
    loadWorld(static_cast<std::size_t>(state.range(0)));
    // Stand files of neighbouring airports are asked of a loopback stand-in with none: nothing
    // leaves the machine, and the probes' files land in a folder of their own.
    const auto work = std::filesystem::temp_directory_path() / "tvnk_bench_closest";
    std::filesystem::create_directories(work / "served");
    const auto old = std::filesystem::current_path();
    std::filesystem::current_path(work);
    distserver::DistServer server(work / "served");
    server.start();
    gf_setDownloadBase(server.baseUrl());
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
    std::filesystem::current_path(old);
    std::filesystem::remove_all(work);
}
BENCHMARK(BM_ClosestAirport)->Arg(40000)->Unit(benchmark::kMicrosecond);

void BM_FindAirport(benchmark::State& state)
{
    loadWorld(40000);
    std::size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(gf_findAirport(g_airports[(i++ * 7919) % g_airports.size()].code));
    gf_resetAirports();
}
BENCHMARK(BM_FindAirport);

void BM_ReadAirports(benchmark::State& state)
{
    const auto folder = writeWorld(40000);
    for (auto _ : state)
        readWorld(folder);
    gf_resetAirports();
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_ReadAirports)->Unit(benchmark::kMillisecond);

} // namespace
