// Messages of the stand-in simulator: their layouts, the outboxes of the connections, data replies and the
// simulated clock.
#include "platform/simconnect/sim_state.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace simstandin::detail {

namespace {

// Stamps the common header and copies the whole struct, so it fits only messages whose length is
// exactly sizeof(T). A file name message therefore goes out at full size however short the name.
// makeData and makeRaw build their bytes by hand because their length depends on the payload.
template <class T>
Bytes bytesOf(T& message, DWORD recvId) {
    message.dwSize = sizeof(T);
    message.dwVersion = kProtocolVersion;
    message.dwID = recvId;
    Bytes out(sizeof(T));
    std::memcpy(out.data(), &message, sizeof(T));
    return out;
}

// Cuts the text to size - 1 characters and ends it with a zero. The size must be at least 1, since
// size - 1 would wrap at 0. Bytes after the terminator stay zero because the callers pass fields
// of a zero-initialised message.
void copyText(char* field, std::size_t size, const std::string& text) {
    const std::size_t n = std::min(text.size(), size - 1);
    std::memcpy(field, text.data(), n);
    field[n] = 0;
}

// The id under which the connection subscribed to a system event, if it did.
bool subscribedId(const Connection& c, const std::string& upperName, DWORD& id) {
    // Names are compared exactly, so the caller must pass the name in upper case. The search stops
    // at the first match, so a connection that subscribed to one event under two ids gets one
    // message, not two. On false, id is left unchanged.
    for (const auto& [eventId, name] : c.systemEvents)
        if (name == upperName) {
            id = eventId;
            return true;
        }
    return false;
}

// Runs when the entry is taken from the outbox, not when the data was requested, so the record
// shows the world at delivery. Definition and object may have disappeared in between, hence both
// are looked up again here.
void answerObjectData(State& s, const Pending& p, Connection& c, std::vector<Bytes>& out) {
    auto def = c.definitions.find(p.defineId);
    ObjectInfo* object = findObject(s, p.objectId);
    if (object == nullptr && p.periodic) {
        // The object went away: its periodic request ends without a word.
        std::erase_if(c.periodic, [&](const PeriodicRequest& r) { return r.requestId == p.requestId && r.objectId == p.objectId; });
        return;
    }
    if (def == c.definitions.end() || object == nullptr) {
        // Index 2 marks the missing definition and 3 the missing object. When both are missing,
        // the definition is the one reported.
        out.push_back(makeException(SIMCONNECT_EXCEPTION_UNRECOGNIZED_ID, p.sendId, def == c.definitions.end() ? 2 : 3));
        return;
    }
    const Bytes record = buildRecord(s, *object, def->second);
    out.push_back(makeData(SIMCONNECT_RECV_ID_SIMOBJECT_DATA, p.requestId, object->id, p.defineId, 1, 1,
                           static_cast<DWORD>(def->second.size()), record));
}

// Sends one message per matching object, numbered from 1, each repeating the total: the user and
// two others in range give 1 of 3, 2 of 3 and 3 of 3. All matches must be collected before the
// first message is built, because the total is part of each.
void answerByType(State& s, const Pending& p, Connection& c, std::vector<Bytes>& out) {
    auto def = c.definitions.find(p.defineId);
    if (def == c.definitions.end()) {
        out.push_back(makeException(SIMCONNECT_EXCEPTION_UNRECOGNIZED_ID, p.sendId, 2));
        return;
    }
    const double radius = p.radiusMetres;
    // Must come before pointers into the object map are collected, as it may move the user's entry
    // to another id. The same call inside userObject() then finds nothing left to do.
    syncUserObject(s);
    std::vector<const ObjectInfo*> found;
    const ObjectInfo& user = userObject(s);
    // Both sides of the search compare the reported type, so with helicoptersAsAircraft set a
    // request for aircraft also finds helicopters and one for helicopters finds none.
    if (reportedType(s, user.type) == p.objectType) found.push_back(&user);
    for (const auto& [id, o] : s.objects) {
        // The user was already added above and would otherwise be counted twice.
        if (o.isUser || reportedType(s, o.type) != p.objectType) continue;
        if (distanceMetres(s.user.lat, s.user.lon, o.lat, o.lon) <= radius) found.push_back(&o);
    }
    const auto count = static_cast<DWORD>(found.size());
    const auto defineCount = static_cast<DWORD>(def->second.size());
    if (found.empty()) {
        if (!s.switches.emptyByTypeSendsNothing)
            out.push_back(makeData(SIMCONNECT_RECV_ID_SIMOBJECT_DATA_BYTYPE, p.requestId, 0, p.defineId, 0, 0,
                                   defineCount, Bytes(recordSize(def->second), 0)));
        return;
    }
    DWORD entry = 0;
    for (const ObjectInfo* o : found)
        out.push_back(makeData(SIMCONNECT_RECV_ID_SIMOBJECT_DATA_BYTYPE, p.requestId, o->id, p.defineId, ++entry,
                               count, defineCount, buildRecord(s, *o, def->second)));
}

}  // namespace

Bytes makeException(DWORD exception, DWORD sendId, DWORD index) {
    SIMCONNECT_RECV_EXCEPTION m{};
    m.dwException = exception;
    m.dwSendID = sendId;
    m.dwIndex = index;
    return bytesOf(m, SIMCONNECT_RECV_ID_EXCEPTION);
}

Bytes makeOpen(const Identity& id) {
    SIMCONNECT_RECV_OPEN m{};
    copyText(m.szApplicationName, sizeof m.szApplicationName, id.applicationName);
    m.dwApplicationVersionMajor = id.versionMajor;
    m.dwApplicationVersionMinor = id.versionMinor;
    m.dwApplicationBuildMajor = id.buildMajor;
    m.dwApplicationBuildMinor = id.buildMinor;
    m.dwSimConnectVersionMajor = id.simConnectMajor;
    m.dwSimConnectVersionMinor = id.simConnectMinor;
    m.dwSimConnectBuildMajor = id.simConnectBuildMajor;
    m.dwSimConnectBuildMinor = id.simConnectBuildMinor;
    return bytesOf(m, SIMCONNECT_RECV_ID_OPEN);
}

Bytes makeQuit() {
    SIMCONNECT_RECV_QUIT m{};
    return bytesOf(m, SIMCONNECT_RECV_ID_QUIT);
}

Bytes makeEvent(DWORD eventId, DWORD data) {
    SIMCONNECT_RECV_EVENT m{};
    m.uGroupID = SIMCONNECT_UNUSED;
    m.uEventID = eventId;
    m.dwData = data;
    return bytesOf(m, SIMCONNECT_RECV_ID_EVENT);
}

// The object id travels in dwData, the field that carries the event's value in a plain EVENT.
Bytes makeAddRemove(DWORD eventId, DWORD objectId, SIMCONNECT_SIMOBJECT_TYPE type) {
    SIMCONNECT_RECV_EVENT_OBJECT_ADDREMOVE m{};
    m.uGroupID = SIMCONNECT_UNUSED;
    m.uEventID = eventId;
    m.dwData = objectId;
    m.eObjType = type;
    return bytesOf(m, SIMCONNECT_RECV_ID_EVENT_OBJECT_ADDREMOVE);
}

Bytes makeFileName(DWORD eventId, const std::string& fileName) {
    SIMCONNECT_RECV_EVENT_FILENAME m{};
    m.uGroupID = SIMCONNECT_UNUSED;
    m.uEventID = eventId;
    copyText(m.szFileName, sizeof m.szFileName, fileName);
    return bytesOf(m, SIMCONNECT_RECV_ID_EVENT_FILENAME);
}

// The simulation speed is fixed at 1; only the frame rate comes from the caller.
Bytes makeFrame(DWORD eventId, float frameRate) {
    SIMCONNECT_RECV_EVENT_FRAME m{};
    m.uGroupID = SIMCONNECT_UNUSED;
    m.uEventID = eventId;
    m.fFrameRate = frameRate;
    m.fSimSpeed = 1.0f;
    return bytesOf(m, SIMCONNECT_RECV_ID_EVENT_FRAME);
}

Bytes makeAssignedId(DWORD requestId, DWORD objectId) {
    SIMCONNECT_RECV_ASSIGNED_OBJECT_ID m{};
    m.dwRequestID = requestId;
    m.dwObjectID = objectId;
    return bytesOf(m, SIMCONNECT_RECV_ID_ASSIGNED_OBJECT_ID);
}

// Serves both kinds of data reply, which differ only in recvId and in the entry numbers.
// defineCount is the number of data in the definition, not the number of bytes.
Bytes makeData(DWORD recvId, DWORD requestId, DWORD objectId, DWORD defineId, DWORD entry, DWORD outOf,
               DWORD defineCount, const Bytes& record) {
    // Ten DWORDs of 4 bytes precede dwData. sizeof m would also count dwData itself and push the
    // record too far back. A record of two FLOAT64 values gives a message of 40 + 16 = 56 bytes.
    constexpr std::size_t kHeader = 40;  // the record starts at dwData
    SIMCONNECT_RECV_SIMOBJECT_DATA m{};
    m.dwSize = static_cast<DWORD>(kHeader + record.size());
    m.dwVersion = kProtocolVersion;
    m.dwID = recvId;
    m.dwRequestID = requestId;
    m.dwObjectID = objectId;
    m.dwDefineID = defineId;
    m.dwFlags = 0;
    m.dwentrynumber = entry;
    m.dwoutof = outOf;
    m.dwDefineCount = defineCount;
    Bytes out(kHeader + record.size());
    std::memcpy(out.data(), &m, kHeader);
    if (!record.empty()) std::memcpy(out.data() + kHeader, record.data(), record.size());
    return out;
}

// Puts the payload directly behind the bare header without checking that it fits recvId, so a test
// can send a message of any shape.
Bytes makeRaw(DWORD recvId, const std::vector<std::uint8_t>& payload) {
    SIMCONNECT_RECV m{};
    m.dwSize = static_cast<DWORD>(sizeof m + payload.size());
    m.dwVersion = kProtocolVersion;
    m.dwID = recvId;
    Bytes out(sizeof m + payload.size());
    std::memcpy(out.data(), &m, sizeof m);
    if (!payload.empty()) std::memcpy(out.data() + sizeof m, payload.data(), payload.size());
    return out;
}

// Queues a finished message whose content is fixed from now on. Data replies are queued without
// bytes instead and are built in takeOutbox.
void push(Connection& c, Bytes bytes) {
    Pending p;
    p.bytes = std::move(bytes);
    c.outbox.push_back(std::move(p));
}

void pushException(Connection& c, DWORD exception, DWORD sendId, DWORD index) {
    push(c, makeException(exception, sendId, index));
}

// Each subscriber gets the event under the id it chose itself, so the message is built anew per
// connection. Connections that have quit are skipped.
void pushSystemEvent(State& s, const std::string& upperName, DWORD data) {
    for (auto& [number, c] : s.connections) {
        DWORD id = 0;
        if (!c->quit && subscribedId(*c, upperName, id)) push(*c, makeEvent(id, data));
    }
}

void pushAddRemove(State& s, bool added, DWORD objectId, SIMCONNECT_SIMOBJECT_TYPE type) {
    const std::string name = added ? "OBJECTADDED" : "OBJECTREMOVED";
    for (auto& [number, c] : s.connections) {
        DWORD id = 0;
        if (c->quit || !subscribedId(*c, name, id)) continue;
        Pending p;
        p.bytes = makeAddRemove(id, objectId, type);
        auto at = c->outbox.end();
        // With the switch on, the message goes before the first by-type request still waiting: an
        // outbox of event, by-type, data becomes event, added, by-type, data. If none waits,
        // find_if returns end() and the message is appended as usual. Removals are never moved
        // forward.
        if (added && s.switches.objectAddedBeforePendingByType)
            at = std::find_if(c->outbox.begin(), c->outbox.end(),
                              [](const Pending& q) { return q.kind == Pending::Kind::ByType; });
        c->outbox.insert(at, std::move(p));
    }
}

void removeObject(State& s, DWORD id) {
    auto it = s.objects.find(id);
    // An unknown id and the user aircraft are ignored without a message, so removing an object
    // twice reports it once.
    if (it == s.objects.end() || it->second.isUser) return;
    ObjectInfo gone = std::move(it->second);
    s.objects.erase(it);
    gone.removed = true;
    // Read before gone is moved into the removed objects, because the message below still needs
    // it.
    const auto type = gone.type;
    if (s.keepRecords) s.removedObjects[id] = std::move(gone);
    else s.traces.erase(id);  // recorded before the records were switched off
    pushAddRemove(s, false, id, reportedType(s, type));
}

// Applied only when a type is reported or compared. The object keeps its real type, so flipping
// the switch also changes how existing objects appear.
SIMCONNECT_SIMOBJECT_TYPE reportedType(const State& s, SIMCONNECT_SIMOBJECT_TYPE type) {
    if (type == SIMCONNECT_SIMOBJECT_TYPE_HELICOPTER && s.switches.helicoptersAsAircraft)
        return SIMCONNECT_SIMOBJECT_TYPE_AIRCRAFT;
    return type;
}

// Turns waiting entries into at most limit messages. The loop counts messages produced, not
// entries taken, since an entry may yield none (a periodic request whose object is gone) or many
// (a by-type request).
std::vector<Bytes> takeOutbox(State& s, Connection& c, std::size_t limit) {
    std::vector<Bytes> out;
    while (!c.outbox.empty() && out.size() < limit) {
        Pending p = std::move(c.outbox.front());
        c.outbox.pop_front();
        switch (p.kind) {
        case Pending::Kind::Ready: out.push_back(std::move(p.bytes)); break;
        case Pending::Kind::ObjectData: answerObjectData(s, p, c, out); break;
        case Pending::Kind::ByType: answerByType(s, p, c, out); break;
        }
    }
    // A reply of many messages (by type) was answered as a whole; its rest goes out with the next takes.
    while (out.size() > limit) {
        Pending rest;
        rest.bytes = std::move(out.back());
        out.pop_back();
        // Taking from the back and pushing to the front keeps the order. With limit 1 and a reply
        // of three, message 3 is put back first and then 2, so the outbox starts 2, 3 and message
        // 1 goes out now.
        c.outbox.push_front(std::move(rest));
    }
    return out;
}

// A frameRate of 0 means time passes without a frame: no FRAME is queued and only the
// once-per-second requests can fall due.
void advanceTime(State& s, double seconds, float frameRate) {
    // A connection nobody dispatches any more (left open by a restart) keeps only its newest messages.
    auto cap = [](Connection& c) {
        while (c.outbox.size() > kMaxWaitingMessages) c.outbox.pop_front();
    };
    s.simTime += seconds;
    const bool paused = !s.flightRunning;
    for (auto& [number, c] : s.connections) {
        if (c->quit) continue;
        DWORD frameId = 0;
        const bool frame = frameRate > 0.0f;
        if (frame && (!paused || s.switches.framesWhilePaused) && subscribedId(*c, "FRAME", frameId))
            push(*c, makeFrame(frameId, frameRate));
        for (auto& r : c->periodic) {
            unsigned due = 0;
            if (r.period == SIMCONNECT_PERIOD_SECOND) {
                // nextDue moves in steps of 1 rather than restarting from now, so a long step owes
                // one reply per second passed. With nextDue 5.0 and time reaching 7.2, replies for
                // 5, 6 and 7 are queued and nextDue becomes 8.0. The small tolerance catches sums
                // such as thirty times 1/30 that may end just below a whole second.
                while (r.nextDue <= s.simTime + 1e-9) {
                    ++due;
                    r.nextDue += 1.0;
                }
            } else if (frame) {
                due = 1;
            }
            // Checked after nextDue has moved on, so seconds spent paused are dropped and do not
            // arrive in a burst when the flight resumes.
            if (paused && !s.switches.periodicWhilePaused) continue;
            for (unsigned i = 0; i < due; ++i) {
                // Only the ids are queued. If several replies wait together, they all show the
                // state at the time they are taken, not at the second they fell due.
                Pending p;
                p.kind = Pending::Kind::ObjectData;
                p.requestId = r.requestId;
                p.defineId = r.defineId;
                p.objectId = r.objectId;
                p.sendId = r.sendId;
                p.periodic = true;
                c->outbox.push_back(std::move(p));
            }
        }
        // Drops the oldest entries of whatever kind, once everything for this step has been
        // queued.
        cap(*c);
    }
}

}  // namespace simstandin::detail
