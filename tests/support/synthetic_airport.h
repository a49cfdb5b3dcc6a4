#pragma once
// A synthetic park airport in memory: stands on a grid, optional marks and, from a seed, learned
// options with airline, type, callsign, coupled callsign, registration, kind, weekday and
// half-hours. Fills g_parkposList, numbers the stands 1..N and computes their overlaps.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "parking/parking.h"

namespace tvnk_test {

struct SyntheticAirport {
    int stands = 10;
    int columns = 10;                 // stands per grid row
    double spacingMetres = 100;       // between neighbouring stands
    double radiusMetres = 20;
    double originLat = 52.0;
    double originLon = 4.0;
    double headingRad = 0;
    std::function<bool(int)> cargo;   // by 0-based stand index; none = no mark
    std::function<bool(int)> ramp;
    std::function<bool(int)> heli;
    // Seeded options: optionsPerStand per stand, each on a weekday 1..7 (or fixedDay when not 0),
    // holding halfHoursPerOption consecutive slots from a seeded start, real unless softEvery
    // divides its index.
    int optionsPerStand = 0;
    int halfHoursPerOption = 4;
    int fixedDay = 0;
    int softEvery = 0;
    uint32_t seed = 1;
};

// The position of a grid stand.
void syntheticStandPosition(const SyntheticAirport& spec, int index, double& lat, double& lon);

// Builds the stands (ids "S1".."SN") into g_parkposList.
void buildSyntheticAirport(const SyntheticAirport& spec);

// One option for a stand, the number given by its place.
ParkposOpt syntheticOption(const std::string& airline, const std::string& type, const std::string& callsign,
                           const std::string& coupled, const std::string& reg, int day,
                           std::initializer_list<int> slots, bool real = true);

// Appends the option to the stand with that 1-based number and numbers the stand's options.
void addSyntheticOption(int standNumber, ParkposOpt option);

}  // namespace tvnk_test
