// The whole program against the stand-ins: the real (FLTK) window on a private X server, the
// stand-in simulator inside the process (from the run's scenario file), the RealTraffic and the
// distribution stand-ins on loopback ports picked at run time. The test runs the program's entry
// on its main thread (the UI thread) and drives it from a second thread: a start up to the main
// loop, a restart, and a close through the window's close box.
//
// The program reads its folders from the environment when the process starts, so the test lays
// out the run folder and then runs itself again with the run's environment.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <httplib.h>
#include <pugixml.hpp>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <signal.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

#include "foundation/geometry.h"
#include "foundation/hooks.h"
#include "platform/simconnect/sim_control.h"
#include "platform/window/window.h"
#include "shell/app_entry.h"
#include "shell/app_exit.h"
#include "shell/app_links.h"
#include "shell/app_startup.h"
#include "realtraffic/rt_client.h"
#include "realtraffic/rt_seams.h"
#include "shell/ui_display_model.h"
#include "tests/e2e/e2e_scripted.h"
#include "tests/e2e/e2e_support.h"
#include "tests/e2e/e2e_xserver.h"
#include "tools/distserver/dist_server.h"
#include "tools/rtserver/rt_serve_scenario.h"
#include "tools/runfolder/run_airport.h"
#include "tools/runfolder/run_folder.h"
#include "tools/runfolder/run_liveries.h"
#include "tools/runfolder/x_window.h"
#include "traffic/traffic.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

using namespace e2e;

// The stand-in's weather, so that the window shows ours. Below 1013: at EHAM, 11 ft below sea
// level, a higher QNH takes a landing aircraft's barometric altitude to 0, which the record
// reader takes for the ground, a few hundred feet above the runway.
constexpr int kQnh = 1009;
// The script's first cycle begins this long after the test's start, a few seconds before the
// program's main loop: the first traffic request asks for 24 s of history, and the departure
// stands 38 s on D1, so that the program still finds it parked.
constexpr double kScriptLead = 0;

runfolder::Layout lf_layout()
{
    runfolder::Layout layout;
    layout.root = TVNK_E2E_DIR;
    layout.programFolder = layout.root / "TVNK_P3D";
    return layout;
}

// The steps of a start as Log.txt shows them, in this order; found from line from on.
// Returns the line after the last step, or an empty text naming the first step missing.
std::size_t lf_checkStartSteps(const std::vector<std::string>& lines, std::size_t from, bool restart,
                               std::string& missing)
{
    std::vector<std::string> steps = {"program folder", "settings", "data folders", "RealTraffic licence"};
    if (!restart)
        steps.push_back("version check");
    for (const char* s : {"reference database", "airport list", "park airports", "simulator connection",
                          "waiting for the simulator", "waiting for the user position",
                          "RealTraffic authentication", "Weather Reader", "Traffic Reader", "main loop"})
        steps.push_back(s);
    for (const std::string& step : steps) {
        from = lf_find(lines, "Start-up: " + step, from);
        if (from == lines.size()) {
            missing = step;
            return from;
        }
        ++from;
    }
    return from;
}


// Runs the program's executable in folder and returns its exit status (-1 when it did not end in 20 s).
int lf_runProgramIn(const fs::path& folder)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(folder.c_str()) == 0)
            ::execl(TVNK_E2E_PROGRAM, TVNK_E2E_PROGRAM, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    if (lf_waitUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, 20s))
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return -1;
}

double lf_epochNow()
{
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

// Seconds since the flight's generator cycle began again (a wrap moves the aircraft).
double lf_sinceWrap(const rtsim::Flight& f, double t)
{
    switch (f.kind) {
    case rtsim::Kind::Departure: return std::fmod(t + f.phaseOffset, 300.0);
    case rtsim::Kind::Arrival: return std::fmod(t + f.phaseOffset, 360.0);
    case rtsim::Kind::EnRoute: return std::fmod(t + f.phaseOffset, 1200.0);
    case rtsim::Kind::Taxiing: return 1e9;
    }
    return 1e9;
}

// The live objects: started, released, frozen and lit, each near its aircraft's generated
// track 18-42 s before (the play-out delay with its windows); empty when all hold.
std::string lf_checkLiveObjects(const rtsim::TrafficScenario& scenario)
{
    std::string faults;
    const double now = lf_epochNow();
    for (const simstandin::ObjectInfo& o : lf_startedObjects()) {
        if (!o.released || !o.freezeLatLon || !o.freezeAltitude || !o.freezeAttitude)
            faults += " " + o.atcId + " not released and frozen;";
        if (o.lastEventData.count("NAV_LIGHTS_SET") == 0 || o.lastEventData.count("LOGO_LIGHTS_SET") == 0)
            faults += " " + o.atcId + " without its light set;";
        if (rtsim::AirportScript::isScripted(o.atcId))
            continue;  // the stand-in's scripted flights at EHAM
        const auto flight = std::find_if(scenario.flights().begin(), scenario.flights().end(),
                                         [&](const rtsim::Flight& f) { return f.callsign == o.atcId; });
        if (flight == scenario.flights().end()) {
            faults += " " + o.atcId + " is no generated aircraft;";
            continue;
        }
        if (lf_sinceWrap(*flight, now) < 60)
            continue;
        double nearest = 1e9;
        for (double tau = now - 42; tau <= now - 18; tau += 0.05) {
            const rtsim::Sample s = scenario.sampleAt(*flight, tau);
            nearest = std::min(nearest, gf_distanceNm({o.lat, o.lon}, {s.lat, s.lon}));
        }
        if (nearest > 0.2)
            faults += " " + o.atcId + " is " + std::to_string(nearest) + " nm off its track;";
    }
    return faults;
}


// A stand of the run's stock file of EHAM, as the file gives it (heading in degrees).
struct FileStand {
    std::string id;
    double lat = 0, lon = 0, headingDeg = 0;
};

std::vector<FileStand> lf_stockStands(const runfolder::Layout& layout)
{
    std::vector<FileStand> stands;
    pugi::xml_document doc;
    if (!doc.load_file(runfolder::stockAirportFile(layout.distFolder(), runfolder::Place{}).c_str()))
        return stands;
    for (const pugi::xml_node p : doc.child("parkpositions").children("parkpos"))
        stands.push_back({p.attribute("id").as_string(), p.attribute("latitude").as_double(),
                          p.attribute("longitude").as_double(), p.attribute("heading").as_double()});
    return stands;
}

// The static objects of the simulator (ATC id ending in "*"), made by the given connection (0: any).
std::vector<simstandin::ObjectInfo> lf_staticObjects(DWORD connection = 0)
{
    std::vector<simstandin::ObjectInfo> out;
    for (const simstandin::ObjectInfo& o : simstandin::objects())
        if (!o.isUser && o.createdBy != 0 && (connection == 0 || o.createdBy == connection) && !o.atcId.empty() &&
            o.atcId.back() == '*')
            out.push_back(o);
    return out;
}

// Each static on a stand of the file (within 1 m and 0.5 degrees), at most one a stand, none on
// the user's gate; empty when all hold.
std::string lf_checkStaticObjects(const std::vector<FileStand>& stands)
{
    std::string faults;
    std::map<std::string, std::string> taken;
    for (const simstandin::ObjectInfo& o : lf_staticObjects()) {
        const FileStand* on = nullptr;
        for (const FileStand& s : stands)
            if (gf_distanceNm({o.lat, o.lon}, {s.lat, s.lon}) * 1852 <= 1.0)
                on = &s;
        if (on == nullptr) {
            faults += " " + o.atcId + " stands on no stand of the file;";
            continue;
        }
        const double turn = std::remainder(o.heading * 180 / k_pi - on->headingDeg, 360.0);
        if (std::abs(turn) > 0.5)
            faults += " " + o.atcId + " at " + on->id + " is turned by " + std::to_string(turn) + " degrees;";
        if (on->id == runfolder::kUserGate)
            faults += " " + o.atcId + " stands under the user;";
        if (const auto [at, added] = taken.emplace(on->id, o.atcId); !added)
            faults += " " + o.atcId + " and " + at->second + " share " + on->id + ";";
    }
    return faults;
}

// The window's parked-static count has reached half the wanted count, which is above 0.
bool lf_staticsShown()
{
    const int wanted = g_mainWindow.wantedStatics.load();
    return wanted > 0 && 2 * g_mainWindow.parkedStaticCount.load() >= wanted;
}

std::string lf_staticCounts()
{
    return "parked static " + std::to_string(g_mainWindow.parkedStaticCount.load()) + ", max park " +
           std::to_string(g_mainWindow.wantedStatics.load()) + ", " + std::to_string(lf_staticObjects().size()) +
           " static objects";
}

} // namespace

TEST(EndToEndThreads, StartsRunsRestartsAndClosesAgainstTheStandIns)
{
    if (!std::getenv(kChildMark)) {
        lf_prepareAndRunAgain(lf_layout());
        FAIL() << "could not run the test again in the run's environment";
    }
    const runfolder::Layout layout = lf_layout();
    ASSERT_EQ(::chdir(layout.programFolder.c_str()), 0);

    e2e::XServer xserver;
    ASSERT_FALSE(xserver.display().empty()) << "Xvfb did not start";
    ::setenv("DISPLAY", xserver.display().c_str(), 1);

    // RealTraffic stand-in with synthetic traffic around the user's airport (the scenario's).
    rtsim::Server rt;
    const auto traffic = std::make_shared<const rtsim::TrafficScenario>(rtsim::Airport{}, 4, 4, 3, 6, 1);
    const double scriptStart = lf_epochNow() + kScriptLead;
    rtsim::serveScenario(
        rt, traffic,
        [] {
            using namespace std::chrono;
            return duration<double>(system_clock::now().time_since_epoch()).count();
        },
        2000, 12, scriptStart, kQnh);
    std::string weather = rtsim::Server::defaultReply(rtsim::Route::Weather).body;
    const auto qnhAt = weather.find("1013");
    ASSERT_NE(qnhAt, std::string::npos);
    weather.replace(qnhAt, 4, std::to_string(kQnh));
    rt.setFallback(rtsim::Route::Weather, [weather](const rtsim::Recorded&) { return rtsim::Reply::json(weather); });
    rt.start(0);
    distserver::DistServer dist(layout.distFolder());
    ASSERT_GT(dist.start(0), 0);
    for (const auto& [name, value] : runfolder::environment(layout, rt.port(), dist.port()))
        ::setenv(name.c_str(), value.c_str(), 1);
    // One request each, so that both servers' worker threads exist before the count.
    EXPECT_TRUE(httplib::Client("127.0.0.1", rt.port()).Get("/warm-up"));
    EXPECT_TRUE(httplib::Client("127.0.0.1", dist.port()).Get("/downloads/release/version_P3D.json"));
    const int baseThreads = lf_threadCount();

    // Watches the Traffic Reader's hand-overs on their way to the traffic engine: a batch for the
    // main loop counts when the engine takes it (main loop on, no batch waiting).
    std::atomic<int> batchesHandedOver{0};
    auto schedule = std::make_shared<zor::Hook<void(zor::RtTrafficClient&, int32_t)>::Function>();
    *schedule = g_rtScheduleBatchHook.set([schedule, &batchesHandedOver](zor::RtTrafficClient& client, int32_t delay) {
        bool taken = false;
        if (delay == 30 && !client.live.empty()) {
            std::lock_guard lock(g_liveBatchMutex);
            taken = g_mainLoopActive && g_liveBatch.empty();
        }
        (*schedule)(client, delay);
        if (taken)
            ++batchesHandedOver;
    });

    Findings findings;
    std::atomic<bool> programEnded{false};
    const fs::path log = layout.logFile();
    int runningThreads = 0;

    std::thread driver([&] {
        auto lines = [&] { return lf_lines(lf_readFile(log)); };
        auto closeNow = [&] {
            if (!runfolder::pressCloseBox(xserver.display(), "TVNK_P3D"))
                gf_requestExit(ExitReason::USER_CLOSED_SIM, 0);
            if (!lf_waitUntil([&] { return programEnded.load(); }, 40s)) {
                findings.add("the program did not end after the close request" + lf_logTail(log));
                platform::quit(1);
            }
        };

        // A start up to the main loop, with the simulator, RealTraffic, weather and traffic.
        auto hasLine = [&](const std::string& text) {
            const auto l = lines();
            return lf_find(l, text) < l.size();
        };
        if (!lf_waitUntil([&] { return hasLine("Start-up: main loop"); }, 40s)) {
            findings.add("no main loop within 40 s; error line \"" + lf_errorLine() + "\"" + lf_logTail(log));
            closeNow();
            return;
        }
        const auto mainLoopAt = std::chrono::steady_clock::now();
        std::printf("main loop %.1f s after the script's first cycle began\n", lf_epochNow() - scriptStart);
        ObjectWatch watch;
        watch.start(250ms);
        // Within 60 s of the main loop, measured from it.
        auto sinceMainLoop = [&](std::chrono::seconds limit) {
            return std::chrono::duration_cast<std::chrono::milliseconds>(mainLoopAt + limit -
                                                                         std::chrono::steady_clock::now());
        };
        const bool running = lf_waitUntil(
            [&] {
                return g_mainWindow.simLamp.load() && g_mainWindow.g_rtLamp.load() &&
                       g_mainWindow.g_qnhShown.load() == kQnh && batchesHandedOver.load() >= 2;
            },
            20s);
        if (!running) {
            findings.add("not running with the stand-ins: sim lamp " + std::to_string(g_mainWindow.simLamp.load()) +
                         ", RT lamp " + std::to_string(g_mainWindow.g_rtLamp.load()) + ", QNH " +
                         std::to_string(g_mainWindow.g_qnhShown.load()) + ", traffic requests " +
                         std::to_string(rt.count(rtsim::Route::LiveTraffic)) + ", batches handed over " +
                         std::to_string(batchesHandedOver.load()) + lf_logTail(log));
            closeNow();
            return;
        }
        if (!lf_errorLine().empty())
            findings.add("error line while running: " + lf_errorLine());

        // Live traffic: within 30 s at least three AI aircraft fly, counted by the window.
        if (!lf_waitUntil([&] { return lf_startedObjects().size() >= 3 && g_mainWindow.liveCount.load() >= 3; }, 30s))
            findings.add("fewer than three live aircraft started: " + std::to_string(lf_startedObjects().size()) +
                         " objects, live count " + std::to_string(g_mainWindow.liveCount.load()) + lf_logTail(log));
        else if (const std::string faults = lf_checkLiveObjects(*traffic); !faults.empty())
            findings.add("live objects:" + faults);

        // Parked aircraft at EHAM: the park airport is loaded from its stock file, parked traffic is
        // asked for, and statics stand on the file's stands.
        const std::vector<FileStand> stockStands = lf_stockStands(layout);
        if (stockStands.empty())
            findings.add("no stock file of EHAM in the run folder");
        if (!lf_waitUntil([&] { return hasLine("The park airport is EHAM (AMS)"); }, sinceMainLoop(60s)))
            findings.add("EHAM is not the park airport within 60 s of the main loop" + lf_logTail(log));
        else if (!hasLine("Airport file read from \"archive/stock/EHAM.xml\" for EHAM"))
            findings.add("EHAM's airport file was not read from its stock file" + lf_logTail(log));
        if (!lf_waitUntil([&] { return lf_staticsShown(); }, sinceMainLoop(60s)))
            findings.add("the parked statics do not reach half the wanted count within 60 s of the main loop: " +
                         lf_staticCounts() + lf_logTail(log));
        else if (const std::string faults = lf_checkStaticObjects(stockStands); !faults.empty())
            findings.add("static objects:" + faults);
        if (rt.count(rtsim::Route::ParkedTraffic) == 0)
            findings.add("no parked traffic was asked for");
        if (lf_readFile(layout.programFolder / "airports" / "my_park_airports.txt").find("EHAM") == std::string::npos)
            findings.add("my_park_airports.txt does not name EHAM");

        if (rt.count(rtsim::Route::Auth) != 1 || rt.count(rtsim::Route::Deauth) != 0)
            findings.add("one authentication and no sign-off expected before the restart");
        if (!lf_waitUntil([&] { return runfolder::windowMapped(xserver.display(), "TVNK_P3D"); }, 10s) ||
            !e2e::screenshot(xserver.display(), TVNK_E2E_SCREENSHOT))
            findings.add("no screenshot of the window");

        // A second copy of the program, in this process or started beside it, ends at once (exit
        // code -1) and writes no log.
        {
            const std::size_t logSize = lf_readFile(log).size();
            if (wWinMain(true) != -1)
                findings.add("a second instance in the process was let through");
            const fs::path other = layout.root / "second";
            fs::create_directories(other / "docs");
            if (const int status = lf_runProgramIn(other); status != 255)
                findings.add("a second program beside the first ended with " + std::to_string(status));
            if (fs::exists(other / "Log.txt") || lf_readFile(log).size() < logSize)
                findings.add("the second instance wrote a log");
        }

        // The scripted departure and arrival at EHAM, then nothing more is sampled.
        {
            std::vector<std::pair<std::string, LatLon>> named;
            for (const FileStand& s : stockStands)
                named.emplace_back(s.id, LatLon{s.lat, s.lon});
            lf_checkScriptedFlights(watch, traffic->airport(), scriptStart, named, mainLoopAt, log, findings);
            watch.stop();
        }

        // Restart: the old run's threads end, a new run comes up with a new session.
        runningThreads = lf_threadCount();
        const std::size_t firstMainLoop = lf_find(lines(), "Start-up: main loop");
        const int batchesBefore = batchesHandedOver.load();
        gf_requestExit(ExitReason::RESTART, 1);
        const bool restarted = lf_waitUntil(
            [&] {
                const auto l = lines();
                const std::size_t exiting = lf_find(l, "Exiting: RESTART", firstMainLoop);
                return exiting < l.size() && lf_find(l, "Start-up: main loop", exiting) < l.size();
            },
            40s);
        if (!restarted) {
            findings.add("no new main loop after the restart" + lf_logTail(log));
            closeNow();
            return;
        }
        if (!lf_waitUntil([&] { return rt.count(rtsim::Route::Deauth) == 1 && rt.count(rtsim::Route::Auth) == 2; }, 10s))
            findings.add("the restart should sign off once and authenticate again: " +
                         std::to_string(rt.count(rtsim::Route::Deauth)) + " sign-offs, " +
                         std::to_string(rt.count(rtsim::Route::Auth)) + " authentications");
        if (!lf_waitUntil(
                [&] {
                    return g_mainWindow.simLamp.load() && g_mainWindow.g_rtLamp.load() &&
                           g_mainWindow.g_qnhShown.load() == kQnh && batchesHandedOver.load() >= batchesBefore + 2;
                },
                20s))
            findings.add("the new run does not show the simulator, RealTraffic and weather, or takes no traffic");
        if (!lf_waitUntil([&] { return lf_threadCount() == runningThreads; }, 10s))
            findings.add("threads of the old run are left: " + std::to_string(lf_threadCount()) + " threads, " +
                         std::to_string(runningThreads) + " before the restart");
        if (simstandin::openConnections().size() != 1)
            findings.add("the restart should leave only the new run's simulator connection open: " +
                         std::to_string(simstandin::openConnections().size()) + " open");
        else if (const std::size_t left = lf_startedObjectsOf(simstandin::openConnections().front().number); left != 0)
            findings.add(std::to_string(left) + " started objects of the old run are left after the restart");
        if (!lf_waitUntil([&] { return g_mainWindow.liveCount.load() >= 3; }, 30s))
            findings.add("the live count does not rise again after the restart: " +
                         std::to_string(g_mainWindow.liveCount.load()));
        // The first run's statics are gone; the new run places its own.
        if (simstandin::openConnections().size() == 1) {
            const DWORD now = simstandin::openConnections().front().number;
            if (lf_staticObjects().size() != lf_staticObjects(now).size())
                findings.add(std::to_string(lf_staticObjects().size() - lf_staticObjects(now).size()) +
                             " statics of the old run are left after the restart");
        }
        if (!lf_waitUntil([&] { return lf_staticsShown(); }, 60s))
            findings.add("the parked statics do not rise again after the restart: " + lf_staticCounts());
        else if (const std::string faults = lf_checkStaticObjects(stockStands); !faults.empty())
            findings.add("static objects after the restart:" + faults);

        // The final close through the window's close box.
        closeNow();
    });

    const int exitCode = wWinMain(false);
    programEnded = true;
    driver.join();
    g_rtScheduleBatchHook.set(*schedule);
    for (const std::string& failure : findings.failures)
        ADD_FAILURE() << failure;
    if (!findings.failures.empty())
        return;

    EXPECT_EQ(exitCode, 0);
    const std::vector<std::string> lines = lf_lines(lf_readFile(log));
    std::string missing;
    const std::size_t afterFirst = lf_checkStartSteps(lines, 0, false, missing);
    EXPECT_TRUE(missing.empty()) << "first start: step \"" << missing << "\" missing or out of order";
    const std::size_t restartAt = lf_find(lines, "Exiting: RESTART", afterFirst);
    EXPECT_LT(restartAt, lines.size());
    const std::size_t afterSecond = lf_checkStartSteps(lines, restartAt, true, missing);
    EXPECT_TRUE(missing.empty()) << "start after the restart: step \"" << missing << "\" missing or out of order";
    const std::size_t closeAt = lf_find(lines, "Exiting: USER CLOSED SIM", afterSecond);
    EXPECT_LT(closeAt, lines.size());
    EXPECT_LT(lf_find(lines, "User closed TVNK_P3D", closeAt), lines.size());
    EXPECT_EQ(lf_countLines(lines, "Exiting: "), 2u);

    // The first start scans the run's livery tree (the AI package, then AI Traffic); the
    // restart reads the stored scan and keeps the index of the first.
    EXPECT_TRUE(fs::exists(layout.programFolder / "output" / "LiveriesScanned.xml"));
    EXPECT_LT(lf_find(lines, "++++++++++++++++++++++++ liveries scan automatic starts", 0), restartAt);
    EXPECT_LT(lf_find(lines, "1 liverie found in " + runfolder::aiPackageSimObjects(layout).string(), 0), restartAt);
    const auto inTraffic = std::count_if(runfolder::runLiveries().begin(), runfolder::runLiveries().end(),
                                         [](const runfolder::RunLivery& l) { return !l.package; });
    EXPECT_LT(lf_find(lines, std::to_string(inTraffic) + " liveries found in " + runfolder::aiTrafficFolder(layout).string(), 0),
              restartAt);
    EXPECT_LT(lf_find(lines, "2 registration codes", 0), restartAt);
    EXPECT_LT(lf_find(lines, "No scan done, ", restartAt), lines.size());
    EXPECT_LT(lf_find(lines, "Processing scanned liveries skipped; already done in previous start-up", restartAt),
              lines.size());
    EXPECT_EQ(g_mainWindow.liveryCount.load(), static_cast<std::int64_t>(runfolder::runLiveries().size()));
    EXPECT_EQ(lf_countLines(lines, "a thread of the run did not end"), 0u);
    EXPECT_EQ(lf_countLines(lines, "No traffic in this region?"), 0u);

    // The first start scanned the add-on scenery: EHLE's BGL became its stand file (no publisher
    // archives it with that many stands), and the box was cleared for the restart.
    EXPECT_LT(lf_find(lines, "airports scan automatic starts"), lines.size());
    const std::string scanLog = lf_readFile(layout.programFolder / "output" / "info" / "AirportsScanLog.txt");
    EXPECT_NE(scanLog.find("Generated EHLE.xml: 21 positions, of which 1 helipad"), std::string::npos) << scanLog;
    pugi::xml_document ehle;
    ASSERT_TRUE(ehle.load_file((layout.programFolder / "airports" / "my_thirdparty" / "EHLE.xml").c_str()));
    const auto stands = ehle.select_nodes("/parkpositions/parkpos");
    EXPECT_EQ(stands.size(), 21u);
    EXPECT_EQ(stands.first().node().attribute("id").as_string(), std::string("g1"));
    EXPECT_EQ(g_mainWindow.thirdpCount.load(), 1);
    const std::string parameters = lf_readFile(layout.configHome() / "TVNK_P3D" / "parameters.xml");
    EXPECT_NE(parameters.find("name=\"SCAN_AIRPORTS\" value=\"false\""), std::string::npos);

    // Both sessions signed off; no thread of the program is left.
    EXPECT_EQ(rt.count(rtsim::Route::Deauth), 2u);
    EXPECT_EQ(gf_runThreadCount(), 0);
    EXPECT_FALSE(g_simConnectThread.joinable());
    EXPECT_TRUE(simstandin::openConnections().empty());
    EXPECT_EQ(lf_startedObjectsOf(), 0u) << "the program left started objects in the simulator";
    simstandin::stopFrameTimer();  // the simulator's own thread
    EXPECT_TRUE(lf_waitUntil([&] { return lf_threadCount() == baseThreads; }, 10s))
        << lf_threadCount() << " threads left, " << baseThreads << " before the program ran";
}

// The program as a separate process that gets SIGTERM (kill, a shutdown, the run command's Ctrl-C):
// it closes as after its close box, signs off once, saves, and ends with exit code 0.
TEST(EndToEndFixes, ASigtermClosesTheProgramAsItsCloseBoxDoes)
{
    runfolder::Layout layout;
    layout.root = std::string(TVNK_E2E_DIR) + "_signal";
    layout.programFolder = layout.root / "TVNK_P3D";
    const fs::path runtime = lf_freshRunFolder(layout);
    // A callsign the user blocked: the final exit empties it and saves.
    const fs::path parameters = layout.configHome() / "TVNK_P3D" / "parameters.xml";
    fs::create_directories(parameters.parent_path());
    std::ofstream(parameters) << "<?xml version=\"1.0\"?>\n<parameters>\n"
                                 "\t<parameter name=\"BLOCK_CALLSIGN\" value=\"KLM1234\" />\n</parameters>\n";

    rtsim::Server rt;
    rtsim::serveScenario(rt, std::make_shared<const rtsim::TrafficScenario>(rtsim::Airport{}, 4, 4, 3, 6, 1), [] {
        using namespace std::chrono;
        return duration<double>(system_clock::now().time_since_epoch()).count();
    });
    rt.start(0);
    distserver::DistServer dist(layout.distFolder());
    ASSERT_GT(dist.start(0), 0);

    auto environment = runfolder::environment(layout, rt.port(), dist.port());
    environment["XDG_RUNTIME_DIR"] = runtime.string();  // a lock of its own
    environment["TVNK_HEADLESS"] = "1";
    const fs::path errFile = layout.root / "stderr.txt";
    const pid_t pid = ::fork();
    if (pid == 0) {
        for (const auto& [name, value] : environment)
            ::setenv(name.c_str(), value.c_str(), 1);
        lf_addOptions("LSAN_OPTIONS", std::string("suppressions=") + TVNK_E2E_SUPPRESSIONS + "/lsan_e2e.supp");
        const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (err >= 0)
            ::dup2(err, 2);
        if (::chdir(layout.programFolder.c_str()) == 0)
            ::execl(TVNK_E2E_PROGRAM, TVNK_E2E_PROGRAM, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ASSERT_GT(pid, 0);
    int status = 0;
    auto ended = [&] { return ::waitpid(pid, &status, WNOHANG) == pid; };
    const fs::path log = layout.logFile();
    const bool running = lf_waitUntil(
        [&] {
            return lf_readFile(log).find("Start-up: main loop") != std::string::npos &&
                   rt.count(rtsim::Route::LiveTraffic) > 0;
        },
        60s);
    if (!running || ended()) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        FAIL() << "the program did not come up to its main loop" << lf_logTail(log) << "\n" << lf_readFile(errFile);
    }

    ::kill(pid, SIGTERM);
    if (!lf_waitUntil(ended, 40s)) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        FAIL() << "SIGTERM did not end the program" << lf_logTail(log);
    }
    ASSERT_TRUE(WIFEXITED(status)) << "ended by the signal itself";
    EXPECT_EQ(WEXITSTATUS(status), 0) << lf_logTail(log) << "\n" << lf_readFile(errFile);
    EXPECT_EQ(rt.count(rtsim::Route::Auth), 1u);
    EXPECT_EQ(rt.count(rtsim::Route::Deauth), 1u);
    const std::vector<std::string> lines = lf_lines(lf_readFile(log));
    const std::size_t received = lf_find(lines, "SIGTERM received, closing TVNK_P3D ...");
    const std::size_t exiting = lf_find(lines, "Exiting: USER CLOSED SIM", received);
    EXPECT_LT(received, lines.size());
    EXPECT_LT(exiting, lines.size());
    EXPECT_LT(lf_find(lines, "User closed TVNK_P3D", exiting), lines.size());
    EXPECT_NE(lf_readFile(parameters).find("name=\"BLOCK_CALLSIGN\" value=\"\""), std::string::npos)
        << lf_readFile(parameters);
}
