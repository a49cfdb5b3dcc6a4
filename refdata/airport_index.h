#pragma once
// Latitude bands over the airport list, so that a search around a position looks only at the
// airports near it instead of walking the whole list. Built by gf_readAirports, cleared by
// gf_resetAirports; read-only in between, so any thread may search it while nobody reloads.
#include "foundation/geometry.h"

#include <cstddef>
#include <vector>

struct Airport;

class AirportIndex {
public:
    // Indexes the list as it is; the list must not change while the index is in use.
    void build(const std::vector<Airport>& airports);
    void clear();
    // True when the index was built for this list (same storage and length).
    bool covers(const std::vector<Airport>& airports) const;
    // Positions into the list, in list order, of every airport at most radiusNm from position
    // by gf_distanceNm(position, airport). Needs covers() of the list searched.
    std::vector<std::size_t> within(const LatLon& position, double radiusNm) const;

private:
    struct Entry {
        double lon = 0.0;        // degrees, the sort key inside a band
        std::size_t index = 0;   // position in the list
    };
    std::vector<std::vector<Entry>> m_bands;  // by latitude band, each sorted by longitude
    std::vector<std::size_t> m_odd;           // airports without a plain position, always checked
    const void* m_data = nullptr;
    std::size_t m_size = 0;
    const std::vector<Airport>* m_airports = nullptr;

    void collect(std::size_t band, double lonFrom, double lonTo, const LatLon& position, double radiusNm,
                 std::vector<std::size_t>& found) const;
};

extern AirportIndex g_airportIndex;
