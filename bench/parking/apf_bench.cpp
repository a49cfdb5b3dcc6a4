// Airport files of a synthetic 1000-stand airport with 50 options a stand: reading the stands,
// their overlaps, writing the learned file and the quality factor, each against its yardstick
// measured in the same run (pugixml's own load and save, the 10-ms main-loop cycle).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>

#include <pugixml.hpp>

#include "parking/apf.h"
#include "tests/support/apf_builder.h"

namespace {

using Clock = std::chrono::steady_clock;

// The text is built on the first call and kept for the life of the process, so all benchmarks here
// parse identical input.
const std::string& syntheticText()
{
    static const std::string text =
        tvnk_test::apfText(tvnk_test::stockApf("Synthetic", 300, tvnk_test::syntheticStands(1000, 50)));
    return text;
}

double seconds(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

// Leaves the parsed stands in g_parkposList for the benchmarks that need a filled list; the
// document itself is gone on return. Each caller empties the list when it ends.
void lf_loadStands()
{
    pugi::xml_document doc;
    doc.load_string(syntheticText().c_str());
    g_parkposList.clear();
    lf_readParkpositions(doc);
    // Numbers follow list order and start at 1, so index 0 becomes stand 1.
    for (std::size_t i = 0; i < g_parkposList.size(); ++i)
        g_parkposList[i].number = static_cast<int32_t>(i) + 1;
}

void BM_ReadParkpositions(benchmark::State& state)
{
    double load = 0, read = 0;
    for (auto _ : state) {
        pugi::xml_document doc;
        const auto t0 = Clock::now();
        doc.load_string(syntheticText().c_str());
        const auto t1 = Clock::now();
        // Emptying the list falls inside the read interval, so from the second iteration on the
        // read time includes destroying the previous stands.
        g_parkposList.clear();
        lf_readParkpositions(doc);
        const auto t2 = Clock::now();
        load += seconds(t0, t1);
        read += seconds(t1, t2);
    }
    // A ratio of sums over all iterations: 8 ms of reading against 2 ms of loading gives 4. The
    // target is only reported beside it; nothing here compares the two.
    state.counters["read_per_load"] = read / load;
    state.counters["read_per_load_target"] = 4;
    g_parkposList.clear();
}
BENCHMARK(BM_ReadParkpositions)->Unit(benchmark::kMillisecond);

void BM_ComputeOverlaps(benchmark::State& state)
{
    lf_loadStands();
    double load = 0, overlaps = 0;
    for (auto _ : state) {
        pugi::xml_document doc;
        const auto t0 = Clock::now();
        doc.load_string(syntheticText().c_str());
        const auto t1 = Clock::now();
        // The stands stay loaded across iterations, so the overlaps of the last pass are removed
        // first and each pass starts from none.
        for (Parkpos& p : g_parkposList)
            p.overlaps.clear();
        lf_computeOverlaps();
        const auto t2 = Clock::now();
        load += seconds(t0, t1);
        overlaps += seconds(t1, t2);
    }
    state.counters["overlaps_per_load"] = overlaps / load;
    state.counters["overlaps_per_load_target"] = 1;
    g_parkposList.clear();
}
BENCHMARK(BM_ComputeOverlaps)->Unit(benchmark::kMillisecond);

void BM_WriteLearnedApf(benchmark::State& state)
{
    lf_loadStands();
    AirportFile record;
    record.icao = "SYNT";
    record.airport_name = "Synthetic";
    record.publisher = "stock";
    record.stands = g_parkposList;
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "tvnk_bench_apf";
    std::filesystem::create_directories(folder);
    const std::filesystem::path ours = folder / "SYNT.xml", plain = folder / "plain.xml";
    // Written once before the loop so that pugixml can load the same content back; the baseline
    // then times only its save, without parsing.
    gf_writeApf(record, ours, 0);
    pugi::xml_document written;
    written.load_file(ours.c_str());
    double save = 0, write = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        written.save_file(plain.c_str());
        const auto t1 = Clock::now();
        // Rewrites the same file in each iteration, while the baseline saves to its own path.
        benchmark::DoNotOptimize(gf_writeApf(record, ours, 0));
        const auto t2 = Clock::now();
        save += seconds(t0, t1);
        write += seconds(t1, t2);
    }
    state.counters["write_per_save"] = write / save;
    state.counters["write_per_save_target"] = 4;
    std::filesystem::remove_all(folder);
    g_parkposList.clear();
}
BENCHMARK(BM_WriteLearnedApf)->Unit(benchmark::kMillisecond);

void BM_QualityFactor(benchmark::State& state)
{
    lf_loadStands();
    double total = 0;
    std::int64_t n = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(lf_QualityFactor());
        total += seconds(t0, Clock::now());
        ++n;
    }
    // Mean seconds per call divided by the 10 ms cycle: a mean of 200 microseconds gives 0.02, and
    // the target of 0.05 corresponds to 500 microseconds.
    state.counters["share_of_10ms_cycle"] = total / static_cast<double>(n) / 0.010;
    state.counters["share_of_10ms_cycle_target"] = 0.05;
    g_parkposList.clear();
}
BENCHMARK(BM_QualityFactor)->Unit(benchmark::kMicrosecond);

} // namespace
