#include "refdata/airports.h"

#include "tests/refdata/airports_fixture.h"
#include "tests/support/apf_builder.h"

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

TEST_F(AirportsTest, NeighbourWithAStrictlyNearerStandIsTaken)
{
    using tvnk_test::ApfStand;
    for (const FsPath& folder : gf_startUpFolders())
        gf_makeFolder(folder);
    const tvnk_test::ApfLayout layout(dir(), dir() / "served");
    // QQQQ is best (1 nm), PPPP its neighbour (4 nm); PPPP's stock file on the server has a stand
    // 0.5 nm from the position, QQQQ's own file one at 2 nm.
    layout.myThirdpartyXml("QQQQ", tvnk_test::apfText(tvnk_test::stockApf("Q", 10, {ApfStand::full("q1", northNm(2), 0)})));
    layout.stock("PPPP", tvnk_test::apfText(tvnk_test::stockApf("P", 10, {ApfStand::full("p1", northNm(0.5), 0)})));
    readAt({{"PPPP", northNm(4)}, {"QQQQ", northNm(1)}});
    EXPECT_EQ(gf_closestAirport({0, 0})->code, "PPPP");
    EXPECT_TRUE(logHas("Airport QQQQ is closest, but stand p1 at neighbouring airport PPPP is closest at 926 meters ..."));
    EXPECT_FALSE(std::filesystem::exists("airport.xml"));

    // A stand just as near at the neighbour: the best airport stays.
    layout.myThirdpartyXml("QQQQ", tvnk_test::apfText(tvnk_test::stockApf("Q", 10, {ApfStand::full("q1", northNm(0.5), 0)})));
    EXPECT_EQ(gf_closestAirport({0, 0})->code, "QQQQ");
}
