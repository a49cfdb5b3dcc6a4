/*
 * Drives the download functions against local servers that can deliver a file, cut it short, slow
 * it down or hang. The fixture points the download base at such a server and shortens the transfer
 * limits; tests put files into its folder and then check the returned flag, the target file and
 * the log. The archive tests go one level up, where a download is also unpacked and its archive
 * removed. Base, limits and the exit flags are process-wide, so whoever changes them has to put
 * them back.
 */
#include "refdata/downloads.h"

#include "platform/zip/zip_writer.h"
#include "shell/app_exit.h"
#include "tests/support/hung_server.h"
#include "tests/support/temp_work_folder.h"
#include "tools/distserver/dist_server.h"

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

using distserver::DistServer;
using distserver::Fault;

// A distribution-server stand-in over the folder "served" inside the working folder.
class DownloadTest : public TempWorkFolder {
protected:
    // The folder comes first, then the server over it, and the base is taken from the server once
    // it runs.
    void SetUp() override
    {
        TempWorkFolder::SetUp();
        std::filesystem::create_directories("served/release");
        m_server = std::make_unique<DistServer>(dir() / "served");
        ASSERT_GT(m_server->start(), 0);
        gf_setDownloadBase(m_server->baseUrl());
        // Short limits, so a hung transfer ends within a second.
        gf_setTransferLimits({2000, 1, 1});
    }
    // The server stops before the base class ends the folder it serves from. The empty base and
    // the default limits keep later tests from using this server's address or its short limits.
    void TearDown() override
    {
        m_server->stop();
        gf_setDownloadBase("");
        gf_setTransferLimits({});
        TempWorkFolder::TearDown();
    }
    void serve(const std::string& path, const std::string& bytes) { spit(dir() / "served" / path, bytes); }
    DistServer& server() { return *m_server; }

private:
    std::unique_ptr<DistServer> m_server;
};

TEST_F(DownloadTest, WholeBodyLandsInTheTarget)
{
    // The body is larger than the 16 kB that libcurl by default passes to one write call, so it
    // reaches the target in several pieces that must be put together in order.
    const std::string body = std::string("line1\nline2\n") + std::string(100000, 'x');
    serve("release/version_P3D.json", body);
    CurlHandle h;
    EXPECT_TRUE(gf_downloadToFile(h.get(), gf_downloadBase() + "release/version_P3D.json", "out.txt", true));
    EXPECT_EQ(slurp("out.txt"), body);
    // The download is made again on every call.
    EXPECT_TRUE(gf_downloadToFile(h.get(), gf_downloadBase() + "release/version_P3D.json", "out.txt", false));
    // Two requests for two calls: nothing is answered from the existing file, and one handle
    // serves both transfers.
    EXPECT_EQ(server().requests().size(), 2u);
}

TEST_F(DownloadTest, NullHandleFailsWithoutCreatingTheTarget)
{
    // Both ways of having no handle are refused: a pointer to a null handle, as curl_easy_init
    // leaves after a failure, and no pointer at all. The check comes before the target is opened,
    // so no file appears.
    CURL* none = nullptr;
    EXPECT_FALSE(gf_downloadToFile(&none, gf_downloadBase() + "x", "out.txt", true));
    EXPECT_FALSE(gf_downloadToFile(nullptr, gf_downloadBase() + "x", "out.txt", true));
    EXPECT_FALSE(std::filesystem::exists("out.txt"));
}

TEST_F(DownloadTest, ErrorStatusFailsAndLeavesAnEmptyTarget)
{
    serve("there.bin", "data");
    server().setFault("there.bin", Fault::Missing);
    CurlHandle h;
    // One file does not exist, the other exists but is reported missing by the server. The target
    // is created either way and stays empty, so its existence says nothing about success, and an
    // error page never ends up in it.
    for (const char* path : {"absent.bin", "there.bin"}) {
        EXPECT_FALSE(gf_downloadToFile(h.get(), gf_downloadBase() + path, "out.bin", true)) << path;
        EXPECT_TRUE(std::filesystem::exists("out.bin"));
        EXPECT_EQ(slurp("out.bin"), "");
    }
}

TEST_F(DownloadTest, TargetThatCannotBeOpenedIsLogged)
{
    serve("a.bin", "data");
    CurlHandle h;
    // Missing folders in the target path are not created. The call fails and names the path in the
    // log.
    EXPECT_FALSE(gf_downloadToFile(h.get(), gf_downloadBase() + "a.bin", "no/such/folder/out.bin", true));
    EXPECT_TRUE(logHas("could not open output file: no/such/folder/out.bin"));
}

TEST_F(DownloadTest, TruncatedAndHungTransfersFailInTime)
{
    serve("big.bin", std::string(200000, 'z'));
    CurlHandle h;
    server().setFault("big.bin", Fault::Truncate);
    EXPECT_FALSE(gf_downloadToFile(h.get(), gf_downloadBase() + "big.bin", "out.bin", true));

    // The same handle is used again after the truncated transfer. This time only the stall limit
    // from SetUp can end the wait.
    server().setFault("big.bin", Fault::Hang);
    EXPECT_FALSE(gf_downloadToFile(h.get(), gf_downloadBase() + "big.bin", "out.bin", true));
    EXPECT_NE(logText().find("===> transfer of " + gf_downloadBase() + "big.bin stalled and was ended"),
              std::string::npos);
    server().releaseHung();
}

TEST_F(DownloadTest, SlowButSteadyTransferSucceeds)
{
    const std::string body(4000, 's');
    serve("slow.bin", body);
    server().setFault("slow.bin", Fault::Slow);
    // The data comes slowly but keeps coming, and the stall limit from SetUp must not take that
    // for a hang.
    server().setSlowPace(500, std::chrono::milliseconds(2));
    CurlHandle h;
    EXPECT_TRUE(gf_downloadToFile(h.get(), gf_downloadBase() + "slow.bin", "out.bin", true));
    EXPECT_EQ(slurp("out.bin"), body);
}

TEST(DownloadUrls, PlainHttpOnlyForLoopbackHosts)
{
    struct Case {
        const char* url;
        bool allowed;
    };
    // The host has to match as a whole. One refused host merely begins with the loopback address,
    // and another URL has localhost before an @, where it is a user name and the real host
    // follows. Other schemes are refused even for a loopback host.
    for (const Case& c : std::initializer_list<Case>{{"https://www.example.com/downloads/", true},
                                                     {"http://127.0.0.1:8080/downloads/x", true},
                                                     {"http://localhost/downloads/", true},
                                                     {"http://[::1]:99/downloads/", true},
                                                     {"http://example.com/downloads/", false},
                                                     {"http://127.0.0.1.evil.example/x", false},
                                                     {"http://localhost@evil.example/x", false},
                                                     {"ftp://127.0.0.1/x", false},
                                                     {"file:///etc/passwd", false}})
        EXPECT_EQ(gf_isAllowedDownloadUrl(c.url), c.allowed) << c.url;
    CurlHandle h;
    // The refusal comes before the target is opened, so not even an empty file is left.
    EXPECT_FALSE(gf_downloadToFile(h.get(), "http://example.com/downloads/x", "out.bin", true));
    EXPECT_FALSE(std::filesystem::exists("out.bin"));
}

TEST(DownloadBase, P3dBaseFollowsTheDownloadBase)
{
    gf_setDownloadBase("http://127.0.0.1:1/downloads/");
    // The P3D base is the download base with "P3D/" added at its end, so the base itself has to
    // end in a slash.
    EXPECT_EQ(gf_p3dDownloadBase(), "http://127.0.0.1:1/downloads/P3D/");
    gf_setDownloadBase("");
    // An empty base brings back the built-in one, of which only the https scheme is checked.
    EXPECT_EQ(gf_downloadBase().rfind("https://", 0), 0u);
}

TEST(ReadLines, SplitsAtLineFeedsWithoutCarriageReturns)
{
    tvnk_test::TempDir dir;
    // The carriage return is dropped, the empty line is kept, and the last line counts although no
    // line feed ends it.
    tvnk_test::writeBytes(dir / "f.txt", "a\r\nb\n\nc");
    std::ifstream in(dir / "f.txt");
    std::list<std::string> lines;
    gf_readLinesToList(in, lines);
    EXPECT_EQ(lines, (std::list<std::string>{"a", "b", "", "c"}));
    // Reading up to the end sets the stream's end-of-file flag, so the function must clear it for
    // the stream to be good again.
    EXPECT_TRUE(in.good());
}

class ZipFetchTest : public DownloadTest {};

TEST_F(ZipFetchTest, LastFileEntryWinsAndFoldersAreSkipped)
{
    // The archive mixes folders and files. Each file entry is written to the same target whatever
    // its name, so second.xml replaces first.xml, and the folder after it must not empty the
    // target.
    ASSERT_TRUE(tvnk::zip::writeArchive(dir() / "served/dbase.zip",
                                        {{"data/", ""}, {"data/first.xml", "<a/>"}, {"second.xml", "<b/>"}, {"z/", ""}}));
    EXPECT_TRUE(lf_downloadDbase("input/temp2.xml"));
    EXPECT_EQ(slurp("input/temp2.xml"), "<b/>");
    EXPECT_FALSE(std::filesystem::exists("dbase.zip"));

    ASSERT_TRUE(tvnk::zip::writeArchive(dir() / "served/AIG-regcodes.zip", {{"f/", ""}, {"f/r.xml", "<r/>"}}));
    EXPECT_TRUE(gf_downloadAigRegcodes("input/AIG-regcodes.xml"));
    EXPECT_EQ(slurp("input/AIG-regcodes.xml"), "<r/>");
    EXPECT_FALSE(std::filesystem::exists("AIG-regcodes.zip"));
}

TEST_F(ZipFetchTest, MissingArchiveFailsWithItsWarning)
{
    spit("input/temp2.xml", "stale");
    EXPECT_FALSE(lf_downloadDbase("input/temp2.xml"));
    EXPECT_TRUE(logHas("===> downloading dbase failed?"));
    EXPECT_FALSE(gf_downloadAigRegcodes("input/AIG-regcodes.xml"));
    EXPECT_TRUE(logHas("===> downloading AIG-regcodes failed?"));
    // A failed download leaves an empty target behind, here the archive itself, so the caller has
    // to delete it on this path as well.
    EXPECT_FALSE(std::filesystem::exists("dbase.zip"));
    EXPECT_FALSE(std::filesystem::exists("AIG-regcodes.zip"));
}

TEST_F(ZipFetchTest, BodyThatIsNoZipRemovesTargetAndArchive)
{
    // The server answers normally, so the download succeeds and only the unpacking fails. The old
    // target has to go too, or the next step would read stale data as if it were new.
    serve("dbase.zip", "<html>maintenance</html>");
    spit("input/temp2.xml", "stale");
    EXPECT_FALSE(lf_downloadDbase("input/temp2.xml"));
    EXPECT_TRUE(logHas("===> unzipping dbase failed?"));
    EXPECT_FALSE(std::filesystem::exists("input/temp2.xml"));
    EXPECT_FALSE(std::filesystem::exists("dbase.zip"));
}

TEST_F(ZipFetchTest, EmptyArchiveSucceedsButLeavesNoStaleTarget)
{
    ASSERT_TRUE(tvnk::zip::writeArchive(dir() / "served/dbase.zip", {}));
    spit("input/temp2.xml", "stale");
    // Success means that the archive was fetched and unpacked, not that a target exists. With no
    // entries the old target is removed and nothing takes its place, so a caller has to expect a
    // missing file after true.
    EXPECT_TRUE(lf_downloadDbase("input/temp2.xml"));
    EXPECT_FALSE(std::filesystem::exists("input/temp2.xml"));
}

TEST_F(ZipFetchTest, HungArchiveDownloadEndsWithTheWarning)
{
    ASSERT_TRUE(tvnk::zip::writeArchive(dir() / "served/dbase.zip", {{"dbase.xml", std::string(50000, 'd')}}));
    server().setFault("dbase.zip", Fault::Hang);
    EXPECT_FALSE(lf_downloadDbase("input/temp2.xml"));
    EXPECT_TRUE(logHas("===> downloading dbase failed?"));
    EXPECT_FALSE(std::filesystem::exists("dbase.zip"));
}

// Start-up, main loop and scan tasks download at the same time, each with its own handle.
class DownloadsThreads : public DownloadTest {};

TEST_F(DownloadsThreads, ParallelTransfersEachFillTheirOwnTarget)
{
    // This has to run before the threads start. Otherwise the first curl_easy_init would do the
    // global set-up, possibly in several threads at once.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    constexpr int kThreads = 6;
    // Each file has its own letter and its own length, so bytes that reach the wrong target show
    // up in the comparison below.
    for (int i = 0; i < kThreads; ++i)
        serve("f" + std::to_string(i) + ".bin", std::string(30000 + i, static_cast<char>('a' + i)));
    std::vector<std::thread> threads;
    std::atomic<int> ok{0};
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([i, &ok] {
            for (int round = 0; round < 3; ++round) {
                CurlHandle h;
                const std::string name = "f" + std::to_string(i) + ".bin";
                if (gf_downloadToFile(h.get(), gf_downloadBase() + name, "out" + std::to_string(i), true))
                    ++ok;
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(ok.load(), 3 * kThreads);
    for (int i = 0; i < kThreads; ++i)
        EXPECT_EQ(slurp("out" + std::to_string(i)), std::string(30000 + i, static_cast<char>('a' + i)));
}

TEST(DistServerPaths, ServesOnlyInsideItsFolder)
{
    for (const char* ok : {"dbase.zip", "release/version_P3D.json", "P3D/archive/stock/EHAM.xml"})
        EXPECT_TRUE(distserver::isSafeRelativePath(ok)) << ok;
    // Refused are the empty path, absolute paths, drive letters, backslashes, "." and ".." parts,
    // and empty parts, which a doubled slash or one at the end produces.
    for (const char* bad : {"", "/etc/passwd", "../x", "a/../../x", "a//b", "./a", "a\\b", "C:x", "a/"})
        EXPECT_FALSE(distserver::isSafeRelativePath(bad)) << bad;
}

// Closing the program while the distribution server hangs: the download ends at once on the exit
// or the stop flag, long before its stall limit.
class TransferFixesThreads : public TempWorkFolder {};

TEST_F(TransferFixesThreads, AnExitOrStopEndsAHungDownloadAtOnce)
{
    using namespace std::chrono_literals;
    // The last limit is 30 here instead of the 1 in DownloadTest, so an end within one second can
    // only come from the flag.
    gf_setTransferLimits({2000, 1, 30});
    // Each flag is tried on its own with a new server, which shows that either one is enough to
    // end a transfer.
    for (std::atomic<std::uint8_t>* flag : {&g_exiting, &g_stopRequested}) {
        tvnk_test::HungServer hung;
        ASSERT_GT(hung.port(), 0);
        std::promise<bool> done;
        std::future<bool> result = done.get_future();
        std::thread downloader([&] {
            CurlHandle h;
            done.set_value(gf_downloadToFile(h.get(), hung.baseUrl() + "/downloads/dbase.zip", "out.bin", true));
        });
        // The flag may only be set once the client has reached the server. Set earlier, it would
        // test a download that had not begun.
        ASSERT_TRUE(hung.awaitClient(5s));
        const auto start = std::chrono::steady_clock::now();
        *flag = 1;
        const bool ended = result.wait_for(1s) == std::future_status::ready;
        const auto took = std::chrono::steady_clock::now() - start;
        // The flag is cleared only after the join, so the downloader cannot miss it. If it ignored
        // the flag, the join would wait for the stall limit and the test would fail instead of
        // hanging.
        downloader.join();
        *flag = 0;
        EXPECT_TRUE(ended);
        EXPECT_LT(took, 1s);
        EXPECT_FALSE(result.get());
    }
    // This fixture does not derive from DownloadTest, so the test has to restore the default
    // limits itself.
    gf_setTransferLimits({});
}
