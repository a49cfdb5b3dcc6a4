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

// Holds the shared state of the user aircraft and sends the requests that refresh it. A request
// only asks: the reply is stored later on the link's thread, so the getters return what earlier
// replies left. Structs are copied whole under their mutex, while single values are atomics.
std::mutex g_userAircraftMutex;
UserAircraft g_userAircraft;
UserAircraft g_userSnapshot;

std::atomic<bool> g_userOnGround{false};
std::atomic<bool> g_userGroundKnown{false};
std::atomic<uint8_t> g_secondTick{0};
// Starts at 2, so ids up to 2 are left alone until the first position reply brings the real object
// id.
std::atomic<uint32_t> g_userObjectId{2};
std::atomic<int64_t> g_simUtcSeconds{0};

std::mutex g_userHalfSpanMutex;
std::optional<double> g_userHalfSpan;

std::string g_userTitle;
std::string g_userStandName;
std::atomic<int> g_userCategory{0};
std::atomic<int> g_simConnectErrorCount{0};

namespace {

// One request of the user aircraft's data, with g_simConnectMutex held; a refusal is logged and counted.
void lf_requestUserData(SIMCONNECT_DATA_REQUEST_ID request, SIMCONNECT_DATA_DEFINITION_ID definition,
                        SIMCONNECT_PERIOD period, const char* warning)
{
    if (SimConnect_RequestDataOnSimObject(g_hSimConnect, request, definition, SIMCONNECT_OBJECT_ID_USER, period, 0,
                                          0, 0, 0) != S_OK) {
        gf_logWarning(warning);
        // g_simConnectMutex is still held here, so nothing the counter calls may lock it again.
        gf_countSimConnectError();
    }
}

} // namespace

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
        // The lock ends with this block, so g_simConnectMutex and g_userAircraftMutex are not held
        // together. In the error state only the copy below is made.
        std::lock_guard lock(g_simConnectMutex);
        lf_requestUserData(REQ_USER_POSITION, DEF_USER_AIRCRAFT, SIMCONNECT_PERIOD_ONCE,
                           "SimConnect request user ac position fails");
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
    lf_requestUserData(REQ_USER_TITLE, DEF_USER_TITLE, SIMCONNECT_PERIOD_ONCE, "SimConnect request user ac title fails");
    lf_requestUserData(REQ_USER_MODEL, DEF_USER_MODEL, SIMCONNECT_PERIOD_ONCE, "SimConnect reques user ac model fails");
}

void gf_requestUserOnGround()
{
    std::lock_guard lock(g_simConnectMutex);
    // SIMCONNECT_PERIOD_SECOND makes this a standing request: one call brings a reply every
    // second.
    lf_requestUserData(REQ_USER_ON_GROUND, DEF_USER_ON_GROUND, SIMCONNECT_PERIOD_SECOND,
                       "SimConnect request ac gnd/air fails");
}

void gf_countSimConnectError()
{
    // The atomic increment gives each caller its own number: failures 1 and 2 return below, 3 sets
    // the error state, and a fourth would update the status and ask for the restart again.
    const int count = ++g_simConnectErrorCount;
    if (count < 3)
        return;
    gf_setStatus(fmt::format("SimConnect request error {}, see Log.txt", count), true);
    g_simConnectFailed = true;
    gf_requestExit(ExitReason::RESTART, 10);
}
