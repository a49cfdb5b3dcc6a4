// The 16-s park-airport check: the list measured and sorted by distance, the park airport kept or
// left in the air, a new one found on the ground or at the front of the list, and the Re-read.
#include "parking/park_airport_choice.h"

#include <fmt/format.h>

#include "foundation/log.h"
#include "foundation/settings_catalogue.h"
#include "foundation/week_time.h"
#include "parking/apf.h"
#include "parking/stands.h"
#include "parking/static_parking.h"
#include "realtraffic/rt_client.h"
#include "refdata/airports.h"
#include "shell/ui_controls.h"
#include "shell/ui_display_model.h"
#include "shell/ui_status_lines.h"
#include "simlink/user_aircraft.h"

// Decides which airport has parked aircraft and when its stands are loaded. Each check first
// serves a pending load, then measures the list and either tests the current airport or looks for
// a new one. In flight, choosing and loading are split over two checks through this flag, and a
// change of airport first removes the old one and leaves the choice to a later check. The airport,
// the list and the reserved stand are shared under g_parkAirportMutex, held only for short steps.
bool g_parkLoadRequest = false;

namespace {

// The comparison with this position tells whether the user moved. Back at 0, 0 it makes the next
// check from any other position count as a move.
LatLon s_lastUserPosition{0, 0};

// Both limits are inclusive, and being too high is enough to be out of range.
bool lf_inRange(double distanceNm, double altitudeFeet)
{
    return distanceNm <= AIRPORT_RANGE.value() && altitudeFeet <= AIRPORT_HEIGHT.value();
}

// Step 4 of the check: a moved user measures and sorts the list, unless a destination keeps its
// front; an unmoved one measures only the front entry.
void lf_measureParkAirports(const LatLon& user)
{
    std::lock_guard lock(g_parkAirportMutex);
    if (g_parkAirports.empty())
        return;
    if (user.lat != s_lastUserPosition.lat || user.lon != s_lastUserPosition.lon) {
        s_lastUserPosition = user;
        if (!DESTINATION.empty())
            return;
        for (ParkAirport& entry : g_parkAirports)
            entry.distanceNm = gf_distanceNm(LatLon{entry.latitude, entry.longitude}, user);
        // Stable: entries at equal distance keep their order.
        g_parkAirports.sort([](const ParkAirport& a, const ParkAirport& b) { return a.distanceNm < b.distanceNm; });
        return;
    }
    // For an unmoved user the order cannot change, so the other entries keep their distances.
    ParkAirport& front = g_parkAirports.front();
    front.distanceNm = gf_distanceNm(LatLon{front.latitude, front.longitude}, user);
}

} // namespace

void gf_checkParkAirport(bool loadNow)
{
    if (g_staticParkingActive.load() && g_staticCandidates.empty()) {
        // The placement has used up the candidates.
        lf_unlockParkingControls();
        gf_clearStatus();
        gf_averageFitStatic(true);
        gf_averageFitLive(true);
    }
    // A pending load comes before the position is looked at and takes up the whole check, so the
    // airport cannot be dropped in the same call.
    if (g_parkLoadRequest) {
        gf_clearStatus();
        lf_loadAndCompute(true);
        return;
    }
    const UserAircraft snapshot = gf_userSnapshotCopy();
    const LatLon user{snapshot.lat, snapshot.lon};
    // Without a position nothing is measured, and the current airport stays.
    if (!user.hasPosition())
        return;
    lf_measureParkAirports(user);
    if (!gf_parkAirportIcao().empty())
        lf_checkParkAirportInSight(user, snapshot.altitude);
    else
        lf_findParkAirport(user, snapshot.altitude, loadNow);
}

void lf_findParkAirport(const LatLon& user, double altitudeFeet, bool loadNow)
{
    // On the ground the closest airport counts, whatever the list and the range limits say. It
    // still needs an airport file.
    if (g_userOnGround.load()) {
        const std::optional<Airport> airport = gf_closestAirport(user);
        if (!airport) {
            gf_setStatus("User aircraft on the ground, no airport in sight", true);
            return;
        }
        if (!lf_apfExists(airport->code)) {
            gf_setStatus(fmt::format("User aircraft on the ground at {}, no airport file found", airport->code), true);
            return;
        }
        gf_parkingInfo(fmt::format("User aircraft on the ground at {}", airport->code));
        if (lf_setParkAirport(airport->code))
            lf_loadAndCompute(loadNow);
        return;
    }
    gf_enableControl(DESTINATION, true);
    ParkAirport front;
    if (!gf_frontParkAirport(front))
        return;
    // Measured afresh, because with a destination set the distance in the list is not updated
    // while the user moves.
    const double d = gf_distanceNm(user, LatLon{front.latitude, front.longitude});
    if (lf_inRange(d, altitudeFeet) && lf_setParkAirport(front.icao)) {
        gf_setStatus(fmt::format("{} in sight at {:.1F} nm", front.icao, d), true);
        // The airport is chosen now and its stands are loaded by the next check, which finds this
        // request.
        g_parkLoadRequest = true;
        lf_startCalculation(false);
    }
}

void lf_checkParkAirportInSight(const LatLon& user, double altitudeFeet)
{
    // On the ground the airport is kept, however far away it is.
    if (g_userOnGround.load())
        return;
    const Airport park = gf_parkAirportCopy();
    const double dP = gf_distanceNm(user, park.position());
    if (!lf_inRange(dP, altitudeFeet)) {
        gf_parkingInfo(fmt::format("\n{} {} is out of sight ({:.1F} nm), parked aircraft will be removed",
                                   gf_clockText(), park.displayName(), dP));
        gf_stopAllParking();
        return;
    }
    ParkAirport front;
    if (!gf_frontParkAirport(front) || front.icao == park.code)
        return;
    const double dF = gf_distanceNm(user, LatLon{front.latitude, front.longitude});
    // The front entry takes over when it is in range and no farther than the current one; equal
    // distances count as a change. With 12 nm to the old and 9 nm to the new, the old aircraft are
    // removed here, and a later check chooses the new airport.
    if (lf_inRange(dF, altitudeFeet) && dF <= dP) {
        gf_parkingInfo(fmt::format("\n{} {} is in sight ({:.1F} nm), parked aircraft at {} will be removed first",
                                   gf_clockText(), front.icao, dF, park.displayName()));
        gf_stopAllParking();
    }
}

bool lf_setParkAirport(const std::string& icao)
{
    const std::optional<Airport> airport = gf_findAirport(icao);
    if (!airport)
        return false;
    {
        // The lock covers only the assignment and is free again before the display calls. An
        // unknown code returns earlier and leaves the former airport in place.
        std::lock_guard lock(g_parkAirportMutex);
        g_parkAirport = *airport;
    }
    gf_parkingInfo(fmt::format("The park airport is {}", airport->displayName()));
    gf_invalidate(parkingPanelRect);
    return true;
}

void lf_loadAndCompute(bool now)
{
    if (!now) {
        g_parkLoadRequest = true;
        lf_startCalculation(false);
        return;
    }
    // Cleared before loading, so an airport whose stands cannot be loaded is left once and not
    // tried again by this request.
    g_parkLoadRequest = false;
    const std::string error = lf_loadParkAirportStands();
    if (!error.empty()) {
        gf_setStatus(error, true);
        lf_leaveParkAirport();
    } else {
        lf_computeStaticParking();
    }
    gf_enableControl(DESTINATION, true);
}

void lf_startCalculation(bool showStatus)
{
    gf_lockParkingControls();
    g_rtTrafficClient.collectIds.exchange(true);
    if (showStatus)
        gf_setStatus("Calculating static parked aircraft ...", false);
}

bool gf_reReadParkAirports(bool applyReserved, std::string& message)
{
    if (!lf_readMyParkAirports())
        return false;
    std::string userStand;
    {
        // The text is copied out and the display lock released before the park-airport lock is
        // taken, so the two are not held together.
        std::lock_guard lock(g_displayMutex);
        userStand = g_mainWindow.userStandText;
    }
    // A new reservation is applied only while no placement is running and the user has no stand
    // yet.
    if (applyReserved && g_userGroundKnown.load() && !g_staticParkingActive.load() && userStand.empty()) {
        std::string previous;
        std::string next;
        {
            // The change is decided and stored under the lock: the front entry must be the current
            // airport and name a different, non-empty stand. A filled next then tells the code
            // below that there is something to do.
            std::lock_guard lock(g_parkAirportMutex);
            if (!g_parkAirports.empty() && !g_parkAirport.code.empty() &&
                g_parkAirports.front().icao == g_parkAirport.code &&
                !g_parkAirports.front().reservedStand.empty() &&
                g_parkAirports.front().reservedStand != g_reservedStand) {
                previous = g_reservedStand;
                next = g_parkAirports.front().reservedStand;
                g_reservedStand = next;
            }
        }
        if (!next.empty()) {
            message = fmt::format("reserved stand changed from \"{}\" to \"{}\"", previous, next);
            if (Parkpos* old = previous.empty() ? nullptr : lf_findParkposById(previous))
                old->reserved = 0;
            // Removal requests take the simulator link's locks: outside the park-airport lock.
            gf_clearReservedStand();
            Parkpos* stand = lf_findParkposById(next);
            if (stand)
                stand->reserved = 1;
            // The reserved name stays stored even when no loaded stand has that id; this flag
            // keeps the difference.
            g_mainWindow.reservedStandFound = stand != nullptr;
            gf_invalidate(parkingPanelRect);
        }
    }
    // A message already set, here or by the caller, is not overwritten.
    if (message.empty())
        message = "park airports and stands are okay";
    return true;
}

void gf_resetParkAirportChoice()
{
    g_parkLoadRequest = false;
    // Forgetting the position makes the next check measure the list again instead of only its
    // front.
    s_lastUserPosition = LatLon{0, 0};
    lf_forgetRememberedSettings();
}
