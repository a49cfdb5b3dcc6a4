#pragma once
// The hand-over between the traffic engine and the simulator link: the
// records of both directions, the request queues flushed on every simulator
// frame and the position double buffer.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/simconnect/simconnect.h"

// One AI creation.
struct CreateRequest {
    SIMCONNECT_DATA_INITPOSITION initPos{};
    std::string callsign;          // sent as the tail number, reported back as ATC ID
    std::string_view liveryTitle;  // view into the livery catalogue
    int32_t actId = 0;
};

// One AI position for one frame (definition 402: 64 bytes) and its object; the
// buffers hold them 32-byte aligned.
struct alignas(32) PosUpdate {
    double lat = 0;            // degrees
    double lon = 0;            // degrees
    double pitch = 0;          // radians
    double bank = 0;           // radians
    double heading = 0;        // true, radians
    double altitude = 0;       // feet
    double verticalSpeed = 0;  // feet per second
    double airspeed = 0;       // knots
    uint32_t objectId = 0;
};

// One client event for one object.
struct SimClientEvent {
    uint32_t objectId = 0;
    uint32_t eventId = 0;
    int32_t data = 0;
};

// The seven light switches of one act: 0 off, 1 on.
struct LightStates {
    int32_t nav = 0;
    int32_t beacon = 0;
    int32_t landing = 0;
    int32_t taxi = 0;
    int32_t strobes = 0;
    int32_t logo = 0;
    int32_t cabin = 0;
};

enum SimMsgType : int32_t {
    SimMsgLiveCreated = 0,
    SimMsgStaticCreated = 1,
    SimMsgObjectRemoved = 2,
    SimMsgGroundData = 3,
    SimMsgStaticCg = 4,
    SimMsgCallsignBlocked = 5,
    SimMsgCreationFailed = 6,
};

// One creation sent whose object is not known yet.
struct alignas(64) SentPacket {
    uint32_t packetId = 0;  // 0 when the packet id was not available
    int32_t actId = 0;
    std::string callsign;
};

// One message to the traffic engine.
struct SimMsg {
    int32_t objectId = 0;
    int32_t actId = 0;
    int32_t counter = 0;  // 0 when posted; the engine's own use
    int32_t type = 0;     // SimMsgType
    double a = 0;
    double b = 0;
};

// Guards every SimConnect call made outside the flush, the request queues and
// the position-buffer pointers.
extern std::mutex g_simConnectMutex;

extern std::vector<CreateRequest> g_simCreateRequests;
extern std::vector<int32_t> g_simRemoveRequests;
extern std::vector<SimClientEvent> g_simClientEvents;
extern std::vector<PosUpdate> g_positionBuffers[2];
extern std::vector<PosUpdate>* g_positionBack;   // filled by the traffic cycle
extern std::vector<PosUpdate>* g_positionFront;  // sent by the next flush

// Used only on the simulator link's thread (and by the restart reset after it ended).
extern std::vector<SentPacket> g_sentPackets;
extern std::vector<uint32_t> g_newObjectIds;  // aircraft added and not matched yet
extern std::vector<uint32_t> g_askedObjectIds;  // of those, the ones asked for by id (REQ_NEW_OBJECT)

// The link's error state: set from the third failed request on; while set the
// flush only empties the queues and no new request is sent.
extern std::atomic<bool> g_simConnectFailed;

// Producers: any thread; each takes g_simConnectMutex for the append.
void gf_queueCreation(const CreateRequest& request);
void gf_queueRemoval(int32_t objectId);
void gf_queueLightStates(int32_t objectId, const LightStates& states);
void gf_queueNavLights(int32_t objectId, int32_t value);
void gf_queueCabinLights(int32_t objectId, int32_t value);
// One client event for one object.
void gf_queueClientEvent(int32_t objectId, uint32_t eventId, int32_t data);

// Empties both position buffers under g_simConnectMutex (flight paused).
void gf_clearPositionUpdates();
// Restart reset of the queues: all emptied, the buffer pointers back to their
// start assignment, sent packets and new object ids forgotten. Only while the
// link's thread is not running.
void gf_resetSimQueues();
