// Whole flights through the 16-s check: from a stand at AAAA (a stock file on the distribution
// server) to BBBB (a my_thirdparty file) 40 nm away, and a flight to the destination CCCC past
// BBBB. The user aircraft moves only through the user snapshot; the clock is the fake one.
#include "tests/parking/park_airport_fixture.h"

#include <chrono>

#include "foundation/folders.h"
#include "tests/support/airports_builder.h"
#include "tests/support/synthetic_airport.h"

using park_test::pointAt;

namespace fs = std::filesystem;

namespace {

constexpr double kSouth = 3.141592653589793;

// One point of a scripted user track, flown for `checks` checks.
struct TrackPoint {
    LatLon at;
    double altitude;
    bool onGround;
    int checks = 1;
};

// The stands the synthetic builder made, as airport-file stands with their options.
std::vector<tvnk_test::ApfStand> apfStandsOfTable()
{
    std::vector<tvnk_test::ApfStand> stands;
    for (const Parkpos& p : g_parkposList) {
        tvnk_test::ApfStand s = tvnk_test::ApfStand::full(p.id, p.latitude, p.longitude, 0, p.radius * 1852);
        for (const ParkposOpt& o : p.opts)
            s.opts.push_back(tvnk_test::apfOpt(o.airline, o.type, o.day, lf_bitset2hours(o.hh), "", o.callsign));
        stands.push_back(s);
    }
    return stands;
}

tvnk_test::SyntheticAirport syntheticSpecAt(const LatLon& at)
{
    tvnk_test::SyntheticAirport spec;
    spec.stands = 12;
    spec.columns = 6;
    spec.originLat = at.lat;
    spec.originLon = at.lon;
    return spec;
}

// A synthetic airport at the position with 12 stands, every stand an option on Monday at 10:00.
std::vector<tvnk_test::ApfStand> syntheticAirportAt(const LatLon& at)
{
    g_parkposList.clear();
    tvnk_test::buildSyntheticAirport(syntheticSpecAt(at));
    for (int s = 1; s <= 12; ++s)
        tvnk_test::addSyntheticOption(
            s, tvnk_test::syntheticOption("KLM", "B738", fmt::format("KLM{}", s), "", "", 1, {19, 20, 21}));
    std::vector<tvnk_test::ApfStand> stands = apfStandsOfTable();
    g_parkposList.clear();
    return stands;
}

} // namespace

class ParkAirportFlightTest : public ParkAirportTest {
protected:
    void SetUp() override
    {
        ParkAirportTest::SetUp();
        gf_resetAirports();
        ASSERT_TRUE(writeAirportsFile(g_inputFolder / g_airportsXmlName,
                                      {AirportRow::of("AAAA", "AAA", m_a.lat, m_a.lon, 100),
                                       AirportRow::of("BBBB", "", m_b.lat, m_b.lon, 200),
                                       AirportRow::of("CCCC", "CCC", m_c.lat, m_c.lon, 300)}));
        ASSERT_TRUE(gf_readAirports());
        layout.stock("AAAA", tvnk_test::apfText(tvnk_test::stockApf("Alpha", 100, syntheticAirportAt(m_a))));
        layout.myThirdpartyXml("BBBB", tvnk_test::apfText(tvnk_test::generatedApf("Bravo", "Tester", 200,
                                                                                  syntheticAirportAt(m_b))));
        parking_percentage.setValue(50);
    }

    // Flies the track, one check every 16 s.
    void fly(const std::vector<TrackPoint>& track, const std::function<void(std::size_t)>& afterPoint = {})
    {
        for (std::size_t i = 0; i < track.size(); ++i) {
            for (int k = 0; k < track[i].checks; ++k) {
                m_clock.advance(std::chrono::seconds(16));
                user(track[i].at, track[i].altitude, track[i].onGround);
                gf_checkParkAirport(m_first);
                m_first = false;
            }
            if (afterPoint)
                afterPoint(i);
        }
    }
    static std::size_t logCount(const std::string& part)
    {
        const std::string text = logText();
        std::size_t n = 0;
        for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++n;
        return n;
    }

    bool m_first = true;
};

TEST_F(ParkAirportFlightTest, FromAStandAtAaaaToBbbb)
{
    ASSERT_TRUE(lf_readMyParkAirports());
    ASSERT_EQ(listed(), std::vector<std::string>{"BBBB"});  // from my_thirdparty
    // The user stands at S3.
    LatLon s3;
    tvnk_test::syntheticStandPosition(syntheticSpecAt(m_a), 2, s3.lat, s3.lon);
    g_userGroundKnown = true;
    user(s3, 0, true);
    gf_checkParkAirport(true);
    m_first = false;
    ASSERT_EQ(parkIcao(), "AAAA");
    EXPECT_EQ(gf_reservedStandCopy(), "S3");
    EXPECT_EQ(slurp(g_myParkAirportsFile), "AAAA,S3\r\n");
    EXPECT_FALSE(g_staticCandidates.empty());  // computed with candidates
    EXPECT_TRUE(g_staticParkingActive.load());

    // A live aircraft parks at S7 and teaches it a real option.
    AcRecord klm;
    klm.identity.airline = "KLM";
    klm.identity.type = "B738";
    klm.identity.callsign = "KLM777";
    klm.identity.registration = "PH-BXA";
    klm.id = 0x484777;
    ASSERT_TRUE(gf_addRealOption(7, klm, false, g_weekTime.load(), false));
    ASSERT_EQ(g_apfUpdates, 1);

    const std::vector<TrackPoint> track = {
        {s3, 0, true, 2},                                   // at the stand
        {pointAt(m_a, 0.3), 0, true, 2},                    // taxi
        {pointAt(m_a, 2), 1500, false, 1},                  // climb
        {pointAt(m_a, 6), 9000, false, 1},
        {pointAt(m_a, 10), 18500, false, 1},                // above AIRPORT_HEIGHT: AAAA out of sight
        {pointAt(m_a, 16), 24000, false, 2},                // cruise
        {pointAt(m_a, 22), 22000, false, 1},
        {pointAt(m_b, 19, kSouth), 17000, false, 1},        // descend: BBBB in sight
        {pointAt(m_b, 12, kSouth), 9000, false, 1},         // BBBB loaded
        {pointAt(m_b, 4, kSouth), 2500, false, 1},
        {pointAt(m_b, 0.2), 0, true, 2},                    // landed
    };
    fly(track, [&](std::size_t i) {
        if (i == 3) {
            EXPECT_EQ(parkIcao(), "AAAA");  // climbing within range
        }
        if (i == 4) {
            EXPECT_EQ(parkIcao(), "");
            EXPECT_EQ(logCount(" AAAA (AAA) is out of sight (10.0 nm), parked aircraft will be removed"), 1u);
            EXPECT_TRUE(g_staticActs.empty() || g_staticActs.front().status == Removing);
        }
        if (i == 7) {
            EXPECT_EQ(parkIcao(), "BBBB");
            EXPECT_TRUE(logHas("BBBB in sight at 19.0 nm"));
            EXPECT_TRUE(g_parkposList.empty());
        }
        if (i == 8) {
            EXPECT_EQ(g_parkposList.size(), 12u);
            EXPECT_FALSE(g_staticCandidates.empty());
        }
    });
    EXPECT_EQ(parkIcao(), "BBBB");
    EXPECT_EQ(g_apfLoaded.load(), 1);

    // The learned file of AAAA holds the option, saved once.
    const fs::path learned = g_learnedFolder / "stock" / "AAAA.xml";
    ASSERT_TRUE(fs::exists(learned));
    const std::string text = slurp(learned);
    EXPECT_NE(text.find("PH-BXA"), std::string::npos) << text;
    EXPECT_FALSE(fs::exists(g_learnedFolder / "stock" / "AAAA.xml.bak"));  // written once only
    // BBBB was in front when loaded and the user stood at no stand: no line for it.
    EXPECT_EQ(slurp(g_myParkAirportsFile), "AAAA,S3\r\n");
}

TEST_F(ParkAirportFlightTest, ADestinationFlightPassesBbbbAndChoosesCccc)
{
    spit(g_myParkAirportsFile, "AAAA,A1\r\n");
    ASSERT_TRUE(lf_readMyParkAirports());
    ASSERT_EQ(listed(), (std::vector<std::string>{"AAAA,A1", "BBBB"}));
    DESTINATION.setValue("CCCC");
    gf_newDestination("CCCC", m_c.lat, m_c.lon);
    ASSERT_EQ(listed().front(), "CCCC");

    // On the ground at AAAA, at no stand.
    g_userGroundKnown = true;
    const std::vector<TrackPoint> track = {
        {pointAt(m_a, 0.5), 0, true, 2},
        {pointAt(m_a, 3), 3000, false, 1},
        {pointAt(m_a, 8), 19000, false, 1},       // AAAA left
        {pointAt(m_a, 30), 12000, false, 1},
        {pointAt(m_b, 2, kSouth), 3000, false, 1}, // low over BBBB
        {pointAt(m_b, 1), 3000, false, 2},
        {pointAt(m_b, 15), 8000, false, 1},
        {pointAt(m_c, 20.0 - 1e-7, kSouth), 8000, false, 1},
    };
    fly(track, [&](std::size_t i) {
        if (i == 0) {
            EXPECT_EQ(parkIcao(), "AAAA");
            EXPECT_EQ(listed().front(), "AAAA,A1");  // the listed stand, not "AAAA,"
        }
        if (i == 2) {
            EXPECT_EQ(parkIcao(), "");
            EXPECT_EQ(listed().front(), "CCCC");  // back in front for the rest of the flight
        }
        if (i >= 3 && i < 7) {
            EXPECT_EQ(parkIcao(), "");
        }
    });
    EXPECT_EQ(logCount("BBBB in sight"), 0u);
    EXPECT_EQ(parkIcao(), "CCCC");
    EXPECT_TRUE(logHas("CCCC in sight at 20.0 nm"));
    EXPECT_EQ(slurp(g_myParkAirportsFile), "AAAA,A1\r\nCCCC\r\n");
}
