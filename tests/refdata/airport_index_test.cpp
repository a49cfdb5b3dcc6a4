// The airport index gives the closest-airport search the same answers as one walk over the list.
#include "refdata/airport_index.h"
#include "refdata/airports.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

namespace {

std::string codeOf(std::size_t i)
{
    std::string code(4, 'A');
    for (int k = 3; k >= 0; --k, i /= 26)
        code[static_cast<std::size_t>(k)] = static_cast<char>('A' + i % 26);
    return code;
}

// Positions where a box in latitude and longitude goes wrong first.
const std::vector<LatLon> kPlaces = {
    {90.0, 0.0},        {-90.0, 123.0},     {89.99, 180.0},      {-89.97, -45.0},   {89.9, -179.99},
    {0.0, 180.0},       {0.0, -180.0},      {10.0, 179.97},      {-10.0, -179.97},  {65.0, 179.95},
    {50.0, 8.0},        {49.9999, 8.0},     {-0.0001, 0.0},      {52.3, 4.76},      {-33.9, 151.2},
    {80.0, 40.0},       {-75.0, -100.0},    {64.9, -179.999},
};

class AirportIndexTest : public ::testing::Test {
protected:
    void TearDown() override { gf_resetAirports(); }

    // A world-wide list plus airports crowded around every place, some beyond the 5-nm reach, and
    // a few whose file positions are no plain coordinates.
    static void fillWorld(std::size_t worldSize)
    {
        gf_resetAirports();
        std::mt19937 rng(11);
        std::uniform_real_distribution<double> bearing(0.0, 2 * k_pi), nm(0.2, 7.0);
        std::uniform_real_distribution<double> lat(-60.0, 70.0), lon(-180.0, 180.0);
        std::vector<LatLon> at;
        for (std::size_t i = 0; i < worldSize; ++i)
            at.push_back({lat(rng), lon(rng)});
        for (const LatLon& place : kPlaces) {
            if (place.lat == 80.0 || place.lat == -75.0)
                continue;  // left empty
            for (int k = 0; k < 12; ++k)
                at.push_back(gf_destinationPoint(place, bearing(rng), nm(rng) * k_feetPerNm));
        }
        at.push_back({0.0, 180.0});
        at.push_back({0.01, -180.0});
        at.push_back({std::numeric_limits<double>::quiet_NaN(), 0.0});
        at.push_back({0.02, 180.04});    // past the date line as written
        at.push_back({90.02, 0.0});      // past the pole as written
        std::shuffle(at.begin(), at.end(), rng);  // codes in no order of position
        for (std::size_t i = 0; i < at.size(); ++i)
            g_airports.push_back(Airport{codeOf(i), "", at[i].lat, at[i].lon, 0.0});
        g_airportIndex.build(g_airports);
    }

    static void expectSameAsWalk(const LatLon& p)
    {
        const ClosestCandidates indexed = gf_closestCandidates(p);
        const ClosestCandidates walked = gf_closestCandidatesLinear(p);
        EXPECT_EQ(indexed.best, walked.best) << gf_latLonText(p);
        EXPECT_EQ(indexed.neighbour, walked.neighbour) << gf_latLonText(p);
    }
};

TEST_F(AirportIndexTest, ClosestAndNeighbourAsTheWalkAtPolesDateLineAndEmptyBands)
{
    fillWorld(5000);
    ASSERT_TRUE(g_airportIndex.covers(g_airports));
    int withNeighbour = 0;
    std::mt19937 rng(2);
    std::uniform_real_distribution<double> bearing(0.0, 2 * k_pi), nm(0.0, 6.0);
    for (const LatLon& place : kPlaces) {
        expectSameAsWalk(place);
        for (int k = 0; k < 20; ++k) {
            const LatLon p = gf_destinationPoint(place, bearing(rng), nm(rng) * k_feetPerNm);
            expectSameAsWalk(p);
            withNeighbour += gf_closestCandidatesLinear(p).neighbour != nullptr;
        }
    }
    EXPECT_GT(withNeighbour, 50);  // the neighbour rule is really exercised
    EXPECT_EQ(gf_closestCandidates({80.0, 40.0}).best, nullptr);
    EXPECT_EQ(gf_closestCandidates({-75.0, -100.0}).best, nullptr);
    // Positions that are no plain coordinates are answered as the walk answers them.
    for (const LatLon& odd : {LatLon{std::numeric_limits<double>::quiet_NaN(), 0.0}, LatLon{0.0, 180.04},
                              LatLon{0.0, -359.99}, LatLon{90.02, 10.0}, LatLon{-91.0, 0.0}})
        expectSameAsWalk(odd);
}

TEST_F(AirportIndexTest, WithinFindsEveryAirportOfTheRadiusInListOrder)
{
    fillWorld(3000);
    std::mt19937 rng(4);
    std::uniform_real_distribution<double> lat(-90.0, 90.0), lon(-180.0, 180.0);
    std::vector<LatLon> positions = kPlaces;
    for (int k = 0; k < 40; ++k)
        positions.push_back({lat(rng), lon(rng)});
    for (const double radius : {0.0, 5.0, 60.0, 400.0, 6000.0}) {
        for (const LatLon& p : positions) {
            std::vector<std::size_t> walked;
            for (std::size_t i = 0; i < g_airports.size(); ++i)
                if (gf_distanceNm(p, g_airports[i].position()) <= radius)
                    walked.push_back(i);
            EXPECT_EQ(g_airportIndex.within(p, radius), walked) << radius << " nm of " << gf_latLonText(p);
        }
    }
}

TEST_F(AirportIndexTest, AListChangedOrResetIsWalked)
{
    fillWorld(100);
    const LatLon p = kPlaces[10];
    const auto indexed = gf_closestCandidates(p);
    ASSERT_NE(indexed.best, nullptr);
    // A list rebuilt in other storage after indexing is no longer covered: its answer is the walk's.
    std::vector<Airport> copy = g_airports;
    copy.push_back(Airport{"ZZZZ", "", p.lat, p.lon, 0.0});
    g_airports = std::move(copy);
    EXPECT_FALSE(g_airportIndex.covers(g_airports));
    ASSERT_NE(gf_closestCandidates(p).best, nullptr);
    EXPECT_EQ(gf_closestCandidates(p).best->code, "ZZZZ");
    gf_resetAirports();
    EXPECT_FALSE(g_airportIndex.covers(g_airports));
    EXPECT_EQ(gf_closestCandidates(p).best, nullptr);
}

} // namespace
