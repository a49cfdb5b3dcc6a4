/*
 * Sets up a small world of three airports on a line to the north, in which the park-airport check
 * can run without a simulator. A test fills the airport table first, since the park-airport list
 * and the stock files look their airports up there. It then places the user aircraft, runs the
 * check and reads the result back from the park airport, the list and the window texts. Nearly all
 * of this state is global, so set-up brings it to a known start and tear-down clears it for the
 * next test.
 */
#pragma once
// Park-airport choice tests: the distribution-server fixture with the traffic emptied, a headless
// window with its controls, a small airport list, no park airport, an empty park-airport list and
// the user aircraft placed through the user snapshot.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "foundation/geometry.h"
#include "foundation/random.h"
#include "foundation/settings_catalogue.h"
#include "parking/park_airport_choice.h"
#include "parking/static_parking.h"
#include "platform/window/headless.h"
#include "platform/window/window.h"
#include "realtraffic/rt_client.h"
#include "refdata/airports.h"
#include "shell/ui_controls.h"
#include "shell/ui_display_model.h"
#include "shell/ui_edit_boxes.h"
#include "shell/ui_status_lines.h"
#include "simlink/user_aircraft.h"
#include "tests/parking/server_fixture.h"
#include "traffic/traffic.h"

namespace park_test {

// The point distanceNm north (bearing in radians) of the origin.
inline LatLon pointAt(const LatLon& origin, double distanceNm, double bearing = 0)
{
    // The distance is converted because gf_destinationPoint works in feet. Bearing 0 is north and
    // 3.14159 is south.
    return gf_destinationPoint(origin, bearing, distanceNm * k_feetPerNm);
}

// n stands 100 m apart on a row starting at the position, ids prefix1..prefixN.
inline std::vector<tvnk_test::ApfStand> rowOfStands(int n, const LatLon& at, const std::string& prefix = "G")
{
    std::vector<tvnk_test::ApfStand> stands;
    for (int i = 0; i < n; ++i) {
        // 1852 m make a nautical mile and the bearing is a quarter turn, so the row runs east. The
        // first stand lies on the position itself; the third is 200 / 1852 = 0.108 nm away.
        const LatLon p = pointAt(at, 100.0 * i / 1852.0, 1.5707963267948966);
        stands.push_back(tvnk_test::ApfStand::full(fmt::format("{}{}", prefix, i + 1), p.lat, p.lon));
    }
    return stands;
}

// Takes a pointer to member, so one function serves every string of the window. The copy is made
// while the lock is held, and the caller can compare it without one.
inline std::string displayText(std::string MainWindow::*field)
{
    std::lock_guard lock(g_displayMutex);
    return g_mainWindow.*field;
}

} // namespace park_test

class ParkAirportTest : public ServerParkingTest {
protected:
    void SetUp() override
    {
        ServerParkingTest::SetUp();
        platform::headless::reset();
        // The window has to exist before lf_createControls puts the controls on it, and the
        // headless reset comes before both to drop what an earlier test left.
        ASSERT_TRUE(platform::createMainWindow("TVNK_P3D", 400, 20, {}));
        lf_createControls();
        AIRPORT_RANGE.resetToDefault();
        AIRPORT_HEIGHT.resetToDefault();
        CUSTOM_PARKING_PERCENTAGE.resetToDefault();
        CUSTOM_MAX_PARK.resetToDefault();
        DESTINATION.resetToDefault();
        // A failed load puts MAX_LIVE back to this saved value, so it must match the setting at
        // the start.
        g_savedMaxLive = MAX_LIVE.value();
        gf_resetTraffic();
        g_rtTrafficClient.setGuid("");
        g_rtTrafficClient.parked.clear();
        // Day 1, slot 20: Monday 10:00, as each slot is half an hour.
        g_weekTime = gf_makeWeekTime(1, 20);
        // A fixed seed makes the random choices repeat from run to run.
        gf_seedRandom(7);
        setParkAirport("");
        gf_clearError();
        airports({{"AAAA", "AAA", m_a}, {"BBBB", "", m_b}, {"CCCC", "CCC", m_c}});
        g_userGroundKnown = true;
    }
    // Undoes the set-up in reverse: this class's globals first, the base fixture last.
    void TearDown() override
    {
        gf_resetTraffic();
        gf_resetAirports();
        g_userOnGround = false;
        g_userGroundKnown = false;
        gf_setUserSnapshot(UserAircraft{});
        DESTINATION.resetToDefault();
        g_rtTrafficClient.clearAirportElevation();
        g_rtTrafficClient.collectIds = false;
        platform::headless::reset();
        ServerParkingTest::TearDown();
    }

    struct Place {
        std::string code;
        std::string iata;
        LatLon at;
    };
    static void airports(std::vector<Place> places)
    {
        // The table is kept in order of the codes, whatever order the test names them in; the
        // vector is taken by value so it can be sorted here.
        std::sort(places.begin(), places.end(), [](const Place& a, const Place& b) { return a.code < b.code; });
        g_airports.clear();
        for (const Place& p : places)
            g_airports.push_back(Airport{p.code, p.iata, p.at.lat, p.at.lon, 100});
    }
    // The park-airport list as "ICAO,stand" entries, front first.
    static void list(const std::vector<std::pair<std::string, std::string>>& entries)
    {
        std::lock_guard lock(g_parkAirportMutex);
        g_parkAirports.clear();
        for (const auto& [icao, stand] : entries) {
            // The code must already be in the airport table, so call airports() before list().
            const Airport a = *gf_findAirport(icao);
            g_parkAirports.push_back(ParkAirport{icao, stand, a.lat, a.lon, 0});
        }
    }
    static std::vector<std::string> listed()
    {
        std::lock_guard lock(g_parkAirportMutex);
        std::vector<std::string> out;
        for (const ParkAirport& p : g_parkAirports)
            out.push_back(p.reservedStand.empty() ? p.icao : p.icao + "," + p.reservedStand);
        // An entry without a stand gives "BBBB", one with a stand "AAAA,S3".
        return out;
    }
    // Places the aircraft only; nothing reacts until the test calls the check. Fields not set here
    // keep their defaults.
    static void user(const LatLon& at, double altitudeFeet, bool onGround)
    {
        UserAircraft u;
        u.lat = at.lat;
        u.lon = at.lon;
        u.altitude = altitudeFeet;
        gf_setUserSnapshot(u);
        g_userOnGround = onGround;
    }
    // A stock file on the server with n stands beside the airport.
    void stock(const std::string& icao, int n, int qfReal = -1)
    {
        // The position comes from the airport table, so the airport has to be entered before its
        // file is made.
        const Airport a = *gf_findAirport(icao);
        layout.stock(icao, tvnk_test::apfText(tvnk_test::stockApf(icao + " airport", 100,
                                                                  park_test::rowOfStands(n, a.position()), qfReal)));
    }
    static std::string parkIcao() { return gf_parkAirportIcao(); }

    const LatLon m_a{50.0, 8.0};
    // Neighbours are 40 nm apart and the default range ends at 20 nm, so a point between two
    // airports is never well inside the range of both.
    const LatLon m_b = park_test::pointAt(m_a, 40);
    const LatLon m_c = park_test::pointAt(m_a, 80);
};
