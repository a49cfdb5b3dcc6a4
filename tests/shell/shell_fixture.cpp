/*
 * Gives each shell test a clean world: a temporary folder as working directory, a fake clock, a
 * headless window and links that write their names into a shared call list. SetUp() builds this
 * and resets the program's globals, and TearDown() ends the threads before it takes the parts away
 * again. Exit sequences are caught in a queue and run only when a test calls runExits(). The
 * remaining helpers read back calls, window messages, log lines and the error text, taking the
 * mutex that belongs to each.
 */
#include "tests/shell/shell_fixture.h"

#include <cstdlib>
#include <fstream>

#include "foundation/folders.h"
#include "foundation/log.h"
#include "foundation/settings_catalogue.h"
#include "platform/window/headless.h"
#include "shell/app_exit.h"
#include "simlink/user_aircraft.h"
#include "shell/app_main_loop.h"
#include "shell/app_startup.h"
#include "shell/ui_display_model.h"
#include "shell/ui_status_lines.h"
#include "tests/support/foundation_tempdir.h"
#include "traffic/traffic.h"

namespace fs = std::filesystem;

void Calls::add(std::string name)
{
    // Links can be called from threads of the shell while the test reads the list, so each access
    // takes the mutex.
    std::lock_guard lock(m_mutex);
    m_calls.push_back(std::move(name));
}

std::vector<std::string> Calls::all() const
{
    std::lock_guard lock(m_mutex);
    // The copy is made while the lock is held, so the caller can go through it while new calls
    // arrive.
    return m_calls;
}

// Takes no lock itself, because indexOf() does and std::mutex must not be locked twice by one
// thread.
bool Calls::has(const std::string& name) const { return indexOf(name) >= 0; }

int Calls::count(const std::string& name) const
{
    std::lock_guard lock(m_mutex);
    int n = 0;
    // The comparison adds 1 or 0. Names must match in full, so "handOver" does not count
    // "handOver(on)".
    for (const auto& c : m_calls)
        n += c == name;
    return n;
}

int Calls::indexOf(const std::string& name) const
{
    std::lock_guard lock(m_mutex);
    for (std::size_t i = 0; i < m_calls.size(); ++i) {
        if (m_calls[i] == name)
            return static_cast<int>(i);
    }
    return -1;
}

void Calls::clear()
{
    std::lock_guard lock(m_mutex);
    m_calls.clear();
}

void ShellTest::SetUp()
{
    // Relative paths used from here on end in the temporary folder.
    m_cwd.emplace(m_dir.path());
    // The environment and folders are set before the log is opened, so that nothing lands in the
    // user's own folders.
    setenv("XDG_CONFIG_HOME", (m_dir / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (m_dir / "data").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", m_dir.path().c_str(), 1);
    fs::create_directories(m_dir / "config" / "TVNK_P3D");
    fs::create_directories(m_dir / "docs");
    fs::create_directories(m_dir / "input");
    gf_setProgramDataFolder(m_dir / "config");
    gf_openLog();
    platform::headless::reset();
    m_scopedClock.emplace(m_clock);
    // Zero point for virtualSeconds().
    m_start = m_clock.steadyNow();
    m_links.emplace(recordingLinks());
    // Stores the exit sequence instead of starting a thread, which lets a test look at the state
    // between the request and the exit.
    gf_setExitThreadLauncher([this](std::function<void()> body) {
        std::lock_guard lock(m_exitMutex);
        m_exits.push_back(std::move(body));
    });
    // These globals outlive a test, so a flag left at 1 by one test would steer the next.
    for (auto* flag : {&g_exiting, &g_stopRequested, &g_restarting, &g_readerError, &g_secondTick,
                       &g_flightPaused, &g_renewalPhase, &g_reReadRequest, &g_flushStaticRequest,
                       &g_blockCallsignChanged, &g_depthRaised, &g_renewalRequest, &g_ptOnlyTurnedOn})
        flag->store(0);
    g_exitReason = 0;
    g_secondsCounter = 0;
    g_notRunningCountdown = 100;
    g_liveActs.clear();
    g_staticActs.clear();
    g_liveCheckQueue.clear();
    SIM_TIME.setValue(false);
    BLOCK_CALLSIGN.setValue("");
    INITIAL_LOAD_ONLY.setValue(false);
    gf_clearError();
    gf_resetDisplayModel();
}

// The order matters: threads must end while the links, the clock and the log they may use are
// still in place. Exit sequences that are still queued are dropped with the fixture and never run.
void ShellTest::TearDown()
{
    g_exiting = 1; // ends whatever still runs
    if (g_simConnectThread.joinable()) {
        // The stop request comes before the join, which would otherwise wait for a thread that was
        // never asked to end.
        g_simConnectThread.request_stop();
        g_simConnectThread.join();
    }
    gf_waitForRunThreads();
    gf_setExitThreadLauncher({});
    m_links.reset();
    m_scopedClock.reset();
    gf_closeLog();
    platform::headless::reset();
    // Leaves the temporary folder before m_dir is destroyed after TearDown().
    m_cwd.reset();
}

// Starts from the inert set and replaces the links below. The lambdas keep `this`, so they must
// not be called after the fixture is gone.
ShellLinks ShellTest::recordingLinks()
{
    ShellLinks l = gf_inertShellLinks();
    // Only the pointer to the name is kept, which is enough because the callers here pass string
    // literals.
    auto rec = [this](const char* name) { return [this, name] { calls.add(name); }; };
    l.loadSettings = rec("loadSettings");
    l.checkForUpdate = rec("checkForUpdate");
    l.readDbaseOnce = rec("readDbaseOnce");
    l.readAirportsOnce = rec("readAirportsOnce");
    l.detectSimulator = rec("detectSimulator");
    l.createFlightPlanFolder = rec("createFlightPlanFolder");
    l.removeFlightPlanFolder = rec("removeFlightPlanFolder");
    l.initSimConnectQueues = rec("initSimConnectQueues");
    // Returns at once without waiting for the stop token, so a thread that runs it has nothing
    // left to do.
    l.simClient = [this](std::stop_token) { calls.add("simClient"); };
    // The atomic is read at each call, so a test can change the answer in the middle of a run
    // without installing new links.
    l.flightRunning = [this] { return flightRunning.load(); };
    l.userGroundKnown = [this] { return positionKnown.load(); };
    l.userOnGround = [this] { return onGround.load(); };
    l.requestUserOnGroundEverySecond = rec("requestUserOnGroundEverySecond");
    l.refreshUserSnapshot = rec("refreshUserSnapshot");
    l.requestUserTitleAndModel = rec("requestUserTitleAndModel");
    l.userPosition = [] { return std::pair<double, double>{52.3, 4.76}; };
    l.userPositionKnown = [this] { return positionKnown.load(); };
    l.clearPositionUpdates = rec("clearPositionUpdates");
    l.moveRemovalsToSim = rec("moveRemovalsToSim");
    l.requestCreationReports = rec("requestCreationReports");
    l.removeReportedCreations = rec("removeReportedCreations");
    l.resetSimLink = rec("resetSimLink");
    l.readRtLicense = rec("readRtLicense");
    l.autoRange = rec("autoRange");
    l.updateQueryBox = rec("updateQueryBox");
    l.updateRtLamps = rec("updateRtLamps");
    l.authenticateRt = rec("authenticateRt");
    l.deauthenticateRt = rec("deauthenticateRt");
    l.rtLoggedIn = [this] { return loggedIn.load(); };
    l.qnhShown = [this] { return qnhShown.load(); };
    l.trafficDataTime = [this] { return trafficTime.load(); };
    l.setTrafficOwnPosition = [this](double, double) { calls.add("setTrafficOwnPosition"); };
    l.startCollectingIds = rec("startCollectingIds");
    l.stopReaders = rec("stopReaders");
    l.weatherReader = rec("weatherReader");
    l.trafficReader = rec("trafficReader");
    l.resetRtClients = rec("resetRtClients");
    // The argument becomes part of the recorded name, so a test can tell the two kinds of call
    // apart.
    l.scanLiveries = [this](bool scan) { calls.add(scan ? "scanLiveries(new)" : "scanLiveries(stored)"); };
    l.scanAirports = rec("scanAirports");
    l.reserveContainers = rec("reserveContainers");
    l.readMyParkAirports = rec("readMyParkAirports");
    l.trafficCycle = rec("trafficCycle");
    l.processSimMsgs = rec("processSimMsgs");
    l.setRtHandOver = [this](bool on) { calls.add(on ? "handOver(on)" : "handOver(off)"); };
    l.checkParkAirport = [this](bool first) { calls.add(first ? "checkParkAirport(first)" : "checkParkAirport"); };
    l.clearReservedStand = rec("clearReservedStand");
    l.lockParkingControls = rec("lockParkingControls");
    // The argument is not recorded here; both values give the same name.
    l.parkingAdjustments = [this](bool) { calls.add("parkingAdjustments"); };
    l.removeStaticTwin = [this](const LiveAct&) { calls.add("removeStaticTwin"); };
    l.logUnmatchedCodes = rec("logUnmatchedCodes");
    l.logLiveryMatchSummary = rec("logLiveryMatchSummary");
    l.removeAllStatics = rec("removeAllStatics");
    l.stopAllParking = rec("stopAllParking");
    l.resetTraffic = rec("resetTraffic");
    // Only records the call: the act stays in its list, so a test must not expect it to vanish.
    l.removeAct = [this](Act&) { calls.add("removeAct"); };
    return l;
}

// Replaces the whole set. A test that wants one different link takes recordingLinks(), changes
// that link and passes the result, so the others go on recording.
void ShellTest::installLinks(ShellLinks links)
{
    gf_shellLinks() = std::move(links);
}

std::size_t ShellTest::pendingExits()
{
    std::lock_guard lock(m_exitMutex);
    return m_exits.size();
}

void ShellTest::runExits()
{
    // Runs until the queue is empty, so an exit requested by a running body gets its turn as well.
    for (;;) {
        std::function<void()> body;
        {
            std::lock_guard lock(m_exitMutex);
            if (m_exits.empty())
                return;
            // The body is taken out under the lock but called after it is released: a body that
            // requests another exit enters the launcher, which locks the same mutex.
            body = std::move(m_exits.front());
            m_exits.erase(m_exits.begin());
        }
        body();
    }
}

void ShellTest::createWindow()
{
    platform::WindowHandlers handlers;
    handlers.onAppMessage = [this](platform::AppMessage message) {
        std::lock_guard lock(m_messageMutex);
        m_messages.push_back(message);
    };
    // A failed ASSERT leaves only this function; the calling test goes on.
    ASSERT_TRUE(platform::createMainWindow("TVNK_P3D", 0, 0, handlers));
}

std::vector<platform::AppMessage> ShellTest::deliveredMessages()
{
    // Pumping comes before the lock because the message handler locks m_messageMutex itself.
    platform::headless::pump();
    std::lock_guard lock(m_messageMutex);
    // The list is not cleared, so a later call returns the earlier messages again.
    return m_messages;
}

std::vector<std::string> ShellTest::logLines() const
{
    std::lock_guard lock(g_logMutex);
    // Without the flush, lines still in the stream's buffer would be missing from the file read
    // next.
    g_logStream.flush();
    return tvnk_test::readLines(m_dir / "Log.txt");
}

int ShellTest::logIndex(const std::string& part) const
{
    const auto lines = logLines();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // A part of the line is enough, and the first matching line wins.
        if (lines[i].find(part) != std::string::npos)
            return static_cast<int>(i);
    }
    return -1;
}

bool ShellTest::logHas(const std::string& part) const { return logIndex(part) >= 0; }

std::string ShellTest::errorText() const
{
    // The text is copied under the display mutex, as other threads may be writing it.
    std::lock_guard lock(g_displayMutex);
    return g_mainWindow.errorText;
}

double ShellTest::virtualSeconds() const
{
    // Counts fake time only: after advancing the clock by 1500 ms this gives 1.5, however long the
    // test really took.
    return std::chrono::duration<double>(m_clock.steadyNow() - m_start).count();
}
