#pragma once
// Handlers and steps of the simulator link that run on its thread; shared between
// the link's files and reachable by its tests.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/simconnect/simconnect.h"
#include "simlink/sim_queues.h"
#include "simlink/user_aircraft.h"

// Routes one message; the dispatch procedure given to SimConnect_CallDispatch.
void lf_dispatch(SIMCONNECT_RECV* message, DWORD size, void* context);
// Delivers every message waiting (up to a bound); the result of the last call.
HRESULT gf_dispatchWaiting();
void lf_onOpen(const SIMCONNECT_RECV_OPEN* open);
void lf_onException(const SIMCONNECT_RECV_EXCEPTION* exception);
void lf_onEvent(const SIMCONNECT_RECV_EVENT* event);
// Undoes the set-up, closes the connection and asks for the exit unless one runs.
void lf_closeSimConnect();
// Registers every definition, event and the group on g_hSimConnect.
HRESULT lf_setUpSimConnect();

// The per-frame flush of the request queues.
void lf_flushRequests();
// False when the call failed (the act then gets no object).
bool lf_createAiAircraft(const CreateRequest& request);
// False when the call was made and failed.
bool lf_removeAiObject(uint32_t objectId);
void lf_onSimObjectDataByType(const SIMCONNECT_RECV_SIMOBJECT_DATA_BYTYPE* message);
// The reply about one new object asked for by id (REQ_NEW_OBJECT).
void lf_onNewObjectData(const SIMCONNECT_RECV_SIMOBJECT_DATA* message);
std::string lf_unknownObjectText(std::string_view format, int32_t objectId, const char* atcId);
// Under g_simConnectMutex: releases AI control at once and queues the three freezes.
void lf_releaseAndFreeze(int32_t objectId);

// Replies of the user-aircraft requests and of the static CG request.
void lf_onSimObjectData(const SIMCONNECT_RECV_SIMOBJECT_DATA* message);
void lf_onUserTitle(const SIMCONNECT_RECV_SIMOBJECT_DATA* message);
void lf_onUserModel(const SIMCONNECT_RECV_SIMOBJECT_DATA* message);
// Stores the user's stand as the park airport's reserved stand.
void lf_reserveUserStand();

// The record of a data reply starts at &dwData; its length is what the message holds past it.
inline const uint8_t* lf_recordData(const SIMCONNECT_RECV_SIMOBJECT_DATA* message)
{
    return reinterpret_cast<const uint8_t*>(&message->dwData);
}
inline size_t lf_recordSize(const SIMCONNECT_RECV_SIMOBJECT_DATA* message)
{
    const size_t offset = static_cast<size_t>(lf_recordData(message) - reinterpret_cast<const uint8_t*>(message));
    return message->dwSize > offset ? message->dwSize - offset : 0;
}

// Per-connection facts kept by the dispatch (SimClient thread; readable anywhere).
void gf_simConnectionOpened();   // a new connection: both facts below cleared
bool gf_simQuitReceived();       // the simulator sent QUIT on this connection
bool gf_simFlightSeenRunning();  // a "Sim" event reported the flight running on this connection
