// The closest airport; kept apart from the list reader because it reaches into static parking.
#include "refdata/airports.h"

#include "foundation/log.h"
#include "parking/parking.h"
#include "refdata/airport_index.h"

#include <fmt/format.h>

namespace {

constexpr double kReachNm = 5.0;

// Candidates met in list order: the nearest is best, and the best it displaced last is the neighbour.
template <class Indices>
ClosestCandidates lf_pick(const LatLon& position, const Indices& indices)
{
    ClosestCandidates c;
    // Lies above the reach, so the first airport within 5 nm is accepted whatever its distance.
    double bestDistance = 100.0;
    for (std::size_t i : indices) {
        const Airport& a = g_airports[i];
        const double d = gf_distanceNm(position, a.position());
        // The comparison is strict, so at equal distance the airport met first stays best.
        // Distances 4, 3, 2 in list order leave the 2 as best and the 3 as neighbour; 2, 3, 4
        // leave no neighbour, since nothing was displaced.
        if (d <= kReachNm && d < bestDistance) {
            if (c.best)
                c.neighbour = c.best;
            c.best = &a;
            bestDistance = d;
        }
    }
    return c;
}

// Counts from 0 to n - 1 without storing the numbers and offers just what a range-for needs, so
// the whole-list walk can share lf_pick with the index's vector.
struct AllIndices {
    struct Iterator {
        std::size_t i;
        std::size_t operator*() const { return i; }
        Iterator& operator++() { ++i; return *this; }
        bool operator!=(const Iterator& o) const { return i != o.i; }
    };
    std::size_t n;
    Iterator begin() const { return {0}; }
    Iterator end() const { return {n}; }
};

} // namespace

ClosestCandidates gf_closestCandidatesLinear(const LatLon& position)
{
    return lf_pick(position, AllIndices{g_airports.size()});
}

ClosestCandidates gf_closestCandidates(const LatLon& position)
{
    // Positions from an index built for another list would point at the wrong airports. Both ways
    // pick alike because within() keeps list order, on which the neighbour depends.
    if (!g_airportIndex.covers(g_airports))
        return gf_closestCandidatesLinear(position);
    return lf_pick(position, g_airportIndex.within(position, kReachNm));
}

std::optional<Airport> gf_closestAirport(const LatLon& position)
{
    const auto [best, neighbour] = gf_closestCandidates(position);
    if (!best)
        return std::nullopt;
    if (!neighbour)
        return *best;
    gf_logLine(fmt::format("Airport {} is closest, neighbour is {}", best->code, neighbour->code));
    std::string sb, sn;
    const double e = gf_readDestApfForClosestStand(best->code, position, sb);
    const double f = gf_readDestApfForClosestStand(neighbour->code, position, sn);
    // On a tie the nearest airport stays. The distances are in nautical miles, so 0.5 is logged as
    // 926 meters.
    if (f < e) {
        gf_logLine(fmt::format("Airport {} is closest, but stand {} at neighbouring airport {} is closest at {:.0F} meters ...",
                               best->code, sn, neighbour->code, f * 1852.0));
        return *neighbour;
    }
    return *best;
}
