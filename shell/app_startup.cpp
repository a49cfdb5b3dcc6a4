// Start-up sequence: from the start message to the main loop, on the start-up thread.
#include "shell/app_startup.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <system_error>

#include <fmt/format.h>

#include "foundation/clock.h"
#include "foundation/errors.h"
#include "foundation/folders.h"
#include "foundation/log.h"
#include "foundation/settings_catalogue.h"
#include "foundation/settings_file.h"
#include "foundation/paths.h"
#include "foundation/strings.h"
#include "foundation/text_file.h"
#include "foundation/week_time.h"
#include "shell/app_exit.h"
#include "shell/app_links.h"
#include "shell/app_main_loop.h"
#include "shell/app_reporter.h"
#include "shell/app_ui.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// A start-up step as it appears in Log.txt.
void lf_logStep(std::string_view step)
{
    gf_logLine(fmt::format("Start-up: {}", step));
}

// A missing path gives false, but another failure, such as denied access, throws. The caller thus
// never takes a file it could not query for one that is gone.
bool lf_existsOrThrow(const fs::path& path, const char* operation)
{
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (ec && ec != std::errc::no_such_file_or_directory)
        throw fs::filesystem_error(operation, path, ec);
    return fs::exists(status);
}

// Until done() holds: each(), then a pause of step; ends early when an exit is under way.
template <class Done, class Each>
void lf_pollUntil(Done done, std::chrono::milliseconds step, Each each)
{
    // done() is tested before the first pause, so a condition that already holds costs no time.
    // The return does not tell a met condition from an exit, so callers test gf_exitOrStop()
    // themselves afterwards.
    while (!done()) {
        each();
        gf_sleepFor(step);
        if (gf_exitOrStop())
            return;
    }
}

// Sleeps in steps until done() holds or an exit is under way, at most rounds times.
template <class Done>
void lf_waitRounds(int rounds, std::chrono::milliseconds step, Done done)
{
    // The limit is rounds times step: 10 rounds of 300 ms give up after about 3 s. Running out is
    // not reported, so a caller that cares tests the condition again.
    for (int i = 0; i < rounds && !done() && !gf_exitOrStop(); ++i)
        gf_sleepFor(step);
}

// A reader counts as a thread of the run from before it starts, so an exit that comes
// at once still waits for it.
void lf_startReader(const std::function<void()>& reader)
{
    // The thread's closure holds a copy of the shared guard, so the guard lives until the reader
    // has returned, although this function is long finished by then. An empty reader gives a
    // thread that ends at once.
    auto guard = std::make_shared<RunThreadGuard>();
    std::thread([guard, reader] {
        if (reader)
            reader();
    }).detach();
}

} // namespace

void lf_createDataFolders()
{
    // The two add-on folders are made unless a folder stands there; the others unless anything does.
    for (const fs::path& folder : gf_startUpFolders())
        gf_makeFolder(folder, folder == g_myOrbxFolder || folder == g_myThirdpartyFolder);
}

void lf_applySimTime()
{
    // With SIM_TIME on, the stored shift parts stay as they are. With it off, the current
    // simulator time becomes the reference and the three parts are zeroed, saved and shown before
    // a zero shift is applied, so boxes, settings file and active shift agree.
    if (SIM_TIME.value()) {
        g_simTimeRef.store(0);
    } else {
        g_simTimeRef.store(gf_shellLinks().simUtcSeconds());
        for (EditIntParam* part : {&TIME_SHIFT_DAYS, &TIME_SHIFT_HOURS, &TIME_SHIFT_MINS}) {
            part->setClamped(0);
            gf_saveIntParam(*part);
            lf_showIntSetting(*part);
        }
        lf_applyTimeShift(0, false);
    }
    lf_enableTimeShiftBoxes(!SIM_TIME.value());
}

void lf_enableControlsAfterStart()
{
    lf_enableSetting(RT_PARKTRAFFIC_ONLY, true);
    lf_applyPtOnly();
    lf_enableSetting(CUSTOM_MAX_PARK, true);
    // lf_prepareStart later blanks and disables this box again; the value set here is what the
    // setting starts the run with.
    parking_percentage.setClamped(30);
    lf_showIntSetting(parking_percentage);
    lf_enableSetting(AUTO_RANGE, true);
    // The manual range can be edited only while AUTO_RANGE is off; AUTO_RANGE_ABOVE_HEIGHT below
    // follows the opposite rule.
    lf_enableSetting(LATERAL_RANGE, !AUTO_RANGE.value());
    lf_enableSetting(COLLISION_USER_AIR, true);
    lf_enableSetting(COLLISION_LIVE_PARKED_GND, true);
    lf_enableSetting(GUID_CHANGES, true);
    lf_enableSetting(LEARN_SOFT, false);
    lf_enableSetting(BLOCK_CALLSIGN, true);
    lf_enableSetting(AUTO_RANGE_ABOVE_HEIGHT, AUTO_RANGE.value());
    lf_enableSetting(MAX_LIVE, true);
    lf_enableUnblockButton(!BLOCK_CALLSIGN.value().empty());
    lf_enableSetting(KEEP_SIM_TIME_PAR, true);
    if (SIM_TIME.value()) {
        lf_applySimTime();
        lf_enableSetting(SIM_TIME, true);
    } else if (TIME_SHIFT_DAYS.value() == 0 && TIME_SHIFT_HOURS.value() == 0 && TIME_SHIFT_MINS.value() == 0) {
        for (EditIntParam* part : {&TIME_SHIFT_DAYS, &TIME_SHIFT_HOURS, &TIME_SHIFT_MINS}) {
            lf_enableSetting(*part, false);
            lf_clearSettingBox(*part);
        }
        lf_enableSetting(SIM_TIME, false);
    } else {
        // A stored shift is applied as one total in minutes: 1 day, 2 hours and 30 minutes give
        // 1440 + 120 + 30 = 1590.
        lf_applyTimeShift(TIME_SHIFT_DAYS.value() * 1440 + TIME_SHIFT_HOURS.value() * 60 + TIME_SHIFT_MINS.value(),
                          true);
    }
    for (EditIntParam* part : {&TIME_SHIFT_DAYS, &TIME_SHIFT_HOURS, &TIME_SHIFT_MINS})
        lf_enableSetting(*part, true);
    lf_enableSetting(SIM_TIME, true);
    lf_enableSetting(KEEP_SIM_TIME_PAR, true);
}

void lf_checkStockAirportsPath()
{
    // Needs the settings loaded, so it runs after lf_prepareStart. The path is kept even when the
    // folder is missing: that only puts a logged line in the status and the start goes on.
    g_stockAirportsPath = gf_windowsPath(SIM_INSTALL_PATH.value()) / "Scenery";
    std::error_code ec;
    if (!fs::exists(g_stockAirportsPath, ec))
        lf_showStatus(fmt::format("Stock airports path does not exist: {}", g_stockAirportsPath.string()), true);
}

void lf_prepareStart()
{
    ShellLinks& links = gf_shellLinks();
    lf_logStep("settings");
    // Comes first because the later steps read settings: the licence, the install paths, the time
    // shift and the range all depend on the loaded values.
    links.loadSettings();
    lf_repaintInfoPanel();
    lf_logStep("data folders");
    lf_createDataFolders();
    lf_saveMaxLive();
    lf_logStep("RealTraffic licence");
    links.readRtLicense();
    // A restart within the same process skips the version check.
    if (!g_restarting.load()) {
        lf_logStep("version check");
        links.checkForUpdate();
    }
    lf_enableControlsAfterStart();
    std::error_code ec;
    // The working directory at this moment is taken as the program folder, so nothing earlier may
    // change it. A failure throws and ends the start-up in the handler of lf_startUpTVNK.
    const fs::path here = fs::current_path(ec);
    if (ec)
        throw fs::filesystem_error("current_path()", ec);
    gf_setStringParam(PROGRAM_INSTALL_PATH, here.string());
    // A first value for the steps that follow; lf_run takes the time again just before the main
    // loop, since the scans and waits between can last long.
    g_weekTime.exchange(gf_weekTimeNow());
    lf_logStep("reference database");
    links.readDbaseOnce();
    ALL_INSTALL_PATH.setValue(SIM_INSTALL_PATH.value());
    lf_enableSetting(ALL_INSTALL_PATH, true);
    lf_showStringSetting(ALL_INSTALL_PATH);
    // Detection runs only when the settings gave no simulator path, so a path entered by the user
    // is kept.
    if (ALL_INSTALL_PATH.value().empty()) {
        lf_logStep("simulator detection");
        links.detectSimulator();
    }
    lf_repaintSettingsPanel();
    lf_enableSetting(LIG_PRIORITIZE, true);
    // Takes back the enabling done in lf_enableControlsAfterStart, so this must stay after that
    // call.
    lf_enableSetting(parking_percentage, false);
    lf_clearSettingBox(parking_percentage);
    // Maps the whole-number setting to steps of one half starting at 0.5: 0 gives 0.5, 1 gives 1.0
    // and 3 gives 2.0.
    MAX_FIT_FL.setValue(static_cast<float>(MAX_FIT.value()) * 0.5F + 0.5F);
    lf_enableSetting(MAX_FIT_FL, false);
    lf_clearSettingBox(MAX_FIT_FL);
    for (ParamControl* control :
         std::initializer_list<ParamControl*>{&SCAN_LIVERIES, &LIG_AUTOMATIC, &SCAN_AIRPORTS, &AFG_AUTOMATIC,
                                              &LIGHT_AIRCRAFT, &HELICOPTERS, &HIGH_PERF_AIRCRAFT})
        lf_enableSetting(*control, true);
    lf_enableSetting(DESTINATION, false);
    lf_enableSetting(AIRPORT_RANGE, true);
    lf_enableSetting(AIRPORT_HEIGHT, true);
    // Has to happen before lf_startUpTVNK calls autoRange(), so that the range remembered is the
    // one from the settings.
    lf_rememberManualRange();
    for (ParamControl* control : std::initializer_list<ParamControl*>{&INITIAL_LOAD_ONLY, &PARK_SOFT,
                                                                      &STRAIGHT_PBS_ONLY, &PARK_FAKE, &WEEK})
        lf_enableSetting(*control, true);
    lf_enableFlushStaticButton(false);
    for (ParamControl* control :
         std::initializer_list<ParamControl*>{&NAV_LIGHTS_WHILE_PARKED, &MATCHING_DEPTH, &COLLISION_USER_GND})
        lf_enableSetting(*control, true);
    lf_logStep("airport list");
    links.readAirportsOnce();
}

bool lf_waitForSimAndUserPosition()
{
    // Returns false only when an exit is under way. None of the three waits has a time limit,
    // because the user may start the simulator or load a flight much later.
    ShellLinks& links = gf_shellLinks();
    lf_logStep("waiting for the simulator");
    lf_pollUntil([&] { return links.flightRunning(); }, 100ms, [] {});
    if (gf_exitOrStop())
        return false;
    links.requestUserOnGroundEverySecond();
    lf_logStep("waiting for the user position");
    // The snapshot is refreshed before each pause, since the condition reads what the last refresh
    // brought in. Both the ground state and the position must be known before the title and model
    // are requested.
    lf_pollUntil([&] { return links.userGroundKnown() && links.userPositionKnown(); }, 500ms,
                 [&] { links.refreshUserSnapshot(); });
    if (gf_exitOrStop())
        return false;
    links.requestUserTitleAndModel();
    lf_pollUntil([&] { return links.userPositionKnown(); }, 200ms, [&] { links.refreshUserSnapshot(); });
    return !gf_exitOrStop();
}

void lf_run()
{
    // A standard exception from here, the main loop included, ends up as a logged status line and
    // does not request an exit. Other types pass on to the handler in lf_startUpTVNK.
    try {
        ShellLinks& links = gf_shellLinks();
        lf_setRtAndSimLamps(false);
        links.reserveContainers();
        // The containers and queues are set up before the connection thread starts, so that thread
        // never meets them half prepared.
        links.initSimConnectQueues();
        lf_logStep("simulator connection");
        // Assigning joins a connection thread of the previous run that is still held here.
        g_simConnectThread = std::jthread([simClient = links.simClient](std::stop_token stop) {
            if (simClient)
                simClient(stop);
        });
        if (!lf_waitForSimAndUserPosition() || gf_exitOrStop())
            return;
        lf_lightRtLamp();
        if (gf_exitOrStop())
            return;
        links.setRtHandOver(false);
        links.updateQueryBox();
        lf_logStep("RealTraffic authentication");
        links.authenticateRt();
        lf_setReaderLampsIdle();
        lf_enableTimeShiftControlsFor(links.rtProfessional());
        // Without the professional licence no time shift may remain: it is set to zero, and
        // KEEP_SIM_TIME_PAR is switched off and saved so that the next start does not bring it
        // back.
        if (!links.rtProfessional()) {
            lf_applyTimeShift(0, true);
            if (KEEP_SIM_TIME_PAR.value()) {
                KEEP_SIM_TIME_PAR.setValue(false);
                gf_saveBoolParam(KEEP_SIM_TIME_PAR);
                KEEP_SIM_TIME_PAR.showCheck();
            }
            lf_dimTimeShiftLabels();
        }
        // Waits up to about 3 s for the login. Its outcome is not tested, so the start continues
        // with or without it.
        lf_waitRounds(10, 300ms, [&] { return links.rtLoggedIn(); });
        // An exit during the waits starts no reader and no main loop.
        if (gf_exitOrStop())
            return;
        lf_logStep("Weather Reader");
        lf_startReader(links.weatherReader);
        // Written out instead of using lf_waitRounds because a re-read request from the window has
        // to be served between the pauses. It lasts about 3 s at most, plus the time those
        // requests take.
        for (int i = 0; i < 10 && !links.qnhShown() && !gf_exitOrStop(); ++i) {
            gf_sleepFor(300ms);
            lf_serviceReReadRequest();
        }
        if (gf_exitOrStop())
            return;
        lf_logStep("Traffic Reader");
        lf_startReader(links.trafficReader);
        const auto [lat, lon] = links.userPosition();
        links.setTrafficOwnPosition(lat, lon);
        // The code runs on after the request; the test behind the next wait is what keeps the main
        // loop from starting once the exit is under way.
        if (g_readerError.load()) {
            lf_showError("Reader error");
            gf_requestExit(ExitReason::SYSTEM_ERROR, 0);
        }
        // Allows about 15 s (150 times 100 ms) for the first traffic data. A time that truncates
        // to zero counts as no data yet.
        lf_waitRounds(150, 100ms, [&] { return static_cast<std::int64_t>(links.trafficDataTime()) != 0; });
        if (gf_exitOrStop())
            return;
        // An empty region is no error: it is logged and the main loop starts all the same.
        if (static_cast<std::int64_t>(links.trafficDataTime()) == 0)
            gf_logLine("No traffic in this region?");
        g_weekTime.exchange(gf_weekTimeNow());
        lf_logStep("main loop");
        mainLoop();
    } catch (const std::exception& e) {
        lf_showStatus(e.what(), true);
    }
}

void lf_startUpTVNK()
{
    // Covers the whole run, since lf_run enters the main loop on this same thread and returns only
    // when it ends.
    RunThreadGuard guard;
    // A start message that arrives after an exit began starts nothing.
    if (gf_exitOrStop())
        return;
    try {
        ShellLinks& links = gf_shellLinks();
        lf_logStep("program folder");
        std::error_code ec;
        const fs::file_status docs = fs::status(g_docsFolder, ec);
        if (ec && ec != std::errc::no_such_file_or_directory)
            throw fs::filesystem_error("status", g_docsFolder, ec);
        // A missing folder and a plain file of that name both end here. The reporter shows this
        // kind of exception as text only and requests no exit, so the window stays open with the
        // message.
        if (!fs::is_directory(docs))
            throw zor::UserErrorException(41, fmt::format("{} must be run from the {} folder!", "TVNK_P3D", "TVNK_P3D"));
        lf_prepareStart();
        // Read after lf_prepareStart because LAST_EPOCH_TIME comes from the settings. It is
        // measured before the scans, so time spent scanning does not shorten the hold below.
        const std::int64_t sinceLastVisit = gf_unixNow() - LAST_EPOCH_TIME.value();
        lf_checkStockAirportsPath();
        gf_initScanTasks();
        // Without the result file of an earlier scan there is nothing to load, so the scan is
        // forced even if the user has it switched off.
        if (!lf_existsOrThrow(g_liveriesScannedFile, "exists") && !SCAN_LIVERIES.value()) {
            lf_showStatus(fmt::format("File {} is gone, rescan liveries", g_liveriesScannedFile.string()), true);
            SCAN_LIVERIES.setValue(true);
            gf_saveBoolParam(SCAN_LIVERIES);
            SCAN_LIVERIES.showCheck();
            lf_repaintSettingsPanel();
        }
        lf_logStep(SCAN_LIVERIES.value() ? "livery scan" : "livery scan result");
        links.scanLiveries(SCAN_LIVERIES.value());
        if (gf_exitOrStop())
            return;
        if (SCAN_AIRPORTS.value()) {
            lf_setAirportFolderCounts(0, 0);
            lf_logStep("airport scan");
            links.scanAirports();
        }
        if (sinceLastVisit < 2) {
            // A last visit 1 s ago holds for 1 s, one in the same second for 2 s. If the clock was
            // set back and the difference is -100, the result 102 is capped at 2.
            const std::int64_t hold = std::min<std::int64_t>(2 - sinceLastVisit, 2);
            lf_showStatus(
                fmt::format("Holding for {} seconds... (RT API cannnot be revisited within 2 seconds)", hold),
                true);
            gf_sleepFor(std::chrono::seconds(hold));
        }
        lf_setAirportFolderCounts(gf_countFiles(g_myOrbxFolder), gf_countFiles(g_myThirdpartyFolder));
        if (gf_exitOrStop()) {
            gf_requestExit(ExitReason::USER_CLOSED_SIM, 1);
            return;
        }
        links.createFlightPlanFolder();
        lf_logStep("park airports");
        links.readMyParkAirports();
        lf_enableReReadButton(true);
        const std::string destination = DESTINATION.value();
        if (!destination.empty()) {
            // A code that is not found is passed over silently: the setting keeps its text, but no
            // destination is applied.
            if (const auto position = links.findAirport(destination))
                lf_applyDestinationAt(destination, position->first, position->second);
        } else {
            lf_enableReReadButton(true);
        }
        lf_setTopMost(ALWAYS_ON_TOP.value());
        // Runs after the manual range was remembered in lf_prepareStart; the range box is then
        // locked because the value is no longer the user's to edit.
        if (AUTO_RANGE.value()) {
            links.autoRange();
            lf_enableSetting(LATERAL_RANGE, false);
        }
        lf_run();
    } catch (...) {
        // This is the top of the thread: an exception leaving it would terminate the whole
        // process.
        lf_reportException("lf_startUpTVNK");
    }
}
