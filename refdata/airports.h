#pragma once
// The simulator's airports from input\airports_p3d.xml, sorted by code.
#include "foundation/geometry.h"

#include <optional>
#include <string>
#include <vector>

struct Airport {
    std::string code;   // ICAO code, the sort and search key; may be empty
    std::string iata;   // empty when the file gives none
    double lat = 0.0;   // degrees
    double lon = 0.0;   // degrees
    double alt = 0.0;   // elevation in feet

    LatLon position() const { return LatLon{lat, lon}; }
    // "EHAM (AMS)", "EHAM", "? (AMS)".
    std::string displayName() const;
};

extern std::vector<Airport> g_airports;
extern bool g_airportsRead;

// Loads the list once per process; true when it holds an airport. Throws
// zor::UserErrorException 88 on failure.
bool gf_readAirports();
std::optional<Airport> gf_findAirport(const std::string& code);
// The nearest airport within 5 nm; of two candidates the one whose nearest stand is nearer.
std::optional<Airport> gf_closestAirport(const LatLon& position);
// The airports gf_closestAirport weighs (into g_airports, null when none): the nearest within
// 5 nm, and the nearest met before it in code order that it displaced (its neighbour).
struct ClosestCandidates {
    const Airport* best = nullptr;
    const Airport* neighbour = nullptr;
};
// Through the airport index while it covers the list, else by gf_closestCandidatesLinear.
ClosestCandidates gf_closestCandidates(const LatLon& position);
// One walk over the whole list.
ClosestCandidates gf_closestCandidatesLinear(const LatLon& position);
// Empties the list (tests; the program reads once per process).
void gf_resetAirports();
