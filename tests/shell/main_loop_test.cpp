#include <chrono>
#include <map>

#include "foundation/settings_catalogue.h"
#include "parking/parking.h"
#include "shell/app_exit.h"
#include "simlink/user_aircraft.h"
#include "shell/app_main_loop.h"
#include "shell/app_startup.h"
#include "shell/ui_display_model.h"
#include <fmt/format.h>

#include "foundation/errors.h"
#include "tests/shell/shell_fixture.h"
#include "traffic/traffic.h"

using namespace std::chrono_literals;

class MainLoopTest : public ShellTest {
protected:
    // Runs one cycle that carries a simulator second; returns what it called.
    std::vector<std::string> second()
    {
        calls.clear();
        g_secondTick = 1;
        EXPECT_TRUE(lf_mainLoopCycle());
        auto made = calls.all();
        std::erase(made, "trafficCycle");
        return made;
    }
    static bool has(const std::vector<std::string>& v, const std::string& name)
    {
        return std::find(v.begin(), v.end(), name) != v.end();
    }
};

TEST_F(MainLoopTest, TimedJobsRunInTheirSeconds)
{
    AUTO_RANGE.setValue(true);
    g_liveActs.emplace_back();
    g_staticActs.emplace_back();
    std::map<int, std::vector<std::string>> seen;
    for (int n = 1; n <= 1300; ++n) {
        const auto made = second();
        ASSERT_EQ(g_secondsCounter.load(), n);
        seen[n] = made;
    }
    for (int n = 1; n <= 1300; ++n) {
        SCOPED_TRACE(n);
        const auto& made = seen[n];
        EXPECT_EQ(has(made, "updateRtLamps"), n % 15 == 0);
        EXPECT_EQ(has(made, "updateQueryBox"), n % 15 == 0);
        EXPECT_EQ(has(made, "autoRange"), n % 30 == 0);
        // The 16-s and 61-s jobs never share a second with the 15-s job.
        EXPECT_EQ(has(made, "checkParkAirport"), n % 16 == 0 && n % 15 != 0);
        EXPECT_EQ(has(made, "removeStaticTwin"), n % 61 == 0 && n % 15 != 0);
        EXPECT_EQ(has(made, "logUnmatchedCodes"), n % 1200 == 0);
    }
    EXPECT_FALSE(has(seen[240], "checkParkAirport"));
    EXPECT_TRUE(has(seen[240], "autoRange"));
    EXPECT_TRUE(has(seen[256], "checkParkAirport"));
}

TEST_F(MainLoopTest, RenewalCountdownAndTwoStepRenewal)
{
    g_apfLoaded = 1;
    INITIAL_LOAD_ONLY.setValue(false);
    for (int n = 1; n <= 1260; ++n) {
        const auto made = second();
        if (n % 60 == 0) {
            EXPECT_EQ(g_mainWindow.renewalMinutes.load(), 20 - ((n / 60) % 20)) << n;
        }
        if (n == 1200) {
            EXPECT_EQ(g_renewalRequest.load(), 1);
            EXPECT_EQ(g_mainWindow.renewalMinutes.load(), 20);
        }
        // First step in the next 15-s second, second step 15 s later.
        EXPECT_EQ(has(made, "lockParkingControls"), n == 1215) << n;
        EXPECT_EQ(has(made, "startCollectingIds"), n == 1215) << n;
        if (n == 1215) {
            EXPECT_EQ(g_renewalPhase.load(), 1);
        }
        // No park airport: the second step only clears the request.
        EXPECT_FALSE(has(made, "parkingAdjustments"));
        // Between the steps the park-airport check pauses.
        if (n > 1215 && n < 1230) {
            EXPECT_FALSE(has(made, "checkParkAirport")) << n;
        }
    }
    EXPECT_EQ(g_renewalPhase.load(), 0);
    EXPECT_EQ(g_renewalRequest.load(), 0);
    EXPECT_EQ(g_mainWindow.renewalMinutes.load(), 19);
}

TEST_F(MainLoopTest, TheDayEndsTheCounter)
{
    g_secondsCounter = 86399;
    const auto made = second();
    EXPECT_TRUE(has(made, "logLiveryMatchSummary"));
    EXPECT_EQ(g_secondsCounter.load(), 0);
    second();
    EXPECT_EQ(g_secondsCounter.load(), 1);
}

TEST_F(MainLoopTest, ReaderErrorEndsTheProgramAtTheThirtySecondStep)
{
    g_readerError = 1;
    g_secondsCounter = 28;
    second();
    EXPECT_EQ(pendingExits(), 0u);
    second();
    EXPECT_EQ(errorText(), "1001: RT error");
    EXPECT_EQ(pendingExits(), 1u);
    EXPECT_EQ(g_exitReason.load(), static_cast<int>(ExitReason::SYSTEM_ERROR));
}

TEST_F(MainLoopTest, TheLoopEndsOnExitAlsoWithoutSimulatorSeconds)
{
    g_secondTick = 0;
    EXPECT_TRUE(lf_mainLoopCycle());
    g_exiting = 1;
    EXPECT_FALSE(lf_mainLoopCycle()); // no tick came
    g_exiting = 0;
    g_stopRequested = 1;
    flightRunning = false;
    EXPECT_FALSE(lf_mainLoopCycle());
}

TEST_F(MainLoopTest, FlightStopsAndResumes)
{
    flightRunning = false;
    for (int i = 0; i < 250; ++i)
        ASSERT_TRUE(lf_mainLoopCycle());
    EXPECT_EQ(calls.count("handOver(off)"), 1);
    EXPECT_EQ(calls.count("clearPositionUpdates"), 1);
    EXPECT_EQ(calls.count("processSimMsgs"), 250);
    EXPECT_EQ(calls.count("updateQueryBox"), 2); // every 100 cycles
    EXPECT_EQ(calls.count("trafficCycle"), 0);
    EXPECT_TRUE(logHas("Flight not running"));
    flightRunning = true;
    second();
    EXPECT_TRUE(logHas("Flight resumed"));
    EXPECT_EQ(calls.count("handOver(on)"), 1);
    EXPECT_EQ(g_flightPaused.load(), 0);
}

TEST_F(MainLoopTest, ReReadWaitsForStaticParking)
{
    g_reReadRequest = 1;
    g_staticParkingActive = true;
    lf_serviceReReadRequest();
    EXPECT_EQ(g_reReadRequest.load(), 1);
    g_staticParkingActive = false;
    lf_serviceReReadRequest();
    EXPECT_EQ(g_reReadRequest.load(), 0);
}

TEST_F(MainLoopTest, TheGridCatchesUpAfterASlowCycle)
{
    auto deadline = m_clock.steadyNow() + 10ms;
    const auto t0 = m_clock.steadyNow();
    auto at = [&] { return std::chrono::duration_cast<std::chrono::milliseconds>(m_clock.steadyNow() - t0).count(); };
    m_clock.advance(25ms); // a cycle that took 25 ms
    const auto sleeps = m_clock.sleepCount();
    lf_waitForNextCycle(deadline); // 15 ms late: no sleep
    lf_waitForNextCycle(deadline); // 5 ms late: no sleep
    EXPECT_EQ(m_clock.sleepCount(), sleeps);
    EXPECT_EQ(at(), 25);
    lf_waitForNextCycle(deadline); // back on the grid
    EXPECT_EQ(at(), 30);
    lf_waitForNextCycle(deadline);
    EXPECT_EQ(at(), 40);
    // Less than a whole millisecond left: no sleep.
    m_clock.advance(9500us);
    const auto before = m_clock.sleepCount();
    lf_waitForNextCycle(deadline);
    EXPECT_EQ(m_clock.sleepCount(), before);
    // A pending tick starts the grid again from now (64.5 ms), not from the old deadline (60 ms).
    m_clock.advance(15ms);
    g_secondTick = 1;
    lf_waitForNextCycle(deadline);
    g_secondTick = 0;
    lf_waitForNextCycle(deadline);
    EXPECT_EQ(std::chrono::duration_cast<std::chrono::microseconds>(m_clock.steadyNow() - t0).count(), 74500);
}

TEST_F(MainLoopTest, AnExceptionEndsTheLoopThroughTheReporter)
{
    ShellLinks links = recordingLinks();
    links.trafficCycle = [] { throw std::out_of_range("act index"); };
    installLinks(links);
    mainLoop();
    EXPECT_EQ(errorText(), "mainLoop: act index");
    EXPECT_EQ(pendingExits(), 1u);
}

TEST_F(MainLoopTest, SimTimeFollowsTheSimulatorClock)
{
    std::atomic<std::int64_t> simSeconds{gf_unixNow() - 3 * 3600};
    std::vector<int> shifts;
    ShellLinks links = recordingLinks();
    links.rtProfessional = [] { return true; };
    links.simUtcSeconds = [&] { return simSeconds.load(); };
    links.setTimeShift = [&](int minutes, bool quiet) {
        EXPECT_FALSE(quiet);
        shifts.push_back(minutes);
    };
    installLinks(links);
    SIM_TIME.setValue(true);
    g_simTimeRef = 0;
    second();
    EXPECT_EQ(shifts, std::vector<int>{180});
    // The simulator clock runs on with real time: no new shift.
    for (int i = 0; i < 5; ++i) {
        m_clock.advance(1s);
        simSeconds += 1;
        second();
    }
    EXPECT_EQ(shifts.size(), 1u);
    // A jump of 30 s or more applies the shift again.
    simSeconds += 600;
    second();
    EXPECT_EQ(shifts, (std::vector<int>{180, 170}));
    SIM_TIME.setValue(false);
}

TEST_F(MainLoopTest, PerSecondRequestsAndChecks)
{
    // One live check a second; an id whose act is gone is dropped.
    LiveAct live;
    live.id = 0x4840D6;
    live.identity.callsign = "KLM1234";
    live.status = InSim;
    g_liveActs.push_back(live);
    g_liveCheckQueue.assign({0x111111, 0x4840D6});
    second();
    EXPECT_EQ(g_liveCheckQueue.size(), 1u);
    EXPECT_EQ(g_liveActs[0].identity.coupledSearchDone, 0);
    second();
    EXPECT_TRUE(g_liveCheckQueue.empty());
    EXPECT_EQ(g_liveActs[0].identity.coupledSearchDone, 1);

    // Flush static: all statics removed and the initial-load-only mode switched on.
    INITIAL_LOAD_ONLY.setValue(false);
    g_flushStaticRequest = 1;
    EXPECT_TRUE(has(second(), "removeAllStatics"));
    EXPECT_EQ(g_flushStaticRequest.load(), 0);
    EXPECT_TRUE(INITIAL_LOAD_ONLY.value());

    // A blocked callsign takes its live aircraft out of the simulator.
    BLOCK_CALLSIGN.setValue("KLM1234");
    g_blockCallsignChanged = 1;
    EXPECT_TRUE(has(second(), "removeAct"));
    EXPECT_EQ(g_blockCallsignChanged.load(), 0);
    EXPECT_FALSE(has(second(), "removeAct"));
    BLOCK_CALLSIGN.setValue("");
    INITIAL_LOAD_ONLY.setValue(false);
}
