// The drain of the simulator messages, the light checks after creation, the
// start of new acts, flight plans and the removal reports.

#include "traffic/sim_messages.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>

#include <fmt/format.h>

#include "foundation/log.h"
#include "foundation/settings_catalogue.h"
#include "foundation/week_time.h"
#include "liveries/liveries.h"
#include "parking/parking.h"
#include "shell/ui_status_lines.h"
#include "simlink/flight_plans.h"
#include "simlink/sim_client.h"
#include "simlink/sim_ids.h"
#include "simlink/user_aircraft.h"
#include "traffic/controls.h"
#include "traffic/motion.h"
#include "traffic/removal.h"
#include "traffic/traffic.h"

namespace fs = std::filesystem;

namespace {

// Counted in calls of gf_processSimMsgs, since each call advances a waiting check by one.
constexpr int32_t k_settleCycles = 200;
constexpr double k_parkedPitchLow = -0.017453292519943295;  // -1 degree
constexpr double k_parkedPitchHigh = 0.04363323129985824;   // 2.5 degrees
constexpr double k_parkedPitchDefault = 0.012217304763960306;  // 0.7 degrees

bool lf_isLiveId(int32_t id)
{
    // The unsigned comparison puts negative ids above the limit too, so they count as live ids.
    return static_cast<uint32_t>(id) > static_cast<uint32_t>(kMaxStaticActId);
}

// The pointer is good only until the vector next grows or loses an element.
template <class A>
A* lf_findById(std::vector<A>& acts, int32_t id)
{
    auto it = std::find_if(acts.begin(), acts.end(), [&](const A& a) { return a.id == id; });
    return it == acts.end() ? nullptr : &*it;
}

// Several acts may carry object id 0 while they have no object, and a search for 0 would return
// the first of them. lf_onObjectRemoved therefore turns 0 away before it searches.
template <class A>
A* lf_findByObject(std::vector<A>& acts, int32_t objectId)
{
    auto it = std::find_if(acts.begin(), acts.end(), [&](const A& a) { return a.objectId == objectId; });
    return it == acts.end() ? nullptr : &*it;
}

// The last act moves into the hole.
template <class A>
void lf_eraseUnordered(std::vector<A>& acts, A* act)
{
    A& last = acts.back();
    // Moving the last element onto itself is avoided; it is simply popped. Order is not kept, and
    // pointers to the erased and the last act must not be used afterwards.
    if (act != &last)
        *act = std::move(last);
    acts.pop_back();
}

void lf_onGroundData(const SimMsg& m)
{
    LiveAct* act = lf_findByObject(g_liveActs, m.objectId);
    if (act == nullptr)
        return;
    // In ground data, actId carries the simulator's on-ground flag instead of an act id; the act
    // is found by its object. A take-off counter of 2 or more keeps a departing act from being
    // treated as landing.
    if (m.actId == 1 && !act->onGround && act->takeOffCounter <= 1)
        onLanded(*act);
    act->heightAgl = m.b;
    // The altitude is the ground plus the height of the centre of gravity: ground at 1200 ft and a
    // static CG of 8 ft give 1208 ft. Other airborne acts keep their altitude.
    if (act->onGround || act->takeOffCounter >= 2)
        act->altitude = act->staticCg + m.a;  // the act sits on the simulator's ground
}

void lf_onStaticCg(const SimMsg& m)
{
    LiveAct* act = lf_findByObject(g_liveActs, m.objectId);
    if (act == nullptr)
        return;
    // A value outside 1 to 35 ft leaves the former staticCg in place, whether or not the warning
    // is logged. The pitch below is judged separately.
    if (m.a < 1 || m.a > 35) {
        if (LOG.value())
            gf_logWarning(fmt::format("{}: static CG {:.1F}ft wrong?", act->identity.logText(), m.a));
    } else {
        act->staticCg = m.a;
    }
    // Exactly -1 degree is replaced by the default, while exactly 2.5 degrees is kept.
    act->staticPitch = m.b <= k_parkedPitchLow || m.b > k_parkedPitchHigh ? k_parkedPitchDefault : m.b;
}

void lf_onCreationFailed(const SimMsg& m)
{
    const int32_t id = m.actId;
    AcRecord refused;
    if (lf_isLiveId(id)) {
        LiveAct* act = lf_findById(g_liveActs, id);
        if (act == nullptr)
            return;
        // Copied out because the act is erased before the refusal is noted. The stand is freed
        // beforehand for the same reason.
        refused = *act;
        gf_freeStand(act->standId);
        lf_eraseUnordered(g_liveActs, act);
    } else {
        StaticAct* act = lf_findById(g_staticActs, id);
        if (act == nullptr)
            return;
        refused = *act;
        gf_freeStand(act->standId);
        lf_eraseUnordered(g_staticActs, act);
    }
    // Last: the twentieth refusal throws and ends the run.
    gf_noteLiveryNotCreated(refused);
}

void lf_deleteFlightPlan(int32_t objectId)
{
    const fs::path file = g_flightPlanFolder / gf_flightPlanFileName(objectId);
    // The error-code overloads report trouble without throwing. A file that does not exist is not
    // an error and gives no warning.
    std::error_code ec;
    if (fs::exists(file, ec) && !ec)
        fs::remove(file, ec);
    if (ec)
        gf_logWarning(fmt::format("lf_onObjectRemoved: {} {}", file.string(), ec.message()));
}

LightStates lf_lights(int32_t nav, int32_t beacon, int32_t landing, int32_t taxi, int32_t strobes, int32_t logo,
                      int32_t cabin)
{
    return LightStates{nav, beacon, landing, taxi, strobes, logo, cabin};
}

}  // namespace

// Runs in three steps: new messages, then one step for each light check, then the search for
// unreported creations. That search comes last so that a live creation reported in this drain has
// already given its act an object id and is not given up.
void gf_processSimMsgs()
{
    // Taken out first: a handler that throws (too many refused liveries) must not
    // leave handled messages behind for the next drain.
    static std::vector<SimMsg> drained;
    // Held to the end of the function, so the handlers run under it too. The swap hands the
    // emptied vector back to g_simMsgs, which reuses its storage.
    std::lock_guard lock(g_simMsgMutex);
    drained.swap(g_simMsgs);
    struct Clear {
        ~Clear() { drained.clear(); }
    } clear;
    for (const SimMsg& m : drained)
        lf_dispatchSimMsg(m);

    // Finished checks are marked with -1 and erased after the loop, because erasing inside it
    // would invalidate the iteration.
    bool finished = false;
    for (SimMsg& check : g_lightChecks) {
        lf_stepLightCheck(check);
        finished = finished || check.counter == -1;
    }
    if (finished)
        std::erase_if(g_lightChecks, [](const SimMsg& c) { return c.counter == -1; });
    lf_giveUpUnreportedCreations();
}

// Queues the removal of objects that were reported but whose acts have not started. Such an object
// is either in a message not yet handled or in a light check still counting, so both lists are
// searched. Messages of other types stay in the queue.
void gf_removeReportedCreations()
{
    auto isCreation = [](const SimMsg& m) { return m.type == SimMsgStaticCreated || m.type == SimMsgLiveCreated; };
    std::lock_guard lock(g_simMsgMutex);
    for (const SimMsg& m : g_simMsgs)
        if (isCreation(m) && static_cast<uint32_t>(m.objectId) > 2)
            g_removeQueue.push_back(m.objectId);
    std::erase_if(g_simMsgs, isCreation);
    for (const SimMsg& c : g_lightChecks)
        if (c.counter != -1 && static_cast<uint32_t>(c.objectId) > 2)
            g_removeQueue.push_back(c.objectId);
    g_lightChecks.clear();
}

void lf_dispatchSimMsg(const SimMsg& m)
{
    switch (m.type) {
    case SimMsgLiveCreated: {
        LiveAct* act = lf_findById(g_liveActs, m.actId);
        if (act == nullptr) {
            // Reported after the act was given up: the object must not stay frozen.
            if (static_cast<uint32_t>(m.objectId) > 2)
                g_removeQueue.push_back(m.objectId);
            return;
        }
        // Without a usable object id no check is started. The act then stays in CreationRequested
        // with object id 0, and lf_giveUpUnreportedCreations can end it.
        if (lf_onLiveCreated(*act, m))
            g_lightChecks.push_back(m);
        break;
    }
    case SimMsgStaticCreated:
        // The static act gets nothing yet: its object id travels in this copy of the message until
        // lf_parkStaticAfterCreation stores it.
        g_lightChecks.push_back(m);
        break;
    case SimMsgObjectRemoved:
        lf_onObjectRemoved(m.objectId);
        break;
    case SimMsgGroundData:
        lf_onGroundData(m);
        break;
    case SimMsgStaticCg:
        lf_onStaticCg(m);
        break;
    case SimMsgCallsignBlocked:
        // The inner break ends only this search, at the first act with the id; the one after it
        // leaves the switch.
        for (LiveAct& act : g_liveActs)
            if (removeIfBlocked(act, m.actId))
                break;
        break;
    case SimMsgCreationFailed:
        lf_onCreationFailed(m);
        break;
    default:
        break;
    }
}

// Gives the act its object but leaves the status at CreationRequested. startAfterCreation sets
// InSim after the settling time, so rules that test for InSim pass over the act until then.
bool lf_onLiveCreated(LiveAct& act, const SimMsg& m)
{
    if (static_cast<uint32_t>(m.objectId) <= 2)
        return false;
    act.objectId = m.objectId;
    act.heightAgl = m.b;
    // An empty buffer or an airborne first entry skips the whole ground setup.
    if (!act.buffer.empty() && !act.buffer.front().airborne) {
        act.onGround = 1;
        act.altitudeStep = 0;
        if (act.phase == Parked) {
            act.parkedSlot = g_weekTime.load();
            if (LOG.value() && !act.recreated)
                gf_logLine(fmt::format("{:8}: {:8} parks", gf_standIdText(act.standId), act.identity.callsign));
            // The stand is now taken by this act, so candidates for a static on the same stand are
            // dropped.
            std::erase_if(g_staticCandidates,
                          [&](const StaticCandidate& c) { return c.standNumber == act.standId; });
        }
        // Cleared only after the log above has read it, so a re-created act is not reported as
        // parking a second time.
        act.recreated = 0;
        act.takeOffCounter = 1;
    }
    // Needs the object id set above, for the file name and for the simulator call. It locks
    // g_simConnectMutex itself, so it runs before the block below takes that mutex.
    writeFlightPlan(act);
    {
        std::lock_guard lock(g_simConnectMutex);
        if (SimConnect_RequestDataOnSimObject(g_hSimConnect, REQ_STATIC_CG, DEF_STATIC_CG,
                                              static_cast<SIMCONNECT_OBJECT_ID>(act.objectId),
                                              SIMCONNECT_PERIOD_ONCE, 0, 0, 0, 0) != S_OK) {
            gf_logWarning("SimConnect request StaticCG fails");
            gf_countSimConnectError();
        }
    }
    return true;
}

// Advances one check by a step. The counter rises to k_settleCycles, then the act is started or
// parked, and -1 marks the check as finished. A live check whose act has gone ends at once, a
// static one only after the wait.
void lf_stepLightCheck(SimMsg& c)
{
    if (!lf_isLiveId(c.actId)) {
        if (c.counter < k_settleCycles) {
            ++c.counter;
            return;
        }
        for (StaticAct& s : g_staticActs)
            if (lf_parkStaticAfterCreation(c, s))
                return;
        c.counter = -1;  // its act is gone
        return;
    }
    LiveAct* act = lf_findById(g_liveActs, c.actId);
    if (act == nullptr) {
        c.counter = -1;
        return;
    }
    if (c.counter < k_settleCycles) {
        ++c.counter;
        // An even number of toggles, at steps 50 and 100, brings the lights back to the state they
        // started in.
        if (c.counter == 50 || c.counter == 100)
            gf_allLightsToggle(c.objectId);
        return;
    }
    // Must come before the removal below: while the status is still CreationRequested,
    // gf_removeAct would only set removeWhenCreated again and queue nothing.
    startAfterCreation(*act);
    c.counter = -1;
    if (act->removeWhenCreated)
        gf_removeAct(*act);
}

void startAfterCreation(LiveAct& act)
{
    // The first buffer entry decides between the air and the ground start; an empty buffer counts
    // as ground.
    const bool airborne = !act.buffer.empty() && act.buffer.front().airborne;
    const bool rotorcraft = act.category == 5;
    if (airborne) {
        gf_queueClientEvent(act.objectId, EVT_ENGINE_AUTO_START, 0);
        if (!rotorcraft)
            gf_queueClientEvent(act.objectId, EVT_SPOILERS, 0);
        // Landing and logo lights go on at 10000 ft or lower, cabin lights from 2000 ft above
        // ground. At 8000 ft and 1500 ft above ground, nav, beacon, landing, strobes and logo are
        // on, taxi and cabin off.
        const int32_t low = act.altitude <= 10000 ? 1 : 0;
        gf_queueLightStates(act.objectId, lf_lights(1, 1, low, 0, 1, low, act.heightAgl >= 2000 ? 1 : 0));
        act.status = InSim;
        return;
    }
    if (!rotorcraft)
        gf_queueClientEvent(act.objectId, EVT_SPOILERS, 0);
    if (act.phase == Parked) {
        gf_queueClientEvent(act.objectId, EVT_ENGINE_AUTO_SHUTDOWN, 0);
        gf_queueLightStates(act.objectId, lf_lights(NAV_LIGHTS_WHILE_PARKED.value() ? 1 : 0, 0, 0, 0, 0, 1, 1));
    } else {
        gf_queueClientEvent(act.objectId, EVT_ENGINE_AUTO_START, 0);
        gf_queueLightStates(act.objectId, lf_lights(1, 1, 0, act.phase == Taxi ? 1 : 0, 0, 1, 1));
    }
    setThrottle(act, rotorcraft ? 4 : 0);
    setFlaps(act, act.phase == Taxi ? 1 : 0);
    act.status = InSim;
}

bool lf_parkStaticAfterCreation(SimMsg& c, StaticAct& s)
{
    if (s.id != c.actId)
        return false;
    // Status and object id are both set before the flag is tested below, since gf_removeAct queues
    // an object only for an act that is InSim with an id.
    s.status = InSim;
    s.objectId = c.objectId;
    shutDownAtStand(s);
    c.counter = -1;
    if (LOG.value())
        gf_logLine(fmt::format("{:8}: {:8} parked", gf_standIdText(s.standId), s.identity.callsign));
    if (s.removeWhenCreated)
        gf_removeAct(s);
    // True ends the caller's search, even when the act has just been queued for removal.
    return true;
}

void writeFlightPlan(LiveAct& act)
{
    const AcRoute& route = act.identity.route;
    if (route.origin.empty() || route.destination.empty())
        return;
    fs::path file = g_flightPlanFolder / gf_flightPlanFileName(act.objectId);
    // An empty path stands for a file that could not be written. The simulator call is then
    // skipped, and both kinds of failure reach the same status message.
    if (!gf_writeFlightPlan(file, act))
        file.clear();
    bool accepted = false;
    if (!file.empty()) {
        std::lock_guard lock(g_simConnectMutex);
        accepted = SimConnect_AISetAircraftFlightPlan(g_hSimConnect, static_cast<SIMCONNECT_OBJECT_ID>(act.objectId),
                                                      reinterpret_cast<const char*>(file.u8string().c_str()),
                                                      REQ_FLIGHT_PLAN) == S_OK;
    }
    if (!accepted)
        gf_setStatus(act.identity.idText() + " creating a flight plan failed !", true);
    // Remembered so that lf_onObjectRemoved knows whether to delete the plan file along with the
    // object.
    act.flightPlanSet = accepted;
}

void lf_onObjectRemoved(int32_t objectId)
{
    if (objectId == 0)  // acts without an object carry 0
        return;
    if (LiveAct* act = lf_findByObject(g_liveActs, objectId)) {
        // Here the removal was only half of a re-creation, so the act stays and waits for its new
        // object. In other cases the act goes together with its object.
        if (act->status == Recreating) {
            act->status = WaitingForCreation;
            act->recreated = 1;
            act->throttleIndex = 5;
            act->flapsIndex = 4;
            act->objectId = 0;
            act->createSentCycle = -1;  // the first creation's time would give the next one up at once
            return;
        }
        // Read before the erase, which overwrites the act with the last one.
        if (act->flightPlanSet)
            lf_deleteFlightPlan(objectId);
        lf_eraseUnordered(g_liveActs, act);
        return;
    }
    if (StaticAct* act = lf_findByObject(g_staticActs, objectId))
        lf_eraseUnordered(g_staticActs, act);
}

// True means that the id matched, which ends the caller's search, and not that something was
// removed.
bool removeIfBlocked(LiveAct& act, int32_t hexId)
{
    if (act.id != hexId)
        return false;
    if (act.status == WaitingForCreation) {
        if (LOG.value())
            gf_logLine(fmt::format("{} will be removed from buffer while blocked", act.identity.logText()));
        act.deleteFlag = 1;
    } else if (act.status == InSim) {
        if (LOG.value())
            gf_logLine(fmt::format("{} removed from simulator immediately while blocked", act.identity.logText()));
        gf_removeAct(act);
    }
    return true;
}

void lf_giveUpUnreportedCreations()
{
    const int32_t now = g_cycleCount.load();
    for (LiveAct& act : g_liveActs) {
        // An act qualifies only if its request was sent, which a negative createSentCycle rules
        // out, and if no object id has come within k_creationReportCycles. Acts already marked for
        // deletion are skipped, so the warning and the entry in g_givenUpIds come once.
        if (act.status != CreationRequested || act.objectId != 0 || act.deleteFlag || act.createSentCycle < 0 ||
            now - act.createSentCycle < k_creationReportCycles)
            continue;
        gf_logWarning(fmt::format("{} creation never reported, given up", act.identity.logText()));
        gf_freeStand(act.standId);
        // Marked and not erased, because the loop is still running over the vector. If the report
        // arrives after the act is gone, lf_dispatchSimMsg queues the object for removal.
        act.deleteFlag = 1;
        g_givenUpIds.insert(act.id);
    }
}

// Switches relative to the present state, so the result depends on how often it is called;
// lf_stepLightCheck calls it in pairs.
void gf_allLightsToggle(int32_t objectId)
{
    std::lock_guard lock(g_simConnectMutex);
    if (SimConnect_TransmitClientEvent(g_hSimConnect, static_cast<SIMCONNECT_OBJECT_ID>(objectId),
                                       EVT_ALL_LIGHTS_TOGGLE, 0, GROUP_AI, 0) != S_OK)
        gf_logWarning("SimConnect gf_allLightsToggle fails");
}
