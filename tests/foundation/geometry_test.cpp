/*
 * Checks the spherical geometry on latitude and longitude in degrees, with bearings in radians
 * clockwise from north. Distances are in nautical miles, while the destination function takes
 * feet, so the tests convert with 6076.11549 feet to the mile. Most expected values follow from
 * simple arcs along the equator or a meridian.
 */
#include "foundation/geometry.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(Geometry, Distances)
{
    // One minute of arc is one mile, so 1/60 degree gives 1 and a quarter turn gives 90 * 60 =
    // 5400.
    EXPECT_NEAR(gf_distanceNm({0, 0}, {1.0 / 60, 0}), 1.0, 1e-9);
    EXPECT_NEAR(gf_distanceNm({0, 0}, {0, 90}), 5400.0, 1e-6);
    EXPECT_EQ(gf_distanceNm({51.5, -0.1}, {51.5, -0.1}), 0.0);
    // Antipodes: rounding would take asin out of its domain without the clamp.
    for (const LatLon& p : {LatLon{0, 0}, LatLon{45, 10}, LatLon{-33.9, 151.2}}) {
        // The opposite point of 45,10 is -45,-170; the distance must be half the circumference.
        const double d = gf_distanceNm(p, {-p.lat, p.lon - 180});
        EXPECT_FALSE(std::isnan(d));
        EXPECT_NEAR(d, k_pi * k_earthRadiusNm, 1e-6);
    }
}

TEST(Geometry, DestinationPoint)
{
    // 12000 ft is about 1.975 nm or 0.033 degrees, so 179.99 passes the date line to 180.023,
    // which must come back as -179.977.
    const LatLon east = gf_destinationPoint({0, 179.99}, k_pi / 2, 12000);
    EXPECT_NEAR(east.lon, -179.977, 0.0005);
    EXPECT_NEAR(east.lat, 0, 1e-9);
    const LatLon north = gf_destinationPoint({0, 0}, 0, 6076.11549);
    EXPECT_NEAR(north.lat, 1.0 / 60, 1e-9);
    EXPECT_NEAR(north.lon, 0, 1e-12);
    // There and back: distance and bearing agree with the destination.
    const LatLon start{47.45, 8.56};
    const LatLon end = gf_destinationPoint(start, 1.0, 6076.11549 * 25);
    EXPECT_NEAR(gf_distanceNm(start, end), 25, 1e-6);
    EXPECT_NEAR(start.bearingTo(end), 1.0, 1e-9);
}

TEST(Geometry, Bearings)
{
    const LatLon origin{0, 0};
    EXPECT_NEAR(origin.bearingTo({1, 0}), 0, 1e-12);
    EXPECT_NEAR(origin.bearingTo({0, 1}), k_pi / 2, 1e-12);
    EXPECT_NEAR(origin.bearingTo({-1, 0}), k_pi, 1e-12);
    EXPECT_NEAR(origin.bearingTo({0, -1}), 3 * k_pi / 2, 1e-12);
    EXPECT_EQ(origin.bearingTo(origin), 0);
    // These points lie almost due south, where an arctangent flips between pi and -pi; the bearing
    // must stay within 0 up to, but not including, 2 pi.
    for (double lon : {-1e-300, -1e-17, 1e-17}) {
        const double b = LatLon{0, 0}.bearingTo({-1e-9, lon});
        EXPECT_GE(b, 0);
        EXPECT_LT(b, 2 * k_pi);
    }
}

TEST(Geometry, AngleDiff)
{
    // The result is second minus first, wrapped to the short way round: 6.1 exceeds pi, so it
    // becomes about -0.183.
    EXPECT_NEAR(gf_angleDiff(0.1, 6.2), 6.1 - 2 * k_pi, 1e-12);
    EXPECT_NEAR(gf_angleDiff(6.2, 0.1), -(6.1 - 2 * k_pi), 1e-12);
    // An exact half turn keeps the sign of the plain difference, so both pi and -pi can be
    // returned.
    EXPECT_EQ(gf_angleDiff(0, k_pi), k_pi);
    EXPECT_EQ(gf_angleDiff(k_pi, 0), -k_pi);
    EXPECT_EQ(gf_angleDiff(1, 1), 0);
    EXPECT_EQ(gf_angleDiff(NAN, 1), 0);
}

TEST(Geometry, NoPositionBoxAndText)
{
    // The limits 0.0009 and 0.05 themselves still count as no position; passing either one is
    // enough to have a position, and so is a slightly negative latitude.
    EXPECT_FALSE((LatLon{0.0009, 0.05}.hasPosition()));
    EXPECT_FALSE((LatLon{0, 0}.hasPosition()));
    EXPECT_TRUE((LatLon{0.00091, 0.05}.hasPosition()));
    EXPECT_TRUE((LatLon{0.0009, 0.0501}.hasPosition()));
    EXPECT_TRUE((LatLon{-0.0001, 0}.hasPosition()));
    EXPECT_EQ(gf_latLonText({51.5, -0.125}), "51.500000,-0.125000");
}
