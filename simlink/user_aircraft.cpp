// The user aircraft as last reported by the simulator, its requests and the
// request error counter.

#include "simlink/user_aircraft.h"

#include <fmt/format.h>

#include "foundation/log.h"
#include "shell/app_exit.h"
#include "shell/ui_status_lines.h"
#include "simlink/sim_client.h"
#include "simlink/sim_ids.h"
#include "simlink/sim_link_internal.h"
#include "simlink/sim_queues.h"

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

std::string g_userTitle;
std::string g_userStandName;
std::atomic<int> g_userCategory{0};
std::atomic<int> g_simConnectErrorCount{0};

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

UserAircraft gf_requestUserAircraft()
{
    if (!g_simConnectFailed.load()) {
        std::lock_guard lock(g_simConnectMutex);
        if (SimConnect_RequestDataOnSimObject(g_hSimConnect, REQ_USER_POSITION, DEF_USER_AIRCRAFT,
                                              SIMCONNECT_OBJECT_ID_USER, SIMCONNECT_PERIOD_ONCE, 0, 0, 0,
                                              0) != S_OK) {
            gf_logWarning("SimConnect request user ac position fails");
            gf_countSimConnectError();
        }
    }
    return lf_userAircraftCopy();
}

UserAircraft lf_userAircraftCopy()
{
    std::lock_guard lock(g_userAircraftMutex);
    return g_userAircraft;
}

void gf_requestUserTitleAndModel()
{
    std::lock_guard lock(g_simConnectMutex);
    if (SimConnect_RequestDataOnSimObject(g_hSimConnect, REQ_USER_TITLE, DEF_USER_TITLE, SIMCONNECT_OBJECT_ID_USER,
                                          SIMCONNECT_PERIOD_ONCE, 0, 0, 0, 0) != S_OK) {
        gf_logWarning("SimConnect request user ac title fails");
        gf_countSimConnectError();
    }
    if (SimConnect_RequestDataOnSimObject(g_hSimConnect, REQ_USER_MODEL, DEF_USER_MODEL, SIMCONNECT_OBJECT_ID_USER,
                                          SIMCONNECT_PERIOD_ONCE, 0, 0, 0, 0) != S_OK) {
        gf_logWarning("SimConnect reques user ac model fails");
        gf_countSimConnectError();
    }
}

void gf_requestUserOnGround()
{
    std::lock_guard lock(g_simConnectMutex);
    if (SimConnect_RequestDataOnSimObject(g_hSimConnect, REQ_USER_ON_GROUND, DEF_USER_ON_GROUND,
                                          SIMCONNECT_OBJECT_ID_USER, SIMCONNECT_PERIOD_SECOND, 0, 0, 0,
                                          0) != S_OK) {
        gf_logWarning("SimConnect request ac gnd/air fails");
        gf_countSimConnectError();
    }
}

void gf_countSimConnectError()
{
    const int count = ++g_simConnectErrorCount;
    if (count < 3)
        return;
    gf_setStatus(fmt::format("SimConnect request error {}, see Log.txt", count), true);
    g_simConnectFailed = true;
    gf_requestExit(ExitReason::RESTART, 10);
}
