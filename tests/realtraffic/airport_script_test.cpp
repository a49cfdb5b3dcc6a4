// The stand-in's scripted flights at its airport: a departure pushed back from its stand, taxiing,
// rolling and climbing away, and an arrival that lands and stops just short of its stand, every cycle
// anew under new identities; served beside the random traffic.
#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "tools/rtserver/rt_airport_script.h"
#include "tools/rtserver/rt_serve_scenario.h"

namespace {

constexpr double kStart = 1.8e9;

double metres(double lat1, double lon1, double lat2, double lon2)
{
    const double north = (lat2 - lat1) * 60 * 1852;
    const double east = (lon2 - lon1) * 60 * 1852 * std::cos(lat1 * 3.14159265358979323846 / 180);
    return std::hypot(north, east);
}

double turned(double a, double b)
{
    return std::abs(std::remainder(a - b, 360.0));
}

TEST(RtAirportScript, ADepartureAndAnArrivalEveryCycleAtTheScriptStands)
{
    const rtsim::Airport airport;
    const rtsim::AirportScript script(airport, kStart);
    const std::vector<rtsim::ScriptStand> stands = rtsim::scriptStands(airport);
    ASSERT_EQ(stands.size(), 3U);
    EXPECT_TRUE(script.at(kStart - 1).flights.empty());

    for (long cycle : {0L, 1L}) {
        SCOPED_TRACE(cycle);
        const double c0 = kStart + cycle * rtsim::kScriptPeriod;
        const rtsim::ScriptedTraffic traffic = script.at(c0 + 5);
        ASSERT_EQ(traffic.flights.size(), 2U);
        const rtsim::ScriptedFlight& departure = traffic.flights[0];
        const rtsim::ScriptedFlight& arrival = traffic.flights[1];
        EXPECT_TRUE(rtsim::AirportScript::isScripted(departure.callsign));
        EXPECT_TRUE(rtsim::AirportScript::isScripted(arrival.callsign));
        EXPECT_LE(arrival.end(), c0 + rtsim::kScriptPeriod);

        // Parked at D1, then tail first away from it, then nose first, fast and climbing.
        const rtsim::Sample parked = departure.sampleAt(c0 + 10);
        EXPECT_LT(metres(parked.lat, parked.lon, stands[0].lat, stands[0].lon), 1);
        EXPECT_EQ(parked.groundSpeedKt, 0);
        bool pushed = false, rolled = false, climbed = false;
        for (double t = c0; t <= departure.end(); t += 1) {
            const rtsim::Sample s = departure.sampleAt(t);
            const auto nose = departure.trueHeadingAt(t);
            if (s.groundSpeedKt > 0 && nose && turned(*nose, s.trackDeg) > 170 &&
                metres(s.lat, s.lon, stands[0].lat, stands[0].lon) > 5)
                pushed = true;
            rolled = rolled || (pushed && s.groundSpeedKt > 120 && s.altitudeFt <= airport.elevationFt + 1);
            climbed = climbed || (rolled && s.altitudeFt > airport.elevationFt + 1000);
        }
        EXPECT_TRUE(pushed);
        EXPECT_TRUE(rolled);
        EXPECT_TRUE(climbed);

        // Approaching, rolling out on the ground, standing still a few metres short of A1 or A2 in
        // turn; on the ground it never moves 90 degrees or more off the runway heading.
        const rtsim::ScriptStand& stand = stands[1 + static_cast<size_t>(cycle)];
        EXPECT_GT(arrival.sampleAt(c0 + 1).altitudeFt, airport.elevationFt + 300);
        bool landed = false;
        double widestTurn = 0;
        for (double t = c0; t <= arrival.end(); t += 1) {
            const rtsim::Sample s = arrival.sampleAt(t);
            landed = landed || (s.altitudeFt <= airport.elevationFt + 1 && s.groundSpeedKt > 100);
            if (landed && s.groundSpeedKt > 0)
                widestTurn = std::max(widestTurn, turned(s.trackDeg, airport.runwayHeadingDeg));
        }
        EXPECT_TRUE(landed);
        EXPECT_LT(widestTurn, 60);
        const rtsim::Sample last = arrival.sampleAt(arrival.end());
        EXPECT_EQ(last.groundSpeedKt, 0);
        EXPECT_NEAR(metres(last.lat, last.lon, stand.lat, stand.lon), 5.5, 1);
    }
    // New identities each cycle.
    EXPECT_NE(script.at(kStart).flights[0].callsign, script.at(kStart + rtsim::kScriptPeriod).flights[0].callsign);
    EXPECT_NE(script.at(kStart).flights[1].hexId, script.at(kStart + rtsim::kScriptPeriod).flights[1].hexId);
}

// A program corrects the barometric altitude by the QNH of the weather the stand-in serves.
TEST(RtAirportScript, ItsRecordsCarryTheBarometricAltitudeForTheWeather)
{
    const rtsim::Airport airport;
    for (const double qnh : {1013.0, 1009.0, 1021.0}) {
        const rtsim::ScriptedFlight arrival = rtsim::AirportScript(airport, kStart, qnh).at(kStart + 5).flights.at(1);
        const double trueAltitude = arrival.sampleAt(kStart + 5).altitudeFt;
        EXPECT_EQ(arrival.record(kStart + 5)[4].get<double>(), std::round(trueAltitude - (qnh - 1013) * 30)) << qnh;
    }
}

TEST(RtAirportScript, TheDefaultScenarioServesTheScriptBesideItsTraffic)
{
    const auto scenario = std::make_shared<const rtsim::TrafficScenario>(rtsim::Airport{}, 2, 2, 1, 2, 1);
    const rtsim::AirportScript script(scenario->airport(), kStart);
    const nlohmann::json data = rtsim::scenarioLiveData(*scenario, script, kStart + 5, rtsim::Box{});
    EXPECT_EQ(data.size(), scenario->flights().size() + 2);
    for (const rtsim::ScriptedFlight& f : script.at(kStart + 5).flights) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "%06x", f.hexId);
        EXPECT_TRUE(data.contains(hex)) << hex;
    }
}

}  // namespace
