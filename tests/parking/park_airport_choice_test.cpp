// The 16-s park-airport check: choosing in the air at the range and height bounds, the
// no-position box, switching to a nearer list airport, climbing out, the ground cases and a load
// that fails.
#include "tests/parking/park_airport_fixture.h"

#include "foundation/folders.h"

using park_test::pointAt;

namespace {

std::string statusText()
{
    return park_test::displayText(&MainWindow::statusText);
}

} // namespace

class ParkAirportChoiceTest : public ParkAirportTest {};

TEST_F(ParkAirportChoiceTest, InTheAirTheFrontAirportIsChosenWithinRangeAndHeight)
{
    struct Case {
        double distanceNm;
        double altitude;
        bool chosen;
        const char* line;
    };
    const Case cases[] = {
        {20.0 - 1e-7, 3000, true, "AAAA in sight at 20.0 nm"},
        {20.1, 3000, false, nullptr},
        {10, 18000, true, "AAAA in sight at 10.0 nm"},
        {10, 18001, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(fmt::format("{} nm at {} ft", c.distanceNm, c.altitude));
        setParkAirport("");
        g_parkLoadRequest = false;
        g_staticParkingActive = false;
        list({{"AAAA", ""}, {"BBBB", ""}});
        DESTINATION.setValue("AAAA");  // keeps AAAA in front whatever the distances
        user(pointAt(m_a, c.distanceNm, 3.14159), c.altitude, false);
        gf_checkParkAirport(false);
        EXPECT_EQ(parkIcao(), c.chosen ? "AAAA" : "");
        EXPECT_EQ(g_parkLoadRequest, c.chosen);
        EXPECT_EQ(g_staticParkingActive.load(), c.chosen);  // controls locked until the load
        if (c.line) {
            EXPECT_TRUE(logHas(c.line));
        }
        EXPECT_TRUE(g_parkposList.empty());  // the stands come with the next check
    }
}

TEST_F(ParkAirportChoiceTest, NoPositionBoxWithItsBoundsDoesNothing)
{
    airports({{"ZZZZ", "", LatLon{0.02, 0.03}}});
    list({{"ZZZZ", ""}});
    struct Case {
        LatLon at;
        bool chosen;
    };
    const Case cases[] = {
        {{0, 0}, false},          {{0.0009, 0.05}, false}, {{0.0009, 0}, false}, {{0, 0.05}, false},
        {{0.00091, 0.05}, true},  {{0.0009, 0.0501}, true}, {{-0.0001, 0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(fmt::format("{}, {}", c.at.lat, c.at.lon));
        setParkAirport("");
        g_parkLoadRequest = false;
        user(c.at, 2000, false);
        gf_checkParkAirport(false);
        EXPECT_EQ(parkIcao(), c.chosen ? "ZZZZ" : "");
    }
}

TEST_F(ParkAirportChoiceTest, ANearerListAirportInRangeReplacesTheParkAirport)
{
    stock("AAAA", 4);
    struct Case {
        double toAaaa;
        double toBbbb;
    };
    // BBBB 10 nm against 15; and at equal distances, where BBBB stays in front by list order.
    for (const Case c : {Case{15, 10}, Case{12, 12}}) {
        SCOPED_TRACE(fmt::format("AAAA {} nm, BBBB {} nm", c.toAaaa, c.toBbbb));
        gf_resetTraffic();
        // Two airports placed so that the user sees them at the wanted distances.
        const LatLon at{52.0, 5.0};
        airports({{"AAAA", "AAA", pointAt(at, c.toAaaa, 0)}, {"BBBB", "", pointAt(at, c.toBbbb, 3.14159)}});
        list({{"BBBB", ""}, {"AAAA", ""}});
        ASSERT_TRUE(lf_setParkAirport("AAAA"));
        user(at, 3000, false);
        gf_checkParkAirport(false);
        EXPECT_TRUE(logText().find(fmt::format(" BBBB is in sight ({:.1f} nm), parked aircraft at AAAA (AAA) will be "
                                               "removed first",
                                               c.toBbbb)) != std::string::npos);
        EXPECT_EQ(parkIcao(), "");
        gf_checkParkAirport(false);
        EXPECT_EQ(parkIcao(), "BBBB");
        EXPECT_TRUE(g_parkLoadRequest);
    }
}

TEST_F(ParkAirportChoiceTest, AFartherListAirportOrTheParkAirportInFrontKeepsIt)
{
    const LatLon at{52.0, 5.0};
    airports({{"AAAA", "AAA", pointAt(at, 10, 0)}, {"BBBB", "", pointAt(at, 12, 3.14159)}});
    list({{"BBBB", ""}, {"AAAA", ""}});
    DESTINATION.setValue("BBBB");  // BBBB stays in front, but farther than the park airport
    ASSERT_TRUE(lf_setParkAirport("AAAA"));
    user(at, 3000, false);
    gf_checkParkAirport(false);
    EXPECT_EQ(parkIcao(), "AAAA");

    DESTINATION.setValue("");
    gf_checkParkAirport(false);  // same position: the list is not sorted again
    user(pointAt(at, 0.001), 3000, false);
    gf_checkParkAirport(false);  // sorted: AAAA, the park airport, is in front
    EXPECT_EQ(listed().front(), "AAAA");
    EXPECT_EQ(parkIcao(), "AAAA");
}

TEST_F(ParkAirportChoiceTest, ClimbingAboveTheHeightOrFlyingOutOfRangeLeaves)
{
    stock("AAAA", 4);
    for (const auto& [distance, altitude] : {std::pair{5.0, 18001.0}, std::pair{20.2, 5000.0}}) {
        SCOPED_TRACE(fmt::format("{} nm at {} ft", distance, altitude));
        list({{"AAAA", ""}});
        user(pointAt(m_a, 1), 0, true);
        gf_checkParkAirport(true);
        ASSERT_EQ(parkIcao(), "AAAA");
        ASSERT_EQ(g_parkposList.size(), 4u);
        user(pointAt(m_a, 1), 1500, false);
        gf_checkParkAirport(false);
        EXPECT_EQ(parkIcao(), "AAAA");
        user(pointAt(m_a, distance), altitude, false);
        gf_checkParkAirport(false);
        EXPECT_TRUE(logText().find(fmt::format(" AAAA (AAA) is out of sight ({:.1f} nm), parked aircraft will be "
                                               "removed\r\n",
                                               distance)) != std::string::npos);
        EXPECT_EQ(parkIcao(), "");
        EXPECT_TRUE(g_parkposList.empty());
        EXPECT_EQ(g_apfLoaded.load(), 0);
    }
}

TEST_F(ParkAirportChoiceTest, OnTheGroundTheNearestAirportWithAFileIsChosen)
{
    stock("AAAA", 3);
    list({});
    // No airport within 5 nm.
    user(pointAt(m_a, 6), 0, true);
    gf_checkParkAirport(true);
    EXPECT_EQ(statusText(), "User aircraft on the ground, no airport in sight");
    EXPECT_TRUE(logHas("User aircraft on the ground, no airport in sight"));
    EXPECT_EQ(parkIcao(), "");

    // BBBB has no file anywhere; every check asks again.
    user(pointAt(m_b, 1), 0, true);
    gf_checkParkAirport(false);
    EXPECT_EQ(statusText(), "User aircraft on the ground at BBBB, no airport file found");
    EXPECT_EQ(parkIcao(), "");

    // AAAA with loadNow: loaded in the same check.
    user(pointAt(m_a, 1), 0, true);
    gf_checkParkAirport(true);
    EXPECT_TRUE(logHas("User aircraft on the ground at AAAA"));
    EXPECT_TRUE(logHas("The park airport is AAAA (AAA)"));
    EXPECT_EQ(parkIcao(), "AAAA");
    EXPECT_FALSE(g_parkLoadRequest);
    EXPECT_EQ(g_parkposList.size(), 3u);
    EXPECT_EQ(g_apfLoaded.load(), 1);
    EXPECT_TRUE(platform::isEnabled(DESTINATION.controlId));
}

TEST_F(ParkAirportChoiceTest, OnTheGroundWithoutLoadNowTheNextCheckLoads)
{
    stock("AAAA", 3);
    user(pointAt(m_a, 1), 0, true);
    gf_checkParkAirport(false);
    EXPECT_EQ(parkIcao(), "AAAA");
    EXPECT_TRUE(g_parkLoadRequest);
    EXPECT_TRUE(g_parkposList.empty());
    EXPECT_TRUE(g_rtTrafficClient.collectIds.load());

    gf_checkParkAirport(false);
    EXPECT_FALSE(g_parkLoadRequest);
    EXPECT_EQ(g_parkposList.size(), 3u);
    EXPECT_TRUE(logHas("no parking positions found"));  // computed

    // On the ground the park airport is never left by the check.
    user(pointAt(m_a, 4.5), 0, true);
    gf_checkParkAirport(false);
    EXPECT_EQ(parkIcao(), "AAAA");
}

TEST_F(ParkAirportChoiceTest, ALoadErrorShowsOnTheStatusLineAndLeavesWithoutSaving)
{
    // CCCC has no file: chosen in the air without the test, then not found.
    list({{"CCCC", ""}});
    MAX_LIVE.setValue(40);  // as a learned file would have set it
    g_savedMaxLive = 120;
    user(pointAt(m_c, 8), 4000, false);
    gf_checkParkAirport(false);
    ASSERT_EQ(parkIcao(), "CCCC");
    gf_checkParkAirport(false);
    EXPECT_EQ(statusText(), "CCCC not found");
    EXPECT_TRUE(logHas("CCCC not found"));
    EXPECT_EQ(parkIcao(), "");
    EXPECT_EQ(MAX_LIVE.value(), 120);
    EXPECT_FALSE(std::filesystem::exists(g_learnedFolder / "stock" / "CCCC.xml"));

    // A file without stands: the reader's error, and the learned file's settings go back.
    const Airport a = *gf_findAirport("AAAA");
    layout.stock("AAAA", tvnk_test::apfText(tvnk_test::stockApf("AAAA airport", 100, {})));
    layout.learned("stock/AAAA.xml", tvnk_test::apfText(tvnk_test::learnedApf("AAAA airport",
                                                                              {{"MAX_LIVE", "33"}, {"WEEK", "1"}}, {})));
    WEEK.setValue(false);
    list({{"AAAA", ""}});
    user(pointAt(a.position(), 8), 4000, false);
    gf_checkParkAirport(false);
    ASSERT_EQ(parkIcao(), "AAAA");
    gf_checkParkAirport(false);
    EXPECT_EQ(statusText(), "no stands found");
    EXPECT_EQ(parkIcao(), "");
    EXPECT_EQ(MAX_LIVE.value(), 120);
    EXPECT_FALSE(WEEK.value());
    EXPECT_FALSE(g_mainWindow.parkFileLoaded.load());

    // The next check may choose it again.
    gf_checkParkAirport(false);
    EXPECT_EQ(parkIcao(), "AAAA");
}

TEST_F(ParkAirportChoiceTest, TheRestartResetForgetsARequestLeftOverAnExit)
{
    list({{"CCCC", ""}});
    user(pointAt(m_c, 8), 4000, false);
    gf_checkParkAirport(false);
    ASSERT_TRUE(g_parkLoadRequest);
    gf_stopAllParking();  // as the exit does
    gf_resetTraffic();
    EXPECT_FALSE(g_parkLoadRequest);

    // The next run's first check measures the list again from the same position.
    list({{"BBBB", ""}, {"CCCC", ""}});
    gf_checkParkAirport(true);
    EXPECT_EQ(logText().find(" not found\r\n"), std::string::npos);
    EXPECT_EQ(listed().front(), "CCCC");
    EXPECT_EQ(parkIcao(), "CCCC");
}
