// Reading a reference database of realistic size, and looking registrations up in it.
#include "refdata/dbase.h"
#include "refdata/dbase_queries.h"
#include "tests/support/dbase_builder.h"

#include "raw_read.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>

namespace {

std::filesystem::path writeDbase(std::size_t registrations)
{
    const auto path = std::filesystem::temp_directory_path() /
                      ("tvnk_bench_dbase_" + std::to_string(registrations) + ".xml");
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // on disk before its path is returned.
    std::ofstream(path, std::ios::binary) << dbaseXml(DbaseTable::realistic(registrations, 42));
    return path;
}

void BM_ReadDbase(benchmark::State& state)
{
    const auto n = static_cast<std::size_t>(state.range(0));
    const auto path = writeDbase(n);
    const double raw = rawReadSeconds(path);
    std::chrono::steady_clock::duration reading{};
    for (auto _ : state) {
        // The reset stands before the clock reading, so emptying the previous load's records does
        // not count towards x_raw_read, though it is part of the time the framework itself
        // reports.
        gf_resetDbase();
        const auto start = std::chrono::steady_clock::now();
        gf_readDbaseFile(path.string());
        reading += std::chrono::steady_clock::now() - start;
        benchmark::DoNotOptimize(g_dbase.size());
    }
    state.SetLabel("reference database loading against a raw read");
    state.counters["x_raw_read"] =
        std::chrono::duration<double>(reading).count() / static_cast<double>(state.iterations()) / raw;
    state.counters["x_raw_read_target"] = -1;  // none stated
    // Record count and file size are taken before the clean-up below empties the table and deletes
    // the file.
    state.counters["records"] = static_cast<double>(g_dbase.size());
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
    gf_resetDbase();
    std::filesystem::remove(path);
}
BENCHMARK(BM_ReadDbase)->Arg(10000)->Arg(60000)->Unit(benchmark::kMillisecond);

void BM_RegistrationLookup(benchmark::State& state)
{
    const auto path = writeDbase(60000);
    gf_resetDbase();
    gf_readDbaseFile(path.string());
    std::vector<std::string> asked;
    for (const auto& [reg, record] : g_dbase) {
        // The map's keys are constant, so the dashes are removed from a copy: a key "D-ABCD" would
        // be asked as "DABCD". The lookup thus has to match a spelling that differs from the
        // stored one.
        std::string plain = reg;
        std::erase(plain, '-');  // as live data writes them
        asked.push_back(plain);
        // A thousand registrations are enough to vary the lookups. The loop below goes round them,
        // so it can run for any number of iterations.
        if (asked.size() == 1000)
            break;
    }
    std::size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(gf_dbaseRecord(asked[i++ % asked.size()]));
    gf_resetDbase();
    std::filesystem::remove(path);
}
BENCHMARK(BM_RegistrationLookup);

} // namespace
