/*
 * Fills g_parkposList with a grid of stands whose options come from one seeded generator, so the
 * same spec gives the same airport. buildSyntheticAirport clears the list, places and appends the
 * stands, then numbers them and computes the overlaps. syntheticOption and addSyntheticOption put
 * hand-made options on the finished stands.
 */
#include "tests/support/synthetic_airport.h"

#include <cmath>
#include <random>

#include <fmt/format.h>

#include "parking/apf.h"

namespace tvnk_test {

void syntheticStandPosition(const SyntheticAirport& spec, int index, double& lat, double& lon)
{
    const double metresPerDegLat = 1852.0 * 60.0;
    const double metresPerDegLon = metresPerDegLat * std::cos(spec.originLat * M_PI / 180.0);
    // Integer division gives the row and the remainder the column: index 13 with 10 columns and
    // 100 m spacing lies 100 m north and 300 m east of the origin. columns must not be 0.
    lat = spec.originLat + (index / spec.columns) * spec.spacingMetres / metresPerDegLat;
    lon = spec.originLon + (index % spec.columns) * spec.spacingMetres / metresPerDegLon;
}

ParkposOpt syntheticOption(const std::string& airline, const std::string& type, const std::string& callsign,
                           const std::string& coupled, const std::string& reg, int day,
                           std::initializer_list<int> slots, bool real)
{
    ParkposOpt o;
    o.airline = airline;
    o.type = type;
    o.callsign = callsign;
    o.coupledCallsign = coupled;
    o.reg = reg;
    o.day = day;
    o.real = real ? 1 : 0;
    // A slot is a bit number and must lie in 0..63.
    for (int s : slots)
        o.hh |= uint64_t{1} << s;
    return o;
}

// A number that no stand has drops the option silently.
void addSyntheticOption(int standNumber, ParkposOpt option)
{
    for (Parkpos& stand : g_parkposList) {
        if (stand.number != standNumber)
            continue;
        option.number = static_cast<int32_t>(stand.opts.size()) + 1;
        stand.opts.push_back(std::move(option));
        return;
    }
}

void buildSyntheticAirport(const SyntheticAirport& spec)
{
    static const char* const airlines[] = {"KLM", "BAW", "DLH", "AFR", "EZY", "RYR"};
    static const char* const types[] = {"B738", "A320", "A319", "E190", "B77W"};
    std::mt19937 rng(spec.seed);
    g_parkposList.clear();
    g_parkposList.reserve(static_cast<size_t>(spec.stands));
    int flight = 100;
    for (int i = 0; i < spec.stands; ++i) {
        std::vector<ParkposOpt> options;
        for (int k = 0; k < spec.optionsPerStand; ++k) {
            const std::string airline = airlines[rng() % 6];
            // A fixed day skips this draw, which shifts the later draws of the seed.
            const int day = spec.fixedDay != 0 ? spec.fixedDay : static_cast<int>(rng() % 7) + 1;
            const int start = static_cast<int>(rng() % 48);
            ParkposOpt o;
            o.airline = airline;
            o.type = types[rng() % 5];
            o.callsign = fmt::format("{}{}", airline, flight++);
            o.coupledCallsign = rng() % 2 == 0 ? fmt::format("{}{}", airline, flight++) : std::string();
            // flight has already moved on: with KLM100 and no coupled callsign this is PH-0101.
            o.reg = fmt::format("PH-{:04}", flight);
            o.day = day;
            o.real = spec.softEvery > 0 && k % spec.softEvery == 0 ? 0 : 1;
            // Slots past midnight are cut off: a start at 46 with four half-hours sets bits 46 and
            // 47.
            for (int h = 0; h < spec.halfHoursPerOption && start + h < 48; ++h)
                o.hh |= uint64_t{1} << (start + h);
            o.number = k + 1;
            options.push_back(std::move(o));
        }
        double lat = 0;
        double lon = 0;
        syntheticStandPosition(spec, i, lat, lon);
        lf_appendStand(fmt::format("S{}", i + 1), std::move(options), lat, lon, spec.headingRad, spec.radiusMetres,
                       spec.cargo && spec.cargo(i), spec.ramp && spec.ramp(i), spec.heli && spec.heli(i));
    }
    for (size_t i = 0; i < g_parkposList.size(); ++i)
        g_parkposList[i].number = static_cast<int32_t>(i) + 1;
    lf_computeOverlaps();
}

}  // namespace tvnk_test
