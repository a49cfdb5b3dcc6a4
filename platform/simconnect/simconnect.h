#pragma once
// The simulator's client API as the program calls it: our own declarations of the calls, ids, record layouts
// and message kinds the program uses. Behind it stands an in-process stand-in simulator (sim_control.h is
// its control side for tests and the run command).
//
// Contract, as the program may rely on it:
// - Every call returns S_OK when the request was accepted and sent; E_FAIL for an unknown or closed handle,
//   a connection after QUIT, a null pointer where a text or buffer is needed, or an injected failure.
//   Problems the simulator finds later (unknown ids, wrong sizes, refused creations...) arrive as
//   SIMCONNECT_RECV_EXCEPTION messages whose dwSendID is the packet id of the call that caused them.
// - Every accepted call except CallDispatch, GetLastSentPacketID and Close sends one packet; the packet counter
//   is per connection (Open sends packet 1) and GetLastSentPacketID returns the last one sent.
// - SimConnect_CallDispatch delivers the next waiting message, if any, by calling the dispatch procedure on the
//   calling thread, inside the call; never on another thread, never later (a test switch of the stand-in makes
//   it deliver every message waiting). A message pointer is valid only during its callback: copy what you need
//   (memcpy a record out of &dwData, do not keep the pointer). An exception thrown by the callback leaves
//   CallDispatch; messages not yet delivered stay queued for the next call. After QUIT has been delivered
//   CallDispatch returns E_FAIL.
// - A data record (SIMCONNECT_RECV_SIMOBJECT_DATA and _BYTYPE) starts at &dwData, byte offset 40 of the
//   message; it holds the data of the definition in the order they were added, packed without gaps:
//   INT64 and FLOAT64 take 8 bytes, STRING32 32 bytes (at most 31 characters and a NUL), STRINGV the text and
//   one NUL (read it only up to cbData).
// - Calls on one connection may come from several threads at once; the library serialises them.

#include <cstdint>

using HRESULT = std::int32_t;
using DWORD = std::uint32_t;
using BOOL = std::int32_t;
using HANDLE = void*;
using HWND = void*;

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);

// Ids the client chooses (plain 32-bit numbers).
using SIMCONNECT_DATA_DEFINITION_ID = DWORD;
using SIMCONNECT_DATA_REQUEST_ID = DWORD;
using SIMCONNECT_CLIENT_EVENT_ID = DWORD;
using SIMCONNECT_NOTIFICATION_GROUP_ID = DWORD;
using SIMCONNECT_OBJECT_ID = DWORD;

inline constexpr DWORD SIMCONNECT_UNUSED = 0xFFFFFFFFu;
inline constexpr SIMCONNECT_OBJECT_ID SIMCONNECT_OBJECT_ID_USER = 0;  // the user aircraft, whatever its real id
inline constexpr DWORD SIMCONNECT_GROUP_PRIORITY_HIGHEST = 1;

// Message kinds (dwID of SIMCONNECT_RECV). Numbers 10, 11 and 13 to 15 exist but are not used by the program.
enum SIMCONNECT_RECV_ID : DWORD {
    SIMCONNECT_RECV_ID_NULL = 0,
    SIMCONNECT_RECV_ID_EXCEPTION = 1,
    SIMCONNECT_RECV_ID_OPEN = 2,
    SIMCONNECT_RECV_ID_QUIT = 3,
    SIMCONNECT_RECV_ID_EVENT = 4,
    SIMCONNECT_RECV_ID_EVENT_OBJECT_ADDREMOVE = 5,
    SIMCONNECT_RECV_ID_EVENT_FILENAME = 6,
    SIMCONNECT_RECV_ID_EVENT_FRAME = 7,
    SIMCONNECT_RECV_ID_SIMOBJECT_DATA = 8,
    SIMCONNECT_RECV_ID_SIMOBJECT_DATA_BYTYPE = 9,
    SIMCONNECT_RECV_ID_ASSIGNED_OBJECT_ID = 12,
    SIMCONNECT_RECV_ID_CLIENT_DATA = 16,
};

// Datum types of AddToDataDefinition (only these are supported; others make the call return E_FAIL).
enum SIMCONNECT_DATATYPE : DWORD {
    SIMCONNECT_DATATYPE_INT64 = 2,
    SIMCONNECT_DATATYPE_FLOAT64 = 4,
    SIMCONNECT_DATATYPE_STRING32 = 6,
    SIMCONNECT_DATATYPE_STRINGV = 11,
};

// Periods of RequestDataOnSimObject. NEVER ends an earlier request with the same request id.
enum SIMCONNECT_PERIOD : DWORD {
    SIMCONNECT_PERIOD_NEVER = 0,
    SIMCONNECT_PERIOD_ONCE = 1,
    SIMCONNECT_PERIOD_VISUAL_FRAME = 2,
    SIMCONNECT_PERIOD_SIM_FRAME = 3,
    SIMCONNECT_PERIOD_SECOND = 4,
};

// Object kinds (eObjType of the add/remove message; the type filter of RequestDataOnSimObjectType). Aircraft
// are airplanes only: rotorcraft are helicopters.
enum SIMCONNECT_SIMOBJECT_TYPE : DWORD {
    SIMCONNECT_SIMOBJECT_TYPE_AIRCRAFT = 2,
    SIMCONNECT_SIMOBJECT_TYPE_HELICOPTER = 3,
};

// Exception numbers (dwException). The simulator may send other numbers too.
enum SIMCONNECT_EXCEPTION : DWORD {
    SIMCONNECT_EXCEPTION_NONE = 0,
    SIMCONNECT_EXCEPTION_UNRECOGNIZED_ID = 3,
    SIMCONNECT_EXCEPTION_VERSION_MISMATCH = 5,
    SIMCONNECT_EXCEPTION_TOO_MANY_OBJECTS = 11,
    SIMCONNECT_EXCEPTION_INVALID_DATA_SIZE = 19,
    SIMCONNECT_EXCEPTION_CREATE_OBJECT_FAILED = 22,
    SIMCONNECT_EXCEPTION_LOAD_FLIGHTPLAN_FAILED = 23,
    SIMCONNECT_EXCEPTION_OPERATION_INVALID_FOR_OBJECT_TYPE = 24,
    SIMCONNECT_EXCEPTION_OUT_OF_BOUNDS = 31,
};

// ---- Received messages. Every message starts with SIMCONNECT_RECV; dwSize is the whole message in bytes.

struct SIMCONNECT_RECV {
    DWORD dwSize;
    DWORD dwVersion;
    DWORD dwID;  // SIMCONNECT_RECV_ID
};

struct SIMCONNECT_RECV_EXCEPTION : SIMCONNECT_RECV {
    DWORD dwException;  // SIMCONNECT_EXCEPTION
    DWORD dwSendID;     // packet id of the call that caused it (0 when no call did)
    DWORD dwIndex;      // number of the faulty argument of that call, counted from 1 after the handle; 0 = none
};

struct SIMCONNECT_RECV_OPEN : SIMCONNECT_RECV {
    char szApplicationName[256];  // NUL-terminated UTF-8
    DWORD dwApplicationVersionMajor;
    DWORD dwApplicationVersionMinor;
    DWORD dwApplicationBuildMajor;
    DWORD dwApplicationBuildMinor;
    DWORD dwSimConnectVersionMajor;
    DWORD dwSimConnectVersionMinor;
    DWORD dwSimConnectBuildMajor;
    DWORD dwSimConnectBuildMinor;
};

struct SIMCONNECT_RECV_QUIT : SIMCONNECT_RECV {};

struct SIMCONNECT_RECV_EVENT : SIMCONNECT_RECV {
    DWORD uGroupID;  // SIMCONNECT_UNUSED for system events
    DWORD uEventID;  // the client's event id (the id given when subscribing or mapping)
    DWORD dwData;    // "Sim": 1 running, 0 stopped; add/remove: the object id
};

struct SIMCONNECT_RECV_EVENT_OBJECT_ADDREMOVE : SIMCONNECT_RECV_EVENT {
    SIMCONNECT_SIMOBJECT_TYPE eObjType;
};

struct SIMCONNECT_RECV_EVENT_FILENAME : SIMCONNECT_RECV_EVENT {
    char szFileName[260];  // NUL-terminated
    DWORD dwFlags;
};

struct SIMCONNECT_RECV_EVENT_FRAME : SIMCONNECT_RECV_EVENT {
    float fFrameRate;
    float fSimSpeed;
};

struct SIMCONNECT_RECV_SIMOBJECT_DATA : SIMCONNECT_RECV {
    DWORD dwRequestID;
    DWORD dwObjectID;     // the object's real id (also for requests made with SIMCONNECT_OBJECT_ID_USER)
    DWORD dwDefineID;
    DWORD dwFlags;
    DWORD dwentrynumber;  // by-type replies: 1..dwoutof; other replies: 1
    DWORD dwoutof;        // by-type replies: number of objects in the reply; other replies: 1
    DWORD dwDefineCount;  // number of data in the record
    DWORD dwData;         // first 4 bytes of the record (offset 40); the record continues past the struct
};

struct SIMCONNECT_RECV_SIMOBJECT_DATA_BYTYPE : SIMCONNECT_RECV_SIMOBJECT_DATA {};

struct SIMCONNECT_RECV_CLIENT_DATA : SIMCONNECT_RECV_SIMOBJECT_DATA {};

struct SIMCONNECT_RECV_ASSIGNED_OBJECT_ID : SIMCONNECT_RECV {
    DWORD dwRequestID;
    DWORD dwObjectID;
};

// Initial position of an AI creation.
struct SIMCONNECT_DATA_INITPOSITION {
    double Latitude;   // degrees
    double Longitude;  // degrees
    double Altitude;   // feet; ignored when OnGround is 1 (the object is put on the ground)
    double Pitch;      // degrees
    double Bank;       // degrees
    double Heading;    // degrees, true
    DWORD OnGround;    // 1 = place on the ground
    DWORD Airspeed;    // knots
};

using DispatchProc = void (*)(SIMCONNECT_RECV* pData, DWORD cbData, void* pContext);

// ---- Calls. ObjectID SIMCONNECT_OBJECT_ID_USER (0) names the user aircraft wherever an object is named.

// Fails (E_FAIL, *phSimConnect untouched) while the simulator does not run. On success the first message
// waiting is SIMCONNECT_RECV_OPEN. hWnd, UserEventWin32 and hEventHandle are not used by the stand-in.
HRESULT SimConnect_Open(HANDLE* phSimConnect, const char* szName, HWND hWnd, DWORD UserEventWin32,
                        HANDLE hEventHandle, DWORD ConfigIndex);
HRESULT SimConnect_Close(HANDLE hSimConnect);
HRESULT SimConnect_CallDispatch(HANDLE hSimConnect, DispatchProc pfcnDispatch, void* pContext);

// UnitsName may be null (strings). fEpsilon and DatumID are accepted and not used.
HRESULT SimConnect_AddToDataDefinition(HANDLE hSimConnect, SIMCONNECT_DATA_DEFINITION_ID DefineID,
                                       const char* DatumName, const char* UnitsName,
                                       SIMCONNECT_DATATYPE DatumType, float fEpsilon, DWORD DatumID);
HRESULT SimConnect_ClearDataDefinition(HANDLE hSimConnect, SIMCONNECT_DATA_DEFINITION_ID DefineID);

// System events: "Sim" (sent at once with the current state on subscribing), "ObjectAdded", "ObjectRemoved",
// "Frame", "PositionChanged", "FlightLoaded" (arrives as a file-name message).
HRESULT SimConnect_SubscribeToSystemEvent(HANDLE hSimConnect, SIMCONNECT_CLIENT_EVENT_ID EventID,
                                          const char* SystemEventName);
HRESULT SimConnect_UnsubscribeFromSystemEvent(HANDLE hSimConnect, SIMCONNECT_CLIENT_EVENT_ID EventID);

HRESULT SimConnect_MapClientEventToSimEvent(HANDLE hSimConnect, SIMCONNECT_CLIENT_EVENT_ID EventID,
                                            const char* EventName);
HRESULT SimConnect_AddClientEventToNotificationGroup(HANDLE hSimConnect, SIMCONNECT_NOTIFICATION_GROUP_ID GroupID,
                                                     SIMCONNECT_CLIENT_EVENT_ID EventID, BOOL bMaskable);
HRESULT SimConnect_SetNotificationGroupPriority(HANDLE hSimConnect, SIMCONNECT_NOTIFICATION_GROUP_ID GroupID,
                                                DWORD uPriority);

// ONCE: answered at the next dispatch, in request order. SECOND: one reply per simulated second (the first at
// the next dispatch). VISUAL_FRAME / SIM_FRAME: one reply per frame. Flags, origin, interval, limit: pass 0.
// A periodic request ends silently when its object leaves; a ONCE reply for an object gone meanwhile is
// exception 3.
HRESULT SimConnect_RequestDataOnSimObject(HANDLE hSimConnect, SIMCONNECT_DATA_REQUEST_ID RequestID,
                                          SIMCONNECT_DATA_DEFINITION_ID DefineID, SIMCONNECT_OBJECT_ID ObjectID,
                                          SIMCONNECT_PERIOD Period, DWORD Flags, DWORD origin, DWORD interval,
                                          DWORD limit);
// Answered at the next dispatch: one BYTYPE message per object of the type within the radius of the user
// aircraft (the user included, first), numbered 1..n of n. A radius above 200 000 m gets exception 31
// (OUT_OF_BOUNDS, index 3) and no data.
HRESULT SimConnect_RequestDataOnSimObjectType(HANDLE hSimConnect, SIMCONNECT_DATA_REQUEST_ID RequestID,
                                              SIMCONNECT_DATA_DEFINITION_ID DefineID, DWORD dwRadiusMeters,
                                              SIMCONNECT_SIMOBJECT_TYPE type);
// cbUnitSize must be the definition's record size (else exception 19); ArrayCount 0 counts as one record.
HRESULT SimConnect_SetDataOnSimObject(HANDLE hSimConnect, SIMCONNECT_DATA_DEFINITION_ID DefineID,
                                      SIMCONNECT_OBJECT_ID ObjectID, DWORD Flags, DWORD ArrayCount,
                                      DWORD cbUnitSize, void* pDataSet);
HRESULT SimConnect_TransmitClientEvent(HANDLE hSimConnect, SIMCONNECT_OBJECT_ID ObjectID,
                                       SIMCONNECT_CLIENT_EVENT_ID EventID, DWORD dwData,
                                       SIMCONNECT_NOTIFICATION_GROUP_ID GroupID, DWORD Flags);

// Known title: the object gets the next id above the user's and every existing one, its "ATC ID" is the tail
// number (at most 12 characters: a longer one is cut); "ObjectAdded" and ASSIGNED_OBJECT_ID follow. Unknown
// title: exception 22.
HRESULT SimConnect_AICreateNonATCAircraft(HANDLE hSimConnect, const char* szContainerTitle,
                                          const char* szTailNumber, SIMCONNECT_DATA_INITPOSITION InitPos,
                                          SIMCONNECT_DATA_REQUEST_ID RequestID);
HRESULT SimConnect_AIReleaseControl(HANDLE hSimConnect, SIMCONNECT_OBJECT_ID ObjectID,
                                    SIMCONNECT_DATA_REQUEST_ID RequestID);
// Removes an object this connection created; "ObjectRemoved" follows. Any other object gets exception 3 and
// stays (24 for the user aircraft).
HRESULT SimConnect_AIRemoveObject(HANDLE hSimConnect, SIMCONNECT_OBJECT_ID ObjectID,
                                  SIMCONNECT_DATA_REQUEST_ID RequestID);
// The path may be given with or without ".pln"; a file that is not a flight plan gives exception 23.
HRESULT SimConnect_AISetAircraftFlightPlan(HANDLE hSimConnect, SIMCONNECT_OBJECT_ID ObjectID,
                                           const char* szFlightPlanPath, SIMCONNECT_DATA_REQUEST_ID RequestID);
HRESULT SimConnect_GetLastSentPacketID(HANDLE hSimConnect, DWORD* pdwSendID);
