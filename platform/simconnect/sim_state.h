#pragma once
// Inner state of the stand-in simulator, shared by its source files. Everything here is guarded by
// State::mutex; functions taking a State& expect the caller to hold it.

#include "platform/simconnect/sim_control.h"

#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace simstandin::detail {

inline constexpr DWORD kProtocolVersion = 4;
inline constexpr std::size_t kMaxWaitingMessages = 65536;

using Bytes = std::vector<std::uint8_t>;

// One entry of a connection's outbox: a message ready to go, or a data request answered when the next
// dispatch takes it (so that it reads the world as it is then).
struct Pending {
    enum class Kind { Ready, ObjectData, ByType };
    Kind kind = Kind::Ready;
    Bytes bytes;  // Ready
    DWORD requestId = 0, defineId = 0, objectId = 0, sendId = 0;  // ObjectData: objectId 0 = user
    DWORD radiusMetres = 0;
    SIMCONNECT_SIMOBJECT_TYPE objectType = SIMCONNECT_SIMOBJECT_TYPE_AIRCRAFT;
    bool periodic = false;
};

struct PeriodicRequest {
    DWORD requestId = 0, defineId = 0, objectId = 0, sendId = 0;
    SIMCONNECT_PERIOD period = SIMCONNECT_PERIOD_SECOND;
    double nextDue = 0.0;
};

struct Connection {
    DWORD number = 0;
    std::string name;
    bool quit = false;           // QUIT queued: calls fail
    bool quitDelivered = false;  // QUIT handed to the client: CallDispatch fails too
    DWORD packet = 0;
    std::map<DWORD, std::string> systemEvents;  // names upper-cased
    std::map<DWORD, std::string> mappedEvents;  // names as given
    std::map<DWORD, std::vector<DWORD>> groups;
    std::map<DWORD, std::vector<bool>> groupMaskable;
    std::map<DWORD, DWORD> groupPriorities;
    std::map<DWORD, std::vector<DatumInfo>> definitions;
    std::deque<Pending> outbox;
    std::vector<PeriodicRequest> periodic;
    unsigned dispatchCalls = 0;
    unsigned delivering = 0;  // dispatch calls handing out messages right now
};

struct FailureRule {
    Call call;
    unsigned from, to;  // call numbers, inclusive
};

struct State {
    std::mutex mutex;
    std::condition_variable delivered;  // signalled at the end of every dispatch
    bool configured = false;  // the control API set the world (a scenario from the environment is then ignored)
    bool envChecked = false;
    Switches switches;
    Identity identity;
    bool simRunning = true;
    bool flightRunning = true;
    UserAircraft user;
    std::int64_t simUtc = 1797876000;  // 2026-12-21 18:00:00 UTC
    double flatTerrain = 0.0;
    std::vector<TerrainArea> areas;
    std::vector<InstalledTitle> titles;
    DWORD nextObjectId = 100;
    DWORD highestIdUsed = 0;
    double simTime = 0.0;
    double scenarioFrameRate = 30.0;
    std::map<DWORD, ObjectInfo> objects;  // the user (isUser) and every AI object present
    std::map<DWORD, ObjectInfo> removedObjects;
    std::vector<ClientEventRecord> events;
    std::map<DWORD, std::unique_ptr<Connection>> connections;
    DWORD nextConnection = 1;
    std::array<unsigned, static_cast<std::size_t>(Call::Count)> callCounts{};
    std::vector<FailureRule> failures;
    std::vector<std::string> problems;
    std::map<DWORD, std::deque<TracePoint>> traces;  // by object id
    bool keepRecords = true;  // false: no traces, no client-event log, removed objects forgotten
    unsigned droppedObjectAdded = 0;                 // creations still to send no ObjectAdded
};

State& state();

// Appends the object's present position to its trace.
void recordTrace(State& s, const ObjectInfo& object);
// True (and counted down) when this creation is to send no ObjectAdded.
bool takeDroppedObjectAdded(State& s);

// Restores the defaults (connections dropped, records cleared). Does not touch the frame timer.
void resetLocked(State& s);

// ---- Calls (sim_api.cpp helpers).
bool injectedFailure(State& s, Call call);  // counts the call; true when it must fail
// Common start of a call on a connection: counts it, applies injected failures, finds the open connection.
// nullptr means the call returns E_FAIL.
Connection* beginCall(State& s, HANDLE handle, Call call);
HANDLE handleOf(DWORD number);
// Loads the scenario named by the environment once, if nothing configured the world before. Takes the lock.
void loadScenarioFromEnvironment();

// ---- Objects and variables (sim_objects.cpp).
ObjectInfo& userObject(State& s);
ObjectInfo* findObject(State& s, DWORD id);  // 0 = the user
void syncUserObject(State& s);               // user record follows s.user
DWORD allocateObjectId(State& s);
double terrainAt(const State& s, double lat, double lon);
double distanceMetres(double lat1, double lon1, double lat2, double lon2);
ObjectInfo viewOf(const State& s, const ObjectInfo& object);  // a copy with the user's live values filled in
unsigned recordSize(const std::vector<DatumInfo>& data);       // STRINGV counts 0
bool hasVariableLength(const std::vector<DatumInfo>& data);
bool knownVariable(const std::string& name);
bool knownUnits(const std::string& name, const char* units);
Bytes buildRecord(State& s, const ObjectInfo& object, const std::vector<DatumInfo>& data);
// Writes the record's data into the object; fills values with the numeric data as sent.
void applyRecord(State& s, ObjectInfo& object, const std::vector<DatumInfo>& data, const std::uint8_t* record,
                 std::vector<double>& values);
void applyClientEvent(ObjectInfo& object, const std::string& eventName, DWORD data);

// ---- Messages (sim_messages.cpp).
Bytes makeException(DWORD exception, DWORD sendId, DWORD index);
Bytes makeOpen(const Identity& identity);
Bytes makeQuit();
Bytes makeEvent(DWORD eventId, DWORD data);
Bytes makeAddRemove(DWORD eventId, DWORD objectId, SIMCONNECT_SIMOBJECT_TYPE type);
Bytes makeFileName(DWORD eventId, const std::string& fileName);
Bytes makeFrame(DWORD eventId, float frameRate);
Bytes makeAssignedId(DWORD requestId, DWORD objectId);
Bytes makeData(DWORD recvId, DWORD requestId, DWORD objectId, DWORD defineId, DWORD entry, DWORD outOf,
               DWORD defineCount, const Bytes& record);
Bytes makeRaw(DWORD recvId, const std::vector<std::uint8_t>& payload);

void push(Connection& c, Bytes bytes);
void pushException(Connection& c, DWORD exception, DWORD sendId, DWORD index);
// Sends an event to every connection subscribed to the system event (upper-case name).
void pushSystemEvent(State& s, const std::string& upperName, DWORD data);
void pushAddRemove(State& s, bool added, DWORD objectId, SIMCONNECT_SIMOBJECT_TYPE type);
void removeObject(State& s, DWORD id);  // moves it to the removed objects and sends ObjectRemoved
// Takes up to `limit` ready messages from the front of the outbox, answering the data requests it reaches
// from the world as it is now; what a reply holds beyond the limit waits at the front for the next take.
std::vector<Bytes> takeOutbox(State& s, Connection& c, std::size_t limit);
// The type an object of this kind is reported with (add/remove messages, by-type requests).
SIMCONNECT_SIMOBJECT_TYPE reportedType(const State& s, SIMCONNECT_SIMOBJECT_TYPE type);
// Simulated time moves on; with frame > 0 a FRAME goes out first. Due periodic replies are queued.
void advanceTime(State& s, double seconds, float frameRate);

std::string upper(std::string text);
void problem(State& s, std::string text);

}  // namespace simstandin::detail
