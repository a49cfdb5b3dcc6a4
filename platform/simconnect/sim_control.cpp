// Control API of the stand-in simulator: world, time, objects, injection and inspection.
#include "platform/simconnect/sim_state.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <thread>

namespace simstandin {

using namespace detail;

namespace {

// Every control call marks the world as configured, so a scenario named by the environment is not loaded
// over what a test set up.
struct Locked {
    // Must stay declared before lock: members are initialised in declaration order, and lock needs
    // s. The mutex is not recursive, so a function holding a Locked must not call another control
    // function.
    State& s;
    std::lock_guard<std::mutex> lock;
    Locked() : s(state()), lock(s.mutex) { s.configured = true; }
};

// The frame timer: a thread that pumps frames at a real rate until stopped.
struct FrameTimer {
    // Guards stop and is separate from the world's mutex; the timer thread never holds both at
    // once.
    std::mutex mutex;
    std::condition_variable wake;
    std::thread thread;
    bool stop = false;


    // Halting first leaves at most one thread, and assigning over a joinable std::thread would
    // terminate the program. The rate is captured by value because start returns while the thread
    // runs on.
    void start(double rate) {
        halt();
        std::lock_guard lock(mutex);
        stop = false;
        thread = std::thread([this, rate] { run(rate); });
    }
    // Sets stop under the lock so that the waiting thread cannot miss it, and joins without the
    // lock because run needs it to finish. Never call this while holding the world's mutex: the
    // thread may be waiting for it in a frame. Without a running thread it does nothing more than
    // set stop.
    void halt() {
        {
            std::lock_guard lock(mutex);
            stop = true;
        }
        wake.notify_all();
        if (thread.joinable()) thread.join();
    }
    // The rate must be above 0, which startFrameTimer checks. A rate of 20 gives a period of 50
    // ms.
    void run(double rate) {
        const auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(1.0 / rate));
        auto next = std::chrono::steady_clock::now() + period;
        std::unique_lock lock(mutex);
        while (!stop) {
            if (wake.wait_until(lock, next, [this] { return stop; })) break;
            // Counts on from the planned time, not from now, so delays do not add up; after a slow
            // frame the next waits end at once until the schedule is caught up.
            next += period;
            // Released during the frame so that halt can set stop without waiting for the frame to
            // end.
            lock.unlock();
            {
                State& s = state();
                std::lock_guard world(s.mutex);
                advanceTime(s, 1.0 / rate, static_cast<float>(rate));
            }
            lock.lock();
        }
    }
    ~FrameTimer() { halt(); }
};

// Created on first use; at exit its destructor joins the thread, which can still use state()
// because that object is never destroyed.
FrameTimer& timer() {
    static FrameTimer t;
    return t;
}

}  // namespace

// The names are found by position, so the list must keep the order of the Call enumerators; one
// inserted in the middle shifts all names after it. A value past the end gives "?".
const char* callName(Call call) {
    static const char* const kNames[] = {
        "Open", "Close", "CallDispatch", "AddToDataDefinition", "ClearDataDefinition", "SubscribeToSystemEvent",
        "UnsubscribeFromSystemEvent", "MapClientEventToSimEvent", "AddClientEventToNotificationGroup",
        "SetNotificationGroupPriority", "RequestDataOnSimObject", "RequestDataOnSimObjectType",
        "SetDataOnSimObject", "TransmitClientEvent", "AICreateNonATCAircraft", "AIReleaseControl",
        "AIRemoveObject", "AISetAircraftFlightPlan", "GetLastSentPacketID"};
    const auto i = static_cast<std::size_t>(call);
    return i < std::size(kNames) ? kNames[i] : "?";
}

namespace detail {

// The caller holds s.mutex. The connection counter is left as it is, so a handle from before the
// reset does not match a connection opened soon after it.
void resetLocked(State& s) {
    s.switches = Switches{};
    s.identity = Identity{};
    s.simRunning = true;
    s.flightRunning = true;
    s.user = UserAircraft{};
    s.simUtc = 1797876000;
    s.flatTerrain = 0.0;
    s.areas.clear();
    s.titles.clear();
    s.nextObjectId = 100;
    s.highestIdUsed = 0;
    s.simTime = 0.0;
    s.scenarioFrameRate = 30.0;
    s.objects.clear();
    s.removedObjects.clear();
    s.events.clear();
    s.connections.clear();
    s.callCounts.fill(0);
    s.failures.clear();
    s.problems.clear();
    s.traces.clear();
    s.keepRecords = true;
    s.droppedObjectAdded = 0;
    // Comes last because it has to work from the fresh user and the emptied object list.
    syncUserObject(s);
}

}  // namespace detail

// The timer is stopped before the lock is taken: its thread needs the same mutex for a frame, so
// joining it under the lock could wait forever.
void reset() {
    stopFrameTimer();
    Locked l;
    resetLocked(l.s);
}

void setSwitches(const Switches& switches) { Locked l; l.s.switches = switches; }
Switches switches() { Locked l; return l.s.switches; }
void setIdentity(const Identity& identity) { Locked l; l.s.identity = identity; }
Identity identity() { Locked l; return l.s.identity; }
void setSimulatorRunning(bool running) { Locked l; l.s.simRunning = running; }
bool simulatorRunning() { Locked l; return l.s.simRunning; }

// Only a real change is announced; setting the same value twice sends one event, with data 1 for
// running and 0 for stopped.
void setFlightRunning(bool running) {
    Locked l;
    if (l.s.flightRunning == running) return;
    l.s.flightRunning = running;
    pushSystemEvent(l.s, "SIM", running ? 1 : 0);
}

bool flightRunning() { Locked l; return l.s.flightRunning; }

void setUserAircraft(const UserAircraft& user) {
    Locked l;
    l.s.user = user;
    syncUserObject(l.s);
}

UserAircraft userAircraft() { Locked l; return l.s.user; }
void setSimUtc(std::int64_t secondsSince1970) { Locked l; l.s.simUtc = secondsSince1970; }
void setTerrainElevation(double feet) { Locked l; l.s.flatTerrain = feet; }
void addTerrainArea(const TerrainArea& area) { Locked l; l.s.areas.push_back(area); }
void clearTerrainAreas() { Locked l; l.s.areas.clear(); }
double terrainElevation(double lat, double lon) { Locked l; return terrainAt(l.s, lat, lon); }

void addInstalledTitle(const InstalledTitle& title) {
    Locked l;
    // Drops an entry of the same title first, so titles stay unique and the newest data wins, at
    // the end of the list.
    std::erase_if(l.s.titles, [&](const InstalledTitle& t) { return t.title == title.title; });
    l.s.titles.push_back(title);
}

void clearInstalledTitles() { Locked l; l.s.titles.clear(); }
std::vector<InstalledTitle> installedTitles() { Locked l; return l.s.titles; }
void setNextObjectId(DWORD id) { Locked l; l.s.nextObjectId = id; }

void pumpFrame(float frameRate) {
    Locked l;
    // Zero, negative and NaN rates all fall back to 30, which also keeps the division below from
    // dividing by zero.
    const float rate = frameRate > 0.0f ? frameRate : 30.0f;
    advanceTime(l.s, 1.0 / rate, rate);
}

void advanceSeconds(double seconds) {
    Locked l;
    // The whole span goes in as one step with a frame rate of 0. Zero or negative spans are
    // ignored, so time cannot run backwards here.
    if (seconds > 0.0) advanceTime(l.s, seconds, 0.0f);
}

double simTime() { Locked l; return l.s.simTime; }

void startFrameTimer(double framesPerSecond) {
    if (framesPerSecond <= 0.0) return;
    timer().start(framesPerSecond);
}

void stopFrameTimer() { timer().halt(); }

DWORD addAircraft(const ForeignAircraft& a) {
    Locked l;
    syncUserObject(l.s);
    ObjectInfo o;
    o.id = allocateObjectId(l.s);
    o.type = a.type;
    o.title = a.title;
    o.atcId = a.atcId.substr(0, std::min<std::size_t>(a.atcId.size(), 31));
    o.model = a.model;
    o.lat = a.lat;
    o.lon = a.lon;
    o.staticCg = a.staticCg;
    o.staticPitch = a.staticPitch;
    // On the ground the given altitude is ignored: terrain at 500 with a staticCg of 6 gives 506.
    o.altitude = a.onGround ? terrainAt(l.s, a.lat, a.lon) + a.staticCg : a.altitude;
    // Kept aside because o is moved into the map before the id is used again.
    const DWORD id = o.id;
    l.s.objects.emplace(id, std::move(o));
    pushAddRemove(l.s, true, id, reportedType(l.s, a.type));
    return id;
}

void removeObjectBySimulator(DWORD id) { Locked l; removeObject(l.s, id); }

void setObjectPosition(DWORD id, double lat, double lon, double altitude) {
    Locked l;
    ObjectInfo* o = findObject(l.s, id);
    if (o == nullptr) return;
    // The user's position is kept in s.user, so it is written there and not to the object entry.
    // An unknown id was already ignored above.
    if (o->isUser) {
        l.s.user.lat = lat;
        l.s.user.lon = lon;
        l.s.user.altitude = altitude;
        return;
    }
    o->lat = lat;
    o->lon = lon;
    o->altitude = altitude;
}

void setStaticCg(DWORD id, double staticCg, double staticPitch) {
    Locked l;
    if (ObjectInfo* o = findObject(l.s, id)) {
        o->staticCg = staticCg;
        o->staticPitch = staticPitch;
    }
}

void setOnGroundOverride(DWORD id, std::optional<bool> onGround) {
    Locked l;
    if (ObjectInfo* o = findObject(l.s, id)) o->onGroundOverride = onGround;
}

// Live objects are searched first, then removed ones, whose last record stays readable until
// clearRecords or reset. The result is a copy, so it can be used after the lock is gone.
std::optional<ObjectInfo> object(DWORD id) {
    Locked l;
    if (ObjectInfo* o = findObject(l.s, id)) return viewOf(l.s, *o);
    auto gone = l.s.removedObjects.find(id);
    if (gone != l.s.removedObjects.end()) return gone->second;
    return std::nullopt;
}

std::vector<ObjectInfo> objects() {
    Locked l;
    std::vector<ObjectInfo> out;
    // The user comes first, and the loop skips it so that it is not listed twice.
    out.push_back(viewOf(l.s, userObject(l.s)));
    for (const auto& [id, o] : l.s.objects)
        if (!o.isUser) out.push_back(o);
    return out;
}

std::vector<DWORD> aiObjectIds() {
    Locked l;
    std::vector<DWORD> out;
    for (const auto& [id, o] : l.s.objects)
        if (!o.isUser) out.push_back(id);
    return out;
}

std::vector<ClientEventRecord> clientEvents() { Locked l; return l.s.events; }
void setKeepRecords(bool keep) { Locked l; l.s.keepRecords = keep; }

void clearRecords() {
    Locked l;
    l.s.events.clear();
    l.s.removedObjects.clear();
    l.s.traces.clear();
    for (auto& [id, o] : l.s.objects) {
        o.events.clear();
        o.setData.clear();
        o.releaseCount = 0;
        o.flightPlanCount = 0;
    }
}

void firePositionChanged() { Locked l; pushSystemEvent(l.s, "POSITIONCHANGED", 0); }

void loadFlight(const std::string& fileName) {
    Locked l;
    for (auto& [number, c] : l.s.connections) {
        // A connection that has quit gets nothing more here. Others get one message per matching
        // subscription, so two event ids on the same name mean two messages.
        if (c->quit) continue;
        for (const auto& [id, name] : c->systemEvents)
            if (name == "FLIGHTLOADED") push(*c, makeFileName(id, fileName));
    }
}

void sendSystemEvent(const std::string& systemEventName, DWORD data) {
    Locked l;
    // Subscriptions are stored in upper case, so the name has to be converted to match.
    pushSystemEvent(l.s, upper(systemEventName), data);
}

// nth counts from the calls already made: after 3 calls, nth 2 and count 2 give from 5 and to 6.
// Rules add up until clearFailures or reset.
void failCall(Call call, unsigned nth, unsigned count) {
    Locked l;
    if (nth == 0 || count == 0) return;
    const unsigned done = l.s.callCounts[static_cast<std::size_t>(call)];
    const unsigned from = done + nth;
    // Caps the range instead of letting it wrap: from 5 with the largest count would otherwise end
    // at 3 and match nothing.
    const unsigned to = count > ~0u - from ? ~0u : from + count - 1;
    l.s.failures.push_back(FailureRule{call, from, to});
}

void clearFailures() { Locked l; l.s.failures.clear(); }
unsigned callCount(Call call) { Locked l; return l.s.callCounts[static_cast<std::size_t>(call)]; }

namespace {
template <class F>
void forConnections(State& s, DWORD connection, F f) {
    // Connection 0 means all of them, including those that have quit; a number that is not open
    // reaches none.
    for (auto& [number, c] : s.connections)
        if (connection == 0 || number == connection) f(*c);
}
}  // namespace

void sendException(DWORD connection, DWORD exception, DWORD sendId, DWORD index) {
    Locked l;
    forConnections(l.s, connection, [&](Connection& c) { pushException(c, exception, sendId, index); });
}

// Sends the given identity without storing it, so later opens still report the one in the world.
void sendOpen(DWORD connection, const Identity& identity) {
    Locked l;
    forConnections(l.s, connection, [&](Connection& c) { push(c, makeOpen(identity)); });
}

void sendRaw(DWORD connection, DWORD recvId, const std::vector<std::uint8_t>& payload) {
    Locked l;
    forConnections(l.s, connection, [&](Connection& c) { push(c, makeRaw(recvId, payload)); });
}

void sendObjectEvent(bool added, DWORD objectId, SIMCONNECT_SIMOBJECT_TYPE type) {
    Locked l;
    pushAddRemove(l.s, added, objectId, type);
}

// Queues the quit message and then marks the connection, after which beginCall refuses it while
// dispatch still works until the message is handed over. Connections already marked are skipped,
// so each gets one. New opens fail until the simulator is set running again or reset.
void quit() {
    Locked l;
    for (auto& [number, c] : l.s.connections) {
        if (c->quit) continue;
        push(*c, makeQuit());
        c->quit = true;
    }
    l.s.simRunning = false;
    l.s.flightRunning = false;
}

namespace {
// Copies everything, so the result outlives the lock the caller must hold while this runs.
ConnectionInfo infoOf(const Connection& c) {
    ConnectionInfo i;
    i.number = c.number;
    i.handle = handleOf(c.number);
    i.name = c.name;
    i.quit = c.quit;
    i.lastPacketId = c.packet;
    i.systemEvents = c.systemEvents;
    i.mappedEvents = c.mappedEvents;
    i.groups = c.groups;
    i.groupMaskable = c.groupMaskable;
    i.groupPriorities = c.groupPriorities;
    i.definitions = c.definitions;
    for (const auto& [id, data] : c.definitions) i.definitionSizes[id] = recordSize(data);
    for (const auto& r : c.periodic) i.periodicRequests.push_back(r.requestId);
    i.waitingMessages = c.outbox.size();
    i.dispatchCalls = c.dispatchCalls;
    return i;
}
}  // namespace

std::vector<ConnectionInfo> openConnections() {
    Locked l;
    std::vector<ConnectionInfo> out;
    for (const auto& [number, c] : l.s.connections) out.push_back(infoOf(*c));
    return out;
}

std::optional<ConnectionInfo> connection(DWORD number) {
    Locked l;
    auto it = l.s.connections.find(number);
    if (it == l.s.connections.end()) return std::nullopt;
    return infoOf(*it->second);
}

DWORD connectionNumber(HANDLE handle) {
    Locked l;
    const auto raw = reinterpret_cast<std::uintptr_t>(handle);
    if (raw == 0 || raw > 0xFFFFFFFFu) return 0;
    return l.s.connections.count(static_cast<DWORD>(raw)) != 0 ? static_cast<DWORD>(raw) : 0;
}

// Takes the mutex directly because waiting needs a unique_lock to release it. True means the
// connection still exists, its outbox is empty and no callback is running; a timeout or a closed
// connection gives false. Called from that connection's own callback it can only time out, as that
// delivery is still counted.
bool waitUntilDelivered(DWORD connection, double timeoutSeconds) {
    State& s = state();
    std::unique_lock lock(s.mutex);
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                              std::chrono::duration<double>(timeoutSeconds));
    return s.delivered.wait_until(lock, deadline, [&] {
        auto it = s.connections.find(connection);
        return it == s.connections.end() || (it->second->outbox.empty() && it->second->delivering == 0);
    }) && s.connections.count(connection) != 0;
}

std::vector<std::string> problems() { Locked l; return l.s.problems; }
void clearProblems() { Locked l; l.s.problems.clear(); }

}  // namespace simstandin
