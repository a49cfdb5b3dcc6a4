// The stand table: lookups, the user's stand, the free stand at a position, reserving and
// clearing the reserved stand, and the learned-update counter.

#include "parking/stands.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

#include "parking/stand_options.h"
#include "shell/ui_display_model.h"
#include "simlink/user_aircraft.h"
#include "traffic/traffic.h"

// Answers which stand lies at a position and keeps the marks and counters that go with it.
// Main-loop code searches g_parkposList directly, while gf_nearestStandName reads a published copy
// under s_nearestMutex, so the table itself needs no lock. That copy goes stale until
// gf_publishStandSnapshot runs again after the table is refilled. lf_reserveStands joins both
// sides: it takes the user's stand name from the copy and sets the mark in the table.
bool g_learnSoftAllowed = false;

namespace {

constexpr double kNmPerMetre = 1.0 / 1852.0;
constexpr double kUserStandRange = 55 * kNmPerMetre;
constexpr double kResizeRange = 20 * kNmPerMetre;
constexpr double kOptionRange = 85 * kNmPerMetre;
// A stand may be up to this much smaller in radius than the aircraft and still count as fitting.
constexpr double kSizeTolerance = 1.8 * kNmPerMetre;

struct StandPoint {
    std::string id;
    LatLon position;
};

// What the other threads may see of the table: replaced whole, never changed in place.
using StandSnapshot = std::vector<StandPoint>;

// Guards the snapshot and the cached answer as one unit. Taken last; nothing that locks is
// called while it is held.
std::mutex s_nearestMutex;
// Starts as an empty list rather than a null pointer, so gf_nearestStandName can dereference it
// before the first publication.
std::shared_ptr<const StandSnapshot> s_snapshot = std::make_shared<const StandSnapshot>();
bool s_cacheValid = false;
LatLon s_cachePosition;
std::string s_cacheResult;

} // namespace

void gf_publishStandSnapshot()
{
    // The copy is built before the lock is taken, so readers wait only for the pointer swap and
    // the cache reset.
    auto snapshot = std::make_shared<StandSnapshot>();
    snapshot->reserve(g_parkposList.size());
    for (const Parkpos& p : g_parkposList)
        snapshot->push_back(StandPoint{p.id, LatLon{p.latitude, p.longitude}});
    std::shared_ptr<const StandSnapshot> old;
    {
        std::lock_guard lock(s_nearestMutex);
        old = std::exchange(s_snapshot, std::move(snapshot));
        s_cacheValid = false;
        s_cacheResult.clear();
    }
    // old is freed here, outside the lock.
}

std::string gf_nearestStandName(const LatLon& position)
{
    if (!g_userOnGround.load())
        return "";
    std::lock_guard lock(s_nearestMutex);
    if (s_snapshot->empty())
        return "";
    // The positions must be exactly equal, which suits an aircraft standing still. A search that
    // found no stand is cached too, as an empty name.
    if (s_cacheValid && s_cachePosition.lat == position.lat && s_cachePosition.lon == position.lon)
        return s_cacheResult;
    double best = 900;
    const StandPoint* nearest = nullptr;
    for (const StandPoint& p : *s_snapshot) {
        const double d = gf_distanceNm(position, p.position);
        if (d <= kUserStandRange && d < best) {
            best = d;
            nearest = &p;
        }
    }
    s_cacheValid = true;
    s_cachePosition = position;
    s_cacheResult = nearest ? nearest->id : std::string();
    return s_cacheResult;
}

// The pointer leads into g_parkposList, so do not keep it across a refill of the table.
Parkpos* lf_findParkposById(const std::string& id)
{
    auto it = std::find_if(g_parkposList.begin(), g_parkposList.end(), [&](const Parkpos& p) { return p.id == id; });
    return it == g_parkposList.end() ? nullptr : &*it;
}

Parkpos* lf_findParkposByNumber(int32_t number)
{
    auto it = std::find_if(g_parkposList.begin(), g_parkposList.end(),
                           [&](const Parkpos& p) { return p.number == number; });
    return it == g_parkposList.end() ? nullptr : &*it;
}

void gf_countApfUpdate()
{
    ++g_apfUpdates;
    // exchange returns the figure shown before, so the panel is redrawn only when the number
    // changed.
    if (g_mainWindow.apfUpdatesShown.exchange(g_apfUpdates) != g_apfUpdates)
        gf_invalidate(parkingPanelRect);
}

// The nearest free stand within rangeNm wins. Only while none is found may a stand up to 85 m away
// stand in, provided it is large enough and a real option matches the aircraft.
Parkpos* gf_findStandAt(const LatLon& position, const AcRecord& aircraft, double rangeNm, bool optionFallback)
{
    const double rA = aircraft.radius;
    Parkpos* result = nullptr;
    Parkpos* resizeCandidate = nullptr;
    Parkpos* optionCandidate = nullptr;
    double best = 900;
    double bestOption = 900;
    for (Parkpos& p : g_parkposList) {
        if (p.occupied)
            continue;
        const double d = gf_distanceNm(position, LatLon{p.latitude, p.longitude});
        if (d <= rangeNm && d < best) {
            // For an aircraft of 18 m radius the limit is 16.2 m, so a 15 m stand is too small and
            // is considered only within 20 m.
            if (p.radius < rA - kSizeTolerance) {
                if (d > kResizeRange)
                    continue;
                resizeCandidate = &p;
            }
            result = &p;
            best = d;
        } else if (optionFallback && !result) {
            if (d <= kOptionRange && d < bestOption && p.radius >= rA - kSizeTolerance &&
                lf_hasMatchingRealOpt(p.opts, aircraft.identity.callsign, aircraft)) {
                optionCandidate = &p;
                bestOption = d;
            }
        }
    }
    if (!result)
        result = optionCandidate;
    // Helipads are for helicopters only, and helicopters park on helipads only.
    if (result && (result->heli != 0) != (aircraft.category == 5))
        return nullptr;
    // A nearer stand that fits may have replaced the small one, hence the comparison. The 15 m
    // stand grows to 17 m for an 18 m aircraft, which passes the 16.2 m limit next time.
    if (result && result == resizeCandidate) {
        result->radius = rA - kNmPerMetre;
        result->radiusChanged = 1;
        gf_countApfUpdate();
    }
    return result;
}

// Run it after lf_clearStandMarks, which wipes these marks, and before the option search, which
// skips reserved stands.
void lf_reserveStands()
{
    const std::string reserved = gf_reservedStandCopy();
    if (!reserved.empty())
        if (Parkpos* p = lf_findParkposById(reserved))
            p->reserved = 1;
    const UserAircraft user = lf_userAircraftCopy();
    const std::string mine = gf_nearestStandName(LatLon{user.lat, user.lon});
    if (!mine.empty() && mine != reserved)
        if (Parkpos* p = lf_findParkposById(mine))
            p->reserved = 1;
}

void gf_clearReservedStand()
{
    const std::string reserved = gf_reservedStandCopy();
    const Parkpos* stand = reserved.empty() ? nullptr : lf_findParkposById(reserved);
    if (!stand)
        return;
    // At most one act is removed: a static one first, and a parked live one only when no static
    // stands there.
    for (StaticAct& act : g_staticActs)
        if (act.standId == stand->number && act.status == InSim) {
            gf_removeAct(act);
            return;
        }
    for (LiveAct& act : g_liveActs)
        if (act.phase == Parked && act.status == InSim && act.standId == stand->number) {
            gf_removeAct(act);
            return;
        }
}
