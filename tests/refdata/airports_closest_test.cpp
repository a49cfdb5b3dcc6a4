#include "refdata/airports.h"

#include "tests/refdata/airports_fixture.h"

#include <cmath>

namespace {

constexpr double kEarthRadiusNm = 3437.747;

// Latitude offset in degrees of a point d nm north along a meridian.
double northNm(double d)
{
    return d / kEarthRadiusNm * 180.0 / M_PI;
}

} // namespace

TEST_F(AirportsTest, NoAirportWithinReach)
{
    write({});
    EXPECT_FALSE(gf_readAirports());
    EXPECT_FALSE(gf_closestAirport({0, 0}).has_value());
}

TEST_F(AirportsTest, ClosestWithinFiveMiles)
{
    readAt({{"AAAA", northNm(4.999)}, {"BBBB", northNm(5.01)}});
    EXPECT_EQ(gf_closestAirport({0, 0})->code, "AAAA");
    EXPECT_FALSE(gf_closestAirport({northNm(-0.02), 0}).has_value());
    EXPECT_EQ(gf_closestAirport({northNm(5.005), 0})->code, "BBBB");  // nearer to BBBB; both candidates
}

TEST_F(AirportsTest, NeighbourIsTheCandidateDisplacedLast)
{
    // Met in code order: P at 4 nm, Q at 1 nm, R at 2 nm. Q is best, P its neighbour; R never compared.
    readAt({{"PPPP", northNm(4)}, {"QQQQ", northNm(1)}, {"RRRR", northNm(-2)}});
    const auto a = gf_closestAirport({0, 0});
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(a->code, "QQQQ");  // no stand file anywhere: both score 100, best stays
    EXPECT_TRUE(logHas("Airport QQQQ is closest, neighbour is PPPP"));
}

TEST_F(AirportsTest, NearestMetFirstHasNoNeighbour)
{
    readAt({{"AAAA", northNm(1)}, {"BBBB", northNm(-2)}, {"CCCC", northNm(3)}});
    EXPECT_EQ(gf_closestAirport({0, 0})->code, "AAAA");
    EXPECT_EQ(logText().find("is closest, neighbour is"), std::string::npos);
    gf_resetAirports();
    // Equal distances: the first met stays best.
    readAt({{"DDDD", northNm(2)}, {"EEEE", northNm(-2)}});
    EXPECT_EQ(gf_closestAirport({0, 0})->code, "DDDD");
}
