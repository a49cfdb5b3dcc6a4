#pragma once
// The program's picture of the user's aircraft, filled on the simulator
// link's thread and read elsewhere through the once-a-second snapshot.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

// The record of definition 403 (96 bytes).
struct UserAircraft {
    double lat = 0;             // degrees
    double lon = 0;             // degrees
    double pitch = 0;           // radians
    double bank = 0;            // radians
    double heading = 0;         // true, radians
    double altitude = 0;        // feet above sea level, never negative
    double altAboveGround = 0;  // feet
    double groundSpeed = 0;     // knots
    int64_t zuluTime = 0;       // seconds since midnight UTC in the simulation
    int64_t zuluDayOfYear = 0;  // 1 = 1 January
    int64_t zuluYear = 0;
    int64_t lightStates = 0;    // light switch bit mask
};
static_assert(sizeof(UserAircraft) == 96);

// Guards g_userAircraft and g_userSnapshot: readers on other threads take a
// whole copy, so a latitude never pairs with another report's longitude.
extern std::mutex g_userAircraftMutex;
extern UserAircraft g_userAircraft;   // last reply to the user-position request
extern UserAircraft g_userSnapshot;   // the copy the traffic cycle takes once a second

// A consistent copy of g_userSnapshot for readers on any thread.
UserAircraft gf_userSnapshotCopy();
// Replaces g_userSnapshot under its lock.
void gf_setUserSnapshot(const UserAircraft& snapshot);
// A copy of g_userAircraft taken under its lock (the latest reply, not the snapshot).
UserAircraft lf_userAircraftCopy();

extern std::atomic<bool> g_userOnGround;
extern std::atomic<bool> g_userGroundKnown;
extern std::atomic<uint8_t> g_secondTick;       // 1 on every one-second reply
extern std::atomic<uint32_t> g_userObjectId;    // ids at or below it are never touched
extern std::atomic<int64_t> g_simUtcSeconds;    // simulation UTC, seconds since 1970

// Half wing span of the user aircraft in nm; empty while unknown.
extern std::mutex g_userHalfSpanMutex;
extern std::optional<double> g_userHalfSpan;
std::optional<double> gf_userHalfSpan();

// Title (at most 48 characters) and nearest stand of the user aircraft, and the
// size category of its type. Title and stand: the link's thread only.
extern std::string g_userTitle;
extern std::string g_userStandName;
extern std::atomic<int> g_userCategory;

// Failed simulator requests since the last restart.
extern std::atomic<int> g_simConnectErrorCount;

// Unless in the error state, asks for the user aircraft once; returns a copy of the
// last reply (not the reply to this request).
UserAircraft gf_requestUserAircraft();
// Asks once for the user aircraft's title and its type.
void gf_requestUserTitleAndModel();
// The once-a-second on-ground request whose replies drive the main loop's tick.
void gf_requestUserOnGround();
// Counts one failed request; from the third on: the error state and a restart.
void gf_countSimConnectError();
// The user-aircraft part of the restart reset.
void gf_resetUserAircraft();
