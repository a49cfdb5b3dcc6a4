#pragma once
// The stock stand file of the run's airport, served by the distribution stand-in: the stands of
// the RealTraffic stand-in's parked traffic, a gate under the user aircraft and rows of gates with
// learned options of the run's airlines and types on every weekday and half-hour.
#include <filesystem>

#include "tests/support/apf_builder.h"
#include "tools/rtserver/rt_traffic_gen.h"

namespace runfolder {

struct Place;

// The RealTraffic stand-in's airport at the place (its defaults are the place's).
rtsim::Airport rtAirport(const Place& place);

// The stand under the user aircraft, and the number of option gates.
inline constexpr const char* kUserGate = "U1";
inline constexpr int kOptionGates = 40;

tvnk_test::ApfSpec stockAirport(const Place& place);
// <dist>/P3D/archive/stock/<ICAO>.xml
std::filesystem::path stockAirportFile(const std::filesystem::path& distFolder, const Place& place);
void writeStockAirport(const std::filesystem::path& distFolder, const Place& place);

}  // namespace runfolder
