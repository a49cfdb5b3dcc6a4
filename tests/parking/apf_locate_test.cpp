/*
 * Checks how the parking file of an airport is found and where its learned file goes. lf_locateApf
 * tries the local folders first, a link before an XML file, and asks the server last, whose answer
 * is remembered until gf_resetAirportFiles. The tests lay out files through layout and run against
 * a local test server that can hang or cut off a reply and that lists its requests. The rest
 * covers the link line rules, the learned paths and the nearest stand at a destination.
 */
#include "tests/parking/server_fixture.h"

#include <bitset>

using distserver::Fault;
using tvnk_test::ApfLayout;
using tvnk_test::ApfStand;

namespace {

std::string stockText()
{
    return tvnk_test::apfText(tvnk_test::stockApf("Frankfurt", 364, {ApfStand::full("g1", 50, 8)}));
}

} // namespace

// put first removes what an earlier case left, so the five bits alone decide which files exist
// while a table of cases runs in one folder.
class ApfLocateTest : public ServerParkingTest {
protected:
    // Puts the chosen files for EDDF: bit 0 my_thirdparty link, 1 my_thirdparty xml, 2 my_ORBX
    // link, 3 my_ORBX xml, 4 the stock file on the server.
    void put(unsigned files)
    {
        std::filesystem::remove_all("airports/my_thirdparty");
        std::filesystem::remove_all("airports/my_ORBX");
        std::filesystem::remove_all("served/P3D");
        std::filesystem::create_directories("airports/my_thirdparty");
        std::filesystem::create_directories("airports/my_ORBX");
        if (files & 1)
            layout.myThirdpartyLink("EDDF", ApfLayout::thirdpartyLinkLine("Fly Tampa", "EDDF"));
        if (files & 2)
            layout.myThirdpartyXml("EDDF", stockText());
        if (files & 4)
            layout.myOrbxLink("EDDF", "archive/simaddon/EDDF.xml");
        if (files & 8)
            layout.myOrbxXml("EDDF", stockText());
        if (files & 16)
            layout.stock("EDDF", stockText());
    }
};

TEST_F(ApfLocateTest, FirstSourceWinsWithTheServerUpDownOrHung)
{
    const std::string tpLink = "archive/thirdparty/Fly%20Tampa/EDDF.xml";
    const std::string tpXml = (g_myThirdpartyFolder / "EDDF.xml").string();
    const std::string orbxXml = (g_myOrbxFolder / "EDDF.xml").string();
    struct Case {
        unsigned files;
        std::string up;       // stored path with the server up
        std::string offline;  // with it down or hung
    };
    // Each row drops the file that won the row before, which shows the order: 31 has all five, 30
    // lacks the my_thirdparty link, 28 its XML file too, 24 also the my_ORBX link, and 16 leaves
    // only the stock file. With the server away only that row changes its result.
    const std::vector<Case> cases{
        {31, tpLink, tpLink},
        {30, tpXml, tpXml},
        {28, "archive/simaddon/EDDF.xml", "archive/simaddon/EDDF.xml"},
        {24, orbxXml, orbxXml},
        {16, "archive/stock/EDDF.xml", ""},
        {0, "", ""},
    };
    enum class Server { Up, Down, Hung };
    for (const Server state : {Server::Up, Server::Down, Server::Hung}) {
        if (state == Server::Down) {
            // Starting a server and stopping it again yields a base address with a real port that
            // no longer answers.
            distserver::DistServer dead(dir() / "served");
            ASSERT_GT(dead.start(), 0);
            dead.stop();  // nothing listens on its port any more
            gf_setDownloadBase(dead.baseUrl());
        }
        if (state == Server::Hung) {
            gf_setDownloadBase(server().baseUrl());
            server().setFault("P3D/archive/stock/EDDF.xml", Fault::Hang);
        }
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << "server " << static_cast<int>(state) << " files "
                                              << std::bitset<5>(c.files));
            if (state == Server::Hung && c.files != 16)
                continue;  // only the stock probe reaches the server
            // Without this the remembered answer for archive/stock/EDDF.xml from row 16 would
            // still hold in row 0, where the file is gone.
            gf_resetAirportFiles();
            put(c.files);
            const std::string expected = state == Server::Up ? c.up : c.offline;
            EXPECT_EQ(lf_locateApf("EDDF"), expected);
            EXPECT_EQ(lf_apfExists("EDDF"), !expected.empty());
            EXPECT_FALSE(std::filesystem::exists("EDDF.xml"));  // the probe's file is gone whatever happened
        }
    }
    server().releaseHung();
}

TEST_F(ApfLocateTest, ServerIsAskedOncePerStoredPath)
{
    layout.stock("EDDF", stockText());
    EXPECT_TRUE(lf_apfExists("EDDF"));
    EXPECT_EQ(lf_locateApf("EDDF"), "archive/stock/EDDF.xml");
    // An empty string means success. This download adds no request to the list checked below, so
    // the content comes from what the probe already fetched.
    EXPECT_EQ(lf_downloadApf("archive/stock/EDDF.xml", "airports/park_airport.xml"), "");
    EXPECT_EQ(slurp("airports/park_airport.xml"), stockText());
    EXPECT_EQ(lf_locateApf("LOWW"), "");
    EXPECT_EQ(lf_locateApf("LOWW"), "");
    // An absent answer is kept: the file appearing later in the run is not seen until a reset.
    layout.stock("LOWW", stockText());
    EXPECT_FALSE(lf_apfExists("LOWW"));
    EXPECT_EQ(lf_downloadApf("archive/stock/LOWW.xml", "x.xml"),
              "failed to download: \"" + gf_p3dDownloadBase() + "archive/stock/LOWW.xml\"");
    // Two requests in all, though LOWW was looked up three times and downloaded once: a remembered
    // absence spares the transfer too.
    EXPECT_EQ(requests(), (std::vector<std::string>{"P3D/archive/stock/EDDF.xml", "P3D/archive/stock/LOWW.xml"}));
    gf_resetAirportFiles();
    EXPECT_TRUE(lf_apfExists("LOWW"));
    EXPECT_FALSE(std::filesystem::exists("EDDF.xml"));
    EXPECT_FALSE(std::filesystem::exists("LOWW.xml"));
    // An unsafe code is never asked for.
    EXPECT_EQ(lf_locateApf("../x"), "");
    EXPECT_EQ(requests().size(), 3u);
}

TEST_F(ApfLocateTest, LinkLines)
{
    struct Case {
        std::string bytes;
        bool accepted;
        std::string text;
    };
    // Only the first line counts, with trailing blanks cut off. The path must be archive/simaddon/
    // and a file name, or archive/thirdparty/, one folder and a file name. A stock path, a folder
    // named "..", a deeper path, a colon, a control character or an empty name before .xml is
    // refused.
    const std::vector<Case> cases{
        {"archive/simaddon/EDDF.xml\r\n", true, "archive/simaddon/EDDF.xml"},
        {"archive/simaddon/EDDF.xml  \t \nsecond line\n", true, "archive/simaddon/EDDF.xml"},
        {"archive/thirdparty/Fly%20Tampa/EDDF.xml\r\n", true, "archive/thirdparty/Fly%20Tampa/EDDF.xml"},
        {"archive/simaddon/EDDF.xml", true, "archive/simaddon/EDDF.xml"},
        {"no ell here\r\n", false, ""},
        {"", false, ""},
        {"archive/stock/EDDF.xml\r\n", false, ""},
        {"archive/thirdparty/../EDDF.xml\r\n", false, ""},
        {"archive/thirdparty/%20../EDDF.xml\r\n", true, "archive/thirdparty/%20../EDDF.xml"},  // " .." is a name
        {"archive/thirdparty/a/b/EDDF.xml\r\n", false, ""},
        {"archive/simaddon/C:EDDF.xml\r\n", false, ""},
        {"archive/simaddon/E\x01.xml\r\n", false, ""},
        {"/etc/archive/simaddon/EDDF.xml\r\n", false, ""},
        {"archive/simaddon/.xml\r\n", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        spit("link.txt", c.bytes);
        // The output text is set only on success, so a refused line has to leave this value in
        // place.
        std::string text = "before";
        EXPECT_EQ(lf_readApfLink("link.txt", text), c.accepted);
        EXPECT_EQ(text, c.accepted ? c.text : "before");
    }
    EXPECT_TRUE(logHas("===> link file link.txt holds no usable server path"));
    std::string text;
    EXPECT_FALSE(lf_readApfLink("missing.txt", text));
}

// A bad link does not end the search, which goes on to the next source. The XML file added later
// is found without a reset, since the remembered answers concern the server and not the local
// folders.
TEST_F(ApfLocateTest, UnreadableLinkCountsAsNoLink)
{
    layout.myThirdpartyLink("EDDF", "nothing usable");
    EXPECT_EQ(lf_locateApf("EDDF"), "");
    EXPECT_FALSE(lf_apfExists("EDDF"));
    layout.myOrbxXml("EDDF", stockText());
    EXPECT_EQ(lf_locateApf("EDDF"), (g_myOrbxFolder / "EDDF.xml").string());
    EXPECT_TRUE(lf_apfExists("EDDF"));
}

TEST_F(ApfLocateTest, LearnedPaths)
{
    struct Case {
        std::string stored, publisher;
        std::optional<std::string> learned;
    };
    // For an archive/thirdparty path the folder comes from the path, with %20 turned into a blank;
    // %2F stays as it is, so "a%2F..%2F" remains one folder name. For my_thirdparty the folder is
    // the publisher, whose name must therefore work as a single folder; an empty one drops that
    // level.
    const std::vector<Case> cases{
        {"archive/stock/EDDF.xml", "stock", "airports/learned/stock/EDDF.xml"},
        {"archive/simaddon/EDDF.xml", "simaddon", "airports/learned/simaddon/EDDF.xml"},
        {"archive/thirdparty/Fly%20Tampa/EDDF.xml", "Fly Tampa", "airports/learned/thirdparty/Fly Tampa/EDDF.xml"},
        {"airports/my_thirdparty/EDDF.xml", "Aerosoft", "airports/learned/thirdparty/Aerosoft/EDDF.xml"},
        {"airports/my_thirdparty/EDDF.xml", "", "airports/learned/thirdparty/EDDF.xml"},
        {"airports/my_thirdparty2024/EDDF.xml", "Aerosoft", "airports/learned/thirdparty/Aerosoft/EDDF.xml"},
        {"airports/my_ORBX/EDDF.xml", "simaddon", "airports/learned/simaddon/EDDF.xml"},
        {"airports/my_thirdparty/EDDF.xml", "..", std::nullopt},
        {"airports/my_thirdparty/EDDF.xml", "a/b", std::nullopt},
        {"airports/my_thirdparty/EDDF.xml", "C:x", std::nullopt},
        {"airports/my_thirdparty/EDDF.xml", "bad\x1f", std::nullopt},
        {"archive/thirdparty/../EDDF.xml", "x", std::nullopt},
        {"archive/thirdparty/a%2F..%2F/EDDF.xml", "x", "airports/learned/thirdparty/a%2F..%2F/EDDF.xml"},
        {"airports/../EDDF.xml", "x", std::nullopt},
        {"/etc/EDDF.xml", "x", std::nullopt},
        {"", "x", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored + " / " + c.publisher);
        const auto learned = lf_learnedApfPath(c.stored, c.publisher);
        // ASSERT, because the code below dereferences c.learned as soon as learned holds a path.
        ASSERT_EQ(learned.has_value(), c.learned.has_value());
        if (learned) {
            EXPECT_EQ(learned->string(), *c.learned);
        }
    }
}

TEST_F(ApfLocateTest, NearestStandAtADestination)
{
    // Three stands north of the position: 3, 1 and 1 nm (the first of two equals wins).
    const double nm = 1.0 / 60.0;
    auto file = [&](std::vector<ApfStand> stands) {
        return tvnk_test::apfText(tvnk_test::stockApf("Dest", 0, std::move(stands)));
    };
    // Positions are in degrees, and 1/60 degree of latitude is only about one nautical mile, hence
    // the tolerance of 0.01 below.
    const std::string three =
        file({ApfStand::full("far", 3 * nm, 0), ApfStand::full("near1", nm, 0), ApfStand::full("near2", -nm, 0)});
    layout.myThirdpartyXml("LOCL", three);
    std::string id = "untouched";
    EXPECT_NEAR(gf_readDestApfForClosestStand("LOCL", {0, 0}, id), 1.0, 0.01);
    EXPECT_EQ(id, "near1");

    // A server file: fetched into airport.xml, which is removed afterwards.
    layout.stock("SERV", file({ApfStand::full("s1", 2 * nm, 0)}));
    id = "untouched";
    EXPECT_NEAR(gf_readDestApfForClosestStand("SERV", {0, 0}, id), 2.0, 0.01);
    EXPECT_EQ(id, "s1");
    EXPECT_FALSE(std::filesystem::exists("airport.xml"));
    EXPECT_FALSE(std::filesystem::exists("SERV.xml"));
    EXPECT_EQ(requests().size(), 1u);  // probe and read in one transfer

    // No file, no stand nearer than 100 nm, or a file that does not parse: 100, the id untouched.
    layout.myThirdpartyXml("FARR", file({ApfStand::full("x", 2.0, 0)}));
    layout.myThirdpartyXml("BADX", "<parkpositions><parkpos id=");
    // FARR has its stand two degrees of latitude away, about 120 nautical miles, and so beyond the
    // 100 that is returned when nothing nearer is found.
    for (const char* icao : {"NONE", "FARR", "BADX"}) {
        id = "untouched";
        EXPECT_EQ(gf_readDestApfForClosestStand(icao, {0, 0}, id), 100) << icao;
        EXPECT_EQ(id, "untouched") << icao;
    }
    // A failed download leaves no airport.xml behind.
    layout.stock("MISS", file({ApfStand::full("m", nm, 0)}));
    // The reply breaks off in the middle, so a partly written airport.xml could stay behind if the
    // failure path did not remove it.
    server().setFault("P3D/archive/stock/MISS.xml", Fault::Truncate);
    EXPECT_EQ(gf_readDestApfForClosestStand("MISS", {0, 0}, id), 100);
    EXPECT_FALSE(std::filesystem::exists("airport.xml"));
}
