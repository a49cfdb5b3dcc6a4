/*
 * Turns the traffic radius and the user's position into a latitude/longitude box stored in
 * g_rtTrafficClient. gf_autoRange picks a radius, hands it to gf_setTrafficRange and recomputes
 * the box if the setting changed. Code that sets the radius directly must call gf_updateQueryBox
 * itself.
 */
#include "realtraffic/query_box.h"

#include <cmath>

#include "foundation/geometry.h"
#include "foundation/settings_catalogue.h"
#include "parking/parking.h"
#include "realtraffic/rt_client.h"
#include "shell/ui_controls.h"
#include "simlink/user_aircraft.h"

std::atomic<double> g_trafficRangeNm{40.0};
std::atomic<int32_t> g_trafficRangeMetres{40 * 1852 + 10000};
std::atomic<uint8_t> g_autoRangeAtAirport{0};
std::atomic<int32_t> g_manualRange{40};

namespace {

// Serialises the writers of the box (main-loop and UI threads); the box itself is
// published as one set by the client.
std::mutex g_queryBoxWriteMutex;

}  // namespace

void gf_updateQueryBox()
{
    // Held from reading the box state to writing it back, so two threads cannot overwrite each
    // other's newer box.
    std::lock_guard writer(g_queryBoxWriteMutex);
    const UserAircraft user = gf_userSnapshotCopy();
    const double lat = user.lat, lon = user.lon;
    const double r = g_trafficRangeNm.load();
    if (!LatLon{lat, lon}.hasPosition()) return;
    zor::QueryBoxState s = g_rtTrafficClient.boxState();
    if (std::fabs(lat - s.boxCentre.lat) < 0.00015 && std::fabs(lon - s.boxCentre.lon) < 0.00015 && r == s.boxRange)
        return;
    s.boxRange = r;
    s.boxCentre = {lat, lon};
    const double d = r * 1.852 / 111.2;
    s.box.top = lat + d;
    s.box.bottom = lat - d;
    const double rft = r * k_feetPerNm;
    // A degree of longitude shrinks towards the poles, so the sides come from points due west and
    // east; 40 nm north is a plain 0.666 degrees.
    s.box.left = gf_destinationPoint({lat, lon}, -k_pi / 2, rft).lon;
    s.box.right = gf_destinationPoint({lat, lon}, k_pi / 2, rft).lon;
    g_rtTrafficClient.setBoxState(s);
}

void gf_setTrafficRange(int nm)
{
    LATERAL_RANGE.setClamped(nm);
    g_trafficRangeNm = nm;
    g_trafficRangeMetres = nm * 1852 + 10000;
}

void gf_autoRange()
{
    const UserAircraft user = gf_userSnapshotCopy();
    int radius;
    if (g_userOnGround.load()) {
        radius = 10;
    } else if (user.altitude > AUTO_RANGE_ABOVE_HEIGHT.value()) {
        radius = 100;
    } else if (user.altitude > AIRPORT_HEIGHT.value()) {
        radius = 40;
    } else {
        double d = 10000;
        ParkAirport front;
        if (gf_frontParkAirport(front)) d = gf_distanceNm({user.lat, user.lon}, {front.latitude, front.longitude});
        // Joins the fixed steps without a jump: 7.4 nm gives 10, 20.6 gives 24, 36.9 gives 40.
        // Without a park airport d stays 10000 and gives 40.
        if (d <= 7) radius = 10;
        else if (d < 37) radius = static_cast<int>(std::round(d)) + 3;
        else radius = 40;
    }
    const int old = LATERAL_RANGE.value();
    gf_setTrafficRange(radius);
    if (LATERAL_RANGE.value() != old) {
        gf_showIntParam(LATERAL_RANGE);
        gf_updateQueryBox();
    }
    g_autoRangeAtAirport = AUTO_RANGE.value() && g_trafficRangeNm.load() == 10;
}
