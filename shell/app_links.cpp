/*
 * Builds the inert callback table, keeps the single table in use and swaps another one in for a
 * scope. Calling an empty std::function throws, so the inert table gives each entry a body and
 * callers need no check. The shell calls through the reference from gf_shellLinks; a swap assigns
 * into that same object, so a reference taken earlier sees the new entries. The swap takes no lock
 * and must therefore happen while no other thread uses the table.
 */
#include "shell/app_links.h"

ShellLinks gf_inertShellLinks()
{
    ShellLinks l;
    auto none = [] {};
    l.loadSettings = none;
    l.checkForUpdate = none;
    l.readDbaseOnce = none;
    l.readAirportsOnce = none;
    l.findAirport = [](const std::string&) { return std::optional<std::pair<double, double>>{}; };
    l.detectSimulator = none;
    l.createFlightPlanFolder = none;
    l.removeFlightPlanFolder = none;
    l.initSimConnectQueues = none;
    l.simClient = [](std::stop_token) {};
    l.flightRunning = [] { return false; };
    l.userGroundKnown = [] { return false; };
    l.userOnGround = [] { return false; };
    l.requestUserOnGroundEverySecond = none;
    l.refreshUserSnapshot = none;
    l.requestUserTitleAndModel = none;
    l.userPosition = [] { return std::pair<double, double>{0.0, 0.0}; };
    l.userPositionKnown = [] { return false; };
    l.simUtcSeconds = [] { return std::int64_t{0}; };
    l.clearPositionUpdates = none;
    l.moveRemovalsToSim = none;
    l.requestCreationReports = none;
    l.removeReportedCreations = none;
    l.resetSimLink = none;
    l.readRtLicense = none;
    l.autoRange = none;
    l.updateQueryBox = none;
    l.updateRtLamps = none;
    l.authenticateRt = none;
    l.deauthenticateRt = none;
    l.rtProfessional = [] { return false; };
    l.rtLoggedIn = [] { return false; };
    l.qnhShown = [] { return false; };
    l.trafficDataTime = [] { return 0.0; };
    l.setTrafficOwnPosition = [](double, double) {};
    l.startCollectingIds = none;
    l.stopReaders = none;
    l.weatherReader = none;
    l.trafficReader = none;
    l.resetRtClients = none;
    l.scanLiveries = [](bool) {};
    l.scanAirports = none;
    l.reserveContainers = none;
    l.readMyParkAirports = none;
    l.trafficCycle = none;
    l.processSimMsgs = none;
    l.setRtHandOver = [](bool) {};
    l.checkParkAirport = [](bool) {};
    l.clearReservedStand = none;
    l.lockParkingControls = none;
    l.parkingAdjustments = [](bool) {};
    // Leaves the text untouched; the false result keeps lf_serviceReReadRequest from showing it.
    l.reReadParkAirports = [](bool, std::string&) { return false; };
    l.removeStaticTwin = [](const LiveAct&) {};
    l.logUnmatchedCodes = none;
    l.logLiveryMatchSummary = none;
    l.removeAllStatics = none;
    l.stopAllParking = none;
    l.resetTraffic = none;
    l.removeAct = [](Act&) {};
    l.updateCounters = none;
    l.setTimeShift = [](int, bool) {};
    l.enableTimeShiftControls = [](bool) {};
    l.applyDestination = [](const std::string&, double, double) {};
    l.serveWindowRequests = none;
    l.applyPtOnly = none;
    l.clearTimeShiftActive = none;
    l.saveMaxLive = none;
    l.rememberManualRange = none;
    return l;
}

ShellLinks& gf_shellLinks()
{
    // Built by the first call; the language makes this initialisation happen once even when
    // several threads arrive together.
    static ShellLinks links = gf_inertShellLinks();
    return links;
}

// The table in use is copied before the body overwrites it. Nested scopes must end in reverse
// order, or an older table would come back too early.
ScopedShellLinks::ScopedShellLinks(ShellLinks links) : m_previous(gf_shellLinks())
{
    gf_shellLinks() = std::move(links);
}

ScopedShellLinks::~ScopedShellLinks()
{
    gf_shellLinks() = std::move(m_previous);
}
