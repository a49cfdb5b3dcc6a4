#pragma once
// Control side of the in-process stand-in simulator behind simconnect.h: tests and the run command set its
// world, pump its frames, inject failures and inspect what the program did to it. Every function is
// thread-safe; none calls a dispatch procedure (those run only inside SimConnect_CallDispatch).
//
// Typical test: reset(); set the world (user aircraft, terrain, installed titles, switches); let the code under
// test open its connection and dispatch; drive time with pumpFrame() / advanceSeconds(); inspect object(id),
// clientEvents(), openConnections(); inject faults with failCall(), sendException(), quit(). A run instead names
// a scenario file in TVNK_SIM_SCENARIO (kScenarioEnvVar below), whose frames.rate starts the frame timer.
//
// Messages the stand-in sends, and when:
// - Open: OPEN (identity below), then exception 5 when the identity says versionMismatch.
// - Subscribing to "Sim": an EVENT with the current flight state (switch simStateOnSubscribe); every change
//   of the flight state: an EVENT with 1 (running) or 0 (stopped) to every "Sim" subscriber.
// - pumpFrame / the frame timer: a FRAME to every "Frame" subscriber; periodic data replies as they fall due.
// - AI creation, simulator-side additions and removals: EVENT_OBJECT_ADDREMOVE to every subscriber of
//   "ObjectAdded" / "ObjectRemoved", whichever connection caused them.
// - quit(): QUIT to every connection; afterwards their calls fail and the simulator no longer runs.
// A connection that is never dispatched keeps at most its newest 65536 waiting messages once time moves on.
//
// Defaults after reset(): simulator and flight running, identity "Prepar3D v5" 5.4.0.1, the user aircraft
// (id 1) at 0/0 (which the program reads as "no position yet"), flat terrain at 0 ft, no installed titles,
// AI ids from 100, simulated UTC 2026-12-21 18:00:00, no frame timer, the switches as below.
//
// Units: the stand-in keeps latitude/longitude in degrees, pitch/bank/heading in radians, altitudes in feet,
// vertical speed in feet per second, speeds in knots, controls in percent, and converts a datum's units
// (degree(s)/radian(s), feet/meters, knots/feet per second/feet per minute/meters per second, percent,
// bool/number/mask/seconds) when it reads or writes a record. Unknown variables or units are recorded in
// problems() and read as 0.

#include "platform/simconnect/simconnect.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace simstandin {

// The calls that failure injection and call counting know.
enum class Call {
    Open, Close, CallDispatch, AddToDataDefinition, ClearDataDefinition, SubscribeToSystemEvent,
    UnsubscribeFromSystemEvent, MapClientEventToSimEvent, AddClientEventToNotificationGroup,
    SetNotificationGroupPriority, RequestDataOnSimObject, RequestDataOnSimObjectType, SetDataOnSimObject,
    TransmitClientEvent, AICreateNonATCAircraft, AIReleaseControl, AIRemoveObject, AISetAircraftFlightPlan,
    GetLastSentPacketID,
    Count
};
const char* callName(Call call);

// What happens when a data request reuses the request id of an earlier request of the same connection.
enum class ReusedRequestId {
    ReplacePeriodic,  // a periodic request replaces the earlier periodic one; ONCE requests are all answered
    ReplaceAll,       // any request replaces every earlier one with that id (pending ONCE replies are dropped)
    KeepAll,          // every request stands on its own
};

// Behaviours of the real simulator that tests may switch. The defaults follow the client-API documentation
// where it says something (marked "documented"); the others are what the program relies on but could not be
// confirmed (marked "guess").
struct Switches {
    bool simStateOnSubscribe = true;               // guess: "Sim" subscription sends the current state at once
    bool objectAddedBeforePendingByType = false;   // guess: ObjectAdded overtakes by-type replies already waiting
    bool emptyByTypeSendsNothing = true;           // guess; false: one BYTYPE message, entry 0 of 0, object 0, zero record
    ReusedRequestId reusedRequestId = ReusedRequestId::ReplacePeriodic;  // documented for RequestDataOnSimObject
    bool periodicWhilePaused = true;               // guess: SECOND / frame replies also while the flight is stopped
    bool framesWhilePaused = true;                 // guess: FRAME events also while the flight is stopped
    bool removeObjectsOnClose = true;              // guess: Close removes the AI objects that connection created
    double maxByTypeRadiusMetres = 200000.0;       // documented: a larger radius gets exception 31 and no data
    unsigned maxAiObjects = 1000;                  // guess: one more creation gives exception 11
    double onGroundToleranceFeet = 0.5;            // guess: AI "SIM ON GROUND": height above ground <= static CG + this
    bool helicoptersAsAircraft = false;            // documented false: rotorcraft are objects of type helicopter
    bool allMessagesPerDispatch = false;           // documented false: CallDispatch delivers the next message only
    unsigned maxTailNumberLength = 12;             // documented maximum; a longer tail number is cut (a guess)
};

struct Identity {
    std::string applicationName = "Prepar3D v5";
    DWORD versionMajor = 5, versionMinor = 4, buildMajor = 0, buildMinor = 1;
    DWORD simConnectMajor = 5, simConnectMinor = 4, simConnectBuildMajor = 0, simConnectBuildMinor = 1;
    bool versionMismatch = false;   // Open also sends exception 5 (send id 1) with this index
    DWORD versionMismatchIndex = 0;
};

struct UserAircraft {
    DWORD objectId = 1;
    std::string title = "Stand-in User Aircraft";
    std::string model = "A320";   // "ATC MODEL"
    std::string atcId = "TVNK1";
    double lat = 0.0, lon = 0.0;  // degrees
    double altitude = 0.0;        // feet above sea level
    double pitch = 0.0, bank = 0.0, heading = 0.0;  // radians
    double groundSpeed = 0.0;     // knots
    bool onGround = true;
    std::int64_t lightStates = 0;
};

struct InstalledTitle {
    std::string title;
    std::string model;  // "ATC MODEL" of objects made from it
    SIMCONNECT_SIMOBJECT_TYPE type = SIMCONNECT_SIMOBJECT_TYPE_AIRCRAFT;
    double staticCg = 8.0;     // "Static CG to Ground", feet
    double staticPitch = 0.0;  // "Static Pitch", radians
};

struct TerrainArea {
    double lat = 0.0, lon = 0.0, radiusMetres = 0.0, elevation = 0.0;  // elevation in feet
};

// An aircraft the simulator itself adds (another program's traffic, the simulator's own AI).
struct ForeignAircraft {
    std::string title = "Foreign Traffic";
    std::string atcId;
    std::string model;
    SIMCONNECT_SIMOBJECT_TYPE type = SIMCONNECT_SIMOBJECT_TYPE_AIRCRAFT;
    double lat = 0.0, lon = 0.0, altitude = 0.0;  // degrees, feet
    bool onGround = false;                        // true: placed at terrain + static CG
    double staticCg = 8.0, staticPitch = 0.0;
};

struct ClientEventRecord {
    DWORD connection = 0;
    DWORD objectId = 0;  // the real id (SIMCONNECT_OBJECT_ID_USER is resolved)
    DWORD eventId = 0;
    std::string eventName;  // the simulator event it was mapped to
    DWORD data = 0;
    DWORD groupId = 0;
    DWORD flags = 0;
};

struct SetDataRecord {
    std::vector<std::uint8_t> bytes;  // the last record as sent
    std::vector<double> values;       // its numeric data in definition order, as sent (strings give 0)
    unsigned count = 0;               // how many times the definition was set on the object
};

struct ObjectInfo {
    DWORD id = 0;
    SIMCONNECT_SIMOBJECT_TYPE type = SIMCONNECT_SIMOBJECT_TYPE_AIRCRAFT;
    bool isUser = false;
    bool removed = false;
    DWORD createdBy = 0;  // connection number of the creator; 0 = the simulator
    DWORD createRequestId = 0;
    std::string title, atcId, model;
    double lat = 0.0, lon = 0.0, altitude = 0.0, pitch = 0.0, bank = 0.0, heading = 0.0;
    double verticalSpeed = 0.0, airspeed = 0.0;
    double staticCg = 0.0, staticPitch = 0.0;
    double spoilers = 0.0, throttle1 = 0.0, throttle2 = 0.0;  // percent
    bool freezeLatLon = false, freezeAltitude = false, freezeAttitude = false;
    bool released = false;
    unsigned releaseCount = 0;
    std::optional<bool> onGroundOverride;
    std::map<DWORD, SetDataRecord> setData;   // by definition id
    std::vector<ClientEventRecord> events;    // every event transmitted to the object, in order
    std::map<std::string, DWORD> lastEventData;  // by simulator event name
    std::string flightPlanPath;               // the last accepted flight plan, as found on disk
    std::string flightPlanDeparture, flightPlanDestination;
    unsigned flightPlanCount = 0;
};

struct DatumInfo {
    std::string name, units;
    SIMCONNECT_DATATYPE type = SIMCONNECT_DATATYPE_FLOAT64;
};

struct ConnectionInfo {
    DWORD number = 0;
    HANDLE handle = nullptr;
    std::string name;
    bool quit = false;
    DWORD lastPacketId = 0;
    std::map<DWORD, std::string> systemEvents;        // event id -> system event name
    std::map<DWORD, std::string> mappedEvents;        // client event id -> simulator event name
    std::map<DWORD, std::vector<DWORD>> groups;       // group id -> member event ids, in order added
    std::map<DWORD, std::vector<bool>> groupMaskable; // group id -> maskable flag per member
    std::map<DWORD, DWORD> groupPriorities;
    std::map<DWORD, std::vector<DatumInfo>> definitions;
    std::map<DWORD, unsigned> definitionSizes;        // fixed record size in bytes (STRINGV counts 0)
    std::vector<DWORD> periodicRequests;              // request ids of running periodic requests
    std::size_t waitingMessages = 0;
    unsigned dispatchCalls = 0;
};

// ---- World and switches.
void reset();  // closes every connection, stops the frame timer, restores the defaults below
void setSwitches(const Switches& switches);
Switches switches();
void setIdentity(const Identity& identity);
Identity identity();
void setSimulatorRunning(bool running);  // Open fails while false
bool simulatorRunning();
void setFlightRunning(bool running);     // the "Sim" state; a change is sent to the subscribers
bool flightRunning();
void setUserAircraft(const UserAircraft& user);  // also changes the user's object id
UserAircraft userAircraft();
void setSimUtc(std::int64_t secondsSince1970);   // simulated UTC at simulated time 0 ("ZULU ..." variables)
void setTerrainElevation(double feet);           // flat terrain everywhere outside the areas
void addTerrainArea(const TerrainArea& area);    // the last added area containing a point wins
void clearTerrainAreas();
double terrainElevation(double lat, double lon);
void addInstalledTitle(const InstalledTitle& title);
void clearInstalledTitles();
std::vector<InstalledTitle> installedTitles();
void setNextObjectId(DWORD id);  // lowest id the next AI object may get (it is always above user and others)

// ---- Time and frames. Defaults: 30 frames per second, simulated time 0.
void pumpFrame(float frameRate = 30.0f);  // one frame: simulated time += 1/frameRate, then FRAME and due replies
void advanceSeconds(double seconds);      // simulated time moves on without frames; due periodic replies queue
double simTime();
void startFrameTimer(double framesPerSecond);  // frames from a thread at this real rate
void stopFrameTimer();

// ---- Objects.
DWORD addAircraft(const ForeignAircraft& aircraft);  // simulator-side addition; ObjectAdded follows
void removeObjectBySimulator(DWORD id);               // e.g. a crash; ObjectRemoved follows
void setObjectPosition(DWORD id, double lat, double lon, double altitude);
void setStaticCg(DWORD id, double staticCg, double staticPitch);
void setOnGroundOverride(DWORD id, std::optional<bool> onGround);  // nullopt: derived from the height
std::optional<ObjectInfo> object(DWORD id);  // also removed objects (removed = true)
std::vector<ObjectInfo> objects();           // objects present, the user first, then by id
std::vector<DWORD> aiObjectIds();            // ids of the AI objects present, ascending
std::vector<ClientEventRecord> clientEvents();  // every client event transmitted, in order
void clearRecords();  // forgets recorded events, set data, release counts, removed objects and traces
// Off (a long run, whose memory is measured): from now on no position trace and no client event is
// recorded and a removed object is forgotten (object() no longer finds it). On after reset().
void setKeepRecords(bool keep);

// One position an AI object was given by SetDataOnSimObject (a definition setting its latitude).
struct TracePoint {
    double simTime = 0.0;                          // seconds
    double lat = 0.0, lon = 0.0, altitude = 0.0;   // degrees, feet
    double pitch = 0.0, bank = 0.0, heading = 0.0; // radians
};
inline constexpr std::size_t kMaxTracePoints = 60000;  // the newest are kept
// The positions set on the object, oldest first (also after its removal, until clearRecords or reset).
std::vector<TracePoint> objectTrace(DWORD id);
// The next count AI creations succeed but send no ObjectAdded.
void dropObjectAdded(unsigned count);

// ---- Events the simulator raises.
void firePositionChanged();                   // EVENT to "PositionChanged" subscribers
void loadFlight(const std::string& fileName); // EVENT_FILENAME to "FlightLoaded" subscribers
void sendSystemEvent(const std::string& systemEventName, DWORD data);  // EVENT to its subscribers

// ---- Failure injection and raw messages. connection 0 means every open connection.
void failCall(Call call, unsigned nth, unsigned count = 1);  // calls nth..nth+count-1 from now return E_FAIL
void clearFailures();
unsigned callCount(Call call);  // calls made since reset()
void sendException(DWORD connection, DWORD exception, DWORD sendId, DWORD index);
void sendOpen(DWORD connection, const Identity& identity);
void sendRaw(DWORD connection, DWORD recvId, const std::vector<std::uint8_t>& payload);  // after the header
// An ObjectAdded / ObjectRemoved message to every subscriber without changing the world (e.g. the user's id).
void sendObjectEvent(bool added, DWORD objectId, SIMCONNECT_SIMOBJECT_TYPE type);
void quit();

// ---- Connections and problems.
std::vector<ConnectionInfo> openConnections();  // not closed yet (quit ones included), by number
std::optional<ConnectionInfo> connection(DWORD number);
DWORD connectionNumber(HANDLE handle);  // 0 when unknown
// Waits (at most the timeout) until the client has taken every waiting message of the connection and no
// dispatch of it is still delivering. False on timeout or when the connection is gone.
bool waitUntilDelivered(DWORD connection, double timeoutSeconds);
std::vector<std::string> problems();    // unknown variables, units, system events, event names
void clearProblems();

// ---- Scenario file (format in scenario_format.txt beside this header). Throws std::runtime_error with the
// line number on a malformed line. Loading resets the world first.
void loadScenario(const std::string& path);
void applyScenarioText(const std::string& text);
// Name of the environment variable that names a scenario file for a run: when set and nothing configured the
// world through this API yet, the first SimConnect_Open loads it (and starts its frame timer).
inline constexpr const char* kScenarioEnvVar = "TVNK_SIM_SCENARIO";

}  // namespace simstandin
