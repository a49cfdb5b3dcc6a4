// Object-level calls of the client API: data requests, set data, client events and the AI calls.
#include "platform/simconnect/sim_state.h"

#include <pugixml.hpp>

#include <algorithm>
#include <filesystem>
#include <numbers>

using namespace simstandin;
using namespace simstandin::detail;

namespace {

// InitPos gives its angles in degrees while ObjectInfo holds radians, so a heading of 90 is stored
// as about 1.5708.
constexpr double kDeg = std::numbers::pi / 180.0;

// Drops earlier requests with this id as the switch says; `periodic` is the kind of the new request.
void replaceRequest(State& s, Connection& c, DWORD requestId, bool periodic) {
    // KeepAll leaves everything in place. Otherwise a new periodic request drops the periodic ones
    // with its id, and ReplaceAll drops them for a one-time request too. With an id reused under
    // ReplacePeriodic, a ONCE request leaves the running SECOND request alive, but a second SECOND
    // request takes its place.
    const auto mode = s.switches.reusedRequestId;
    if (mode == ReusedRequestId::KeepAll) return;
    if (periodic || mode == ReusedRequestId::ReplaceAll)
        std::erase_if(c.periodic, [&](const PeriodicRequest& r) { return r.requestId == requestId; });
    // Answers already queued but not yet handed out go only under ReplaceAll; in the other modes
    // the client can still receive data for the earlier request.
    if (mode == ReusedRequestId::ReplaceAll)
        std::erase_if(c.outbox, [&](const Pending& p) {
            // The kind is tested as well as the id, so a queued by-type query with the same
            // request id stays in the outbox.
            return p.kind == Pending::Kind::ObjectData && p.requestId == requestId;
        });
}

// Whatever is not the user's own object counts toward maxAiObjects, no matter which connection
// created it.
bool isAiObject(const ObjectInfo& o) { return !o.isUser; }

// Returns the path of the file that was really read, or an empty string on failure. The two output
// strings are written only once the plan node is found, so a failed call leaves them as they were.
std::string readFlightPlan(const std::string& path, std::string& departure, std::string& destination) {
    namespace fs = std::filesystem;
    // The error_code overloads of is_regular_file report trouble as false instead of throwing, so
    // a bad path ends in the empty return and not in an exception crossing the client API.
    std::error_code ec;
    fs::path file(path);
    if (!fs::is_regular_file(file, ec)) {
        // The name is tried as given first and then with the extension added: "plans/a" falls back
        // to "plans/a.pln".
        fs::path withExt(path + ".pln");
        if (!fs::is_regular_file(withExt, ec)) return {};
        file = withExt;
    }
    pugi::xml_document doc;
    if (!doc.load_file(file.c_str())) return {};
    const pugi::xml_node plan = doc.child("SimBase.Document").child("FlightPlan.FlightPlan");
    if (!plan) return {};
    // child_value gives an empty string for an absent element, so a plan without DepartureID or
    // DestinationID still loads, with that field blank.
    departure = plan.child_value("DepartureID");
    destination = plan.child_value("DestinationID");
    return file.string();
}

}  // namespace

// The calls below share one protocol: take the state mutex, let beginCall resolve the handle, and
// return E_FAIL if it yields nothing. After that a packet number is taken, and bad arguments
// return S_OK with an exception queued that carries this number and the position of the argument,
// the handle being 0. Here DefineID is 2, ObjectID 3 and Period 4.
HRESULT SimConnect_RequestDataOnSimObject(HANDLE hSimConnect, SIMCONNECT_DATA_REQUEST_ID RequestID,
                                          SIMCONNECT_DATA_DEFINITION_ID DefineID, SIMCONNECT_OBJECT_ID ObjectID,
                                          SIMCONNECT_PERIOD Period, DWORD, DWORD, DWORD, DWORD) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    Connection* c = beginCall(s, hSimConnect, Call::RequestDataOnSimObject);
    if (c == nullptr) return E_FAIL;
    const DWORD send = ++c->packet;
    if (c->definitions.count(DefineID) == 0) {
        pushException(*c, SIMCONNECT_EXCEPTION_UNRECOGNIZED_ID, send, 2);
        return S_OK;
    }
    ObjectInfo* o = findObject(s, ObjectID);
    if (o == nullptr) {
        pushException(*c, SIMCONNECT_EXCEPTION_UNRECOGNIZED_ID, send, 3);
        return S_OK;
    }
    const DWORD target = o->isUser ? SIMCONNECT_OBJECT_ID_USER : o->id;  // the user stays the user if its id changes
    // NEVER cancels by request id whatever the reuse switch says, and leaves queued answers alone.
    // It is reached only with a known definition and object, so a cancel naming an unknown one
    // gets an exception and cancels nothing.
    if (Period == SIMCONNECT_PERIOD_NEVER) {
        std::erase_if(c->periodic, [&](const PeriodicRequest& r) { return r.requestId == RequestID; });
        return S_OK;
    }
    // An unsupported period is turned away before replaceRequest runs, so earlier requests with
    // this id survive the faulty call.
    if (Period != SIMCONNECT_PERIOD_ONCE && Period != SIMCONNECT_PERIOD_SECOND &&
        Period != SIMCONNECT_PERIOD_VISUAL_FRAME && Period != SIMCONNECT_PERIOD_SIM_FRAME) {
        pushException(*c, SIMCONNECT_EXCEPTION_UNRECOGNIZED_ID, send, 4);
        return S_OK;
    }
    const bool periodic = Period != SIMCONNECT_PERIOD_ONCE;
    // Must come before the new entries are added; afterwards it would match their request id and
    // erase them too.
    replaceRequest(s, *c, RequestID, periodic);
    if (periodic)
        c->periodic.push_back(PeriodicRequest{RequestID, DefineID, target, send, Period, s.simTime + 1.0});
    // ONCE and SECOND get an answer queued at once, and this is why the periodic entry above
    // carries simTime + 1.0: requested at 20.0, it holds 21.0. The two frame periods queue nothing
    // here and exist only in the periodic list.
    if (Period == SIMCONNECT_PERIOD_ONCE || Period == SIMCONNECT_PERIOD_SECOND) {
        Pending p;
        p.kind = Pending::Kind::ObjectData;
        p.requestId = RequestID;
        p.defineId = DefineID;
        p.objectId = target;
        p.sendId = send;
        p.periodic = periodic;
        c->outbox.push_back(std::move(p));
    }
    return S_OK;
}

HRESULT SimConnect_RequestDataOnSimObjectType(HANDLE hSimConnect, SIMCONNECT_DATA_REQUEST_ID RequestID,
                                              SIMCONNECT_DATA_DEFINITION_ID DefineID, DWORD dwRadiusMeters,
                                              SIMCONNECT_SIMOBJECT_TYPE type) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    Connection* c = beginCall(s, hSimConnect, Call::RequestDataOnSimObjectType);
    if (c == nullptr) return E_FAIL;
    const DWORD send = ++c->packet;
    if (c->definitions.count(DefineID) == 0) {
        pushException(*c, SIMCONNECT_EXCEPTION_UNRECOGNIZED_ID, send, 2);
        return S_OK;
    }
    // The limit itself is allowed; only a larger radius is out of bounds.
    if (dwRadiusMeters > s.switches.maxByTypeRadiusMetres) {
        pushException(*c, SIMCONNECT_EXCEPTION_OUT_OF_BOUNDS, send, 3);
        return S_OK;
    }
    // Only the query is queued. No object is looked up here, and replaceRequest is not called, so
    // reusing a request id drops nothing.
    Pending p;
    p.kind = Pending::Kind::ByType;
    p.requestId = RequestID;
    p.defineId = DefineID;
    p.radiusMetres = dwRadiusMeters;
    p.objectType = type;
    p.sendId = send;
    c->outbox.push_back(std::move(p));
    return S_OK;
}

HRESULT SimConnect_SetDataOnSimObject(HANDLE hSimConnect, SIMCONNECT_DATA_DEFINITION_ID DefineID,
                                      SIMCONNECT_OBJECT_ID ObjectID, DWORD, DWORD ArrayCount, DWORD cbUnitSize,
                                      void* pDataSet) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    Connection* c = beginCall(s, hSimConnect, Call::SetDataOnSimObject);
    // A null data pointer fails before the packet number is raised, so such a call uses up no send
    // id.
    if (c == nullptr || pDataSet == nullptr) return E_FAIL;
    const DWORD send = ++c->packet;
    auto def = c->definitions.find(DefineID);
    if (def == c->definitions.end()) {
        pushException(*c, SIMCONNECT_EXCEPTION_UNRECOGNIZED_ID, send, 1);
        return S_OK;
    }
    ObjectInfo* o = findObject(s, ObjectID);
    if (o == nullptr) {
        pushException(*c, SIMCONNECT_EXCEPTION_UNRECOGNIZED_ID, send, 2);
        return S_OK;
    }
    const unsigned size = recordSize(def->second);
    // The record must have exactly the size of the definition, which is only possible without
    // variable-length data. ArrayCount 0 and 1 both mean one record. If both the count and the
    // unit size are wrong, the count is reported, as argument 4.
    if (hasVariableLength(def->second) || cbUnitSize != size || ArrayCount > 1) {
        pushException(*c, SIMCONNECT_EXCEPTION_INVALID_DATA_SIZE, send, ArrayCount > 1 ? 4 : 5);
        return S_OK;
    }
    const auto* record = static_cast<const std::uint8_t*>(pDataSet);
    // The first set for a definition creates its entry. Later ones overwrite the bytes but keep
    // raising count, so count is the number of accepted sets and bytes is the last one.
    SetDataRecord& rec = o->setData[DefineID];
    rec.bytes.assign(record, record + size);
    applyRecord(s, *o, def->second, record, rec.values);
    ++rec.count;
    // Runs after applyRecord so that the trace is taken from the updated object. The name is
    // upper-cased first, so a definition spelled "Plane Latitude" matches as well.
    if (std::any_of(def->second.begin(), def->second.end(), [](const DatumInfo& d) { return upper(d.name) == "PLANE LATITUDE"; }))
        recordTrace(s, *o);
    return S_OK;
}

HRESULT SimConnect_TransmitClientEvent(HANDLE hSimConnect, SIMCONNECT_OBJECT_ID ObjectID,
                                       SIMCONNECT_CLIENT_EVENT_ID EventID, DWORD dwData,
                                       SIMCONNECT_NOTIFICATION_GROUP_ID GroupID, DWORD Flags) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    Connection* c = beginCall(s, hSimConnect, Call::TransmitClientEvent);
    if (c == nullptr) return E_FAIL;
    const DWORD send = ++c->packet;
    // The event is checked before the object, so if both are unknown only argument 2 is reported.
    auto mapped = c->mappedEvents.find(EventID);
    if (mapped == c->mappedEvents.end()) {
        pushException(*c, SIMCONNECT_EXCEPTION_UNRECOGNIZED_ID, send, 2);
        return S_OK;
    }
    ObjectInfo* o = findObject(s, ObjectID);
    if (o == nullptr) {
        pushException(*c, SIMCONNECT_EXCEPTION_UNRECOGNIZED_ID, send, 1);
        return S_OK;
    }
    // Stores the id of the object that was found rather than the ObjectID passed in, along with
    // the event name mapped by this connection, since event ids belong to a connection.
    const ClientEventRecord rec{c->number, o->id, EventID, mapped->second, dwData, GroupID, Flags};
    // Switching records off saves only the two logs; the event still takes effect on the object
    // below.
    if (s.keepRecords) {
        o->events.push_back(rec);
        s.events.push_back(rec);
    }
    applyClientEvent(*o, mapped->second, dwData);
    return S_OK;
}

HRESULT SimConnect_AICreateNonATCAircraft(HANDLE hSimConnect, const char* szContainerTitle,
                                          const char* szTailNumber, SIMCONNECT_DATA_INITPOSITION InitPos,
                                          SIMCONNECT_DATA_REQUEST_ID RequestID) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    Connection* c = beginCall(s, hSimConnect, Call::AICreateNonATCAircraft);
    if (c == nullptr || szContainerTitle == nullptr || szTailNumber == nullptr) return E_FAIL;
    const DWORD send = ++c->packet;
    const std::string title = szContainerTitle;
    // Titles must match exactly, including case.
    auto installed = std::find_if(s.titles.begin(), s.titles.end(),
                                  [&](const InstalledTitle& t) { return t.title == title; });
    if (installed == s.titles.end()) {
        pushException(*c, SIMCONNECT_EXCEPTION_CREATE_OBJECT_FAILED, send, 1);
        return S_OK;
    }
    // Counted before an id is allocated, so a refused creation uses none up. With maxAiObjects at
    // 2 and two such objects present, the third is refused; 0 refuses every creation.
    const auto aiCount = static_cast<unsigned>(std::count_if(s.objects.begin(), s.objects.end(),
                                                             [](const auto& p) { return isAiObject(p.second); }));
    if (aiCount >= s.switches.maxAiObjects) {
        pushException(*c, SIMCONNECT_EXCEPTION_TOO_MANY_OBJECTS, send, 0);
        return S_OK;
    }
    syncUserObject(s);
    ObjectInfo o;
    o.id = allocateObjectId(s);
    o.type = installed->type;
    o.createdBy = c->number;
    o.createRequestId = RequestID;
    o.title = title;
    o.model = installed->model;
    // A long tail number is cut, not refused: with a limit of 12, "N123456789ABCD" becomes
    // "N123456789AB".
    o.atcId = std::string(szTailNumber).substr(0, s.switches.maxTailNumberLength);
    o.staticCg = installed->staticCg;
    o.staticPitch = installed->staticPitch;
    o.lat = InitPos.Latitude;
    o.lon = InitPos.Longitude;
    // On the ground the altitude passed in is ignored and the object rests its static CG height
    // above the terrain: 433 with a static CG of 8 gives 441.
    o.altitude = InitPos.OnGround != 0 ? terrainAt(s, o.lat, o.lon) + o.staticCg : InitPos.Altitude;
    o.pitch = InitPos.Pitch * kDeg;
    o.bank = InitPos.Bank * kDeg;
    o.heading = InitPos.Heading * kDeg;
    o.airspeed = InitPos.Airspeed;
    // The id and type are copied out because o is moved into the map before the messages are
    // built.
    const DWORD id = o.id;
    const auto type = o.type;
    s.objects.emplace(id, std::move(o));
    // The added notice can be suppressed, but the assigned id is sent either way. When both go
    // out, the notice is pushed first.
    if (!takeDroppedObjectAdded(s))
        pushAddRemove(s, true, id, reportedType(s, type));
    push(*c, makeAssignedId(RequestID, id));
    return S_OK;
}

HRESULT SimConnect_AIReleaseControl(HANDLE hSimConnect, SIMCONNECT_OBJECT_ID ObjectID,
                                    SIMCONNECT_DATA_REQUEST_ID) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    Connection* c = beginCall(s, hSimConnect, Call::AIReleaseControl);
    if (c == nullptr) return E_FAIL;
    const DWORD send = ++c->packet;
    ObjectInfo* o = findObject(s, ObjectID);
    if (o == nullptr) pushException(*c, SIMCONNECT_EXCEPTION_UNRECOGNIZED_ID, send, 1);
    else if (o->isUser) pushException(*c, SIMCONNECT_EXCEPTION_OPERATION_INVALID_FOR_OBJECT_TYPE, send, 1);
    else {
        // The object stays in the world and only its flag and counter change; a repeated release
        // raises the counter again. Unlike removal, this does not compare createdBy.
        o->released = true;
        ++o->releaseCount;
    }
    return S_OK;
}

HRESULT SimConnect_AIRemoveObject(HANDLE hSimConnect, SIMCONNECT_OBJECT_ID ObjectID, SIMCONNECT_DATA_REQUEST_ID) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    Connection* c = beginCall(s, hSimConnect, Call::AIRemoveObject);
    if (c == nullptr) return E_FAIL;
    const DWORD send = ++c->packet;
    // The order of the tests matters: the null check guards the later ones, and removal is reached
    // only for an object that is not the user's and was created by this connection.
    ObjectInfo* o = findObject(s, ObjectID);
    if (o == nullptr) pushException(*c, SIMCONNECT_EXCEPTION_UNRECOGNIZED_ID, send, 1);
    else if (o->isUser) pushException(*c, SIMCONNECT_EXCEPTION_OPERATION_INVALID_FOR_OBJECT_TYPE, send, 1);
    // Only the creator may remove an object; the documentation names no exception for the others.
    else if (o->createdBy != c->number) pushException(*c, SIMCONNECT_EXCEPTION_UNRECOGNIZED_ID, send, 1);
    else removeObject(s, o->id);
    return S_OK;
}

HRESULT SimConnect_AISetAircraftFlightPlan(HANDLE hSimConnect, SIMCONNECT_OBJECT_ID ObjectID,
                                           const char* szFlightPlanPath, SIMCONNECT_DATA_REQUEST_ID) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    Connection* c = beginCall(s, hSimConnect, Call::AISetAircraftFlightPlan);
    if (c == nullptr || szFlightPlanPath == nullptr) return E_FAIL;
    const DWORD send = ++c->packet;
    ObjectInfo* o = findObject(s, ObjectID);
    if (o == nullptr) {
        pushException(*c, SIMCONNECT_EXCEPTION_UNRECOGNIZED_ID, send, 1);
        return S_OK;
    }
    if (o->isUser) {
        pushException(*c, SIMCONNECT_EXCEPTION_OPERATION_INVALID_FOR_OBJECT_TYPE, send, 1);
        return S_OK;
    }
    // Filled as locals and copied to the object only after a successful load, so a failed call
    // keeps the previous plan and does not raise flightPlanCount.
    std::string departure, destination;
    const std::string found = readFlightPlan(szFlightPlanPath, departure, destination);
    if (found.empty()) {
        pushException(*c, SIMCONNECT_EXCEPTION_LOAD_FLIGHTPLAN_FAILED, send, 2);
        return S_OK;
    }
    o->flightPlanPath = found;
    o->flightPlanDeparture = departure;
    o->flightPlanDestination = destination;
    ++o->flightPlanCount;
    return S_OK;
}
