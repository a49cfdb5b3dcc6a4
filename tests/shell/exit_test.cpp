#include <chrono>
#include <stdexcept>
#include <thread>

#include "foundation/settings_catalogue.h"
#include "shell/app_exit.h"
#include "shell/app_startup.h"
#include "shell/ui_display_model.h"
#include "shell/ui_status_lines.h"
#include <fmt/format.h>

#include "foundation/errors.h"
#include "tests/shell/shell_fixture.h"

using namespace std::chrono_literals;

class ExitTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        createWindow();
    }
};

// One row of the table: what is passed to gf_requestExit, whether a login exists, and the expected
// duration and closing message.
struct ExitCase {
    ExitReason reason;
    int delay;
    bool loggedIn;
    double seconds; // virtual time the sequence takes
    platform::AppMessage message;
};

TEST_F(ExitTest, EveryReasonWithItsDelay)
{
    // The times add up from parts: 1.5 s as a base, 2.5 s more with a login, 5 s more for
    // SYSTEM_ERROR, plus the delay. RESTART with 30 and a login gives 1.5 + 2.5 + 30 = 34.
    const std::vector<ExitCase> cases = {
        {ExitReason::USER_CLOSED_SIM, 0, false, 1.5, kMsgFinalQuit},
        {ExitReason::USER_CLOSED_SIM, 0, true, 4.0, kMsgFinalQuit},
        {ExitReason::SIM_WAS_CLOSED, 0, true, 4.0, kMsgFinalQuit},
        // The error stays visible 6.5 s without a login and 9 s after one.
        {ExitReason::SYSTEM_ERROR, 0, false, 6.5, kMsgFinalQuit},
        {ExitReason::SYSTEM_ERROR, 0, true, 9.0, kMsgFinalQuit},
        {ExitReason::RESTART, 30, true, 34.0, kMsgStartRun},
        {ExitReason::RESTART, 15, false, 16.5, kMsgStartRun},
        {ExitReason::RESTART_IPP, 2, false, 3.5, kMsgStartRun},
        {ExitReason::RESTART_IPP, 3, true, 7.0, kMsgStartRun},
    };
    std::size_t messages = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt::format("{} {} loggedIn={}", gf_exitReasonName(c.reason), c.delay, c.loggedIn));
        calls.clear();
        // Reset by hand because a USER_CLOSED_SIM row leaves it at 1.
        g_stopRequested = 0;
        loggedIn = c.loggedIn;
        // Both boxes start ticked, otherwise the clearing done by RESTART could not be seen.
        SCAN_LIVERIES.setValue(true);
        SCAN_AIRPORTS.setValue(true);
        const double start = virtualSeconds();
        gf_requestExit(c.reason, c.delay);
        // The sequence is queued and has not run yet, so no virtual time has passed since start
        // was taken.
        ASSERT_EQ(pendingExits(), 1u);
        runExits();
        EXPECT_NEAR(virtualSeconds() - start, c.seconds, 1e-6);
        EXPECT_TRUE(logHas(fmt::format("Exiting: {}", gf_exitReasonName(c.reason))));
        EXPECT_EQ(calls.has("deauthenticateRt"), c.loggedIn);
        EXPECT_EQ(g_exiting.load(), 0);
        EXPECT_EQ(g_stopRequested.load(), c.reason == ExitReason::USER_CLOSED_SIM ? 1 : 0);
        const bool restart = gf_isRestartReason(c.reason);
        EXPECT_EQ(g_restarting.load(), restart ? 1 : 0);
        EXPECT_EQ(calls.has("resetTraffic"), restart);
        EXPECT_EQ(calls.has("logLiveryMatchSummary"), !restart);
        // What the simulator reports created after the main loop goes before the link stops.
        EXPECT_LT(calls.indexOf("removeAllStatics"), calls.indexOf("requestCreationReports"));
        EXPECT_LT(calls.indexOf("requestCreationReports"), calls.indexOf("removeReportedCreations"));
        EXPECT_EQ(calls.count("moveRemovalsToSim"), 2);
        // RESTART clears the scan boxes, RESTART_IPP keeps them for the new start.
        EXPECT_EQ(SCAN_LIVERIES.value(), c.reason != ExitReason::RESTART);
        EXPECT_EQ(SCAN_AIRPORTS.value(), c.reason != ExitReason::RESTART);
        // A restart has to wipe the reason, or the next run would begin with an old one.
        if (restart) {
            EXPECT_EQ(g_exitReason.load(), 0);
        }
        const auto delivered = deliveredMessages();
        // Delivered messages pile up over the rows, so the total must grow by exactly one per
        // exit.
        ASSERT_EQ(delivered.size(), ++messages);
        EXPECT_EQ(delivered.back(), c.message);
    }
    EXPECT_TRUE(logHas("Prepare for a restart ..."));
    EXPECT_TRUE(logHas("Restarting after 30 seconds"));
}

TEST_F(ExitTest, OnlyTheFirstRequestActs)
{
    // The first request claims the exit, and the two after it are dropped while it is pending, the
    // final close included.
    gf_requestExit(ExitReason::SIM_WAS_CLOSED, 0);
    gf_requestExit(ExitReason::RESTART, 30);
    gf_requestExit(ExitReason::USER_CLOSED_SIM, 0);
    EXPECT_EQ(pendingExits(), 1u);
    runExits();
    EXPECT_TRUE(logHas("Exiting: SIM WAS CLOSED"));
    EXPECT_FALSE(logHas("Exiting: RESTART"));
    EXPECT_EQ(deliveredMessages(), std::vector<platform::AppMessage>{kMsgFinalQuit});
}

TEST_F(ExitTest, RestartThenFinalExit)
{
    DESTINATION.setValue("EHAM");
    gf_requestExit(ExitReason::RESTART, 3);
    runExits();
    EXPECT_EQ(g_restarting.load(), 1);
    EXPECT_EQ(DESTINATION.value(), "EHAM"); // a restart keeps the settings
    EXPECT_TRUE(logHas("Restarting after 3 seconds"));
    // Accepted because the restart sequence has finished and given the exit flag back.
    gf_requestExit(ExitReason::USER_CLOSED_SIM, 0);
    runExits();
    EXPECT_EQ(g_restarting.load(), 0);
    // Unlike the restart, the final exit empties the destination.
    EXPECT_EQ(DESTINATION.value(), "");
    EXPECT_TRUE(logHas("User closed TVNK_P3D"));
    EXPECT_EQ(deliveredMessages(), (std::vector<platform::AppMessage>{kMsgStartRun, kMsgFinalQuit}));
}

TEST_F(ExitTest, CloseDuringTheRestartCountdownEndsTheProgram)
{
    gf_requestExit(ExitReason::RESTART, 30);
    bool closed = false;
    // The hook runs inside the sleeps of the restart sequence, so the close request arrives while
    // that sequence is still at work. The closed flag keeps it from asking again at later sleeps.
    m_clock.setOnSleep([&] {
        if (!closed && logHas("Restarting after 30 seconds")) {
            closed = true;
            gf_requestExit(ExitReason::USER_CLOSED_SIM, 0);
        }
    });
    const double start = virtualSeconds();
    runExits(); // the restart gives way, then the close runs
    // The hook holds local variables by reference and must be gone before they are.
    m_clock.setOnSleep({});
    ASSERT_TRUE(closed);
    // A countdown that ran to its end would take at least 30 s.
    EXPECT_LT(virtualSeconds() - start, 10.0); // the countdown did not run on
    EXPECT_TRUE(logHas("Exiting: USER CLOSED SIM"));
    EXPECT_EQ(g_restarting.load(), 0);
    EXPECT_EQ(g_exiting.load(), 0);
    // No new run starts: only the final quit is posted.
    EXPECT_EQ(deliveredMessages(), std::vector<platform::AppMessage>{kMsgFinalQuit});
}

TEST_F(ExitTest, AFailingStepDoesNotStopTheSequence)
{
    // A row names the step that throws, the error line left on display and the messages this exit
    // adds.
    struct FailCase {
        ExitReason reason;
        bool failInReset; // else in the removal of the statics
        std::string errorShown;
        std::vector<platform::AppMessage> messages;
    };
    const std::vector<FailCase> cases = {
        {ExitReason::USER_CLOSED_SIM, false, "FinalExit: statics broke", {kMsgFinalQuit}},
        // The restart's reset clears the error line again.
        {ExitReason::RESTART, false, "", {kMsgStartRun}},
        // A fault after the reset cleared the exit flag ends the program with SYSTEM ERROR (the
        // display reset that follows in the same reset empties the error line; the log keeps it).
        {ExitReason::RESTART, true, "", {kMsgFinalQuit}},
    };
    for (const FailCase& c : cases) {
        SCOPED_TRACE(fmt::format("{} failInReset={}", gf_exitReasonName(c.reason), c.failInReset));
        calls.clear();
        gf_clearError();
        deliveredMessages();
        // Messages of earlier rows stay in the list, so the comparison below starts at this
        // offset.
        const std::size_t before = deliveredMessages().size();
        // A fresh set of links per row, so that the throwing step of the previous row does not
        // stay installed.
        ShellLinks links = recordingLinks();
        if (c.failInReset)
            links.resetTraffic = [] { throw std::runtime_error("reset broke"); };
        else
            links.removeAllStatics = [] { throw std::runtime_error("statics broke"); };
        installLinks(links);
        gf_requestExit(c.reason, 0);
        runExits();
        EXPECT_EQ(errorText(), c.errorShown);
        // The log keeps the fault even in the rows where the display has been emptied again.
        EXPECT_TRUE(logHas(c.failInReset ? "Error FinalExit: reset broke" : "Error FinalExit: statics broke"));
        EXPECT_TRUE(calls.has("removeFlightPlanFolder")); // the steps after it ran
        EXPECT_EQ(g_exiting.load(), 0);
        const auto delivered = deliveredMessages();
        EXPECT_EQ(std::vector<platform::AppMessage>(delivered.begin() + before, delivered.end()), c.messages);
        // The window can still be closed.
        gf_requestExit(ExitReason::USER_CLOSED_SIM, 0);
        // A queued request proves that the failed sequence did not leave the exit flag set, which
        // would have swallowed the close.
        EXPECT_EQ(pendingExits(), 1u);
        runExits();
        EXPECT_EQ(deliveredMessages().back(), kMsgFinalQuit);
        // The close just made has set the stop flag, which must not reach the next row.
        g_stopRequested = 0;
    }
}

TEST_F(ExitTest, TheConnectionThreadIsClosedBeforeTheReset)
{
    std::atomic<bool> stopped{false};
    // Ends on a stop request and on nothing else, so the sequence has to ask for the stop and wait
    // for the thread.
    g_simConnectThread = std::jthread([&](std::stop_token stop) {
        while (!stop.stop_requested())
            std::this_thread::yield();
        stopped = true;
    });
    ShellLinks links = recordingLinks();
    // Notes at the moment of the call whether the thread had already ended. The flag is atomic
    // because the two sides run on different threads.
    links.resetSimLink = [&] { calls.add(stopped ? "resetSimLink(after close)" : "resetSimLink(too early)"); };
    installLinks(links);
    gf_requestExit(ExitReason::RESTART, 0);
    runExits();
    EXPECT_TRUE(calls.has("resetSimLink(after close)"));
    EXPECT_FALSE(g_simConnectThread.joinable());
}

// Full runs on their own threads: start-up, main loop, exit thread and connection thread.
class ExitThreads : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        createWindow();
        // Keeps each exit thread so that the test can join it. The lock is needed because a
        // request may come from any thread.
        gf_setExitThreadLauncher([this](std::function<void()> body) {
            std::lock_guard lock(m_threadsMutex);
            m_threads.emplace_back(std::move(body));
        });
        ShellLinks links = recordingLinks();
        // Stands in for the connection: it lives until asked to stop, and the counter shows
        // whether one is left over.
        links.simClient = [this](std::stop_token stop) {
            ++connections;
            while (!stop.stop_requested())
                std::this_thread::yield();
            --connections;
        };
        installLinks(links);
    }
    // Takes the threads out under the lock but joins them without it; a sequence that asks for
    // another exit meanwhile could otherwise wait for the mutex for ever.
    void joinExitThreads()
    {
        std::vector<std::thread> threads;
        {
            std::lock_guard lock(m_threadsMutex);
            threads.swap(m_threads);
        }
        for (auto& t : threads)
            t.join();
    }
    void startRun()
    {
        // What the window does with the start message.
        g_startUpThread = std::jthread(lf_startUpTVNK);
        // Detached because assigning to a jthread that is still joinable stops and joins the old
        // thread. The end of a run is checked through gf_runThreadCount instead.
        g_startUpThread.detach();
    }
    // cycles is a total over all runs so far, not a number for this run, so callers add to the
    // current count.
    void waitForMainLoop(int cycles)
    {
        while (calls.count("trafficCycle") < cycles)
            std::this_thread::yield();
    }

    std::atomic<int> connections{0};
    std::mutex m_threadsMutex;
    // A std::thread destroyed while joinable terminates the process, so a test that starts exits
    // through this launcher must call joinExitThreads before it ends.
    std::vector<std::thread> m_threads;
};

TEST_F(ExitThreads, SeveralRestartsLeaveNothingBehind)
{
    for (int run = 1; run <= 3; ++run) {
        SCOPED_TRACE(run);
        startRun();
        waitForMainLoop(calls.count("trafficCycle") + 5);
        gf_requestExit(ExitReason::RESTART, 0);
        joinExitThreads();
        EXPECT_EQ(gf_runThreadCount(), 0);
        EXPECT_EQ(connections.load(), 0);
        EXPECT_FALSE(g_simConnectThread.joinable());
        EXPECT_EQ(g_exiting.load(), 0);
        EXPECT_EQ(g_restarting.load(), 1);
        // Equality with the run number shows one reset per restart, neither skipped nor repeated.
        EXPECT_EQ(calls.count("resetTraffic"), run);
    }
    startRun();
    waitForMainLoop(calls.count("trafficCycle") + 5);
    gf_requestExit(ExitReason::USER_CLOSED_SIM, 0);
    joinExitThreads();
    EXPECT_EQ(gf_runThreadCount(), 0);
    EXPECT_EQ(connections.load(), 0);
    // The start messages are just recorded here; the test itself starts the next run through
    // startRun.
    EXPECT_EQ(deliveredMessages(),
              (std::vector<platform::AppMessage>{kMsgStartRun, kMsgStartRun, kMsgStartRun, kMsgFinalQuit}));
}

TEST_F(ExitThreads, RequestsFromManyThreadsStartOneSequence)
{
    // The sequence starts only after every asker is through, so no request can follow its end.
    std::vector<std::function<void()>> bodies;
    // Replaces the launcher from SetUp: the bodies are stored and none of them runs yet.
    gf_setExitThreadLauncher([&](std::function<void()> body) {
        std::lock_guard lock(m_threadsMutex);
        bodies.push_back(std::move(body));
    });
    std::vector<std::thread> askers;
    // Odd askers want a restart and even ones a final exit. Either kind may win, so the test
    // counts messages and does not look at which one came.
    for (int i = 0; i < 8; ++i)
        askers.emplace_back([i] { gf_requestExit(i % 2 ? ExitReason::RESTART : ExitReason::SIM_WAS_CLOSED, 0); });
    for (auto& t : askers)
        t.join();
    // An ASSERT, because calling front() on an empty vector is undefined.
    ASSERT_EQ(bodies.size(), 1u);
    bodies.front()();
    EXPECT_EQ(deliveredMessages().size(), 1u);
}
