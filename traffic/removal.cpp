// Every removal of an act, the withdrawal of creations not yet sent, and the
// maximum of live aircraft in the simulator.

#include "traffic/removal.h"

#include <fmt/format.h>

#include "foundation/geometry.h"
#include "foundation/log.h"
#include "foundation/settings_catalogue.h"
#include "parking/parking.h"
#include "simlink/user_aircraft.h"
#include "traffic/traffic.h"

void gf_freeStand(int32_t number)
{
    if (Parkpos* stand = gf_standByNumber(number))
        stand->occupied = 0;
}

// An object is queued for removal once only: when the act leaves status 2. A
// re-creation (status 3) has queued its object already.
void gf_removeAct(Act& act)
{
    switch (act.status) {
    case WaitingForCreation:
        // No object exists to remove, so the act is only marked and its vector stays unchanged
        // under a caller that loops over it.
        act.deleteFlag = 1;
        return;
    case CreationRequested:
        // The request is already out and the object id is unknown. The flag is read once the
        // creation has settled, and this function is then called again with the act in status
        // InSim.
        act.removeWhenCreated = 1;
        return;
    case InSim:
        gf_freeStand(act.standId);
        // The act stays in its vector until lf_onObjectRemoved finds it by its object id and
        // erases it.
        act.status = Removing;
        if (act.objectId != 0)
            g_removeQueue.push_back(act.objectId);
        else
            gf_logWarning(fmt::format("gf_removeAct: act {} has no object id", act.id));
        return;
    case Recreating:
        gf_freeStand(act.standId);
        // Leaving Recreating makes lf_onObjectRemoved erase the act when the old object goes,
        // instead of setting it up for a new creation.
        act.status = Removing;
        return;
    default:
        return;
    }
}

namespace {

// Drops the requests with this callsign and erases their acts by the request's
// act id (the last act moves into the hole); the others keep their order.
template <class ActT>
bool lf_withdraw(std::deque<CreateRequest>& queue, std::vector<ActT>& acts, const std::string& callsign)
{
    bool found = false;
    std::deque<CreateRequest> kept;
    while (!queue.empty()) {
        CreateRequest request = std::move(queue.front());
        queue.pop_front();
        if (request.callsign != callsign) {
            kept.push_back(std::move(request));
            continue;
        }
        // The result tells whether a request was taken back, even if no act with its id was found.
        found = true;
        for (size_t i = 0; i < acts.size(); ++i) {
            if (static_cast<uint32_t>(acts[i].id) != static_cast<uint32_t>(request.actId))
                continue;
            // The stand is freed first, because the next lines overwrite or destroy this act.
            // Erasing A from A, B, C leaves C, B.
            gf_freeStand(acts[i].standId);
            if (i + 1 != acts.size())
                acts[i] = std::move(acts.back());
            acts.pop_back();
            break;
        }
    }
    queue = std::move(kept);
    return found;
}

}  // namespace

bool gf_cancelQueuedLiveCreation(const std::string& callsign)
{
    return lf_withdraw(g_liveCreateQueue, g_liveActs, callsign);
}

bool gf_cancelQueuedStaticCreation(const std::string& callsign)
{
    return lf_withdraw(g_staticCreateQueue, g_staticActs, callsign);
}

namespace {

template <class ActT>
void lf_withdrawCreations(const std::vector<std::string>& callsigns, std::vector<ActT>& acts,
                          bool (*cancel)(const std::string&))
{
    for (const std::string& callsign : callsigns) {
        if (cancel(callsign))
            continue;
        // With no request left in the queue, the creation may already be with the simulator, so
        // the act is marked for removal on its arrival.
        for (ActT& act : acts)
            if (act.status == CreationRequested && act.identity.callsign == callsign)
                act.removeWhenCreated = 1;
    }
}

}  // namespace

void gf_withdrawLiveCreations(const std::vector<std::string>& callsigns)
{
    lf_withdrawCreations(callsigns, g_liveActs, gf_cancelQueuedLiveCreation);
}

void gf_withdrawStaticCreations(const std::vector<std::string>& callsigns)
{
    lf_withdrawCreations(callsigns, g_staticActs, gf_cancelQueuedStaticCreation);
}

bool lf_removeFarthestLive(double distanceNm)
{
    const UserAircraft user = gf_userSnapshotCopy();
    const LatLon userPos{user.lat, user.lon};
    // Starting at the given distance makes it the threshold for the first candidate as well. Each
    // later one must beat the current candidate by more than 0.1 nm: with a distance of 40 and
    // acts at 40.05, 42 and 42.05, the act at 42 goes.
    double farthest = distanceNm;
    LiveAct* candidate = nullptr;
    for (LiveAct& act : g_liveActs) {
        if (act.status != InSim)
            continue;
        const double d = gf_distanceNm(userPos, LatLon{act.lat, act.lon});
        if (d > farthest + 0.1) {
            candidate = &act;
            farthest = d;
        }
    }
    if (candidate == nullptr)
        return true;
    gf_removeAct(*candidate);
    return false;
}

void gf_applyMaxLive()
{
    const int32_t maxLive = MAX_LIVE.value();
    if (maxLive == -1)
        return;
    int32_t inSim = 0;
    for (const LiveAct& act : g_liveActs)
        if (act.status == InSim)
            ++inSim;
    // One act goes per pass: a maximum of 20 with 23 in the simulator gives three passes. The
    // distance -1 lets even an act at the user's position qualify. gf_removeAct takes the act out
    // of InSim at once, so the next pass picks another.
    for (int32_t i = maxLive; i < inSim; ++i)
        lf_removeFarthestLive(-1);
}
