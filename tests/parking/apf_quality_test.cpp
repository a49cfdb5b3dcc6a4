#include "tests/parking/server_fixture.h"

using parking_test::bits;
using parking_test::makeOpt;
using tvnk_test::ApfStand;

namespace {

Parkpos emptyStand(double radiusMetres = 20)
{
    return Parkpos("s", {}, 50, 8, 0, radiusMetres, false, false, false);
}

ParkposOpt realOpt(int day, uint64_t hh, int number = 1)
{
    return makeOpt("DLH", "A320", "", "", "", hh, number, day, 1);
}

} // namespace

using QualityFactorTest = ParkingTest;

TEST_F(QualityFactorTest, FactorsAndTheirText)
{
    // No options anywhere: no rating.
    g_parkposList = {emptyStand(), emptyStand()};
    EXPECT_EQ(lf_QualityFactor(), ~uint64_t{0});
    EXPECT_EQ(lf_qfText(lf_QualityFactor()), "  ");

    // Options, none in use: both 0.
    g_parkposList[0].opts = {realOpt(1, bits({3}), 0)};
    g_parkposList[1].opts = {realOpt(1, bits({3}))};
    g_parkposList[1].opts[0].passedOver = true;
    EXPECT_EQ(lf_QualityFactor(), gf_packQuality(0, 0));
    EXPECT_EQ(lf_qfText(lf_QualityFactor()), " 0/ 0");

    // One stand of two with one real option in one half hour: (10000 + 20 + 100 + 2) / 2 * 0.00625.
    g_parkposList[1].opts[0].passedOver = false;
    EXPECT_EQ(lf_QualityFactor(), gf_packQuality(32, 0));
    EXPECT_EQ(lf_qfText(lf_QualityFactor()), "32/ 0");

    // Alone on its stand it scores 63; a soft option counts for the other half only.
    g_parkposList.pop_back();
    g_parkposList[0].opts = {realOpt(2, bits({5})), makeOpt("A", "B", "", "", "", bits({1, 2}), 2, 3, 0)};
    EXPECT_EQ(gf_qualityReal(lf_QualityFactor()), 63);
    EXPECT_EQ(gf_qualitySoft(lf_QualityFactor()), 63);  // 10000 + 20 + 100 + 4 = 10124 -> 63.3
    EXPECT_EQ(lf_qfText(lf_QualityFactor()), "63");

    // 200 real options over 7 days and 400 half hours: 10000 + 4000 + 700 + 800 gives 97.
    std::vector<ParkposOpt> many;
    for (int i = 0; i < 200; ++i)
        many.push_back(realOpt(1 + i % 7, bits({i % 48, (i + 24) % 48}), i + 1));
    g_parkposList[0].opts = many;
    EXPECT_EQ(lf_QualityFactor(), gf_packQuality(97, 0));
    EXPECT_EQ(gf_qualityReal(lf_QualityFactor()), 97);
    EXPECT_EQ(lf_qfText(gf_packQuality(45, 3)), "45");
    EXPECT_EQ(lf_qfText(gf_packQuality(44, 3)), "44/ 3");

    // The best possible score gives 99, never 100.
    for (auto& o : many)
        o.hh = ~uint64_t{0} >> 16;
    g_parkposList[0].opts = many;
    EXPECT_EQ(gf_qualityReal(lf_QualityFactor()), 99);

    // The radius weights compare nautical miles with 7 and 10: a stand of 8 nm weighs 1.5.
    g_parkposList = {emptyStand(8 * 1852), emptyStand()};
    g_parkposList[0].opts = {realOpt(1, bits({3}))};
    EXPECT_EQ(gf_qualityReal(lf_QualityFactor()), static_cast<int>(std::lround(1.5 * 10122 / 1.8 * 0.00625)));
}

TEST_F(QualityFactorTest, HalvesArePackedApart)
{
    const uint64_t q = gf_packQuality(-1, 40);
    EXPECT_EQ(gf_qualityReal(q), -1);
    EXPECT_EQ(gf_qualitySoft(q), 40);  // a sign-extended -1 would have wiped it
    EXPECT_EQ(gf_qualitySoft(gf_packQuality(55, -1)), -1);
    EXPECT_EQ(gf_qualityReal(gf_packQuality(55, -1)), 55);
    EXPECT_EQ(lf_qfText(gf_packQuality(-1, 40)), "-1/40");
}

using SuitabilityTest = ServerParkingTest;

TEST_F(SuitabilityTest, StockRatingAndWeeks)
{
    struct Case {
        const char* icao;
        int qfReal, qfSoft;
        const char* week;  // nullptr: absent
        bool suitable;
    };
    const Case cases[]{
        {"AAAA", 60, -1, "20", true},  {"BBBB", 60, -1, "15", false}, {"CCCC", 60, -1, "true", false},
        {"DDDD", -1, -1, "30", false}, {"EEEE", -1, 0, "16", true},   {"FFFF", 70, 5, nullptr, false},
    };
    for (const Case& c : cases) {
        tvnk_test::ApfSpec spec = tvnk_test::stockApf(c.icao, 0, {ApfStand::full("g1", 50, 8)}, c.qfReal, c.qfSoft);
        if (c.week)
            spec.params.emplace_back("WEEK", c.week);
        layout.stock(c.icao, tvnk_test::apfText(spec));
        EXPECT_EQ(gf_suitableForOfflineLearning(c.icao), c.suitable) << c.icao;
        EXPECT_FALSE(std::filesystem::exists(std::string(c.icao) + ".xml"));
    }
    EXPECT_EQ(logText().find("Not suitable"), std::string::npos);  // a rating too low is no warning

    // No file, not xml, or a server that does not answer: the warning.
    layout.stock("BADX", "no xml at all");
    for (const char* icao : {"NONE", "BADX"}) {
        EXPECT_FALSE(gf_suitableForOfflineLearning(icao));
        EXPECT_TRUE(logHas(std::string("===> ") + icao + " Not suitable for offline learning"));
        EXPECT_FALSE(std::filesystem::exists(std::string(icao) + ".xml"));
    }
    EXPECT_FALSE(gf_suitableForOfflineLearning("../AAAA"));
    EXPECT_EQ(requests().size(), 8u);  // never the memory of the park-airport reads: asked each time
}
