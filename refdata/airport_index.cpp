#include "refdata/airport_index.h"

#include "refdata/airports.h"

#include <algorithm>
#include <cmath>

AirportIndex g_airportIndex;

namespace {

constexpr double kBandDegrees = 0.5;
constexpr std::size_t kBandCount = 360;  // 180 degrees of latitude
// Widening of the search box, so rounding in the box's own arithmetic never drops an airport that
// the distance check would keep.
constexpr double kSlack = 1e-6;

bool lf_plainPosition(double lat, double lon)
{
    return std::isfinite(lat) && std::isfinite(lon) && lat >= -90.0 && lat <= 90.0 && lon >= -180.0 && lon <= 180.0;
}

std::size_t lf_bandOf(double lat)
{
    const double b = std::floor((lat + 90.0) / kBandDegrees);
    return static_cast<std::size_t>(std::clamp(b, 0.0, double(kBandCount - 1)));
}

} // namespace

void AirportIndex::build(const std::vector<Airport>& airports)
{
    clear();
    m_bands.assign(kBandCount, {});
    for (std::size_t i = 0; i < airports.size(); ++i) {
        const Airport& a = airports[i];
        if (lf_plainPosition(a.lat, a.lon))
            m_bands[lf_bandOf(a.lat)].push_back(Entry{a.lon, i});
        else
            m_odd.push_back(i);
    }
    for (auto& band : m_bands)
        std::sort(band.begin(), band.end(), [](const Entry& x, const Entry& y) { return x.lon < y.lon; });
    m_data = airports.data();
    m_size = airports.size();
    m_airports = &airports;
}

void AirportIndex::clear()
{
    m_bands.clear();
    m_odd.clear();
    m_data = nullptr;
    m_size = 0;
    m_airports = nullptr;
}

bool AirportIndex::covers(const std::vector<Airport>& airports) const
{
    return m_airports == &airports && m_data == airports.data() && m_size == airports.size() && !m_bands.empty();
}

void AirportIndex::collect(std::size_t band, double lonFrom, double lonTo, const LatLon& position, double radiusNm,
                           std::vector<std::size_t>& found) const
{
    const auto& entries = m_bands[band];
    auto it = std::lower_bound(entries.begin(), entries.end(), lonFrom,
                               [](const Entry& e, double lon) { return e.lon < lon; });
    for (; it != entries.end() && it->lon <= lonTo; ++it) {
        if (gf_distanceNm(position, (*m_airports)[it->index].position()) <= radiusNm)
            found.push_back(it->index);
    }
}

std::vector<std::size_t> AirportIndex::within(const LatLon& position, double radiusNm) const
{
    std::vector<std::size_t> found;
    if (!m_airports)
        return found;
    const auto& airports = *m_airports;
    for (std::size_t i : m_odd) {
        if (gf_distanceNm(position, airports[i].position()) <= radiusNm)
            found.push_back(i);
    }
    // The central angle of the radius bounds the latitude difference of every airport inside it.
    const double angle = radiusNm / k_earthRadiusNm / k_degToRad;
    if (!lf_plainPosition(position.lat, position.lon) || !(angle < 90.0)) {
        // No box fits: every airport is a candidate.
        for (const auto& band : m_bands)
            for (const Entry& e : band)
                if (gf_distanceNm(position, airports[e.index].position()) <= radiusNm)
                    found.push_back(e.index);
        std::sort(found.begin(), found.end());
        return found;
    }
    const double dLat = angle * (1.0 + kSlack) + kSlack;
    // Longitude half-width: asin(sin(angle) / cos(lat)), all longitudes once the circle reaches a pole.
    double dLon = 360.0;
    if (std::abs(position.lat) + dLat < 90.0) {
        const double s = std::sin(angle * k_degToRad) / std::cos(position.lat * k_degToRad);
        if (s < 1.0)
            dLon = std::asin(s) / k_degToRad * (1.0 + kSlack) + kSlack;
    }
    const std::size_t first = lf_bandOf(position.lat - dLat);
    const std::size_t last = lf_bandOf(position.lat + dLat);
    for (std::size_t b = first; b <= last; ++b) {
        if (dLon >= 180.0) {
            collect(b, -180.0, 180.0, position, radiusNm, found);
            continue;
        }
        const double from = position.lon - dLon;
        const double to = position.lon + dLon;
        // Across the date line the box is two pieces.
        if (from < -180.0) {
            collect(b, -180.0, to, position, radiusNm, found);
            collect(b, from + 360.0, 180.0, position, radiusNm, found);
        } else if (to > 180.0) {
            collect(b, -180.0, to - 360.0, position, radiusNm, found);
            collect(b, from, 180.0, position, radiusNm, found);
        } else {
            collect(b, from, to, position, radiusNm, found);
        }
    }
    // Each airport sits in one band and the two pieces of a box never overlap: no repeats.
    std::sort(found.begin(), found.end());
    return found;
}
