#pragma once
// Great-circle geometry on a spherical earth: positions in degrees, bearings in radians
// clockwise from true north, distances in nautical miles (or feet for destination points).
// None of these allocates or throws.
#include <string>

inline constexpr double k_earthDiameterNm = 6875.493541569878;        // 2R, R = 3437.746770784939 nm
inline constexpr double k_earthRadiusNm = 3437.746770784939;
inline constexpr double k_inverseEarthRadiusFeet = 4.787404208238998e-8; // 1 / (R * 6076.11549)
inline constexpr double k_degToRad = 0.017453292519943295;
inline constexpr double k_radToDeg = 57.29577951308232;
inline constexpr double k_pi = 3.14159265358979323846;
inline constexpr double k_feetPerNm = 6076.11549;

struct LatLon {
    double lat = 0; // degrees, north positive
    double lon = 0; // degrees, east positive

    // False inside the no-position box: lat in [0, 0.0009] and lon in [0, 0.05].
    bool hasPosition() const noexcept;
    // Initial great-circle bearing from this point to the other, radians in [0, 2 pi).
    double bearingTo(const LatLon& other) const noexcept;
};

// Haversine distance in nautical miles; antipodal points give pi * R.
double gf_distanceNm(const LatLon& a, const LatLon& b) noexcept;

// The point reached from start along bearing (radians) after distance (feet); lon in [-180, 180].
LatLon gf_destinationPoint(const LatLon& start, double bearing, double distanceFeet) noexcept;

// b - a wrapped once into [-pi, pi]; for bearings within [0, 2 pi).
double gf_angleDiff(double a, double b) noexcept;

// "51.500000,-0.125000"
std::string gf_latLonText(const LatLon& position);
