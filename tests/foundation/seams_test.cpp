/*
 * Exercises the replaceable parts of the foundation code: the clock, the hooks, the random
 * engine's seed and the path lookup. Scoped objects install a fake clock or a hook and put the
 * former one back when they go out of scope, which the tests check by calling through the same
 * global again. These globals are shared by the whole process, so a test that changes one without
 * a scoped object, such as the thread seed or a drive root, resets it by hand.
 */
#include "foundation/clock.h"
#include "foundation/hooks.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/random.h"
#include "tests/support/foundation_tempdir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

TEST(Clock, FakeClockSleepsInVirtualTime)
{
    zor::FakeClock clock(100);
    // Declared after the clock it installs, so it is destroyed first and the global never refers
    // to a dead FakeClock.
    zor::ScopedClock use(clock);
    EXPECT_EQ(gf_unixNow(), 100);
    const auto start = gf_steadyNow();
    gf_sleepFor(std::chrono::seconds(30));
    gf_sleepUntil(gf_steadyNow() + std::chrono::milliseconds(500));
    gf_sleepUntil(start); // in the past: no time passes
    // 30 s plus 500 ms makes 30500 ms of steady time. The wall clock stands at 130.5 s by then and
    // is reported in whole seconds, hence 130, and 132 after two more.
    EXPECT_EQ(gf_steadyNow() - start, std::chrono::milliseconds(30500));
    EXPECT_EQ(gf_unixNow(), 130);
    clock.advance(std::chrono::seconds(2));
    EXPECT_EQ(gf_unixNow(), 132);
    clock.setWall(5);
    EXPECT_EQ(gf_unixNow(), 5);
    // The sleep into the past counts as a call although it moves no time; advance and setWall do
    // not count.
    EXPECT_EQ(clock.sleepCount(), 3);
}

TEST(Clock, ScopedClockRestoresTheSystemClock)
{
    {
        zor::FakeClock clock(100);
        zor::ScopedClock use(clock);
        EXPECT_EQ(&zor::gf_clock(), &clock);
    }
    EXPECT_NE(dynamic_cast<zor::SystemClock*>(&zor::gf_clock()), nullptr);
    EXPECT_GT(gf_unixNow(), 1700000000);
}

TEST(Hooks, ScopedHookRestoresAndDefaultStatusLogs)
{
    tvnk_test::TempDir dir;
    // The log is opened by a relative name, so the working directory has to change before
    // gf_openLog for Log.txt to land in the temporary folder.
    tvnk_test::ScopedCwd cwd(dir.path());
    gf_openLog();
    {
        std::string seen;
        zor::ScopedHook hook(g_statusLineHook, [&](const std::string& text, bool) { seen = text; });
        g_statusLineHook("to the window", true);
        EXPECT_EQ(seen, "to the window");
    }
    // With the scoped hook gone, the default one is back: it logs the text only when the flag is
    // true.
    g_statusLineHook("logged", true);
    g_statusLineHook("not logged", false);
    g_statusLineHook("", true);
    // The log is closed before it is read, so the check does not depend on when lines are flushed.
    gf_closeLog();
    const std::string log = tvnk_test::readBytes("Log.txt");
    EXPECT_NE(log.find("\r\nlogged\r\n"), std::string::npos);
    EXPECT_EQ(log.find("not logged"), std::string::npos);
    EXPECT_EQ(log.find("to the window"), std::string::npos);
    EXPECT_EQ(g_programVersionHook(), "10.9.3");
}

TEST(Random, NewThreadsTakeTheFixedSeed)
{
    // The seed has to be set before the threads start, since it applies to engines of new threads.
    // Each thread is joined at once, so a and b are written one after the other and can be read
    // without a lock.
    gf_setNewThreadSeed(99u);
    std::uint32_t a = 0, b = 0;
    std::thread([&] { a = g_randomEngine(); }).join();
    std::thread([&] { b = g_randomEngine(); }).join();
    gf_setNewThreadSeed(std::nullopt);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, std::mt19937(99u)());
}

TEST(Paths, WindowsPathTexts)
{
    struct Case {
        const char* text;
        const char* path;
    };
    const Case cases[] = {
        {"C:\\Program Files\\Lockheed Martin\\Prepar3D v5", "/Program Files/Lockheed Martin/Prepar3D v5"},
        {"d:/x\\y", "/x/y"},
        {"C:", "/"},
        {"SimObjects\\Airplanes", "SimObjects/Airplanes"},
        {"/tmp/already/linux", "/tmp/already/linux"},
        {"\\\\server\\share\\f", "//server/share/f"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(gf_windowsPath(c.text), fs::path(c.path)) << c.text;

    // Drive letters are matched without regard to case: the root is set for 'e', used through "E:"
    // and removed with 'E' and an empty path. After that the drive is simply dropped again, as in
    // the table above.
    gf_setDriveRoot('e', "/srv/drive_e");
    EXPECT_EQ(gf_windowsPath("E:\\P3D\\scenery.cfg"), fs::path("/srv/drive_e/P3D/scenery.cfg"));
    gf_setDriveRoot('E', {});
    EXPECT_EQ(gf_windowsPath("E:\\P3D"), fs::path("/P3D"));
}

TEST(Paths, CaseInsensitiveLookup)
{
    tvnk_test::TempDir dir;
    fs::create_directories(dir / "SimObjects" / "Airplanes" / "B738");
    tvnk_test::writeBytes(dir / "SimObjects" / "Airplanes" / "B738" / "Aircraft.CFG", "");
    tvnk_test::writeBytes(dir / "Scenery.cfg", "");

    EXPECT_EQ(gf_findIcase(dir.path(), "scenery.cfg"), dir / "Scenery.cfg");
    EXPECT_EQ(gf_findIcase(dir.path(), "Scenery.cfg"), dir / "Scenery.cfg");
    EXPECT_EQ(gf_findIcase(dir.path(), "none.cfg"), std::nullopt);
    // A folder that does not exist gives the same empty result as a name that is not found, not an
    // exception.
    EXPECT_EQ(gf_findIcase(dir / "missing", "x"), std::nullopt);
    EXPECT_EQ(gf_resolveIcase(dir.path(), "simobjects/airplanes/b738/aircraft.cfg"),
              dir / "SimObjects" / "Airplanes" / "B738" / "Aircraft.CFG");
    EXPECT_EQ(gf_resolveIcase(dir.path(), "simobjects/boats"), std::nullopt);

    // Two names now differ only in case, which needs a case-sensitive file system. 'S' (0x53)
    // sorts before 's' (0x73), so "Scenery.cfg" wins whatever order the directory is listed in.
    tvnk_test::writeBytes(dir / "scenery.CFG", "");
    EXPECT_EQ(gf_findIcase(dir.path(), "SCENERY.cfg"), dir / "Scenery.cfg"); // first by byte order
}

TEST(Paths, SafePathComponents)
{
    for (const char* ok : {"ORBX", "FlyTampa Ltd", "EGLL.xml", "a..b"})
        EXPECT_TRUE(gf_isSafePathComponent(ok)) << ok;
    // Backslashes and drive colons are refused although Linux allows them in a file name, because
    // gf_windowsPath would turn them into separators or strip them as a drive.
    for (const char* bad : {"", ".", "..", "a/b", "a\\b", "C:", "C:x", "..\\..\\x", "x\n"})
        EXPECT_FALSE(gf_isSafePathComponent(bad)) << bad;
}

TEST(HooksThreads, ReplacingAHookWhileOtherThreadsCallIt)
{
    std::atomic<int> calls{0};
    std::atomic<bool> stop{false};
    std::vector<std::thread> callers;
    for (int t = 0; t < 3; ++t)
        callers.emplace_back([&] {
            while (!stop.load())
                if (g_weekClockDataTimeHook() >= 0)
                    calls.fetch_add(1);
        });
    // Goes on until both goals are met: at least 200 replacements and at least 300 counted calls.
    // Without the second goal a slow start of the threads could leave the replacements finished
    // before anyone calls.
    for (int i = 0; i < 200 || calls.load() < 300; ++i) {
        // Each turn installs a hook and removes it again, so callers meet both changes. The lambda
        // holds its own copy of i, which keeps a call in another thread away from the loop
        // variable.
        zor::ScopedHook hook(g_weekClockDataTimeHook, [i] { return std::int64_t{i}; });
        std::this_thread::yield();
    }
    stop = true;
    for (std::thread& t : callers)
        t.join();
    EXPECT_GT(calls.load(), 0);
    EXPECT_EQ(g_weekClockDataTimeHook(), 0);
}
