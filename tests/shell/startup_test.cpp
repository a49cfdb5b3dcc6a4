/*
 * Drives the shell's start-up with recording links and a test clock, and checks which steps ran,
 * in what order, and how the run ended. A test sets the settings, flags and links it needs, calls
 * runStartUp, and then reads the recorded calls, the log, the error text and the pending exit
 * requests. The flags g_restarting, g_stopRequested and g_exiting steer the run, so they are set
 * beforehand or from a link or sleep hook that fires inside it. A start that reaches the main loop
 * or a lasting wait needs such a hook, or runStartUp would not return.
 */
#include <chrono>
#include <filesystem>

#include "foundation/clock.h"
#include "foundation/settings_catalogue.h"
#include "shell/app_exit.h"
#include "shell/app_startup.h"
#include <fmt/format.h>

#include "foundation/errors.h"
#include "tests/shell/shell_fixture.h"

namespace fs = std::filesystem;

class StartUpTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // Zero stands for no earlier visit, so start-up logs no hold unless a test sets another
        // time.
        LAST_EPOCH_TIME.setValue(0);
        SCAN_LIVERIES.setValue(false);
        SCAN_AIRPORTS.setValue(false);
        g_restarting = 0;
    }
    // The main loop's first cycles end the run.
    void stopInMainLoopAfter(int cycles)
    {
        ShellLinks links = recordingLinks();
        // The link runs after this function has returned, so cycles is captured by value.
        links.trafficCycle = [this, cycles] {
            // Recorded before it is counted, so the count includes the present cycle: with cycles
            // at 3 the third call sets the flag.
            calls.add("trafficCycle");
            if (calls.count("trafficCycle") >= cycles)
                g_stopRequested = 1;
        };
        installLinks(links);
    }
    void runStartUp()
    {
        lf_startUpTVNK();
        // The assertions read the calls after this point, when the reader threads have ended.
        gf_waitForRunThreads(); // the readers
    }
    void expectInOrder(const std::vector<std::string>& names)
    {
        int last = -1;
        for (const auto& name : names) {
            const int at = calls.indexOf(name);
            EXPECT_GT(at, last) << name;
            last = at;
        }
    }
};

TEST_F(StartUpTest, StepsRunInOrderAndShowInTheLog)
{
    stopInMainLoopAfter(3);
    runStartUp();
    expectInOrder({"loadSettings", "readRtLicense", "checkForUpdate", "readDbaseOnce", "readAirportsOnce",
                   // LiveriesScanned.xml is missing: the scan runs anew.
                   "scanLiveries(new)", "createFlightPlanFolder", "readMyParkAirports", "reserveContainers",
                   "initSimConnectQueues", "requestUserOnGroundEverySecond", "requestUserTitleAndModel",
                   "handOver(off)", "updateQueryBox", "authenticateRt", "setTrafficOwnPosition",
                   "checkParkAirport(first)", "handOver(on)", "trafficCycle"});
    // The readers run on their own threads, so their place among the other calls is not fixed and
    // only their presence is checked.
    EXPECT_TRUE(calls.has("weatherReader"));
    EXPECT_TRUE(calls.has("trafficReader"));
    EXPECT_FALSE(calls.has("scanAirports"));
    // SetUp switched this off; start-up turned it on itself when it found the livery file gone.
    EXPECT_TRUE(SCAN_LIVERIES.value());
    EXPECT_TRUE(logHas("is gone, rescan liveries"));
    int last = -1;
    for (const char* step : {"Start-up: program folder", "Start-up: settings", "Start-up: data folders",
                             "Start-up: RealTraffic licence", "Start-up: version check",
                             "Start-up: reference database", "Start-up: airport list", "Start-up: livery scan",
                             "Start-up: park airports", "Start-up: simulator connection",
                             "Start-up: waiting for the simulator", "Start-up: waiting for the user position",
                             "Start-up: RealTraffic authentication", "Start-up: Weather Reader",
                             "Start-up: Traffic Reader", "Start-up: main loop"}) {
        const int at = logIndex(step);
        EXPECT_GT(at, last) << step;
        last = at;
    }
    for (const fs::path folder : {"output", "output/info", "output/errors", "airports/learned/stock",
                                  "airports/my_ORBX", "airports/my_thirdparty"})
        EXPECT_TRUE(fs::is_directory(folder)) << folder;
    EXPECT_EQ(PROGRAM_INSTALL_PATH.value(), fs::current_path().string());
    EXPECT_EQ(pendingExits(), 0u);
}

TEST_F(StartUpTest, ARestartSkipsTheUpdateCheck)
{
    g_restarting = 1;
    stopInMainLoopAfter(1);
    runStartUp();
    EXPECT_TRUE(calls.has("readDbaseOnce"));
    EXPECT_FALSE(calls.has("checkForUpdate"));
}

TEST_F(StartUpTest, WithoutDocsNothingStarts)
{
    // Start-up takes a folder without docs as the wrong working directory and gives up before its
    // first link call.
    fs::remove(m_dir / "docs");
    runStartUp();
    EXPECT_EQ(errorText(), "41: TVNK_P3D must be run from the TVNK_P3D folder!");
    EXPECT_TRUE(calls.all().empty());
    EXPECT_EQ(pendingExits(), 0u); // the window stays open
}

TEST_F(StartUpTest, AFaultAtStartEndsTheProgram)
{
    ShellLinks links = recordingLinks();
    // The exception leaves the link in the middle of the start; its number and text reappear in
    // the error, and the later steps are skipped.
    links.readDbaseOnce = [] { throw zor::SysErrorException(23, "data base could not be read from on-line?"); };
    installLinks(links);
    runStartUp();
    EXPECT_EQ(errorText(), "lf_startUpTVNK: sys error 23: data base could not be read from on-line?");
    EXPECT_EQ(pendingExits(), 1u);
    EXPECT_FALSE(calls.has("scanLiveries(new)"));
}

TEST_F(StartUpTest, WaitsForTheSimulatorUntilAnExit)
{
    flightRunning = false;
    m_clock.setOnSleep([this] {
        // The simulator wait goes on sleeping while no flight runs, so the fiftieth sleep is where
        // the exit comes in.
        if (m_clock.sleepCount() == 50)
            g_exiting = 1;
    });
    runStartUp();
    m_clock.setOnSleep({});
    EXPECT_GE(m_clock.sleepCount(), 50);
    EXPECT_TRUE(calls.has("initSimConnectQueues"));
    EXPECT_FALSE(calls.has("authenticateRt"));
    EXPECT_FALSE(calls.has("weatherReader"));
}

TEST_F(StartUpTest, AnExitDuringTheWaitsStartsNoReaderAndNoLoop)
{
    loggedIn = false; // the start waits for the GUID
    m_clock.setOnSleep([] { g_exiting = 1; });
    runStartUp();
    m_clock.setOnSleep({});
    EXPECT_TRUE(calls.has("authenticateRt"));
    EXPECT_FALSE(calls.has("weatherReader"));
    EXPECT_FALSE(calls.has("trafficReader"));
    EXPECT_FALSE(calls.has("checkParkAirport(first)"));
}

TEST_F(StartUpTest, AnExitAfterTheScansIsTurnedIntoAClose)
{
    ShellLinks links = recordingLinks();
    links.scanLiveries = [](bool) { g_stopRequested = 1; };
    installLinks(links);
    runStartUp();
    // The scan saw the stop: the start ends without a request of its own.
    EXPECT_EQ(pendingExits(), 0u);
    links.scanLiveries = [](bool) {};
    links.scanAirports = [] { g_stopRequested = 1; };
    installLinks(links);
    // The first run left this set, which would stop the second one too early.
    g_stopRequested = 0;
    SCAN_AIRPORTS.setValue(true);
    runStartUp();
    EXPECT_EQ(pendingExits(), 1u);
    EXPECT_EQ(g_exitReason.load(), static_cast<int>(ExitReason::USER_CLOSED_SIM));
}

TEST_F(StartUpTest, HoldsBeforeVisitingRealTrafficAgain)
{
    // The hold is what is left of two seconds since the last visit: one second ago leaves 1, five
    // seconds ago leaves 0. A time 100 seconds ahead would give 102 but is limited to 2.
    struct HoldCase {
        std::int64_t lastVisit; // seconds relative to now; 0: never visited
        int hold;
    };
    for (const HoldCase c : {HoldCase{-1, 1}, HoldCase{100, 2}, HoldCase{0, 0}, HoldCase{-5, 0}}) {
        SCOPED_TRACE(c.lastVisit);
        // The sleep hook below looks for a recorded name, so one left from the previous case would
        // end this run at its first sleep.
        calls.clear();
        flightRunning = false;
        LAST_EPOCH_TIME.setValue(c.lastVisit == 0 ? 0 : static_cast<int>(gf_unixNow() + c.lastVisit));
        // The log grows over the cases, so the lines are counted before and after each run and
        // compared.
        const auto holdLines = [this] {
            int n = 0;
            for (const auto& line : logLines())
                n += line.find("Holding for") != std::string::npos;
            return n;
        };
        const int before = holdLines();
        m_clock.setOnSleep([&] {
            // Lets earlier sleeps pass, so the exit cannot cut the run short before the hold has
            // been logged.
            if (calls.has("initSimConnectQueues"))
                g_exiting = 1;
        });
        g_exiting = 0;
        runStartUp();
        m_clock.setOnSleep({});
        const std::string text = fmt::format("Holding for {} seconds... (RT API cannnot be revisited within 2 seconds)", c.hold);
        EXPECT_EQ(holdLines() - before, c.hold > 0 ? 1 : 0);
        if (c.hold > 0) {
            EXPECT_TRUE(logHas(text));
        }
    }
}
