// The user aircraft as last reported by the simulator.

#include "simlink/user_aircraft.h"

std::mutex g_userAircraftMutex;
UserAircraft g_userAircraft;
UserAircraft g_userSnapshot;

std::atomic<bool> g_userOnGround{false};
std::atomic<bool> g_userGroundKnown{false};
std::atomic<uint8_t> g_secondTick{0};
std::atomic<uint32_t> g_userObjectId{2};
std::atomic<int64_t> g_simUtcSeconds{0};

std::mutex g_userHalfSpanMutex;
std::optional<double> g_userHalfSpan;

UserAircraft gf_userSnapshotCopy()
{
    std::lock_guard lock(g_userAircraftMutex);
    return g_userSnapshot;
}

void gf_setUserSnapshot(const UserAircraft& snapshot)
{
    std::lock_guard lock(g_userAircraftMutex);
    g_userSnapshot = snapshot;
}

std::optional<double> gf_userHalfSpan()
{
    std::lock_guard lock(g_userHalfSpanMutex);
    return g_userHalfSpan;
}
