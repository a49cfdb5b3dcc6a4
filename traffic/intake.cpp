// RealTraffic records into live acts: the per-act merge filters, the creation
// of new live acts and the per-cycle intake from the reader's queues.

#include "traffic/intake.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "foundation/geometry.h"
#include "foundation/settings_catalogue.h"
#include "parking/parking.h"
#include "realtraffic/live_records.h"
#include "refdata/dbase_queries.h"
#include "traffic/categories.h"
#include "traffic/identity_changes.h"
#include "traffic/position_buffer.h"
#include "traffic/traffic.h"

namespace {

// 450 m and 20 m in nautical miles.
constexpr double kAirSmallMoveNm = 0.2429805615550756;
constexpr double kGroundSmallMoveNm = 0.010799136069114472;

// Unsigned difference of two tracks in degrees: 359.5 and 0.3 are 0.8 apart.
double lf_trackDiffDeg(double a, double b)
{
    const double d = std::fmod(std::fabs(a - b), 360.0);
    return d > 180.0 ? 360.0 - d : d;
}

bool lf_speedJump(double b, double e)
{
    // A tenfold change counts only when the lower speed is above 5 kt, because from near zero
    // almost any speed would be tenfold; there it takes 80 kt. So 8 to 80 is a jump and 4 to 70 is
    // not.
    return (b > 5 && e >= 10 * b) || (e > 5 && b >= 10 * e) || (b <= 5 && e >= 80) || (e <= 5 && b >= 80);
}

// A record that adds too little to what the buffer already holds.
bool lf_smallMove(const PosEntry& back, const PosEntry& r, double dt)
{
    const double e = r.groundSpeed;
    if (r.airborne) {
        // In the air a record is dropped when it comes before 450 m are flown on a nearly
        // unchanged track, about 3.6 s at 240 kt. At 120 kt or less it is kept.
        return e > 120 && lf_trackDiffDeg(r.track, back.track) <= 1 && dt <= kAirSmallMoveNm / (e / 3600);
    }
    if (e > 30 || lf_trackDiffDeg(r.track, back.track) > 2)
        return false;
    // Speed 0 is handled apart to avoid dividing by it. At 10 kt the 20 m take about 3.9 s, and
    // slow movement is capped at 15 s so that an entry still arrives regularly.
    const double limit = e == 0 ? 15.0 : std::min(kGroundSmallMoveNm / (e / 3600), 15.0);
    return dt <= limit;
}

}  // namespace

bool lf_categoryTaken(int32_t category)
{
    switch (category) {
    case k_catLight:
        return LIGHT_AIRCRAFT.value();
    case k_catHighPerf:
        return HIGH_PERF_AIRCRAFT.value();
    case k_catRotorcraft:
        return HELICOPTERS.value();
    default:
        return true;
    }
}

bool mergeRtRecord(LiveAct& act, const RtLiveRecord& record)
{
    // False means only that the record belongs to another aircraft. Every later exit returns true,
    // even when the record is discarded, so that lf_takeRtRecord stops searching and creates no
    // second act.
    if (static_cast<uint32_t>(act.id) != record.hexId)
        return false;
    if (act.status == Recreating || act.status == Removing)
        return true;
    if (!act.buffer.empty()) {
        const PosEntry& back = act.buffer.back();
        const double dt = record.rtTime - act.lastRtTime;
        // Repeated records, older ones and those within a second add nothing; lastRtTime stays
        // put, so the next record is measured against the last one used.
        if (record.rtTime == act.lastRtTime || dt <= 1)
            return true;
        if (lf_speedJump(back.groundSpeed, record.pos.groundSpeed))
            return true;
        // An act living on guesses skips this filter, since even a small real movement is better
        // than another guess.
        if (act.extrapolationCount <= 0 && lf_smallMove(back, record.pos, dt))
            return true;
    }
    if (act.status == WaitingForCreation && !isCreationAltitude(record))
        return true;
    if (updateFromRtRecord(act, record)) {
        act.lastRtTime = record.rtTime;
        appendPosition(act, record.pos);
    }
    return true;
}

void lf_takeRtRecord(RtLiveRecord& record)
{
    for (LiveAct& act : g_liveActs)
        if (mergeRtRecord(act, record))
            return;
    const AcIdentity& id = record.identity;
    if (!id.callsign.empty()) {
        // The same callsign and type under a different id is taken for an aircraft already shown.
        // Records without a callsign cannot be compared and go on.
        const bool twin = std::any_of(g_liveActs.begin(), g_liveActs.end(), [&](const LiveAct& a) {
            return a.identity.callsign == id.callsign && a.identity.type == id.type;
        });
        if (twin)
            return;
    }
    lf_resolveTypeAndCreate(record);
}

void lf_resolveTypeAndCreate(RtLiveRecord& record)
{
    std::string& type = record.identity.type;
    if (type.empty())
        type = gf_dbaseType(record.identity.registration);
    // The reported type wins when it is a valid model. Otherwise the one found by registration
    // replaces it, and without either no act is created.
    if (gf_isValidModel(type)) {
        lf_createLiveAct(record);
        return;
    }
    std::string fromDbase = gf_dbaseType(record.identity.registration);
    if (fromDbase.empty())
        return;
    type = std::move(fromDbase);
    lf_createLiveAct(record);
}

void lf_createLiveAct(RtLiveRecord& record)
{
    const int32_t category = gf_acCategory(record.identity.type);
    if (!lf_categoryTaken(category) || !isCreationAltitude(record))
        return;
    AcIdentity& identity = record.identity;
    // Starting with equal callsigns marks the identity as unchanged from the outset.
    identity.previousCallsign = identity.callsign;
    identity.coupledCallsign.clear();
    identity.coupledSearchDone = 0;
    AcRecord ac = gf_initAcFromIdentity(identity);
    ac.id = static_cast<int32_t>(record.hexId);
    // The category is also the index into the per-category tables, whose turn rates are in degrees
    // and are stored in radians.
    const auto c = static_cast<size_t>(category);
    ac.turnRate = k_turnRateDeg.at(c) * k_degToRad;
    ac.legTurnRate = ac.turnRate;
    ac.climbCap = k_climbCapFeet.at(c);
    ac.pushSpeed = k_pushSpeedKnots.at(c);
    g_liveActs.emplace_back(record.pos, ac, record.rtTime);
}

bool isCreationAltitude(const RtLiveRecord& record)
{
    const double a = record.pos.altitude;
    if (a >= 10000 || a <= 0)
        return true;
    const double elevation = g_parkAirport.code.empty() ? -1000.0 : g_parkAirport.alt;  // written on this thread
    return std::fabs(a - elevation) > 120;
}

void lf_takeRtRecords()
{
    std::vector<std::vector<RtLiveRecord>> buffered;
    RtLiveRecord live[2];
    int liveCount = 0;
    {
        // The lock covers only the moving of records out of the shared queues, so the reader is
        // not kept waiting while acts are searched and created.
        std::lock_guard lock(g_liveBatchMutex);
        buffered.swap(g_bufferedBatches);
        // At most two live records are taken per cycle, from the back of the batch, which spreads
        // the work; buffered batches are taken whole and handled first.
        for (; liveCount < 2 && !g_liveBatch.empty(); ++liveCount) {
            live[liveCount] = std::move(g_liveBatch.back());
            g_liveBatch.pop_back();
        }
    }
    for (std::vector<RtLiveRecord>& batch : buffered)
        for (RtLiveRecord& record : batch)
            lf_takeRtRecord(record);
    for (int i = 0; i < liveCount; ++i)
        lf_takeRtRecord(live[i]);
}
