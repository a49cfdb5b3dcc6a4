// The shell's links to the neighbours as they are in this build.
#include "shell/app_links.h"

#include "foundation/settings_file.h"
#include "liveries/liveries.h"
#include "parking/parking.h"
#include "realtraffic/query_box.h"
#include "realtraffic/rt_client.h"
#include "realtraffic/rt_licence.h"
#include "realtraffic/rt_session.h"
#include "realtraffic/traffic_reader.h"
#include "realtraffic/weather_reader.h"
#include "scenery/scenery.h"
#include "foundation/settings_catalogue.h"
#include "shell/ui_commands.h"
#include "shell/ui_display_model.h"
#include "shell/ui_edit_boxes.h"
#include "traffic/traffic.h"

ShellLinks gf_programShellLinks()
{
    ShellLinks l = gf_inertShellLinks();
    l.loadSettings = [] {
        gf_installRtHooks();
        lf_loadSettings();
    };

    l.readRtLicense = [] { gf_readRtLicense(); };
    l.autoRange = [] { gf_autoRange(); };
    l.updateQueryBox = [] { gf_updateQueryBox(); };
    l.updateRtLamps = [] { gf_updateRtLamps(); };
    l.authenticateRt = [] { gf_authenticateRt(); };
    l.deauthenticateRt = [] { gf_deauthenticateRt(); };
    l.rtProfessional = [] { return g_rtProfessional.load(); };
    l.rtLoggedIn = [] { return !g_rtWeatherClient.guid().empty(); };
    l.qnhShown = [] { return g_mainWindow.g_qnhShown.load() != 0; };
    l.trafficDataTime = [] { return g_rtTrafficClient.rtTime.load(); };
    l.setTrafficOwnPosition = [](double lat, double lon) { g_rtTrafficClient.setOwnPosition(lat, lon); };
    l.startCollectingIds = [] { g_rtTrafficClient.collectIds.exchange(true); };
    l.stopReaders = [] {
        g_rtTrafficClient.stop = true;
        g_rtWeatherClient.stop = true;
    };
    l.weatherReader = [] { WeatherReader(); };
    l.trafficReader = [] { TrafficReader(); };
    l.resetRtClients = [] {
        g_rtTrafficClient.resetForRestart();
        g_rtWeatherClient.resetForRestart();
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
    l.removeAct = [](Act& act) { gf_removeAct(act); };

    l.updateCounters = [] { lf_updateCounters(); };
    l.setTimeShift = [](int minutes, bool quiet) { lf_setTimeShift(minutes, quiet); };
    l.enableTimeShiftControls = [](bool enable) { lf_enableTimeShiftControls(enable); };
    l.applyDestination = [](const std::string& code, double lat, double lon) { lf_applyDestination(code, lat, lon); };
    l.serveWindowRequests = [] { gf_serveWindowRequests(); };
    l.applyPtOnly = [] { gf_applyPtOnly(); };
    l.clearTimeShiftActive = [] { g_timeShiftActive.exchange(false); };
    l.saveMaxLive = [] { g_savedMaxLive = MAX_LIVE.value(); };
    l.rememberManualRange = [] { g_manualRange = LATERAL_RANGE.value(); };
    return l;
}
