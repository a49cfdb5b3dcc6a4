// Connection-level calls of the client API: open, close, dispatch, data definitions, system events,
// client events and notification groups.
#include "platform/simconnect/sim_state.h"

#include <cstdint>
#include <cstring>
#include <memory>

using namespace simstandin;
using namespace simstandin::detail;

namespace simstandin::detail {

// One shared world stands behind the client calls and the control calls. C++ makes the first
// construction thread-safe, but the contents are guarded only by s.mutex, which callers take
// themselves.
State& state() {
    // Never destroyed: client threads that end during process exit (a connection thread joined by a global's
    // destructor) may still call in after static destruction began.
    static State* s = new State;
    return *s;
}

// Counts the call even when it goes on to succeed, and compares that 1-based count with inclusive
// ranges: a rule with from 5 and to 6 fails the fifth and sixth call of that kind. The caller must
// hold s.mutex.
bool injectedFailure(State& s, Call call) {
    const unsigned n = ++s.callCounts[static_cast<std::size_t>(call)];
    for (const auto& r : s.failures)
        if (r.call == call && n >= r.from && n <= r.to) return true;
    return false;
}

// The handle is the connection number cast to a pointer, not an address, so it must never be
// dereferenced; the calls below cast it back and look the number up.
HANDLE handleOf(DWORD number) { return reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(number)); }

// The call is counted before the handle is checked, so a bad handle still uses up a place in a
// failure rule. The returned pointer is good only while s.mutex is held, because closing erases
// the connection.
Connection* beginCall(State& s, HANDLE handle, Call call) {
    if (injectedFailure(s, call)) return nullptr;
    const auto number = reinterpret_cast<std::uintptr_t>(handle);
    if (number == 0 || number > 0xFFFFFFFFu) return nullptr;
    auto it = s.connections.find(static_cast<DWORD>(number));
    if (it == s.connections.end() || it->second->quit) return nullptr;
    return it->second.get();
}

}  // namespace simstandin::detail

namespace {

// A message handed to the client: 8-byte aligned storage that is scribbled over and freed after the callback.
struct Delivery {
    // Whole 64-bit words give the alignment that the message structs need when the callback casts
    // the pointer.
    std::unique_ptr<std::uint64_t[]> words;
    // The message length reported to the callback; capacity is the padded byte count behind it and
    // may be larger.
    std::size_t size = 0;
    std::size_t capacity = 0;
};

Delivery prepare(const Bytes& bytes) {
    Delivery d;
    d.size = bytes.size();
    // Data messages are at least as long as their struct, so reading the struct's fields stays in bounds.
    d.capacity = std::max<std::size_t>(bytes.size(), sizeof(SIMCONNECT_RECV_SIMOBJECT_DATA));
    // Rounds up to whole words: a capacity of 61 gives (61 + 7) / 8 = 8 words, or 64 bytes.
    // Zeroing them first makes padding past the message read as 0.
    const std::size_t words = (d.capacity + 7) / 8;
    d.words = std::make_unique<std::uint64_t[]>(words);
    std::memset(d.words.get(), 0, words * 8);
    std::memcpy(d.words.get(), bytes.data(), bytes.size());
    return d;
}

// Copies the header out instead of casting, as a byte buffer promises no alignment. A message
// shorter than a header counts as not quit.
bool isQuit(const Bytes& bytes) {
    SIMCONNECT_RECV head{};
    if (bytes.size() < sizeof head) return false;
    std::memcpy(&head, bytes.data(), sizeof head);
    return head.dwID == SIMCONNECT_RECV_ID_QUIT;
}

}  // namespace

HRESULT SimConnect_Open(HANDLE* phSimConnect, const char* szName, HWND, DWORD, HANDLE, DWORD) {
    loadScenarioFromEnvironment();
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (injectedFailure(s, Call::Open)) return E_FAIL;
    if (phSimConnect == nullptr || !s.simRunning) return E_FAIL;
    auto c = std::make_unique<Connection>();
    c->number = s.nextConnection++;
    c->name = szName != nullptr ? szName : "";
    // Opening takes packet number 1, the send id used in the mismatch exception below, so the
    // first counted call afterwards is number 2.
    c->packet = 1;
    push(*c, makeOpen(s.identity));
    if (s.identity.versionMismatch)
        pushException(*c, SIMCONNECT_EXCEPTION_VERSION_MISMATCH, 1, s.identity.versionMismatchIndex);
    *phSimConnect = handleOf(c->number);
    // The handle had to be written before this, since c is empty once moved. Reading c->number in
    // the same call is fine: std::move is only a cast, and the Connection itself stays where it
    // is.
    s.connections.emplace(c->number, std::move(c));
    return S_OK;
}

// Unlike beginCall, this accepts a connection that has already quit, so a client can still close
// after the simulator ended. Messages still in the outbox go with the connection.
HRESULT SimConnect_Close(HANDLE hSimConnect) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (injectedFailure(s, Call::Close)) return E_FAIL;
    const auto number = reinterpret_cast<std::uintptr_t>(hSimConnect);
    auto it = number > 0xFFFFFFFFu ? s.connections.end() : s.connections.find(static_cast<DWORD>(number));
    if (it == s.connections.end()) return E_FAIL;
    const DWORD closed = it->first;
    s.connections.erase(it);
    if (s.switches.removeObjectsOnClose) {
        // Ids are gathered first so that the loop is not walking s.objects while removeObject
        // works on it.
        std::vector<DWORD> owned;
        for (const auto& [id, o] : s.objects)
            if (!o.isUser && o.createdBy == closed) owned.push_back(id);
        for (DWORD id : owned) removeObject(s, id);
    }
    return S_OK;
}

// Takes messages out under the lock, then runs the callbacks without it, because a callback may
// call back into this API and std::mutex is not recursive. An empty outbox gives S_OK without a
// callback.
HRESULT SimConnect_CallDispatch(HANDLE hSimConnect, DispatchProc pfcnDispatch, void* pContext) {
    State& s = state();
    std::vector<Bytes> batch;
    DWORD number = 0;
    {
        std::lock_guard lock(s.mutex);
        if (injectedFailure(s, Call::CallDispatch)) return E_FAIL;
        const auto raw = reinterpret_cast<std::uintptr_t>(hSimConnect);
        auto it = raw > 0xFFFFFFFFu ? s.connections.end() : s.connections.find(static_cast<DWORD>(raw));
        // Tests quitDelivered rather than quit: after the simulator quits, the client can still
        // fetch what is queued, up to and including the quit message.
        if (it == s.connections.end() || it->second->quitDelivered || pfcnDispatch == nullptr) return E_FAIL;
        Connection& c = *it->second;
        ++c.dispatchCalls;
        // Raised under the same lock that empties the outbox, so waitUntilDelivered cannot see an
        // empty outbox while its messages are still on their way. A count, not a flag, because
        // dispatches can nest or overlap.
        ++c.delivering;
        number = c.number;
        batch = takeOutbox(s, c, s.switches.allMessagesPerDispatch ? SIZE_MAX : 1);
    }
    // Whatever way the call ends, a waiter learns that this delivery is over.
    struct Done {
        State& s;
        DWORD number;
        ~Done() {
            {
                // Takes the lock again, which works because the first block has released it and
                // the catch block's guard is gone before unwinding gets here. The connection is
                // looked up by number since the callback may have closed it.
                std::lock_guard lock(s.mutex);
                auto it = s.connections.find(number);
                if (it != s.connections.end()) --it->second->delivering;
            }
            s.delivered.notify_all();
        }
    } done{s, number};
    for (std::size_t i = 0; i < batch.size(); ++i) {
        Delivery d = prepare(batch[i]);
        // Decided before the callback and from the batch's own copy, since the client may write
        // into the storage it is handed.
        const bool quit = isQuit(batch[i]);
        try {
            pfcnDispatch(reinterpret_cast<SIMCONNECT_RECV*>(d.words.get()), static_cast<DWORD>(d.size), pContext);
        } catch (...) {
            // What was not delivered waits for the next dispatch, ahead of anything queued meanwhile.
            std::lock_guard lock(s.mutex);
            auto it = s.connections.find(number);
            if (it != s.connections.end()) {
                if (quit) it->second->quitDelivered = true;
                // Goes backwards so that pushing to the front keeps the order: with 4 messages and
                // a throw at i = 1, batch[3] and then batch[2] are pushed, leaving 2 before 3. The
                // message that threw counts as delivered.
                for (std::size_t j = batch.size(); j > i + 1; --j) {
                    Pending p;
                    p.bytes = std::move(batch[j - 1]);
                    it->second->outbox.push_front(std::move(p));
                }
            }
            std::memset(d.words.get(), 0xDD, d.capacity);
            throw;
        }
        std::memset(d.words.get(), 0xDD, d.capacity);
        if (quit) {
            std::lock_guard lock(s.mutex);
            auto it = s.connections.find(number);
            if (it != s.connections.end()) it->second->quitDelivered = true;
        }
    }
    return S_OK;
}

HRESULT SimConnect_AddToDataDefinition(HANDLE hSimConnect, SIMCONNECT_DATA_DEFINITION_ID DefineID,
                                       const char* DatumName, const char* UnitsName, SIMCONNECT_DATATYPE DatumType,
                                       float, DWORD) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    Connection* c = beginCall(s, hSimConnect, Call::AddToDataDefinition);
    if (c == nullptr || DatumName == nullptr) return E_FAIL;
    // Other data types are refused before the packet number advances, so they leave no trace in
    // the connection.
    if (DatumType != SIMCONNECT_DATATYPE_INT64 && DatumType != SIMCONNECT_DATATYPE_FLOAT64 &&
        DatumType != SIMCONNECT_DATATYPE_STRING32 && DatumType != SIMCONNECT_DATATYPE_STRINGV)
        return E_FAIL;
    ++c->packet;
    const std::string name = DatumName;
    // An unknown name or unit is only noted as a problem; the datum is still added and the call
    // succeeds.
    if (!knownVariable(name)) problem(s, "unknown simulation variable \"" + name + "\"");
    else if (!knownUnits(name, UnitsName))
        problem(s, "units \"" + std::string(UnitsName != nullptr ? UnitsName : "(none)") + "\" do not fit \"" + name + "\"");
    // The first datum creates the definition, and later ones follow in call order.
    c->definitions[DefineID].push_back(DatumInfo{name, UnitsName != nullptr ? UnitsName : "", DatumType});
    return S_OK;
}

HRESULT SimConnect_ClearDataDefinition(HANDLE hSimConnect, SIMCONNECT_DATA_DEFINITION_ID DefineID) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    Connection* c = beginCall(s, hSimConnect, Call::ClearDataDefinition);
    if (c == nullptr) return E_FAIL;
    // Advanced before the check so that the exception carries this call's own number. The call
    // still returns S_OK; the client learns of the unknown id from its message queue.
    const DWORD send = ++c->packet;
    if (c->definitions.erase(DefineID) == 0) pushException(*c, SIMCONNECT_EXCEPTION_UNRECOGNIZED_ID, send, 1);
    return S_OK;
}

HRESULT SimConnect_SubscribeToSystemEvent(HANDLE hSimConnect, SIMCONNECT_CLIENT_EVENT_ID EventID,
                                          const char* SystemEventName) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    Connection* c = beginCall(s, hSimConnect, Call::SubscribeToSystemEvent);
    if (c == nullptr || SystemEventName == nullptr) return E_FAIL;
    ++c->packet;
    const std::string name = upper(SystemEventName);
    static const char* const kKnown[] = {"SIM", "OBJECTADDED", "OBJECTREMOVED", "FRAME", "POSITIONCHANGED",
                                         "FLIGHTLOADED", "PAUSE", "CRASHED", "SIMSTART", "SIMSTOP", "1SEC"};
    bool known = false;
    for (const char* k : kKnown) known = known || name == k;
    if (!known) problem(s, "unknown system event \"" + std::string(SystemEventName) + "\"");
    // Stored in upper case, which is how events are matched later, and stored even if unknown.
    // Subscribing again with the same id replaces the earlier name.
    c->systemEvents[EventID] = name;
    // Tells a new subscriber the current state at once, as it would otherwise hear only of the
    // next change.
    if (name == "SIM" && s.switches.simStateOnSubscribe) push(*c, makeEvent(EventID, s.flightRunning ? 1 : 0));
    return S_OK;
}

HRESULT SimConnect_UnsubscribeFromSystemEvent(HANDLE hSimConnect, SIMCONNECT_CLIENT_EVENT_ID EventID) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    Connection* c = beginCall(s, hSimConnect, Call::UnsubscribeFromSystemEvent);
    if (c == nullptr) return E_FAIL;
    const DWORD send = ++c->packet;
    if (c->systemEvents.erase(EventID) == 0) pushException(*c, SIMCONNECT_EXCEPTION_UNRECOGNIZED_ID, send, 1);
    return S_OK;
}

HRESULT SimConnect_MapClientEventToSimEvent(HANDLE hSimConnect, SIMCONNECT_CLIENT_EVENT_ID EventID,
                                            const char* EventName) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    Connection* c = beginCall(s, hSimConnect, Call::MapClientEventToSimEvent);
    if (c == nullptr || EventName == nullptr) return E_FAIL;
    ++c->packet;
    c->mappedEvents[EventID] = EventName;
    return S_OK;
}

HRESULT SimConnect_AddClientEventToNotificationGroup(HANDLE hSimConnect, SIMCONNECT_NOTIFICATION_GROUP_ID GroupID,
                                                     SIMCONNECT_CLIENT_EVENT_ID EventID, BOOL bMaskable) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    Connection* c = beginCall(s, hSimConnect, Call::AddClientEventToNotificationGroup);
    if (c == nullptr) return E_FAIL;
    const DWORD send = ++c->packet;
    // Index 2 points at the event id, the second argument after the handle. Leaving here keeps the
    // group from being created by a failed add.
    if (c->mappedEvents.count(EventID) == 0) {
        pushException(*c, SIMCONNECT_EXCEPTION_UNRECOGNIZED_ID, send, 2);
        return S_OK;
    }
    // The two lists run in parallel, one maskable flag per event at the same position, so they
    // must grow together.
    c->groups[GroupID].push_back(EventID);
    c->groupMaskable[GroupID].push_back(bMaskable != 0);
    return S_OK;
}

HRESULT SimConnect_SetNotificationGroupPriority(HANDLE hSimConnect, SIMCONNECT_NOTIFICATION_GROUP_ID GroupID,
                                                DWORD uPriority) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    Connection* c = beginCall(s, hSimConnect, Call::SetNotificationGroupPriority);
    if (c == nullptr) return E_FAIL;
    const DWORD send = ++c->packet;
    // A group exists only once an event has been added to it; a priority set earlier is reported
    // and not kept.
    if (c->groups.count(GroupID) == 0) {
        pushException(*c, SIMCONNECT_EXCEPTION_UNRECOGNIZED_ID, send, 1);
        return S_OK;
    }
    c->groupPriorities[GroupID] = uPriority;
    return S_OK;
}

// Does not advance the number itself. Calls that returned E_FAIL did not either, so after a
// failure this still gives the last accepted call.
HRESULT SimConnect_GetLastSentPacketID(HANDLE hSimConnect, DWORD* pdwSendID) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    Connection* c = beginCall(s, hSimConnect, Call::GetLastSentPacketID);
    if (c == nullptr || pdwSendID == nullptr) return E_FAIL;
    *pdwSendID = c->packet;
    return S_OK;
}
