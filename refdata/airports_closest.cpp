// The closest airport; kept apart from the list reader because it reaches into static parking.
#include "refdata/airports.h"

#include "foundation/log.h"
#include "parking/parking.h"

#include <fmt/format.h>

std::optional<Airport> gf_closestAirport(const LatLon& position)
{
    const Airport* best = nullptr;
    const Airport* neighbour = nullptr;
    double bestDistance = 100.0;
    for (const auto& a : g_airports) {
        const double d = gf_distanceNm(position, a.position());
        if (d <= 5.0 && d < bestDistance) {
            if (best)
                neighbour = best;
            best = &a;
            bestDistance = d;
        }
    }
    if (!best)
        return std::nullopt;
    if (!neighbour)
        return *best;
    gf_logLine(fmt::format("Airport {} is closest, neighbour is {}", best->code, neighbour->code));
    std::string sb, sn;
    const double e = gf_readDestApfForClosestStand(best->code, position, sb);
    const double f = gf_readDestApfForClosestStand(neighbour->code, position, sn);
    if (f < e) {
        gf_logLine(fmt::format("Airport {} is closest, but stand {} at neighbouring airport {} is closest at {:.0F} meters ...",
                               best->code, sn, neighbour->code, f * 1852.0));
        return *neighbour;
    }
    return *best;
}
