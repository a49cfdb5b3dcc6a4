// Static placement: the last static candidate becomes a static act with a livery and a creation
// request, one every 500 ms from the traffic cycle; and the removal of every static at once.
#include <algorithm>

#include <fmt/format.h>

#include "foundation/geometry.h"
#include "foundation/log.h"
#include "foundation/settings_catalogue.h"
#include "liveries/liveries.h"
#include "parking/static_parking.h"
#include "traffic/traffic.h"

namespace {

// Ids 1..9999 wrapping to 1; an id still held by a static act is skipped, so that the creation
// report of one static can never be taken for another's (0 is never reported as failed).
int32_t lf_nextStaticId()
{
    for (int32_t tries = 0; tries < kMaxStaticActId; ++tries) {
        g_staticIdCounter = g_staticIdCounter + 1 >= kMaxStaticActId ? 1 : g_staticIdCounter + 1;
        const int32_t id = g_staticIdCounter;
        if (std::none_of(g_staticActs.begin(), g_staticActs.end(), [id](const StaticAct& a) { return a.id == id; }))
            return id;
    }
    return g_staticIdCounter;
}

std::string lf_shownCallsign(const StaticCandidate& c, int32_t id)
{
    if (c.callsign.empty())
        return fmt::format("{}{}*", c.airline, id);
    std::string shown = c.nextSlot ? c.callsign : c.coupledCallsign;
    while (!shown.empty() && shown.back() == '_')
        shown.pop_back();
    if (shown.empty() || shown.back() != '*')
        shown += '*';
    return shown;
}

// A live aircraft taxiing to or parked on the stand or next to it.
bool lf_liveAtStand(const StaticCandidate& c, const Parkpos& stand)
{
    for (const LiveAct& live : g_liveActs) {
        if (live.phase != TaxiToStand && live.phase != Parked)
            continue;
        if (live.standId == c.standNumber) {
            lf_logInfo(fmt::format("{:8}: no static parking for {}, live aircraft {} standing here", stand.id,
                                   c.callsign, live.identity.callsign));
            return true;
        }
        if (std::find(stand.overlaps.begin(), stand.overlaps.end(), live.standId) != stand.overlaps.end()) {
            lf_logInfo(fmt::format("{:8}: no static parking for {}, live aircraft {} is adjacent at {}, possibly colliding",
                                   stand.id, c.callsign, live.identity.callsign, gf_standIdText(live.standId)));
            return true;
        }
    }
    return false;
}

}  // namespace

void gf_placeNextStatic()
{
    if (g_parkposList.empty() || g_staticCandidates.empty())
        return;
    const StaticCandidate c = std::move(g_staticCandidates.back());
    g_staticCandidates.pop_back();
    Parkpos* stand = gf_standByNumber(c.standNumber);
    if (stand != nullptr && lf_liveAtStand(c, *stand))
        return;
    if (stand == nullptr) {
        gf_logWarning(fmt::format("stand with id {} not found", c.standNumber == 0 ? "sid==0?" : "unknown"));
        return;
    }
    const int32_t id = lf_nextStaticId();
    AcIdentity identity;
    identity.airline = c.airline;
    identity.type = c.type;
    identity.callsign = lf_shownCallsign(c, id);
    identity.previousCallsign = c.callsign;
    identity.coupledCallsign = c.coupledCallsign;
    identity.registration = c.reg;
    AcRecord record = gf_initAcFromIdentity(identity);
    record.id = id;
    g_staticActs.emplace_back(record, stand->number, stand->latitude, stand->longitude, stand->heading, stand->cargo);
    StaticAct& act = g_staticActs.back();
    if (!gf_matchStaticLivery(act, *stand)) {
        g_staticActs.pop_back();
        return;
    }
    act.source = c.source;
    act.ptHexId = c.ptHexId;
    act.parkedSlot = static_cast<uint64_t>(lf_weekTimeBefore(g_weekTime.load(), c.slotOffset));
    act.status = CreationRequested;
    CreateRequest r;
    r.initPos.Latitude = stand->latitude;
    r.initPos.Longitude = stand->longitude;
    r.initPos.Altitude = 0;
    r.initPos.Pitch = 0;
    r.initPos.Bank = 0;
    r.initPos.Heading = stand->heading * k_radToDeg;
    r.initPos.OnGround = 1;
    r.initPos.Airspeed = 0;
    r.callsign = act.identity.callsign;
    r.liveryTitle = act.liveryTitle;
    r.actId = act.id;
    g_staticCreateQueue.push_back(std::move(r));
}

void gf_removeAllStatics()
{
    // Withdrawing erases acts, so the callsigns are collected first.
    std::vector<std::string> requested;
    for (StaticAct& act : g_staticActs) {
        if (act.status == InSim)
            gf_removeAct(act);
        else if (act.status == CreationRequested)
            requested.push_back(act.identity.callsign);
    }
    gf_withdrawStaticCreations(requested);
}
