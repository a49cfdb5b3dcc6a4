#include "tools/runfolder/run_airport.h"

#include "tools/rtserver/rt_airport_script.h"

#include <set>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "foundation/geometry.h"
#include "tools/runfolder/run_folder.h"
#include "tools/runfolder/run_liveries.h"

namespace fs = std::filesystem;

namespace runfolder {

namespace {

// Each airline and type of an airliner livery of the run, once, in table order.
std::vector<std::pair<std::string, std::string>> lf_liveryPairs()
{
    std::vector<std::pair<std::string, std::string>> pairs;
    std::set<std::pair<std::string, std::string>> seen;
    for (const RunLivery& l : runLiveries())
        if (!l.airline.empty() && l.objectType == "aircraft" && seen.emplace(l.airline, l.type).second)
            pairs.emplace_back(l.airline, l.type);
    return pairs;
}

std::string lf_everyHalfHour()
{
    std::string hh;
    for (int slot = 0; slot < 48; ++slot)
        hh += (slot == 0 ? "" : ",") + std::to_string(slot);
    return hh;
}

LatLon lf_moved(const LatLon& from, double bearingDeg, double metres)
{
    return gf_destinationPoint(from, bearingDeg * k_pi / 180, metres / 0.3048);
}

}  // namespace

rtsim::Airport rtAirport(const Place& place)
{
    rtsim::Airport airport;
    airport.icao = place.icao;
    airport.lat = place.lat;
    airport.lon = place.lon;
    airport.elevationFt = place.elevationFt;
    return airport;
}

tvnk_test::ApfSpec stockAirport(const Place& place)
{
    const rtsim::Airport airport = rtAirport(place);
    std::vector<tvnk_test::ApfStand> stands;
    // Where RealTraffic reports its parked aircraft; 37 m apart, so 18 m keeps them apart.
    for (const rtsim::ParkedStand& s : rtsim::parkedStands(airport))
        stands.push_back(tvnk_test::ApfStand::full(s.name, s.lat, s.lon, airport.runwayHeadingDeg, 18));
    stands.push_back(tvnk_test::ApfStand::full(kUserGate, place.lat, place.lon, 240, 30));
    // The stands of the stand-in's scripted departure and arrivals, sized for their B738 (half span
    // 17.9 m): a push-back runs 2.5 stand radii.
    for (const rtsim::ScriptStand& s : rtsim::scriptStands(airport))
        stands.push_back(tvnk_test::ApfStand::full(s.name, s.lat, s.lon, s.headingDeg, 20));
    // Four rows of ten gates on the other side of the user, 100 m apart: a 36 m radius takes
    // every type of the run without touching a neighbour.
    const std::vector<std::pair<std::string, std::string>> pairs = lf_liveryPairs();
    const std::string hh = lf_everyHalfHour();
    const double away = airport.runwayHeadingDeg - 90;
    const LatLon first = lf_moved({place.lat, place.lon}, away, 400);
    for (int i = 0; i < kOptionGates; ++i) {
        const LatLon row = lf_moved(first, away, 100.0 * (i / 10));
        const LatLon at = lf_moved(row, airport.runwayHeadingDeg, 100.0 * (i % 10));
        tvnk_test::ApfStand gate = tvnk_test::ApfStand::full(fmt::format("G{}", i + 1), at.lat, at.lon, away, 36);
        const auto& [airline, type] = pairs[static_cast<size_t>(i) % pairs.size()];
        for (int day = 1; day <= 7; ++day)
            gate.opts.push_back(tvnk_test::apfOpt(airline, type, day, hh, "", fmt::format("{}{}", airline, 3001 + i)));
        stands.push_back(std::move(gate));
    }
    return tvnk_test::stockApf(place.icao + " Run Airport", static_cast<int>(place.elevationFt), std::move(stands));
}

fs::path stockAirportFile(const fs::path& distFolder, const Place& place)
{
    return distFolder / "P3D" / "archive" / "stock" / (place.icao + ".xml");
}

void writeStockAirport(const fs::path& distFolder, const Place& place)
{
    writeRunFile(stockAirportFile(distFolder, place), tvnk_test::apfText(stockAirport(place)));
}

}  // namespace runfolder
