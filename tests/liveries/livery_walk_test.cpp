/*
 * Runs lf_searchLiveriesInFolder over small folder trees on disk and checks which files become
 * scan tasks, how many run at once and what reaches g_liveries. Several tests swap the task
 * functions or the iterator step through g_liveryWalkSeams, while others let the real scan read
 * generated aircraft folders. The injected tasks report through globals that the fixture resets
 * before a test. Each of them calls gf_scanTaskDone once before it ends, since tests expect
 * g_scanTaskCount to be back at 0 after the walk.
 */
#include "liveries/livery_walk.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <set>
#include <stdexcept>
#include <thread>

#include "shell/app_exit.h"
#include "tests/liveries/scan_fixture.h"

namespace fs = std::filesystem;
using namespace tvnk_test;

namespace {

// What the injected tasks saw; the tasks keep the counter duty of the real ones.
std::mutex g_seenMutex;
// Tasks append under g_seenMutex. seen() reads without the lock, so call it only after the walk
// has returned and its tasks have ended.
std::vector<std::pair<std::string, bool>> g_seen; // path, ivao
std::atomic<int> g_inFlight{0};
std::atomic<int> g_highWater{0};
std::atomic<int> g_started{0};
// Start count at which lf_exitingTask raises g_exiting. A test using that task sets it before the
// walk, as SetUp leaves it alone.
std::atomic<int> g_exitAfter{0};

// Gives exactly one livery per file, so the size of g_liveries equals the number of tasks whose
// result was merged.
LiveryList lf_record(const fs::path& file, bool ivao)
{
    {
        const std::lock_guard<std::mutex> lock(g_seenMutex);
        g_seen.emplace_back(file.string(), ivao);
    }
    LiveryList list;
    list.emplace_back("KLM", "B738", file.string(), "", 1, false);
    gf_scanTaskDone();
    return list;
}

LiveryList lf_plainRecorder(int, const fs::path& file) { return lf_record(file, false); }
LiveryList lf_ivaoRecorder(int, const fs::path& file) { return lf_record(file, true); }

// Stays in flight until a second task has run beside it, so the mark shows tasks overlap.
LiveryList lf_overlappingTask(int priority, const fs::path& file)
{
    const int now = ++g_inFlight;
    // A failed exchange reloads high, so the loop ends as soon as another task has stored a mark
    // at least as large. With now 3 and high 2, a task storing 4 first makes high 4, and 3 leaves
    // it in place.
    int high = g_highWater.load();
    while (now > high && !g_highWater.compare_exchange_weak(high, now)) {
    }
    // The deadline keeps a walk that runs its tasks one by one from hanging here; the mark then
    // stays at 1 and the test fails on it instead.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (g_highWater.load() < 2 && std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
    // Must come before gf_scanTaskDone: once that has been called the walk may start another task,
    // and this one would still be counted beside it, pushing the mark past the limit.
    --g_inFlight;
    LiveryList list;
    list.emplace_back("KLM", "B738", file.string(), "", priority, false);
    gf_scanTaskDone();
    return list;
}

LiveryList lf_exitingTask(int priority, const fs::path& file)
{
    // The atomic increment gives each task its own number, so exactly one of them raises the exit
    // flag. That task still returns its livery.
    if (++g_started == g_exitAfter.load())
        g_exiting.store(1);
    LiveryList list;
    list.emplace_back("KLM", "B738", file.string(), "", priority, false);
    gf_scanTaskDone();
    return list;
}

} // namespace

class LiveryWalkThreads : public LiveryScanTest {
protected:
    void SetUp() override
    {
        LiveryScanTest::SetUp();
        g_seen.clear();
        g_inFlight = 0;
        g_highWater = 0;
        g_started = 0;
        g_exiting.store(0);
    }
    void TearDown() override
    {
        // The flag is process-wide; left set, it would stop the walks of later tests.
        g_exiting.store(0);
        LiveryScanTest::TearDown();
    }
    static void touch(const fs::path& file)
    {
        fs::create_directories(file.parent_path());
        // The content is no usable aircraft.cfg, which is enough because the injected tasks look
        // only at the path.
        writeBytes(file, "x");
    }
    // A set, because the order in which tasks run is not fixed. It also hides a path seen twice,
    // so compare the size of g_liveries where that matters.
    static std::set<std::string> seen(bool ivao)
    {
        std::set<std::string> out;
        for (const auto& [path, isIvao] : g_seen)
            if (isIvao == ivao)
                out.insert(path);
        return out;
    }
    static std::vector<std::string> titles()
    {
        std::vector<std::string> out;
        for (const LiveryData& l : g_liveries)
            out.push_back(l.title);
        return out;
    }
};

TEST_F(LiveryWalkThreads, PicksTheScanFilesAndRoutesIvaoFolders)
{
    const fs::path root = dir() / "SimObjects";
    // File names match in any letter case, and a folder called "Airport Vehicles" is entered
    // although "my airport" below is not.
    const std::string scanned[] = {"a/aircraft.cfg", "b/Aircraft.CFG", "c/sim.cfg", "d/SIM.Cfg",
                                   "Airport Vehicles/e/aircraft.cfg"};
    const std::string skipped[] = {"f/aircraft.cfg.bak", "g/aircraft_old.cfg", "h/sim.txt", "my airport/i/aircraft.cfg"};
    // The three forms that go to the IVAO task: below IVAO_MTL directly, below it with a folder
    // between, and below a folder of the "ivao_x-csl" kind.
    const std::string ivao[] = {"IVAO/IVAO_MTL/IVAO_B738/aircraft.cfg", "x/IVAO_MTL/deep/IVAO_A320/aircraft.cfg",
                                "ivao_x-csl/B738/sim.cfg"};
    for (const std::string& file : scanned)
        touch(root / file);
    for (const std::string& file : skipped)
        touch(root / file);
    for (const std::string& file : ivao)
        touch(root / file);
    fs::create_directories(root / "j" / "aircraft.cfg"); // a folder of that name
    g_liveryWalkSeams.plainTask = lf_plainRecorder;
    g_liveryWalkSeams.ivaoTask = lf_ivaoRecorder;
    lf_searchLiveriesInFolder(1, root);
    std::set<std::string> plain, routed;
    for (const std::string& file : scanned)
        plain.insert((root / file).string());
    for (const std::string& file : ivao)
        routed.insert((root / file).string());
    EXPECT_EQ(seen(false), plain);
    EXPECT_EQ(seen(true), routed);
    // 5 plain and 3 routed files must give 8 liveries; a file scanned twice would show here though
    // not in the sets.
    EXPECT_EQ(g_liveries.size(), plain.size() + routed.size());
    EXPECT_EQ(g_scanTaskCount.load(), 0);
}

TEST_F(LiveryWalkThreads, ARootNamingAirportIsExaminedOneLevelDeep)
{
    const fs::path root = dir() / "airport stuff";
    touch(root / "aircraft.cfg");
    touch(root / "sub" / "aircraft.cfg");
    g_liveryWalkSeams.plainTask = lf_plainRecorder;
    lf_searchLiveriesInFolder(1, root);
    // The file directly in the root is taken although the root's own name contains "airport"; the
    // one in "sub" is not.
    EXPECT_EQ(seen(false), std::set<std::string>{(root / "aircraft.cfg").string()});
}

TEST_F(LiveryWalkThreads, AFolderPathOf250CharactersIsNotEntered)
{
    const fs::path root = dir() / "r";
    // Appending an empty path adds the separator, so base includes it and the name fills the rest:
    // with base 40, 209 letters give 249. The temp path has to be shorter than 249 characters, as
    // the subtraction is unsigned.
    const std::size_t base = (root / "").string().size();
    const fs::path shortFolder = root / std::string(249 - base, 's');   // 249 characters: entered
    const fs::path longFolder = root / std::string(250 - base, 'l');    // 250: not entered
    ASSERT_EQ(shortFolder.string().size(), 249u);
    touch(shortFolder / "aircraft.cfg");
    touch(longFolder / "aircraft.cfg");
    g_liveryWalkSeams.plainTask = lf_plainRecorder;
    lf_searchLiveriesInFolder(1, root);
    EXPECT_EQ(seen(false), std::set<std::string>{(shortFolder / "aircraft.cfg").string()});
}

TEST_F(LiveryWalkThreads, AtMostTheLimitOfTasksRunAndEveryResultIsMerged)
{
    const fs::path root = dir() / "many";
    for (int i = 0; i < 100; ++i)
        touch(root / ("f" + std::to_string(i)) / "aircraft.cfg");
    g_liveryWalkSeams.plainTask = lf_overlappingTask;
    lf_searchLiveriesInFolder(3, root);
    // 4 is the limit set by LiveryScanTest::SetUp. The lower bound below proves that tasks overlap
    // at all.
    EXPECT_LE(g_highWater.load(), 4);
    EXPECT_GT(g_highWater.load(), 1);
    EXPECT_EQ(g_liveries.size(), 100u);
    // The walk's first argument has to arrive in each task as its priority.
    EXPECT_TRUE(std::all_of(g_liveries.begin(), g_liveries.end(), [](const LiveryData& l) { return l.prio == 3; }));
    EXPECT_EQ(g_scanTaskCount.load(), 0);
}

TEST_F(LiveryWalkThreads, AFailingTaskLosesOnlyItsOwnFile)
{
    const fs::path root = dir() / "tree";
    for (int i = 0; i < 3; ++i) {
        LiverySpec l;
        l.title = "Good " + std::to_string(i);
        l.parkingCodes = "KLM";
        AircraftSpec a;
        a.liveries = {std::move(l)};
        writeAircraftFolder(root / ("good" + std::to_string(i)), a);
    }
    LiverySpec bad;
    bad.title = "Bad";
    bad.parkingCodes = "KLM";
    // A name of 300 characters is beyond the 255 that common file systems allow, and makeModel is
    // off so that the tree builder does not try to create it.
    bad.model = std::string(300, 'm');
    bad.makeModel = false;
    AircraftSpec a;
    a.liveries = {std::move(bad)};
    const fs::path badFile = writeAircraftFolder(root / "bad", a);
    // Four files stay below a limit of 8, so the walk never has to wait for a slot and the failure
    // surfaces while draining, as the "futs outer" line shows.
    g_scanTaskLimit = 8;
    lf_searchLiveriesInFolder(1, root);
    std::vector<std::string> found = titles();
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{"Good 0", "Good 1", "Good 2"}));
    EXPECT_EQ(g_scanTaskCount.load(), 0);
    // One exception is logged on its way up by the section, the file and the walk, once each.
    EXPECT_EQ(logCount("===> exception in lf_procesFltSimSection: "), 1u);
    EXPECT_EQ(logCount("===> exception in lf_searchLiveriesinFile " + badFile.string() + ": "), 1u);
    EXPECT_EQ(logCount("===> liveries search aborted, futs outer, "), 1u);
}

TEST_F(LiveryWalkThreads, FailuresAreWaitedForWhileWalkingAndWhileDraining)
{
    const fs::path root = dir() / "tree";
    for (int i = 0; i < 3; ++i)
        touch(root / ("f" + std::to_string(i)) / "aircraft.cfg");
    g_scanTaskLimit = 1; // the first two are waited for while walking, the last while draining
    g_liveryWalkSeams.plainTask = [](int, const fs::path&) -> LiveryList {
        // The slot is given back before the throw; otherwise the count could not return to 0.
        gf_scanTaskDone();
        throw std::runtime_error("task failed");
    };
    lf_searchLiveriesInFolder(1, root);
    EXPECT_EQ(logCount("===> liveries search aborted, futs inner, task failed"), 2u);
    EXPECT_EQ(logCount("===> liveries search aborted, futs outer, task failed"), 1u);
    EXPECT_EQ(g_scanTaskCount.load(), 0);
}

TEST_F(LiveryWalkThreads, AnIteratorProblemEndsTheWalkKeepingWhatWasStarted)
{
    const fs::path root = dir() / "tree";
    for (int i = 0; i < 6; ++i)
        touch(root / ("f" + std::to_string(i)) / "aircraft.cfg");
    g_liveryWalkSeams.plainTask = lf_plainRecorder;
    // Static so that the lambda needs no capture, and set to 0 separately so that a repeated run
    // counts afresh.
    static int steps;
    steps = 0;
    g_liveryWalkSeams.advance = [](fs::recursive_directory_iterator& it) {
        // Six folders with a file each make 12 entries. Four good steps get no further than the
        // fifth, so some but not all files have started, which is what the bounds below check.
        if (++steps == 5)
            throw fs::filesystem_error("recursive_directory_iterator::operator++", std::make_error_code(std::errc::permission_denied));
        ++it;
    };
    lf_searchLiveriesInFolder(1, root);
    EXPECT_EQ(g_liveries.size(), g_seen.size());
    EXPECT_GE(g_liveries.size(), 1u);
    EXPECT_LT(g_liveries.size(), 6u);
    EXPECT_EQ(logCount("===> liveries search in folder " + root.string() + " aborted because of iterator problem: "), 1u);
    EXPECT_EQ(g_scanTaskCount.load(), 0);
}

TEST_F(LiveryWalkThreads, AnExitRequestStartsNoFurtherTask)
{
    const fs::path root = dir() / "tree";
    for (int i = 0; i < 20; ++i)
        touch(root / ("f" + std::to_string(i)) / "aircraft.cfg");
    g_exitAfter = 3;
    g_scanTaskLimit = 1; // each task has ended before the next entry is looked at
    g_liveryWalkSeams.plainTask = lf_exitingTask;
    lf_searchLiveriesInFolder(1, root);
    // With one task at a time the third has raised the flag before a fourth could start, so the
    // count is exact.
    EXPECT_EQ(g_started.load(), 3);
    EXPECT_EQ(g_liveries.size(), 3u);
    EXPECT_EQ(g_scanTaskCount.load(), 0);
}

// Opening the folder fails before the first step, yet it is reported like a failing step and no
// exception leaves the walk.
TEST_F(LiveryWalkThreads, AFolderThatCannotBeOpenedIsAnIteratorProblem)
{
    lf_searchLiveriesInFolder(1, dir() / "missing");
    EXPECT_EQ(logCount("aborted because of iterator problem: "), 1u);
    EXPECT_TRUE(g_liveries.empty());
}

TEST_F(LiveryWalkThreads, ABulkTreeInAnEncodingMixGivesEveryExpectedTitle)
{
    const std::vector<std::string> expected = writeBulkAircraftTree(dir() / "bulk", 60, 3, 11);
    g_scanTaskLimit = 8;
    lf_searchLiveriesInFolder(1, dir() / "bulk");
    std::vector<std::string> found = titles();
    // Tasks finish in varying order, so the titles are sorted; the builder's list has to be in
    // that order as well.
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, expected);
    EXPECT_EQ(g_invalidModelCodes.size(), 1u) << "the one faulty file of the hundred";
    EXPECT_TRUE(g_incompleteSections.empty());
}
