/*
 * Runs the folder search on real directory trees and checks which files become tasks, how many run
 * at once and what is logged when something fails. The search gets a callback for each file it
 * accepts; some tests pass the real decoder, others a small counting function. Callbacks may run
 * on several threads, so what they share is atomic or locked. Each has to count itself off when
 * done, by gf_scanTaskDone or inside lf_toParkingPositions, and the tests expect the count to be 0
 * once the search returns.
 */
#include "scenery/folder_search.h"

#include <atomic>
#include <fstream>
#include <set>
#include <mutex>
#include <thread>

#include "foundation/folders.h"
#include "scenery_fixture.h"
#include "shell/app_exit.h"
#include "shell/app_startup.h"
#include "tests/support/scenery_tree.h"

namespace fs = std::filesystem;

namespace {

// Keeps the ICAO of every finished airport; shared by the tasks.
struct SharedSink : AirportSink {
    std::mutex mutex;
    // A multiset keeps repeats, so a file decoded twice would show up in the comparison.
    std::multiset<std::string> icaos;
    bool link(AirportFile& airport, int&, const fs::path& path) override
    {
        airport.BGLpath = path.string();
        return false;
    }
    void finish(AirportFile& airport, bool, int, int) override
    {
        // Tasks finish airports at the same time, and inserting into a multiset from two threads
        // without the lock would be a data race.
        std::lock_guard lock(mutex);
        icaos.insert(airport.icao);
    }
};

class FolderSearch : public SceneryTest {
protected:
    void SetUp() override
    {
        SceneryTest::SetUp();
        install = scenery_tree::makeInstall(dir() / "P3D");
        g_stockAirportsPath = install.stock();
        gf_initScanTasks();
    }
    void TearDown() override
    {
        // The stop flag and the stock path are global. A stop raised by one test would otherwise
        // end the search of the next one early.
        g_stopRequested = 0;
        gf_initScanTasks();
        g_stockAirportsPath.clear();
        SceneryTest::TearDown();
    }
    scenery_tree::Install install;
};

// The same fixture under a second suite name lets a gtest filter pick the threading test on its
// own.
class FolderSearchThreads : public FolderSearch {};

void writeDamagedBgl(const fs::path& path)
{
    std::string bytes = bglw::bytes(bglw::oneSection({scenery_tree::airportWithStands("ZZZZ", 4)}));
    // Cutting 8 bytes removes the end of the last stand but leaves the section table whole, so the
    // file passes the pre-test and fails only inside its task.
    bytes.resize(bytes.size() - 8);
    tvnk_test::writeBytes(path, bytes);
}

} // namespace

TEST(FolderSearchTexts, StockMarkersAndExtensions)
{
    // Both kinds of slash work, but the markers are exact: World counts and world does not, Cities
    // does not match CityAirport, and World at the very start of the text is not enough.
    const std::pair<const char*, bool> paths[] = {
        {"C:\\P3D\\Scenery\\World\\scenery", true}, {"/opt/P3D/Scenery/World/scenery", true},
        {"C:\\x\\Cities\\y", true},                  {"C:\\x\\CityAirport\\y", false},
        {"D:\\x\\0103\\scenery", true},              {"D:\\x\\Bathymetry", true},
        {"D:\\x\\world\\scenery", false},            {"World\\scenery", false},
        {"Local=Scenery\\BASE", true},               {"D:\\Addons\\MyAirport", false},
    };
    for (const auto& [text, stock] : paths)
        EXPECT_EQ(lf_isStockSceneryPath(text), stock) << text;
    // All upper or all lower case is accepted, mixed case is not, which is why CCCC.Bgl is left
    // out in the next test.
    for (const auto& [ext, ok] : std::vector<std::pair<const char*, bool>>{
             {".BGL", true}, {".bgl", true}, {".Bgl", false}, {".bglx", false}, {"", false}})
        EXPECT_EQ(lf_isBglExtension(ext), ok) << ext;
}

TEST_F(FolderSearch, FiltersFilesAndGoesOnAfterADamagedOne)
{
    const fs::path addons = install.root / "Addon Scenery";
    scenery_tree::writeAirportBgl(addons / "a" / "scenery" / "AAAA.BGL", "AAAA", 3);
    scenery_tree::writeAirportBgl(addons / "a" / "scenery" / "BBBB.bgl", "BBBB", 3);
    scenery_tree::writeAirportBgl(addons / "a" / "scenery" / "CCCC.Bgl", "CCCC", 3);
    scenery_tree::writeAirportBgl(addons / "a" / "statics" / "DDDD.bgl", "DDDD", 3);
    scenery_tree::writeAirportBgl(addons / "b" / "_heliports" / "EEEE.bgl", "EEEE", 3);
    // A sibling of the stock folder whose path holds the stock folder's text.
    scenery_tree::writeAirportBgl(install.root / "Scenery Extra" / "FFFF.bgl", "FFFF", 3);
    bglw::File noAirports;
    noAirports.sections.push_back({0x65, 0, {bglw::ForeignRecord{}}});
    bglw::write(addons / "b" / "objects.bgl", noAirports);
    writeDamagedBgl(addons / "b" / "damaged.bgl");
    scenery_tree::writeAirportBgl(addons / "c" / "GGGG.bgl", "GGGG", 3);

    SharedSink sink;
    // No gf_scanTaskDone is needed in this callback, since lf_toParkingPositions counts itself off
    // even when it throws.
    lf_searchAirportsInFolder(install.root, [&sink](const fs::path& p) { lf_toParkingPositions(p, sink); });

    EXPECT_EQ(sink.icaos, (std::multiset<std::string>{"AAAA", "BBBB", "GGGG"}));
    EXPECT_EQ(g_scanTaskCount.load(), 0);
    const auto lines = gf_scanLogLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "Scanning for addon airports in " + install.root.string());
    EXPECT_EQ(scanLogCount("futs"), 1);
    // This is the text libstdc++ puts into the exception of vector::at, so the check is tied to
    // that library.
    EXPECT_EQ(scanLogCount("vector::_M_range_check"), 1);
    EXPECT_EQ(lines.size(), 2u) << "only the failed task's line";
    const std::string log = logText();
    // Equal first and last positions rule out a second report of the same failure.
    EXPECT_EQ(log.find("Exception in lf_toParkingPositions"), log.rfind("Exception in lf_toParkingPositions"));
    EXPECT_NE(log.find("damaged.bgl"), std::string::npos);
}

TEST_F(FolderSearch, IteratorProblemsEndTheFolder)
{
    // Neither a missing folder nor a plain file can be opened as a directory, so both must end
    // with one log line and without an exception.
    for (const fs::path& folder : {dir() / "missing", install.stock() / "World" / "scenery" / "stock.bgl"}) {
        gf_clearScanLog();
        lf_searchAirportsInFolder(folder, [](const fs::path&) { FAIL() << "no task"; });
        EXPECT_EQ(scanLogCount("airports search in folder " + folder.string() + " aborted because of iterator problem: "), 1);
    }
}

TEST_F(FolderSearch, AFailingStatusQueryIsReportedPerEntry)
{
    // A nesting deeper than PATH_MAX, made by relative steps: the status query of the deep entry fails.
    const fs::path top = dir() / "deep";
    fs::create_directory(top);
    const std::string step(200, 'd');
    int depth = 0;
    {
        tvnk_test::ScopedCwd into(top);
        // 25 steps of 200 characters plus a slash make 5025 characters, beyond the usual 4096 of
        // PATH_MAX on Linux, while each single name stays within the limit of 255.
        for (; depth < 25; ++depth) {
            fs::create_directory(step);
            fs::current_path(step);
        }
        std::ofstream("x.bgl") << "x";
    }
    scenery_tree::writeAirportBgl(top / "EHAM.bgl", "EHAM", 2);
    std::atomic<int> tasks{0};
    lf_searchAirportsInFolder(top, [&tasks](const fs::path&) { ++tasks; gf_scanTaskDone(); });
    EXPECT_EQ(tasks.load(), 1) << "the search went on";
    EXPECT_GE(scanLogCount("airports search in folder " + top.string() + " aborted, cause: "), 1);
    EXPECT_EQ(scanLogCount("iterator problem"), 0);
    // Remove it the same way, bottom up.
    {
        tvnk_test::ScopedCwd into(top);
        for (int i = 0; i < depth; ++i)
            fs::current_path(step);
        fs::remove("x.bgl");
        for (int i = 0; i < depth; ++i) {
            fs::current_path("..");
            fs::remove(step);
        }
    }
}

TEST_F(FolderSearch, AStopEndsTheLaunchingButAwaitsTheTasks)
{
    for (int i = 0; i < 6; ++i)
        scenery_tree::writeAirportBgl(dir() / "addon" / ("F" + std::to_string(i) + ".bgl"), "EHAM", 1);
    g_scanTaskLimit = 1;
    std::atomic<int> started{0}, ended{0};
    lf_searchAirportsInFolder(dir() / "addon", [&](const fs::path&) {
        ++started;
        g_stopRequested = 1;
        // The end is counted before gf_scanTaskDone, so the number is complete by the time the
        // task reports itself finished.
        ++ended;
        gf_scanTaskDone();
    });
    EXPECT_GE(started.load(), 1);
    // A second task may already be on its way when the first one raises the flag, hence 2 and not
    // 1.
    EXPECT_LE(started.load(), 2);
    EXPECT_EQ(ended.load(), started.load());
    EXPECT_EQ(g_scanTaskCount.load(), 0);
}

TEST_F(FolderSearchThreads, LimitTwoRunsAtMostTwoTasks)
{
    for (int i = 0; i < 20; ++i)
        scenery_tree::writeAirportBgl(dir() / "addon" / ("F" + std::to_string(i) + ".bgl"), "EHAM", 1);
    g_scanTaskLimit = 2;
    std::atomic<int> running{0}, most{0}, ran{0};
    lf_searchAirportsInFolder(dir() / "addon", [&](const fs::path&) {
        const int now = ++running;
        // Keeps the highest value seen without a lock. If another thread changes most first, the
        // failed exchange reloads seen, and the loop ends once seen is at least now.
        for (int seen = most.load(); now > seen && !most.compare_exchange_weak(seen, now);) {
        }
        for (int i = 0; i < 200; ++i)
            std::this_thread::yield();
        // This has to come before gf_scanTaskDone: once the slot is free a new task may start, and
        // running could then reach 3 with a limit of 2.
        --running;
        ++ran;
        gf_scanTaskDone();
    });
    EXPECT_EQ(ran.load(), 20);
    EXPECT_LE(most.load(), 2);
    // Overlap depends on the scheduler, so only the upper bound of 2 is strict.
    EXPECT_GE(most.load(), 1);
    EXPECT_EQ(g_scanTaskCount.load(), 0);
}
