/*
 * Checks the log file from opening to closing, the copies kept from earlier runs, the exception
 * texts and writing from several threads. The log is one global stream with a fixed relative name,
 * so each test that opens it first moves into its own temporary folder. A fake clock makes the
 * header and the closing time line predictable, which allows whole files to be compared byte by
 * byte.
 */
#include "foundation/clock.h"
#include "foundation/errors.h"
#include "foundation/log.h"
#include "tests/support/foundation_tempdir.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace fs = std::filesystem;
using tvnk_test::readBytes;
using tvnk_test::ScopedCwd;
using tvnk_test::TempDir;

namespace {

const std::string k_header = "Thu Apr 24 10:00:00 2025 (utc) TVNK_P3D version 10.9.3 for Prepar3D v5/v6\r\n";

// One program run as the log sees it: opening moves the older files on, and closing adds the time
// line.
void runOnce(const std::string& line)
{
    gf_openLog();
    gf_logLine(line);
    gf_closeLog();
}

} // namespace

TEST(Log, KeepsTwoGenerationsAcrossRuns)
{
    TempDir dir;
    ScopedCwd cwd(dir.path());
    zor::FakeClock clock;
    zor::ScopedClock useClock(clock);

    runOnce("run 1");
    // The first run finds no earlier log, so no copy appears. After run 3, run 2 has moved to Log0
    // and run 1 to Log00.
    EXPECT_FALSE(fs::exists("Log0.txt"));
    EXPECT_EQ(readBytes("Log.txt"), k_header + "run 1\r\nThu Apr 24 10:00:00 2025\r\n");

    runOnce("run 2");
    EXPECT_FALSE(fs::exists("Log00.txt"));
    runOnce("run 3");
    EXPECT_NE(readBytes("Log.txt").find("run 3"), std::string::npos);
    EXPECT_NE(readBytes("Log0.txt").find("run 2"), std::string::npos);
    EXPECT_NE(readBytes("Log00.txt").find("run 1"), std::string::npos);
}

TEST(Log, WritersPrefixesAndLineEnds)
{
    TempDir dir;
    ScopedCwd cwd(dir.path());
    zor::FakeClock clock;
    zor::ScopedClock useClock(clock);

    // Lines written while the log is closed vanish without an error, so neither this one nor the
    // one after closing may show up in the file.
    gf_logLine("before open is dropped");
    gf_openLog();
    gf_logLine(std::string("text"));
    gf_logLine("");
    gf_logWarning("");
    gf_logWarning("careful");
    gf_logIndented("more");
    // Each line feed inside the text becomes CRLF as well, and the line's own end follows, which
    // gives the two line ends after "banner".
    gf_logLine("\nbanner\n");
    gf_closeLog();
    gf_logLine("after close is dropped");

    EXPECT_EQ(readBytes("Log.txt"), k_header +
                                        "text\r\n"
                                        "\r\n"
                                        "===> \r\n"
                                        "===> careful\r\n"
                                        "          more\r\n"
                                        "\r\nbanner\r\n\r\n"
                                        "Thu Apr 24 10:00:00 2025\r\n");
}

TEST(Log, OpenFailureThrowsSysError40)
{
    TempDir dir;
    // Removing the folder while it is the current one makes creating any file in it fail, whatever
    // rights the test runs with.
    fs::create_directory(dir / "gone");
    ScopedCwd cwd(dir / "gone");
    fs::remove(dir / "gone");
    try {
        gf_openLog();
        FAIL() << "no exception";
    } catch (const zor::SysErrorException& e) {
        EXPECT_STREQ(e.what(), "sys error 40: Failed to write file Log.txt");
    }
    // The stream is shared by the process, so a failed open must leave it closed and with its
    // error state cleared for the next use.
    EXPECT_FALSE(g_logStream.is_open());
    EXPECT_TRUE(g_logStream.good());
}

TEST(Errors, WhatTexts)
{
    struct Case {
        int code;
        const char* text;
        const char* what;
    };
    // For user errors, code 99 shows the bare text and other codes go in front of it, even with an
    // empty text; system errors show their code for 99 too.
    for (const Case& c : {Case{99, "abc", "abc"}, Case{41, "abc", "41: abc"}, Case{-1, "abc", "-1: abc"},
                          Case{5, "", "5: "}}) {
        const zor::UserErrorException e(c.code, c.text);
        EXPECT_STREQ(e.what(), c.what) << c.code;
    }
    EXPECT_STREQ(zor::SysErrorException(40, "x").what(), "sys error 40: x");
    EXPECT_STREQ(zor::SysErrorException(99, "x").what(), "sys error 99: x");
    const std::runtime_error& asRuntime = zor::UserErrorException(1, "y");
    EXPECT_STREQ(asRuntime.what(), "1: y");
}

TEST(Log, KeepPreviousCopiesUsesTheLastDotOfTheFileName)
{
    TempDir dir;
    tvnk_test::writeBytes(dir / "noext", "x");
    // Without an extension no copy is made: the folder still holds just the one file.
    gf_keepPreviousCopies(dir / "noext");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);

    tvnk_test::writeBytes(dir / "a.b.txt", "one");
    gf_keepPreviousCopies(dir / "a.b.txt");
    tvnk_test::writeBytes(dir / "a.b.txt", "two");
    gf_keepPreviousCopies(dir / "a.b.txt");
    // The second call first moves "one" on to a.b00 and then copies "two" to a.b0. The current
    // file is copied rather than moved, so it is still there afterwards.
    EXPECT_EQ(readBytes(dir / "a.b0.txt"), "two");
    EXPECT_EQ(readBytes(dir / "a.b00.txt"), "one");
    EXPECT_EQ(readBytes(dir / "a.b.txt"), "two");

    // A dot in a folder name is no extension.
    fs::create_directory(dir / "x.d");
    tvnk_test::writeBytes(dir / "x.d" / "plain", "p");
    gf_keepPreviousCopies(dir / "x.d" / "plain");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "x.d"), fs::directory_iterator()), 1);
    // Taking the last dot of the whole path would have put the copy's 0 into the folder name, as
    // x0.d.
    EXPECT_FALSE(fs::exists(dir / "x0.d"));
}

TEST(LogThreads, LinesFromManyThreadsStayWhole)
{
    TempDir dir;
    ScopedCwd cwd(dir.path());
    zor::FakeClock clock;
    zor::ScopedClock useClock(clock);
    gf_openLog();
    const std::string line(200, 'x');
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            // Four threads with 200 lines each make the 800 lines counted at the end.
            for (int i = 0; i < 200; ++i)
                gf_logLine(line);
        });
    for (std::thread& t : threads)
        t.join();
    gf_closeLog();

    const std::string all = readBytes("Log.txt");
    // Reading starts behind the header and goes from one line end to the next until the closing
    // time line. A torn or mixed line fails the comparison, and a missing line end stops the test
    // instead of looping on.
    std::size_t pos = k_header.size(), count = 0;
    while (true) {
        const std::size_t end = all.find("\r\n", pos);
        ASSERT_NE(end, std::string::npos);
        if (all.compare(pos, end - pos, "Thu Apr 24 10:00:00 2025") == 0)
            break;
        ASSERT_EQ(all.substr(pos, end - pos), line);
        ++count;
        pos = end + 2;
    }
    EXPECT_EQ(count, 800u);
}
