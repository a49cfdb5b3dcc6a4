#pragma once
// The shell's calls into the simulator link, the RealTraffic client and the reference data.
// Every call goes through this table so that a test can replace any neighbour with a
// recording fake, and so that the shell runs while a neighbour is not in the program yet
// (its entry then does nothing and reports "nothing there": no flight, no position, ...).
// The table is set before the run threads start and not changed while they run.

#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>

struct Act;
struct LiveAct;

struct ShellLinks {
    // Reference data and settings.
    std::function<void()> loadSettings;        // settings load with the version-change step
    std::function<void()> checkForUpdate;
    std::function<void()> readDbaseOnce;       // the reference database, once per process
    std::function<void()> readAirportsOnce;    // the airport list, once per process
    // The position of an airport of the airport list, by code.
    std::function<std::optional<std::pair<double, double>>(const std::string&)> findAirport;

    // Simulator link.
    std::function<void()> detectSimulator;
    std::function<void()> createFlightPlanFolder;
    std::function<void()> removeFlightPlanFolder;
    std::function<void()> initSimConnectQueues;
    std::function<void(std::stop_token)> simClient;   // the SimConnect thread's body
    std::function<bool()> flightRunning;
    std::function<bool()> userGroundKnown;
    std::function<bool()> userOnGround;
    // The once-a-second on-ground request that drives the main loop's tick.
    std::function<void()> requestUserOnGroundEverySecond;
    // g_userSnapshot := a fresh copy of the user aircraft.
    std::function<void()> refreshUserSnapshot;
    std::function<void()> requestUserTitleAndModel;
    // Latitude and longitude of g_userSnapshot, and whether they lie outside the no-position box.
    std::function<std::pair<double, double>()> userPosition;
    std::function<bool()> userPositionKnown;
    std::function<std::int64_t()> simUtcSeconds;
    // Empties both position-update buffers under the simulator lock.
    std::function<void()> clearPositionUpdates;
    // Moves the traffic engine's removal queue into the simulator's removal requests.
    std::function<void()> moveRemovalsToSim;
    // At a run's end, after the main loop: asks the simulator for the aircraft around the user, so
    // that creations still on their way are reported; then queues the removal of every reported
    // creation the engine did not take over.
    std::function<void()> requestCreationReports;
    std::function<void()> removeReportedCreations;
    // Simulator-link part of the restart reset (connection state, queues, user aircraft).
    std::function<void()> resetSimLink;

    // RealTraffic client.
    std::function<void()> readRtLicense;
    std::function<void()> autoRange;
    std::function<void()> updateQueryBox;
    std::function<void()> updateRtLamps;
    std::function<void()> authenticateRt;
    std::function<void()> deauthenticateRt;
    std::function<bool()> rtProfessional;
    std::function<bool()> rtLoggedIn;            // the weather client holds a GUID
    std::function<bool()> qnhShown;
    std::function<double()> trafficDataTime;     // the traffic client's rtTime
    std::function<void(double, double)> setTrafficOwnPosition;
    std::function<void()> startCollectingIds;
    std::function<void()> stopReaders;           // stop := true on both clients
    std::function<void()> weatherReader;         // reader thread bodies
    std::function<void()> trafficReader;
    std::function<void()> resetRtClients;        // both clients back to their start values

    // Livery catalogue, traffic engine, static parking, scenery scan.
    std::function<void(bool)> scanLiveries;
    std::function<void()> scanAirports;
    std::function<void()> reserveContainers;     // traffic and livery lists, once per process
    std::function<void()> readMyParkAirports;
    std::function<void()> trafficCycle;
    std::function<void()> processSimMsgs;
    std::function<void(bool)> setRtHandOver;
    std::function<void(bool)> checkParkAirport;
    std::function<void()> clearReservedStand;
    std::function<void()> lockParkingControls;
    std::function<void(bool)> parkingAdjustments;
    std::function<bool(bool, std::string&)> reReadParkAirports;
    std::function<void(const LiveAct&)> removeStaticTwin;
    std::function<void()> logUnmatchedCodes;
    std::function<void()> logLiveryMatchSummary;
    std::function<void()> removeAllStatics;
    std::function<void()> stopAllParking;
    std::function<void()> resetTraffic;
    std::function<void(Act&)> removeAct;

    // Window commands and edit boxes.
    std::function<void()> updateCounters;
    std::function<void(int, bool)> setTimeShift;
    std::function<void(bool)> enableTimeShiftControls;
    std::function<void(const std::string&, double, double)> applyDestination;
    std::function<void()> serveWindowRequests;
    std::function<void()> applyPtOnly;
    std::function<void()> clearTimeShiftActive;
    std::function<void()> saveMaxLive;        // g_savedMaxLive := MAX_LIVE
    std::function<void()> rememberManualRange; // g_manualRange := LATERAL_RANGE
};

// The table in use; at first every entry is inert (does nothing, answers "none").
ShellLinks& gf_shellLinks();
// A table whose every entry is inert; tests start from it and replace what they watch.
ShellLinks gf_inertShellLinks();
// The program's own table: the neighbours as they are in this build. The application run
// installs it; tests never need it.
ShellLinks gf_programShellLinks();

// Installs a table for a scope (tests).
class ScopedShellLinks {
public:
    explicit ScopedShellLinks(ShellLinks links);
    ~ScopedShellLinks();
    ScopedShellLinks(const ScopedShellLinks&) = delete;
    ScopedShellLinks& operator=(const ScopedShellLinks&) = delete;

private:
    ShellLinks m_previous;
};
