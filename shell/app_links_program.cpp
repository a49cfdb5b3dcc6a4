// The shell's links to the neighbours as they are in this build.
#include "shell/app_links.h"

#include "foundation/settings_file.h"
#include "foundation/geometry.h"
#include "liveries/liveries.h"
#include "parking/parking.h"
#include "realtraffic/query_box.h"
#include "realtraffic/rt_client.h"
#include "realtraffic/rt_licence.h"
#include "realtraffic/rt_session.h"
#include "realtraffic/traffic_reader.h"
#include "realtraffic/weather_reader.h"
#include "refdata/airports.h"
#include "refdata/dbase.h"
#include "refdata/similar_types.h"
#include "refdata/version.h"
#include "refdata/version_change.h"
#include "scenery/scenery.h"
#include "foundation/settings_catalogue.h"
#include "shell/ui_commands.h"
#include "shell/ui_controls.h"
#include "shell/ui_display_model.h"
#include "shell/ui_edit_boxes.h"
#include "simlink/flight_plans.h"
#include "simlink/sim_client.h"
#include "simlink/sim_detect.h"
#include "simlink/sim_queues.h"
#include "simlink/user_aircraft.h"
#include "traffic/traffic.h"

// Starts from the inert table, so an entry not assigned below can still be called. The lambdas
// capture nothing: settings and globals are read when an entry runs, not when the table is built.
ShellLinks gf_programShellLinks()
{
    ShellLinks l = gf_inertShellLinks();
    l.loadSettings = [] {
        // Both hooks go in before the load, so that they are in place while the settings are read.
        gf_installRtHooks();
        gf_installVersionChangeHook();
        lf_loadSettings();
    };

    l.checkForUpdate = [] { gf_checkForUpdate(); };
    l.readAirportsOnce = [] { gf_readAirports(); };
    // Copies only the coordinates out of the airport record; an unknown code gives an empty
    // optional, not a position of 0, 0.
    l.findAirport = [](const std::string& code) -> std::optional<std::pair<double, double>> {
        if (const auto airport = gf_findAirport(code))
            return std::pair<double, double>{airport->lat, airport->lon};
        return std::nullopt;
    };
    l.readDbaseOnce = [] {
        if (g_dbaseRead)
            return;
        g_noSimilarModels.reserve(1);
        g_pickedSimilarModel.reserve(1);
        gf_readDbase();
        // Set last: if the read throws, the flag stays false and the next call reads the database
        // again.
        g_dbaseRead = true;
    };

    l.detectSimulator = [] { gf_detectSimulator(); };
    l.createFlightPlanFolder = [] { gf_createFlightPlanFolder(); };
    l.removeFlightPlanFolder = [] { gf_removeFlightPlanFolder(); };
    l.initSimConnectQueues = [] { gf_initSimConnectQueues(P3D_VERSION.value()); };
    l.simClient = [](std::stop_token stop) { SimClient(stop); };
    l.flightRunning = [] { return g_flightRunning.load() != 0; };
    l.userGroundKnown = [] { return g_userGroundKnown.load(); };
    l.userOnGround = [] { return g_userOnGround.load(); };
    l.requestUserOnGroundEverySecond = [] { gf_requestUserOnGround(); };
    // The only entry here that renews the snapshot. userPosition and userPositionKnown just read
    // it, so their answers are as old as the last refresh.
    l.refreshUserSnapshot = [] { gf_setUserSnapshot(gf_requestUserAircraft()); };
    l.requestUserTitleAndModel = [] { gf_requestUserTitleAndModel(); };
    l.userPosition = [] {
        // Works on one copy, so latitude and longitude belong to the same snapshot even if it is
        // replaced meanwhile. A later userPositionKnown call takes its own copy and may see a
        // newer one.
        const UserAircraft user = gf_userSnapshotCopy();
        return std::pair<double, double>{user.lat, user.lon};
    };
    l.userPositionKnown = [] {
        const UserAircraft user = gf_userSnapshotCopy();
        return LatLon{user.lat, user.lon}.hasPosition();
    };
    l.simUtcSeconds = [] { return g_simUtcSeconds.load(); };
    l.clearPositionUpdates = [] { gf_clearPositionUpdates(); };
    // Id by id, so that the connection thread sends the removals while the queue empties.
    l.moveRemovalsToSim = [] {
        // The lock is taken anew for each id: three queued ids mean three short holds. The empty
        // test runs outside it, so no other thread may be using g_removeQueue; FinalExit waits for
        // the run threads before it calls this entry. The id is appended before it is popped,
        // which keeps the order and loses nothing if the append throws.
        while (!g_removeQueue.empty()) {
            std::lock_guard lock(g_simConnectMutex);
            g_simRemoveRequests.push_back(g_removeQueue.front());
            g_removeQueue.pop_front();
        }
    };
    l.requestCreationReports = [] {
        // The same mutex guards the removal requests above, so neither entry may be called with it
        // already held.
        std::lock_guard lock(g_simConnectMutex);
        gf_requestAcInRange(g_trafficRangeMetres.load());
    };
    l.removeReportedCreations = [] { gf_removeReportedCreations(); };
    l.resetSimLink = [] { gf_resetSimLink(); };

    l.readRtLicense = [] { gf_readRtLicense(); };
    l.autoRange = [] { gf_autoRange(); };
    l.updateQueryBox = [] { gf_updateQueryBox(); };
    l.updateRtLamps = [] { gf_updateRtLamps(); };
    l.authenticateRt = [] { gf_authenticateRt(); };
    l.deauthenticateRt = [] { gf_deauthenticateRt(); };
    l.rtProfessional = [] { return g_rtProfessional.load(); };
    // Being logged in is read from the weather client alone. FinalExit uses the answer to decide
    // whether a session has to be ended after the readers are told to stop.
    l.rtLoggedIn = [] { return !g_rtWeatherClient.guid().empty(); };
    l.qnhShown = [] { return g_mainWindow.g_qnhShown.load() != 0; };
    l.trafficDataTime = [] { return g_rtTrafficClient.rtTime.load(); };
    l.setTrafficOwnPosition = [](double lat, double lon) { g_rtTrafficClient.setOwnPosition(lat, lon); };
    l.startCollectingIds = [] { g_rtTrafficClient.collectIds.exchange(true); };
    // Only raises the flags and returns at once; the readers may still be running afterwards.
    // Whoever needs them ended must wait as well, as FinalExit does with gf_waitForRunThreads.
    l.stopReaders = [] {
        g_rtTrafficClient.stop = true;
        g_rtWeatherClient.stop = true;
    };
    l.weatherReader = [] { WeatherReader(); };
    l.trafficReader = [] { TrafficReader(); };
    l.resetRtClients = [] {
        g_rtTrafficClient.resetForRestart();
        g_rtWeatherClient.resetForRestart();
        // With this false, lf_everySecond leaves out its simulator clock comparison until the flag
        // is set again.
        g_rtProfessional = false;
    };

    l.scanLiveries = [](bool scan) { gf_scanLiveries(scan); };
    l.scanAirports = [] { gf_scanAirports(); };
    l.reserveContainers = [] {
        gf_reserveTrafficContainers();
        gf_reserveLiveryLists();
    };
    l.readMyParkAirports = [] { lf_readMyParkAirports(); };
    l.trafficCycle = [] { gf_trafficCycle(); };
    l.processSimMsgs = [] { gf_processSimMsgs(); };
    l.setRtHandOver = [](bool on) { gf_setRtHandOver(on); };
    l.checkParkAirport = [](bool first) { gf_checkParkAirport(first); };
    l.clearReservedStand = [] { gf_clearReservedStand(); };
    l.lockParkingControls = [] { gf_lockParkingControls(); };
    l.parkingAdjustments = [](bool ptOnly) { gf_parkingAdjustments(ptOnly); };
    l.reReadParkAirports = [](bool apply, std::string& text) { return gf_reReadParkAirports(apply, text); };
    l.removeStaticTwin = [](const LiveAct& act) { gf_removeStaticTwin(act); };
    l.logUnmatchedCodes = [] { gf_logUnmatchedCodes(); };
    l.logLiveryMatchSummary = [] { gf_logLiveryMatchSummary(); };
    l.removeAllStatics = [] { gf_removeAllStatics(); };
    l.stopAllParking = [] { gf_stopAllParking(); };
    l.resetTraffic = [] { gf_resetTraffic(); };
    // Takes the base type, so the main loop can pass live and static aircraft through the same
    // entry.
    l.removeAct = [](Act& act) { gf_removeAct(act); };

    l.updateCounters = [] { lf_updateCounters(); };
    l.setTimeShift = [](int minutes, bool quiet) { lf_setTimeShift(minutes, quiet); };
    l.enableTimeShiftControls = [](bool enable) { lf_enableTimeShiftControls(enable); };
    l.applyDestination = [](const std::string& code, double lat, double lon) { lf_applyDestination(code, lat, lon); };
    l.serveWindowRequests = [] { gf_serveWindowRequests(); };
    l.applyPtOnly = [] { gf_applyPtOnly(); };
    // Clears the flag only; the stored days, hours and minutes of the shift stay as they are.
    l.clearTimeShiftActive = [] { g_timeShiftActive.exchange(false); };
    // Copies the value of this moment; a later change of MAX_LIVE does not reach the saved one
    // until the next call. The entry below treats LATERAL_RANGE in the same way.
    l.saveMaxLive = [] { g_savedMaxLive = MAX_LIVE.value(); };
    l.rememberManualRange = [] { g_manualRange = LATERAL_RANGE.value(); };
    return l;
}
