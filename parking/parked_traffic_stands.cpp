// RealTraffic's parked traffic to stands: each record that is not flying live gets the free stand
// at its position and becomes a static candidate; in a renewal a newer record replaces an older
// parked-traffic static on its stand.
#include <fmt/format.h>

#include "foundation/log.h"
#include "foundation/settings_catalogue.h"
#include "parking/static_parking.h"
#include "realtraffic/rt_client.h"
#include "refdata/dbase_queries.h"
#include "traffic/traffic.h"

// Turns parked-traffic records into static candidates, one record at a time in list order, so
// earlier records get first pick of the stands. A record is dropped when it is already a
// candidate, matches a live aircraft by hex id, callsign or registration, or finds no usable
// stand. The live callsign may carry an added "_", and empty callsigns or registrations never
// match. In a renewal the age of the record is then weighed against a parked-traffic static on the
// stand. Each accepted record takes its stand immediately, which later records see.
bool lf_ptIsLive(const PtRecord& record, const LiveAct& act)
{
    const std::string& cs = record.identity.callsign;
    return static_cast<uint32_t>(act.id) == record.hexId ||
           (!cs.empty() && (act.identity.callsign == cs || act.identity.callsign == cs + "_")) ||
           (!record.identity.registration.empty() && record.identity.registration == act.identity.registration);
}

static AcRecord lf_ptAircraft(const PtRecord& record)
{
    AcRecord ac;
    ac.identity = record.identity;
    // Tries the spellings of the registration until the database knows one; only the cargo flag is
    // taken from it.
    if (!ac.identity.registration.empty()) {
        for (const std::string& form : gf_regcodeVariants(ac.identity.registration)) {
            std::optional<DbaseRecord> found;
            if (gf_dbaseLookup(found, form)) {
                ac.cargo = found->cargo ? 1 : 0;
                break;
            }
        }
    }
    // An airline in the record wins, then one derived from the callsign; "PVT" is the last resort.
    if (ac.identity.airline.empty() && !ac.identity.airlineFromCallsign())
        ac.identity.airline = "PVT";
    ac.category = gf_acCategory(ac.identity.type);
    ac.radius = gf_halfSpan(ac.identity.type);
    return ac;
}

// A candidate on an overlapping stand that the record's aircraft would touch.
static bool lf_touchesCandidate(const Parkpos& stand, const std::string& type)
{
    for (int32_t n : stand.overlaps) {
        for (const StaticCandidate& c : g_staticCandidates) {
            if (c.standNumber != n)
                continue;
            const Parkpos* other = gf_standByNumber(n);
            // Two aircraft touch when their stands are closer than both half spans together: with
            // 0.010 and 0.012 NM, stands 0.020 NM apart collide and stands 0.025 NM apart do not.
            if (other != nullptr &&
                gf_distanceNm(LatLon{other->latitude, other->longitude}, LatLon{stand.latitude, stand.longitude}) <
                    gf_halfSpan(c.type) + gf_halfSpan(type))
                return true;
            break;
        }
    }
    return false;
}

// In a renewal: false when a parked-traffic static on the stand is newer and stays (it is made a
// candidate itself); an older one is marked for removal.
static bool lf_replacesStaticOnStand(const PtRecord& record, Parkpos& stand, WeekTime now)
{
    // Statics carry the callsign with a star, "DLH1AB*" for "DLH1AB". A static of the same flight
    // is passed over here, as it is no rival for the stand.
    const std::string starred = record.identity.callsign + "*";
    for (StaticAct& act : g_staticActs) {
        if (act.source != 0 || act.standId != stand.number || act.identity.callsign == starred)
            continue;
        const int32_t staticAge = lf_weekTimeAge(static_cast<WeekTime>(act.parkedSlot), now);
        // Both values are ages, so smaller is newer: a record of age 2 replaces a static of age 5,
        // and so does one of equal age, while a record of age 6 gives way.
        if (record.slot <= staticAge) {
            act.status = Removing;
            g_markedStaticIds.push_back(act.id);
            g_staticsToRemove.push_back({act.identity.callsign, stand.number});
            return true;
        }
        StaticCandidate c;
        c.ptHexId = act.ptHexId;
        c.source = 0;
        c.standNumber = stand.number;
        c.slotOffset = staticAge;
        c.airline = act.identity.airline;
        c.type = act.identity.type;
        c.reg = act.identity.registration;
        // Takes the star off again, so that the candidate has the plain callsign. The empty case
        // is handled apart because size() - 1 would wrap around.
        c.callsign = act.identity.callsign.empty() ? std::string()
                                                   : act.identity.callsign.substr(0, act.identity.callsign.size() - 1);
        c.nextSlot = true;
        g_staticCandidates.push_back(std::move(c));
        lf_takeStand(stand);  // the staying static keeps its stand from later records
        return false;
    }
    return true;
}

static void lf_mapOneRecord(const PtRecord& record, int64_t w, bool ptOnly, WeekTime now)
{
    // The wanted number limits the candidates, including those present before this pass, unless
    // only parked traffic is to be shown.
    if (!ptOnly && static_cast<int64_t>(g_staticCandidates.size()) >= w)
        return;
    if (g_candidateHexIds.count(record.hexId) != 0)
        return;
    const std::string& cs = record.identity.callsign;
    if (cs.empty() || g_candidateCallsigns.count(cs) != 0 || g_candidateCallsigns.count(cs + "_") != 0)
        return;
    for (const LiveAct& act : g_liveActs)
        if (lf_ptIsLive(record, act))
            return;
    const AcRecord ac = lf_ptAircraft(record);
    const LatLon position{record.lat, record.lon};
    // The distance is 110 m in nautical miles, about 0.059.
    Parkpos* stand = gf_findStandAt(position, ac, 110.0 / 1852.0, false);
    if (stand == nullptr) {
        gf_logIndented(fmt::format("[{:10}: {:8x} {:8} {:12} ===> could not find a stand for PT's {}]", record.stand,
                                   record.hexId, cs, record.identity.registration, gf_latLonText(position)));
        return;
    }
    if (stand->reserved != 0 || stand->usedByStatic != 0)
        return;
    // A blocked stand is not ruled out outright: it still serves when the aircraft clears the
    // candidates on the overlapping stands.
    if (stand->blocked != 0 && lf_touchesCandidate(*stand, record.identity.type))
        return;
    // Has to be the last test, because it may mark the present static for removal; a record
    // rejected after it would leave the stand empty.
    if (!lf_replacesStaticOnStand(record, *stand, now))
        return;
    StaticCandidate c;
    c.ptHexId = static_cast<int32_t>(record.hexId);
    c.source = 0;
    c.standNumber = stand->number;
    c.slotOffset = record.slot;
    c.airline = ac.identity.airline;
    c.type = record.identity.type;
    c.callsign = cs;
    c.reg = record.identity.registration;
    c.nextSlot = true;
    g_staticCandidates.push_back(std::move(c));
    lf_takeStand(*stand);
}

void lf_mapParkedTraffic()
{
    const int64_t w = lf_wantedStatics();
    const bool ptOnly = RT_PARKTRAFFIC_ONLY.value();
    if (w <= 0 && !ptOnly)
        return;
    // Read once, so that all statics in this pass are aged against the same moment.
    const WeekTime now = g_weekTime.load();
    for (const PtRecord& record : g_rtTrafficClient.parked)
        lf_mapOneRecord(record, w, ptOnly, now);
}
