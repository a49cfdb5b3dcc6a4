// The livery scan over a generated tree of 10 000 aircraft.cfg: the raw read of the files as
// a baseline, the folder walk with its tasks, and the rest of a new scan over the records.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "foundation/folders.h"
#include "foundation/log.h"
#include "foundation/settings_catalogue.h"
#include "foundation/strings.h"
#include "liveries/livery_scan.h"
#include "liveries/livery_walk.h"
#include "liveries/scan_lists.h"
#include "platform/window/headless.h"
#include "platform/window/window.h"
#include "refdata/dbase.h"
#include "refdata/downloads.h"
#include "tests/support/aircraft_tree.h"
#include "tests/support/dbase_builder.h"
#include "tests/support/foundation_tempdir.h"
#include "tests/support/livery_catalogue_builder.h"

namespace fs = std::filesystem;

namespace {

struct BulkTree {
    fs::path work;                  // the working folder of the scan (output/, input/, Log.txt)
    fs::path root;                  // the livery folder
    std::size_t liveries = 0;       // what a walk finds
    double rawReadSeconds = 0;      // one raw read, after the untimed first one
};

// Reads every scan file of the tree whole on one thread; the number of bytes read.
std::size_t lf_rawRead(const fs::path& root)
{
    std::size_t bytes = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file() || !lf_isLiveryScanFile(entry.path()))
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        bytes += text.size();
    }
    return bytes;
}

void lf_resetScanState()
{
    g_liveries.clear();
    lf_clearScanLists();
    g_scanTaskCount.store(0);
}

const BulkTree& lf_tree()
{
    static const BulkTree tree = [] {
        BulkTree t;
        t.work = fs::temp_directory_path() / "tvnk_bench_liveries";
        fs::remove_all(t.work);
        t.root = t.work / "SimObjects";
        fs::create_directories(t.work / "output" / "info");
        fs::create_directories(t.work / "input");
        fs::current_path(t.work);
        gf_openLog();
        LOG.setValue(false);
        gf_setDownloadBase("http://127.0.0.1:9/downloads/"); // nothing listens: the AIG file is missing
        gf_setProgramDataFolder(t.work / "appdata");
        platform::headless::reset();
        platform::createMainWindow("TVNK_P3D", 400, 20, {});
        DbaseTable table = DbaseTable::realistic(60000, 42);
        for (const char* airline : {"KLM", "DLH", "BAW", "EZY", "ZZZ"})
            table.airlines.push_back(airline);
        tvnk_test::writeBytes(t.work / "input" / "dbase.xml", dbaseXml(table));
        gf_resetDbase();
        gf_readDbaseFile((t.work / "input" / "dbase.xml").string());
        tvnk_test::writeBulkAircraftTree(t.root, 10000, 5, 7);
        g_scanTaskLimit.store(static_cast<int>(std::max(1u, std::thread::hardware_concurrency())));
        lf_rawRead(t.root); // untimed: the files are in the page cache from here on
        const auto start = std::chrono::steady_clock::now();
        lf_rawRead(t.root);
        t.rawReadSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        lf_resetScanState();
        lf_searchLiveriesInFolder(1, t.root);
        t.liveries = g_liveries.size();
        lf_resetScanState();
        // The tree is large: it goes when the process ends.
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(fs::temp_directory_path() / "tvnk_bench_liveries", ec);
        });
        return t;
    }();
    return tree;
}

void BM_RawRead(benchmark::State& state)
{
    const BulkTree& tree = lf_tree();
    std::size_t bytes = 0;
    for (auto _ : state)
        bytes = lf_rawRead(tree.root);
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_RawRead)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Walk(benchmark::State& state)
{
    const BulkTree& tree = lf_tree();
    double seconds = 0;
    double rawSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        lf_resetScanState();
        // The yardstick beside each walk, so that both see the same load of the machine.
        const auto rawStart = std::chrono::steady_clock::now();
        lf_rawRead(tree.root);
        rawSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - rawStart).count();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        lf_searchLiveriesInFolder(1, tree.root);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (g_liveries.size() != tree.liveries)
            state.SkipWithError("a walk found another number of liveries");
    }
    state.counters["liveries"] = static_cast<double>(tree.liveries);
    state.counters["x_raw_read"] = seconds / rawSeconds;
    state.counters["x_raw_read_target"] = 1.5;
    lf_resetScanState();
}
BENCHMARK(BM_Walk)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RestOfNewScan(benchmark::State& state)
{
    const BulkTree& tree = lf_tree();
    LIG_PRIORITIZE.setValue(true);
    lf_resetScanState();
    lf_searchLiveriesInFolder(1, tree.root);
    std::vector<LiveryData> records;
    for (const LiveryData& l : g_liveries)
        records.emplace_back(l.airl, l.type, l.title, l.atcid, l.prio, l.cargo);
    double seconds = 0;
    std::size_t iterations = 0;
    for (auto _ : state) {
        state.PauseTiming();
        lf_resetScanState();
        tvnk_test::resetLiveryIndexAndMatching();
        for (const LiveryData& l : records)
            g_liveries.emplace_back(l.airl, l.type, l.title, l.atcid, l.prio, l.cargo);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        lf_processNewScan(1, static_cast<std::int64_t>(records.size()));
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++iterations;
    }
    state.counters["liveries"] = static_cast<double>(records.size());
    state.counters["x_raw_read"] = seconds / static_cast<double>(iterations) / tree.rawReadSeconds;
    state.counters["x_raw_read_target"] = 0.5;
    tvnk_test::resetLiveryIndexAndMatching();
    lf_resetScanState();
}
BENCHMARK(BM_RestOfNewScan)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
