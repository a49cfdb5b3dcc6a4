// The connection thread as it runs: waiting for the simulator, and the ways it ends.

#include <chrono>
#include <thread>

#include "foundation/clock.h"
#include "foundation/settings_catalogue.h"
#include "shell/app_exit.h"
#include "shell/ui_display_model.h"
#include "simlink/sim_client.h"
#include "simlink/user_aircraft.h"
#include "simlink_fixture.h"

using namespace std::chrono_literals;
using simstandin::Call;

namespace {

// Runs SimClient on a thread of its own while the test acts as the simulator and the user. Time
// comes from a fake clock that is put in place before the thread starts.
class SimClientThreads : public SimLinkTest {
protected:
    void SetUp() override
    {
        SimLinkTest::SetUp();
        m_scoped.emplace(m_clock);
        // Gives other threads a turn whenever the client sleeps on the fake clock.
        m_clock.setOnSleep([] { std::this_thread::yield(); });
    }
    void TearDown() override
    {
        // The thread must have ended before the hook and the clock it uses are taken away, and
        // before the base fixture clears the shared state.
        stop();
        m_clock.setOnSleep({});
        m_scoped.reset();
        SimLinkTest::TearDown();
    }
    void start()
    {
        m_thread = std::jthread([](std::stop_token stop) { SimClient(stop); });
    }
    void stop()
    {
        // After a join the thread is no longer joinable, so the call from TearDown does nothing
        // when a test has already stopped it.
        if (m_thread.joinable()) {
            m_thread.request_stop();
            m_thread.join();
        }
    }
    bool ended()
    {
        // Works only for a run begun with startWatched, since start() never sets m_done.
        return waitFor([&] { return m_done.load(); });
    }
    void startWatched()
    {
        m_thread = std::jthread([this](std::stop_token stop) {
            SimClient(stop);
            // Set after SimClient has returned, so a true flag means that the results of the run
            // can be read.
            m_done = true;
        });
    }

    zor::FakeClock m_clock;
    std::optional<zor::ScopedClock> m_scoped;
    std::jthread m_thread;
    std::atomic<bool> m_done{false};
};

}  // namespace

TEST_F(SimClientThreads, WaitsForTheSimulatorRetryingOnceASecond)
{
    simstandin::setSimulatorRunning(false);
    // Once ten opens have been refused, the sleep that follows switches the simulator on and open
    // number 11 succeeds. Ten waits of one second lie in between, hence the 10 s below. The hook
    // is set before the thread starts so that no sleep escapes it.
    m_clock.setOnSleep([] {
        if (simstandin::callCount(Call::Open) >= 10)
            simstandin::setSimulatorRunning(true);
        std::this_thread::yield();
    });
    const auto start = m_clock.steadyNow();
    startWatched();
    ASSERT_TRUE(waitFor([] { return g_mainWindow.simLamp.load() && g_flightRunning.load() == 1; }));
    EXPECT_EQ(simstandin::callCount(Call::Open), 11u);
    EXPECT_GE(m_clock.steadyNow() - start, 10s);
    EXPECT_EQ(logCount("Waiting for Prepar3Dv5 ..."), 1);
    EXPECT_EQ(g_beforeSimConnect.load(), 0);
    EXPECT_EQ(statusText(), "");  // the accepted open clears the waiting text

    stop();  // a stop closes the connection quietly
    // No waiting is needed: stop() has joined the thread, and the flag is set before the thread
    // ends.
    EXPECT_TRUE(m_done.load());
    EXPECT_EQ(simstandin::callCount(Call::Close), 1u);
    EXPECT_TRUE(simstandin::openConnections().empty());
    EXPECT_EQ(g_hSimConnect.load(), nullptr);
    EXPECT_FALSE(exitReason());
}

TEST_F(SimClientThreads, FramesFlushTheQueuesOnTheThread)
{
    startWatched();
    ASSERT_TRUE(waitFor([] { return g_flightRunning.load() == 1; }));
    // Queued from the test thread. The request goes out only when the client thread handles the
    // frame pumped next.
    gf_queueCreation(makeCreateRequest(20001, "KLM7"));
    simstandin::pumpFrame();
    ASSERT_TRUE(waitFor([] { return simstandin::aiObjectIds().size() == 1; }));
    EXPECT_EQ(simstandin::object(simstandin::aiObjectIds()[0])->atcId, "KLM7");
}

TEST_F(SimClientThreads, QuitThenFailingCallsEndTheRunAsSimWasClosed)
{
    startWatched();
    ASSERT_TRUE(waitFor([] { return g_flightRunning.load() == 1; }));
    // QUIT itself only clears the flight; the run ends because the calls after it fail. The
    // connection is still closed once.
    simstandin::quit();
    ASSERT_TRUE(ended());
    EXPECT_EQ(g_flightRunning.load(), 0);
    EXPECT_FALSE(g_mainWindow.simLamp.load());
    EXPECT_EQ(exitReason(), static_cast<int>(ExitReason::SIM_WAS_CLOSED));
    EXPECT_TRUE(logHas("Flight Simulator no longer connected, TVNK_P3D will stop ..."));
    EXPECT_EQ(simstandin::callCount(Call::Close), 1u);
}

TEST_F(SimClientThreads, UserErrorWhileTheFlightRunsEndsTheRun)
{
    simstandin::UserAircraft user = simstandin::userAircraft();
    // An empty model turns the answer to the title and model request below into user error 71,
    // raised while the client thread handles it.
    user.model = "";
    simstandin::setUserAircraft(user);
    startWatched();
    ASSERT_TRUE(waitFor([] { return g_flightRunning.load() == 1; }));
    gf_requestUserTitleAndModel();
    ASSERT_TRUE(ended());
    EXPECT_EQ(errorText(), "71: atc_model= in [General] section of your aircraft.cfg is empty or missing");
    EXPECT_EQ(g_flightRunning.load(), 1);  // the connection stays as it was
    EXPECT_EQ(simstandin::callCount(Call::Close), 0u);
    EXPECT_EQ(exitReason(), static_cast<int>(ExitReason::SIM_WAS_CLOSED));
}

TEST_F(SimClientThreads, WrongSimulatorBeforeAnyFlightLeavesTheStartUpWaiting)
{
    simstandin::Identity id;
    id.applicationName = "KittyHawk";
    simstandin::setIdentity(id);
    startWatched();
    ASSERT_TRUE(ended());
    EXPECT_EQ(errorText(), "78: KittyHawk, (MSFS) not being P3D connects ... ?");
    EXPECT_EQ(g_flightRunning.load(), 0);
    // No flight has run yet, so the user error ends the thread without an exit reason. The same
    // kind of error during a flight gives SIM_WAS_CLOSED, as the test above shows.
    EXPECT_FALSE(exitReason());
}

TEST_F(SimClientThreads, NoVersionMeantEndsBeforeAnyOpen)
{
    // With 4 here and no version in the install path, no major version can be settled, and that is
    // checked before the first open.
    P3D_VERSION.setValue(4);
    startWatched();
    ASSERT_TRUE(ended());
    EXPECT_EQ(errorText(),
              "77: P3D install path does not contain v5 or v6? Use hidden parameter P3D_VERSION, set it at 5 or 6");
    EXPECT_EQ(simstandin::callCount(Call::Open), 0u);
}

TEST_F(SimClientThreads, AnExitRequestEndsTheWaiting)
{
    simstandin::setSimulatorRunning(false);
    startWatched();
    // Three opens show that the client is in its retry loop. The simulator stays off and no stop
    // is requested, so only g_exiting can end the wait.
    ASSERT_TRUE(waitFor([] { return simstandin::callCount(Call::Open) >= 3; }));
    g_exiting = 1;
    ASSERT_TRUE(ended());
}
