#pragma once
// A small stand table beside the airport-file fixture: gates A1 and A2 that overlap, gates B1
// and B2, a ramp stand, a cargo stand and a helipad, all north of a base point, with the user on
// the ground, the engine seeded and the learned-update counter and the parking state empty.
#include <cmath>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/geometry.h"
#include "foundation/random.h"
#include "parking/learning.h"
#include "tests/parking/parking_fixture.h"
#include "parking/stands.h"
#include "shell/ui_display_model.h"
#include "simlink/user_aircraft.h"
#include "traffic/traffic.h"

namespace stands_test {

constexpr double kNmPerMetre = 1.0 / 1852.0;
constexpr double kFeetPerMetre = 3.280839895;
constexpr double kNorth = 0.0;
constexpr double kEast = M_PI / 2;
inline const LatLon kBase{50.0, 8.0};

inline LatLon offset(const LatLon& from, double bearing, double metres)
{
    return gf_destinationPoint(from, bearing, metres * kFeetPerMetre);
}

inline Parkpos stand(const std::string& id, const LatLon& at, double radiusMetres, bool cargo = false,
                     bool ramp = false, bool heli = false)
{
    return Parkpos(id, {}, at.lat, at.lon, 0, radiusMetres, cargo, ramp, heli);
}

// Gates A1 and A2 (20 m) about 17 m west and east of the base point, so equally far from it;
// then going north 300 m apart: gates B1 (25 m) and B2 (18 m), ramp R1 (10 m), cargo C1 (30 m)
// and helipad H1 (15 m).
inline std::vector<Parkpos> smallTable()
{
    constexpr double kHalfGap = 1.0 / 4096;  // degrees, exact in binary so both sides are alike
    return {stand("A1", LatLon{kBase.lat, kBase.lon - kHalfGap}, 20),
            stand("A2", LatLon{kBase.lat, kBase.lon + kHalfGap}, 20),
            stand("B1", offset(kBase, kNorth, 300), 25),
            stand("B2", offset(kBase, kNorth, 600), 18),
            stand("R1", offset(kBase, kNorth, 900), 10, false, true),
            stand("C1", offset(kBase, kNorth, 1200), 30, true),
            stand("H1", offset(kBase, kNorth, 1500), 15, false, false, true)};
}

// Installs the table, numbered 1..N, and publishes it.
inline void setTable(std::vector<Parkpos> table)
{
    g_parkposList = std::move(table);
    for (size_t i = 0; i < g_parkposList.size(); ++i)
        g_parkposList[i].number = static_cast<int32_t>(i + 1);
    gf_publishStandSnapshot();
}

inline Parkpos& standById(const std::string& id)
{
    Parkpos* p = lf_findParkposById(id);
    EXPECT_NE(p, nullptr) << id;
    return *p;
}

inline LatLon positionOf(const std::string& id)
{
    const Parkpos& p = standById(id);
    return LatLon{p.latitude, p.longitude};
}

// An aircraft of the category with a half span in metres.
inline AcRecord aircraft(const std::string& airline, const std::string& type, const std::string& callsign,
                         const std::string& reg, double halfSpanMetres, int32_t category = 2, int32_t id = 4711)
{
    AcRecord a;
    a.identity.airline = airline;
    a.identity.type = type;
    a.identity.callsign = callsign;
    a.identity.registration = reg;
    a.radius = halfSpanMetres * kNmPerMetre;
    a.category = category;
    a.id = id;
    return a;
}

inline void setUserAircraft(const LatLon& at, bool onGround)
{
    {
        std::lock_guard lock(g_userAircraftMutex);
        g_userAircraft = UserAircraft{};
        g_userAircraft.lat = at.lat;
        g_userAircraft.lon = at.lon;
    }
    g_userOnGround = onGround;
}

inline void setParkAirport(const std::string& icao, const LatLon& at, const std::string& reserved = "")
{
    std::lock_guard lock(g_parkAirportMutex);
    g_parkAirport = Airport{icao, "", at.lat, at.lon, 0};
    g_reservedStand = reserved;
}

inline void resetStandState()
{
    g_parkposList.clear();
    gf_publishStandSnapshot();
    g_apfUpdates = 0;
    g_mainWindow.apfUpdatesShown = 0;
    g_softLearnGuard.clear();
    g_learnSoftAllowed = false;
    g_staticActs.clear();
    g_liveActs.clear();
    g_removeQueue.clear();
    setParkAirport("", LatLon{});
    setUserAircraft(LatLon{}, false);
}

} // namespace stands_test

class StandsTest : public ParkingTest {
protected:
    void SetUp() override
    {
        ParkingTest::SetUp();
        stands_test::resetStandState();
        stands_test::setTable(stands_test::smallTable());
        gf_seedRandom(20260101);
    }
    void TearDown() override
    {
        stands_test::resetStandState();
        ParkingTest::TearDown();
    }
};
