// Faults during a run: the program runs in this process (headless window, the stand-in simulator
// inside, the RealTraffic and distribution stand-ins on loopback) until its main loop takes
// traffic; then a stand-in fails. Each fault must be named in Log.txt without hanging anything,
// and the close box must end the program within the transfer time-out plus 5 s, with exit code 0
// and Log.txt closed. The simulator's quit ends the program by itself.
//
// As in the main end-to-end test, each test lays out its run folder and runs itself again in the
// run's environment.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "foundation/log.h"
#include "platform/simconnect/sim_control.h"
#include "platform/window/headless.h"
#include "realtraffic/rt_seams.h"
#include "refdata/downloads.h"
#include "shell/app_entry.h"
#include "shell/app_exit.h"
#include "shell/app_links.h"
#include "tests/e2e/e2e_support.h"
#include "tools/distserver/dist_server.h"
#include "tools/rtserver/rt_serve_scenario.h"
#include "tools/runfolder/run_folder.h"
#include "traffic/traffic.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace e2e;

namespace {

// Every transfer of the run ends after this long without data (the program's own limit is 30 s),
// so that a hung stand-in shows within seconds.
constexpr long kTransferSeconds = 3;
// How long a transfer to a server that stopped answering lasts: libcurl averages the speed over
// the last five seconds or so, and the request's own bytes count, so the low-speed time starts to
// run only after them.
constexpr double kHungTransferSeconds = kTransferSeconds + 6.5;

runfolder::Layout lf_faultLayout(const std::string& name)
{
    runfolder::Layout layout;
    layout.root = std::string(TVNK_E2E_DIR) + "_fault_" + name;
    layout.programFolder = layout.root / "TVNK_P3D";
    return layout;
}

// One run of the program with its stand-ins; the fault is injected by the test's step.
class FaultRun {
public:
    explicit FaultRun(const std::string& name) : m_layout(lf_faultLayout(name)), m_dist(m_layout.distFolder()) {}

    // What the driver thread does: wait for the moment, inject the fault and wait for its
    // message. Returns whether the window is still to be closed.
    using Step = std::function<bool(FaultRun&)>;

    // Runs the program on this (the UI) thread; returns its exit code.
    int run(const Step& step)
    {
        EXPECT_EQ(::chdir(m_layout.programFolder.c_str()), 0);
        rtsim::serveScenario(rt, std::make_shared<const rtsim::TrafficScenario>(rtsim::Airport{}, 4, 4, 3, 6, 1),
                             [] {
                                 using namespace std::chrono;
                                 return duration<double>(system_clock::now().time_since_epoch()).count();
                             });
        rt.start(0);
        EXPECT_GT(m_dist.start(0), 0);
        for (const auto& [name, value] : runfolder::environment(m_layout, rt.port(), m_dist.port()))
            ::setenv(name.c_str(), value.c_str(), 1);
        const TransferLimits limits{2000, 1, kTransferSeconds};
        zor::ScopedHook<decltype(g_rtTransferLimitsHook)> rtLimits(g_rtTransferLimitsHook, [=] { return limits; });
        gf_setTransferLimits(limits);
        std::thread driver([&] {
            if (step(*this))
                close();
            else if (!m_closed)
                m_closedAt = std::chrono::steady_clock::now();
            if (!lf_waitUntil([&] { return m_ended.load(); }, 60s)) {
                findings.add("the program did not end" + lf_logTail(m_layout.logFile()));
                platform::quit(2);
            }
        });
        const int exitCode = wWinMain(true);
        m_endedAt = std::chrono::steady_clock::now();
        m_ended = true;
        driver.join();
        rt.stop();
        m_dist.stop();
        gf_setTransferLimits({});
        return exitCode;
    }

    // The run is up to its main loop and takes traffic; a finding when not.
    bool waitForTraffic()
    {
        if (waitForLog("Start-up: main loop", 40s) &&
            lf_waitUntil([&] { return rt.count(rtsim::Route::LiveTraffic) >= 2; }, 20s))
            return true;
        findings.add("the run did not take traffic" + logTail());
        return false;
    }
    // A finding unless Log.txt shows the text within the limit.
    void expectLog(const std::string& text, std::chrono::milliseconds limit)
    {
        if (!waitForLog(text, limit))
            findings.add("no line \"" + text + "\" in Log.txt" + logTail());
    }

    bool waitForLog(const std::string& text, std::chrono::milliseconds limit)
    {
        return lf_waitUntil([&] { return lf_readFile(m_layout.logFile()).find(text) != std::string::npos; }, limit);
    }
    // Presses the window's close box, as the user does.
    void close()
    {
        m_closed = true;
        m_closedAt = std::chrono::steady_clock::now();
        platform::headless::runOnUiThread([] { platform::headless::pressCloseBox(); });
    }
    // Seconds from the close (or the end of the step) to the program's end.
    std::chrono::steady_clock::time_point closedAt() const { return m_closedAt; }
    double closeSeconds() const { return std::chrono::duration<double>(m_endedAt - m_closedAt).count(); }
    std::vector<std::string> logLines() const { return lf_lines(lf_readFile(m_layout.logFile())); }
    std::string logTail() const { return lf_logTail(m_layout.logFile()); }
    distserver::DistServer& dist() { return m_dist; }

    // Nothing of the run is left: no thread, no connection, no object it made (unless the
    // simulator went away with them), Log.txt closed.
    void expectNothingLeft(bool simulatorGone = false)
    {
        for (const std::string& failure : findings.failures)
            ADD_FAILURE() << failure;
        EXPECT_EQ(gf_runThreadCount(), 0);
        EXPECT_TRUE(simstandin::openConnections().empty());
        if (!simulatorGone) {
            EXPECT_EQ(lf_startedObjectsOf(), 0u) << "the program left started objects in the simulator";
        }
        {
            std::lock_guard lock(g_logMutex);
            EXPECT_FALSE(g_logStream.is_open());
        }
        // The closing time line is the log's last line.
        const std::vector<std::string> lines = logLines();
        ASSERT_FALSE(lines.empty());
        EXPECT_NE(lines.back().find(':'), std::string::npos) << lines.back();
        EXPECT_EQ(lines.back().find("Exiting"), std::string::npos) << lines.back();
    }

    rtsim::Server rt;
    Findings findings;

private:
    runfolder::Layout m_layout;
    distserver::DistServer m_dist;
    std::atomic<bool> m_ended{false};
    bool m_closed = false;
    std::chrono::steady_clock::time_point m_closedAt{}, m_endedAt{};
};

// The first run of a test lays out its folder and runs the test again; false in that run.
bool lf_inRunEnvironment(const std::string& name)
{
    if (std::getenv(kChildMark))
        return true;
    lf_prepareAndRunAgain(lf_faultLayout(name));
    return false;
}

} // namespace

TEST(EndToEndFaults, RealTrafficKilledMidRun)
{
    if (!lf_inRunEnvironment("rt_killed"))
        FAIL() << "could not run the test again in the run's environment";
    FaultRun run("rt_killed");
    const int exitCode = run.run([](FaultRun& r) {
        if (r.waitForTraffic()) {
            r.rt.stop();
            r.expectLog("curl traffic code_t: Couldn't connect to server", 15s);
        }
        return true;
    });
    EXPECT_EQ(exitCode, 0);
    EXPECT_LT(run.closeSeconds(), kTransferSeconds + 5.0);
    run.expectNothingLeft();
}

// Every request hangs, the sign-off of the close too: it ends after the transfer time-out.
TEST(EndToEndFaults, RealTrafficHungMidRun)
{
    if (!lf_inRunEnvironment("rt_hung"))
        FAIL() << "could not run the test again in the run's environment";
    FaultRun run("rt_hung");
    const int exitCode = run.run([](FaultRun& r) {
        if (r.waitForTraffic()) {
            r.rt.hangEverything(true);
            r.expectLog("curl traffic code_t: Timeout was reached", 20s);
        }
        return true;
    });
    EXPECT_EQ(exitCode, 0);
    EXPECT_LT(run.closeSeconds(), kHungTransferSeconds + 5.0);
    EXPECT_GE(run.rt.count(rtsim::Route::Deauth), 1u);
    run.expectNothingLeft();
}

// The distribution stand-in hangs: while the start-up fetches the version file (the start-up names
// the stalled download and goes on), and again while the main loop fetches the park airport's
// stock stand file, when the window is closed: the download ends with the close.
TEST(EndToEndFaults, DistributionHungDuringTheParkAirportDownload)
{
    if (!lf_inRunEnvironment("dist_hung"))
        FAIL() << "could not run the test again in the run's environment";
    FaultRun run("dist_hung");
    const std::string stored = "archive/stock/EHAM.xml";
    run.dist().setFault("release/version_P3D.json", distserver::Fault::Hang);
    run.dist().setFault("P3D/" + stored, distserver::Fault::Hang);
    const int exitCode = run.run([&](FaultRun& r) {
        r.expectLog("transfer of " + gf_downloadBase() + "release/version_P3D.json stalled and was ended", 30s);
        r.expectLog("Start-up: main loop", 30s);
        const auto asked = [&] {
            const std::vector<std::string> paths = r.dist().requests();
            return std::find(paths.begin(), paths.end(), "P3D/" + stored) != paths.end();
        };
        if (!lf_waitUntil(asked, 20s))
            r.findings.add("the park airport's file was not asked for" + r.logTail());
        return true;
    });
    EXPECT_EQ(exitCode, 0);
    EXPECT_LT(run.closeSeconds(), kTransferSeconds + 5.0);
    const std::vector<std::string> lines = run.logLines();
    // The probe of the stock file was cut off by the close: the park airport stays without one.
    EXPECT_LT(lf_find(lines, "User aircraft on the ground at EHAM, no airport file found", lf_find(lines, "Exiting: ")),
              lines.size())
        << run.logTail();
    run.expectNothingLeft();
}

// The simulator quits: the program says so and ends by itself, as a final exit that the user did
// not ask for (exit code 1).
TEST(EndToEndFaults, SimulatorQuitMidRun)
{
    if (!lf_inRunEnvironment("sim_quit"))
        FAIL() << "could not run the test again in the run's environment";
    FaultRun run("sim_quit");
    const int exitCode = run.run([](FaultRun& r) {
        if (r.waitForTraffic()) {
            simstandin::quit();
            r.expectLog("Flight Simulator no longer connected, TVNK_P3D will stop ...", 10s);
        }
        return false;
    });
    EXPECT_EQ(exitCode, 1);
    EXPECT_LT(run.closeSeconds(), kTransferSeconds + 5.0);
    const std::vector<std::string> lines = run.logLines();
    EXPECT_LT(lf_find(lines, "Exiting: SIM WAS CLOSED"), lines.size());
    EXPECT_EQ(lf_countLines(lines, "Exiting: "), 1u);
    run.expectNothingLeft(true);
}
