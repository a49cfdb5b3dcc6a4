// The per-frame flush of the request queues and the matching of created objects.

#include <algorithm>
#include <cstring>

#include <fmt/format.h>

#include "foundation/log.h"
#include "foundation/week_time.h"
#include "shell/ui_status_lines.h"
#include "simlink/sim_client.h"
#include "simlink/sim_ids.h"
#include "simlink/sim_link_internal.h"
#include "simlink/user_aircraft.h"
#include "traffic/traffic.h"

namespace {

// The record of definition 404 as it arrives.
struct NearGroundRecord {
    double altAboveGround = 0;  // feet
    double groundAltitude = 0;  // feet
    // Arrives as 64 bits and is narrowed to 32 when it is passed on in a SimMsg.
    int64_t onGround = 0;
    char atcId[32] = {};
};
// Three 8-byte fields and 32 characters give 56 bytes without padding. Replies are copied over the
// record byte by byte, so size and field order must follow definition 404.
static_assert(sizeof(NearGroundRecord) == 56);

// The simulator keeps at most this many characters of a tail number as the ATC ID.
constexpr size_t k_tailNumberLength = 12;

bool lf_sameTailNumber(std::string_view callsign, std::string_view atcId)
{
    // Shorter texts must be equal in full: "N12" does not match "N123". A 14-character callsign
    // matches an ATC ID holding its first 12, so callsigns that differ only after the 12th cannot
    // be told apart.
    return callsign.substr(0, k_tailNumberLength) == atcId.substr(0, k_tailNumberLength);
}

void lf_sendClientEvent(HANDLE h, const SimClientEvent& event)
{
    const bool flaps = event.eventId == EVT_FLAPS;
    // For flaps, control is released before the event and, if that was sent, once more after it.
    if (flaps)
        SimConnect_AIReleaseControl(h, event.objectId, REQ_RELEASE_CONTROL);
    const HRESULT result = SimConnect_TransmitClientEvent(h, event.objectId, event.eventId,
                                                          static_cast<DWORD>(event.data), GROUP_AI, 0);
    if (result != S_OK)
        gf_setStatus(fmt::format("SimConnect TransmitClientEvent: {} fails", event.eventId), true);
    else if (flaps)
        SimConnect_AIReleaseControl(h, event.objectId, REQ_RELEASE_CONTROL);
}

void lf_clearQueues()
{
    // Needs g_simConnectMutex, which lf_flushRequests holds when it calls this.
    g_positionFront->clear();
    g_simClientEvents.clear();
    g_simCreateRequests.clear();
    g_simRemoveRequests.clear();
}

}  // namespace

void lf_flushRequests()
{
    // Runs on the dispatch thread at every frame, so it must not wait for another thread that is
    // filling the queues.
    std::unique_lock lock(g_simConnectMutex, std::try_to_lock);
    if (!lock.owns_lock())
        return;  // everything waits for a later frame
    // After a connection failure the queued work is dropped, otherwise the queues would go on
    // growing unsent.
    if (g_simConnectFailed.load()) {
        lf_clearQueues();
        return;
    }
    HANDLE h = g_hSimConnect;
    const uint32_t user = g_userObjectId.load();
    // Sends 64 bytes starting at lat, so the members of PosUpdate from lat on must match
    // definition DEF_AI_POSITION in order and size. Ids up to the user's own are skipped, which
    // keeps the user aircraft from being moved.
    for (PosUpdate& p : *g_positionFront)
        if (p.objectId > user)
            SimConnect_SetDataOnSimObject(h, DEF_AI_POSITION, p.objectId, 0, 0, 64, &p.lat);
    g_positionFront->clear();

    for (const SimClientEvent& event : g_simClientEvents)
        lf_sendClientEvent(h, event);
    g_simClientEvents.clear();

    // Failed calls are told to the engine after the lock is released (the message
    // mutex is never taken while this one is held).
    std::vector<int32_t> failedActs;
    std::vector<int32_t> failedRemovals;
    for (const CreateRequest& request : g_simCreateRequests)
        if (!lf_createAiAircraft(request))
            failedActs.push_back(request.actId);
    g_simCreateRequests.clear();
    for (int32_t objectId : g_simRemoveRequests)
        if (!lf_removeAiObject(static_cast<uint32_t>(objectId)))
            failedRemovals.push_back(objectId);
    g_simRemoveRequests.clear();
    lock.unlock();

    // The same message as for a creation the simulator rejects later, so the engine has one path
    // for both.
    for (int32_t actId : failedActs) {
        SimMsg msg;
        msg.actId = actId;
        msg.type = SimMsgCreationFailed;
        gf_postSimMsg(msg);
    }
    // A failed removal is reported as removed although the object may still be in the simulator;
    // the engine does not wait for a confirmation that will not come.
    for (int32_t objectId : failedRemovals) {
        SimMsg msg;
        msg.objectId = objectId;
        msg.type = SimMsgObjectRemoved;
        gf_postSimMsg(msg);
    }
}

bool lf_createAiAircraft(const CreateRequest& request)
{
    // Called with g_simConnectMutex held. True only means that the request was sent: the simulator
    // may still reject it, which arrives as CREATE_OBJECT_FAILED in lf_onException.
    HANDLE h = g_hSimConnect;
    const std::string title(request.liveryTitle);
    if (SimConnect_AICreateNonATCAircraft(h, title.c_str(), request.callsign.c_str(), request.initPos,
                                          REQ_CREATE_AI) != S_OK) {
        gf_logLine(fmt::format("! Simcon call to create ac in sim failed, hexid:{}, liv: \"{}\", callsign: {}",
                               request.actId, title, request.callsign));
        gf_countSimConnectError();
        return false;
    }
    DWORD packetId = 0;
    // Must directly follow the create call, with nothing sent in between, or the id would belong
    // to another packet.
    if (SimConnect_GetLastSentPacketID(h, &packetId) != S_OK) {
        gf_logWarning("GetLastSentPacketID");
        // The entry is stored all the same: a later failure cannot be traced by packet id, but the
        // new object can still be matched by callsign.
        packetId = 0;
    }
    g_sentPackets.push_back(SentPacket{packetId, request.actId, request.callsign});
    return true;
}

bool lf_removeAiObject(uint32_t objectId)
{
    // Protects the user aircraft. True is returned although nothing is sent, so the caller does
    // not report a failed removal.
    if (objectId <= g_userObjectId.load()) {
        gf_logLine(fmt::format("{}!Simconnect call to remove AI ac with objectId {}", gf_utcClockText(), objectId));
        return true;
    }
    if (SimConnect_AIRemoveObject(g_hSimConnect, objectId, REQ_REMOVE_AI) != S_OK) {
        gf_logLine(fmt::format("{}!Simconnect call to remove AI ac from sim failed, id {}?", gf_utcClockText(),
                               objectId));
        gf_countSimConnectError();
        return false;
    }
    return true;
}

std::string lf_unknownObjectText(std::string_view format, int32_t objectId, const char* atcId)
{
    // The format is chosen at run time, hence fmt::runtime. Its placeholders are filled in the
    // order program name, object id, ATC ID; a null ATC ID becomes empty text.
    return fmt::format(fmt::runtime(format), "TVNK_P3D", objectId, atcId ? atcId : "");
}

HRESULT gf_requestAcInRange(int32_t radiusMetres)
{
    // Clamped before the cast, since a negative radius would turn into a huge unsigned one: -5
    // gives 0 and 250000 gives 200000.
    const auto radius = static_cast<DWORD>(std::clamp(radiusMetres, 0, k_maxInRangeRadiusMetres));
    HANDLE h = g_hSimConnect;
    const HRESULT airplanes = SimConnect_RequestDataOnSimObjectType(h, REQ_AC_IN_RANGE, DEF_NEAR_GROUND, radius,
                                                                    SIMCONNECT_SIMOBJECT_TYPE_AIRCRAFT);
    if (airplanes != S_OK)
        return airplanes;
    return SimConnect_RequestDataOnSimObjectType(h, REQ_HELI_IN_RANGE, DEF_NEAR_GROUND, radius,
                                                 SIMCONNECT_SIMOBJECT_TYPE_HELICOPTER);
}

namespace {

NearGroundRecord lf_nearGroundRecord(const SIMCONNECT_RECV_SIMOBJECT_DATA* message)
{
    NearGroundRecord record;
    // A reply shorter than the record leaves the remaining fields at their zero defaults, and a
    // longer one is cut.
    std::memcpy(&record, lf_recordData(message), std::min(sizeof record, lf_recordSize(message)));
    // An ATC ID filling all 32 characters would otherwise have no end.
    record.atcId[sizeof record.atcId - 1] = '\0';
    return record;
}

void lf_eraseId(std::vector<uint32_t>& ids, uint32_t id)
{
    auto it = std::find(ids.begin(), ids.end(), id);
    if (it == ids.end())
        return;
    *it = ids.back();
    ids.pop_back();
}

// A new object is matched to the creation whose callsign is its ATC ID; false when the
// object is not new.
bool lf_matchNewObject(uint32_t object, const NearGroundRecord& record)
{
    // Leaving the list at the first data record makes the match happen once, whether the by-type
    // reply or the reply by id comes first.
    auto added = std::find(g_newObjectIds.begin(), g_newObjectIds.end(), object);
    if (added == g_newObjectIds.end())
        return false;
    *added = g_newObjectIds.back();
    g_newObjectIds.pop_back();
    // Forgotten here too, so that the asked list holds only ids still unmatched.
    lf_eraseId(g_askedObjectIds, object);
    const std::string callsign(record.atcId);
    int32_t act = 0;
    if (!callsign.empty()) {
        // The first creation with the same tail number is taken and removed, so a second object
        // with that callsign goes to the next one.
        auto sent = std::find_if(g_sentPackets.begin(), g_sentPackets.end(),
                                 [&](const SentPacket& p) { return lf_sameTailNumber(p.callsign, callsign); });
        if (sent != g_sentPackets.end()) {
            act = sent->actId;
            *sent = std::move(g_sentPackets.back());
            g_sentPackets.pop_back();
        }
    }
    // No waiting creation fits. The object counts as handled for this record, but as it is no
    // longer new, later replies treat it as ordinary ground data.
    if (act == 0) {
        gf_logWarning(lf_unknownObjectText("just created, but not by {}, oid: {}, callsign \"{}\" unknown",
                                           static_cast<int32_t>(object), callsign.c_str()));
        return true;
    }
    lf_releaseAndFreeze(static_cast<int32_t>(object));
    SimMsg msg;
    msg.objectId = static_cast<int32_t>(object);
    msg.actId = act;
    // Acts up to 10000 are static aircraft. The unsigned comparison puts negative ids with the
    // live ones: -1 becomes 4294967295.
    const bool isStatic = static_cast<uint32_t>(act) <= 10000U;
    msg.type = isStatic ? SimMsgStaticCreated : SimMsgLiveCreated;
    msg.b = isStatic ? 0.0 : record.altAboveGround;
    gf_postSimMsg(msg);
    return true;
}

// The by-type reply lists only objects within the traffic radius. A creation farther out
// (made before the radius shrank, or a static at a park airport beyond it) would never be
// matched and its object would stay in the simulator: so, while a creation waits, every new
// object that a whole reply did not list is asked for by its id, once.
void lf_askForUnlistedNewObjects()
{
    if (g_sentPackets.empty() || g_simConnectFailed.load())
        return;
    for (uint32_t object : g_newObjectIds) {
        if (std::find(g_askedObjectIds.begin(), g_askedObjectIds.end(), object) != g_askedObjectIds.end())
            continue;
        // Marked before the request is sent, so an object whose request fails is not asked for
        // again.
        g_askedObjectIds.push_back(object);
        // Waits for the mutex, unlike the frame flush, and holds it for one request at a time.
        std::lock_guard lock(g_simConnectMutex);
        if (SimConnect_RequestDataOnSimObject(g_hSimConnect, REQ_NEW_OBJECT, DEF_NEAR_GROUND, object,
                                              SIMCONNECT_PERIOD_ONCE, 0, 0, 0, 0) != S_OK) {
            gf_logWarning("SimConnect request new object fails");
            gf_countSimConnectError();
            // Objects not yet reached stay unmarked and are tried after the next whole reply.
            return;
        }
    }
}

void lf_onInRangeObject(const SIMCONNECT_RECV_SIMOBJECT_DATA_BYTYPE* message)
{
    const uint32_t object = message->dwObjectID;
    if (object <= g_userObjectId.load())
        return;
    const NearGroundRecord record = lf_nearGroundRecord(message);
    if (lf_matchNewObject(object, record))
        return;
    // Ground data is wanted only up to 2500 feet above ground. The test for an empty ATC ID must
    // stand before back(), which is undefined on an empty view.
    if (record.altAboveGround <= 2500.0 && record.atcId[0] != '\0' && std::string_view(record.atcId).back() != '*') {
        SimMsg msg;
        msg.objectId = static_cast<int32_t>(object);
        // In a ground data message actId carries the on-ground value, not an act.
        msg.actId = static_cast<int32_t>(record.onGround);
        msg.type = SimMsgGroundData;
        msg.a = record.groundAltitude;
        msg.b = record.altAboveGround;
        gf_postSimMsg(msg);
    }
}

}  // namespace

void lf_onSimObjectDataByType(const SIMCONNECT_RECV_SIMOBJECT_DATA_BYTYPE* message)
{
    if (message == nullptr || (message->dwRequestID != REQ_AC_IN_RANGE && message->dwRequestID != REQ_HELI_IN_RANGE))
        return;
    lf_onInRangeObject(message);
    // The last entry of a reply, such as 37 of 37. Earlier, an object missing from the list might
    // still follow. Airplanes and helicopters come as separate replies, and each ends this way.
    if (message->dwentrynumber == message->dwoutof)
        lf_askForUnlistedNewObjects();
}

void lf_onNewObjectData(const SIMCONNECT_RECV_SIMOBJECT_DATA* message)
{
    if (message == nullptr || message->dwObjectID <= g_userObjectId.load())
        return;
    // The result is not needed: false just means that the by-type reply matched the object first.
    lf_matchNewObject(message->dwObjectID, lf_nearGroundRecord(message));
}
