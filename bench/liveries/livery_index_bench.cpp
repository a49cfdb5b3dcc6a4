// Building the livery index from 40 000 scanned liveries and resolving 20 000 titles, against a
// stable sort of the same 40 000 records in the same run ("of_sort": index time / sort time).
#include "liveries/livery_data.h"
#include "liveries/livery_index.h"

#include "tests/support/livery_catalogue_builder.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <random>

namespace {

// A scan as the livery packages give it: 800 airlines, each with liveries of about six of 300
// types, so about eight liveries per airline and type; every fourth with a registration. With
// scattered set, airlines and types are drawn at random (5 400 x 300), nearly one livery per
// airline and type: the worst case for the per-type vectors.
std::vector<LiveryData> scanRecords(std::size_t count, bool scattered)
{
    std::mt19937 rng(17);
    std::vector<LiveryData> records;
    records.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t a = scattered ? rng() % 5408 : rng() % 800;
        const auto airline = fmt::format("{}{}{}", char('A' + a % 26), char('A' + a / 26 % 26), char('A' + a / 676));
        const auto type = fmt::format("T{:03}", scattered ? rng() % 300 : (a * 7 + rng() % 6) % 300);
        const auto title = fmt::format("{} {} scanned livery title {}", airline, type, i);
        records.emplace_back(airline, type, title, i % 4 ? "" : fmt::format("R-{:05}", i), 1, i % 9 == 0);
    }
    return records;
}

std::list<LiveryData> listOf(const std::vector<LiveryData>& records)
{
    std::list<LiveryData> list;
    for (const LiveryData& r : records)
        list.emplace_back(r.airl, r.type, r.title, r.atcid, r.prio, r.cargo);
    return list;
}

void BM_IndexBuildAgainstSort(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    const std::vector<LiveryData> records = scanRecords(40000, state.range(0) != 0);
    std::vector<std::string> lookups;
    for (std::size_t i = 0; i < 20000; ++i)
        lookups.push_back(records[(i * 7919) % records.size()].title);
    std::list<LiveryData> sorted = listOf(records);
    sorted.sort();

    double indexSeconds = 0;
    double stepSeconds[4] = {}; // catalogue, airline maps, model maps, lookups
    double sortSeconds = 0;
    std::size_t found = 0;
    for (auto _ : state) {
        state.PauseTiming();
        tvnk_test::resetLiveryIndexAndMatching();
        for (const LiveryData& r : sorted)
            g_liveries.emplace_back(r.airl, r.type, r.title, r.atcid, r.prio, r.cargo);
        std::list<LiveryData> unsorted = listOf(records);
        // The reset above freed the last index's many small blocks; glibc merges such blocks at
        // the next large request, which would charge the build with the reset's work. Merged
        // here instead (the pages it gives back cost the build their faults, as in a first run).
        malloc_trim(0);
        state.ResumeTiming();

        Clock::time_point t[6];
        t[0] = Clock::now();
        lf_buildLiveryCatalogue();
        t[1] = Clock::now();
        lf_buildAirlineLiveryMaps();
        t[2] = Clock::now();
        lf_buildModelLiveryMaps();
        t[3] = Clock::now();
        for (const std::string& title : lookups)
            found += !lf_findLiveryTitle(title).empty();
        t[4] = Clock::now();
        unsorted.sort();
        t[5] = Clock::now();
        for (int i = 0; i < 4; ++i)
            stepSeconds[i] += std::chrono::duration<double>(t[i + 1] - t[i]).count();
        indexSeconds += std::chrono::duration<double>(t[4] - t[0]).count();
        sortSeconds += std::chrono::duration<double>(t[5] - t[4]).count();

        state.PauseTiming();
        g_liveries.clear();
        unsorted.clear();
        state.ResumeTiming();
    }
    state.counters["of_sort"] = sortSeconds > 0 ? indexSeconds / sortSeconds : 0;
    state.counters["of_sort_target"] = 3;
    state.counters["index_ms"] = 1000 * indexSeconds / static_cast<double>(state.iterations());
    state.counters["sort_ms"] = 1000 * sortSeconds / static_cast<double>(state.iterations());
    const char* const steps[] = {"catalogue_ms", "airline_maps_ms", "model_maps_ms", "lookups_ms"};
    for (int i = 0; i < 4; ++i)
        state.counters[steps[i]] = 1000 * stepSeconds[i] / static_cast<double>(state.iterations());
    state.counters["found"] = static_cast<double>(found) / static_cast<double>(state.iterations());
    tvnk_test::resetLiveryIndexAndMatching();
}
BENCHMARK(BM_IndexBuildAgainstSort)->ArgName("scattered")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
