#pragma once
// The one connection to the simulator and the thread that owns it: SimClient opens
// it, registers the program's ids, polls it every millisecond and routes every
// message to its handler; the flags below are what the rest of the program reads.

#include <atomic>
#include <cstdint>
#include <stop_token>

#include "platform/simconnect/simconnect.h"

// The connection handle; written by SimClient, used by every SimConnect call of
// the program (other threads call under g_simConnectMutex). Null after a restart.
extern std::atomic<HANDLE> g_hSimConnect;
// Copy of P3D_VERSION taken by gf_initSimConnectQueues; read by the open check.
extern std::atomic<int> g_p3dVersion;
// 1 until the first successful open of a run.
extern std::atomic<uint8_t> g_beforeSimConnect;
// The flight runs ("Sim" event data 1); cleared by QUIT, by a closed connection and by a restart.
extern std::atomic<uint8_t> g_flightRunning;
// Frames per second as the simulator reports it, sampled every 30th frame.
extern std::atomic<float> g_frameRate;
// Frame events since the last sample (SimClient thread only).
extern int g_frameCounter;

// Before the thread starts: g_p3dVersion := p3dVersion, room for 256 entries in
// the queues, the error state cleared.
void gf_initSimConnectQueues(int p3dVersion);

// Asks for the ground data of every AI aircraft within radiusMetres of the user
// (REQ_AC_IN_RANGE, definition 404): airplanes and, as the simulator keeps them
// apart, helicopters (REQ_HELI_IN_RANGE). The radius is held within 0..200 000 m,
// the simulator's limit. The caller holds g_simConnectMutex. S_OK when both
// requests were sent, else the first failure.
HRESULT gf_requestAcInRange(int32_t radiusMetres);
inline constexpr int32_t k_maxInRangeRadiusMetres = 200000;

// The connection thread's body.
void SimClient(std::stop_token stop);

// The simulator link's part of the restart reset (connection state, queues, user
// aircraft). Only while SimClient is not running.
void gf_resetSimLink();
