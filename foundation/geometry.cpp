/*
 * Computes distance, bearing and destination on a sphere. Inputs in degrees are turned to radians
 * first, and the angles of a destination are turned back at the end. Rounding at the edges of a
 * range is clamped or wrapped, so results stay inside the ranges the callers rely on.
 */
#include "foundation/geometry.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

bool LatLon::hasPosition() const noexcept
{
    // The box takes in its edges, so a default LatLon of 0,0 has no position, while lat -0.0001 at
    // lon 0 has one.
    const bool inBox = lat >= 0 && lat <= 0.0009 && lon >= 0 && lon <= 0.05;
    return !inBox;
}

double LatLon::bearingTo(const LatLon& other) const noexcept
{
    const double lat1 = lat * k_degToRad;
    const double lat2 = other.lat * k_degToRad;
    const double dlon = (other.lon - lon) * k_degToRad;
    double theta = std::atan2(std::sin(dlon) * std::cos(lat2),
                              std::sin(lat2) * std::cos(lat1) - std::sin(lat1) * std::cos(lat2) * std::cos(dlon));
    if (theta < 0)
        theta += 2 * k_pi;
    // Rounding can bring -tiny + 2 pi up to exactly 2 pi, outside [0, 2 pi).
    if (theta >= 2 * k_pi)
        theta = 0;
    return theta;
}

double gf_distanceNm(const LatLon& a, const LatLon& b) noexcept
{
    const double lat1 = a.lat * k_degToRad;
    const double lat2 = b.lat * k_degToRad;
    const double sinDLat = std::sin((lat1 - lat2) / 2);
    const double sinDLon = std::sin((a.lon - b.lon) * k_degToRad / 2);
    double h = sinDLat * sinDLat + std::cos(lat2) * std::cos(lat1) * sinDLon * sinDLon;
    // Rounding can push h just above 1 for antipodal points, where asin(sqrt(h)) would be NaN.
    h = std::clamp(h, 0.0, 1.0);
    return k_earthDiameterNm * std::asin(std::sqrt(h));
}

LatLon gf_destinationPoint(const LatLon& start, double bearing, double distanceFeet) noexcept
{
    const double delta = distanceFeet * k_inverseEarthRadiusFeet;
    const double phi1 = start.lat * k_degToRad;
    const double lambda1 = start.lon * k_degToRad;
    const double sinPhi1 = std::sin(phi1), cosPhi1 = std::cos(phi1);
    const double sinDelta = std::sin(delta), cosDelta = std::cos(delta);
    const double phi2 = std::asin(sinPhi1 * cosDelta + cosPhi1 * sinDelta * std::cos(bearing));
    const double dlon = std::atan2(std::sin(bearing) * sinDelta * cosPhi1, cosDelta - sinPhi1 * std::sin(phi2));
    // fmod keeps the sign of its dividend, so the result can still lie a turn too high. From lon
    // 179 with dlon 2 degrees, it gives 180 + 1 = 181, which the wrap below makes -179.
    double lambda2 = k_pi - std::fmod(k_pi - lambda1 - dlon, 2 * k_pi);
    if (lambda2 < -k_pi)
        lambda2 += 2 * k_pi;
    else if (lambda2 > k_pi)
        lambda2 -= 2 * k_pi;
    return LatLon{phi2 * k_radToDeg, lambda2 * k_radToDeg};
}

double gf_angleDiff(double a, double b) noexcept
{
    if (a < b) {
        // From 10 to 350 degrees d is 340, wrapped to -20; the swapped call negates that to 20.
        double d = b - a;
        if (d > k_pi)
            d -= 2 * k_pi;
        return d;
    }
    if (a > b)
        return -gf_angleDiff(b, a);
    return 0;
}

std::string gf_latLonText(const LatLon& position) { return fmt::format("{:.6f},{:.6f}", position.lat, position.lon); }
