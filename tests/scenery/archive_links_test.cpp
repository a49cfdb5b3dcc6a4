/*
 * Feeds airports to the sink that the scan uses and checks the files and log lines it produces.
 * link() picks the publisher from the path of the scenery file, writes a link file when the
 * airport is archived, and hands back the archived number of stands. finish() then uses that
 * number to decide whether a stand file is written too. Most tests build the airport by hand; the
 * threaded one decodes real scenery files to check which task's result stays.
 */
#include "scenery/archive_links.h"

#include <map>
#include <thread>

#include <pugixml.hpp>

#include "foundation/folders.h"
#include "parking/parking.h"
#include "refdata/dbase.h"
#include "scenery/folder_search.h"
#include "scenery_fixture.h"
#include "shell/app_startup.h"
#include "tests/support/scenery_tree.h"

namespace fs = std::filesystem;

namespace {

class ArchiveLinks : public SceneryTest {
protected:
    void SetUp() override
    {
        SceneryTest::SetUp();
        // A pair holds the publisher's name and the text to look for in the path. "FlyTampa" is
        // matched in upper or lower case, and the link then uses the name "Fly Tampa" with its
        // space written as %20.
        g_dbPublisherLists = {{"Aerosoft", "aerosoft"}, {"Bad/Name", "badpub"}, {"Empty", ""}, {"Fly Tampa", "FlyTampa"}};
        g_dbSimaddonAirports = {"EHAM"};
        // "KBOS46" means KBOS with 46 archived stands. EHAM has no number here, and Aerosoft comes
        // twice so that the search has to go past its first entry.
        g_dbThirdParties = {{"Fly Tampa", {"KBOS46", "EHAM"}}, {"Aerosoft", {"LOWW"}}, {"Aerosoft", {"EDDF20"}}};
        fs::create_directories(g_myOrbxFolder);
        fs::create_directories(g_myThirdpartyFolder);
        g_airportsScanSuccess = false;
        gf_resetOutputFileOrder();
    }
    void TearDown() override
    {
        g_dbPublisherLists.clear();
        g_dbSimaddonAirports.clear();
        g_dbThirdParties.clear();
        g_parkposList.clear();
        SceneryTest::TearDown();
    }
};

// Adds nothing to the fixture, but the separate suite name lets a test filter pick or leave out
// the threaded test.
class ArchiveLinksThreads : public ArchiveLinks {};

// An airport as the decoder hands it over: stands g1..gN (parking) and helipads.
AirportFile decoded(const std::string& icao, int parking, int helipads = 0)
{
    AirportFile a;
    a.icao = icao;
    a.airport_name = icao + " Field";
    a.altitude = 12;
    // The stands are added from the highest number down, so a sorted result cannot come from the
    // input order.
    for (int i = parking; i >= 1; --i)
        a.stands.emplace_back("g" + std::to_string(i), std::vector<ParkposOpt>{}, 52.3 + i * 1e-4, 4.7, 1.0, 20.0,
                              false, true, false);
    for (int i = 1; i <= helipads; ++i)
        a.stands.emplace_back("helipad" + std::to_string(i), std::vector<ParkposOpt>{}, 52.4, 4.8, 1.0, 10.0, false,
                              false, true);
    return a;
}

// Runs the sink on the airport found at that path; the scan log of this airport only.
std::vector<std::string> scan(const std::string& path, AirportFile a, int helipads = 0)
{
    // Clears the log first, so the lines returned belong to this airport alone.
    gf_clearScanLog();
    AirportSink& sink = gf_scanAirportSink();
    // If link() left this unset, the -1 would show in the log line that names the archived count.
    int archived = -1;
    const bool linked = sink.link(a, archived, path);
    sink.finish(a, linked, archived, helipads);
    return gf_scanLogLines();
}

// The folder must exist, since the directory iterator throws on a missing one.
std::string filesIn(const fs::path& folder)
{
    std::string out;
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    for (const auto& n : names)
        out += (out.empty() ? "" : " ") + n;
    return out;
}

} // namespace

TEST_F(ArchiveLinks, PublisherListedAndCountDecideLinkAndStandFile)
{
    // A linked airport gets a stand file just when it has more stands than the archive: KBOS with
    // 47 against 46 gets both files, with 46 the link alone. An entry without a number counts as
    // 0, so EHAM with 10 gets both. LOWW has no stands and leaves neither files nor log lines.
    const struct Case {
        const char* path;
        const char* icao;
        int stands;
        const char* orbx;  // files in my_ORBX afterwards
        const char* third; // files in my_thirdparty afterwards
        // The complete log of the airport, in order.
        std::vector<std::string> log;
    } cases[] = {
        {"/s/ORBX/EHAM/scenery/a.bgl", "EHAM", 5, "EHAM.txt", "",
         {"from filename => publisher  simaddon", "simaddon airport EHAM linked to archive/simaddon/EHAM.xml"}},
        {"/s/orbx/LFPG/a.bgl", "LFPG", 3, "LFPG.xml", "",
         {"from filename => publisher  simaddon", "LFPG does not exist as simaddon", "Generated LFPG.xml: 3 positions"}},
        {"/s/FlyTampa/KBOS/a.bgl", "KBOS", 47, "", "KBOS.txt KBOS.xml",
         {"thirdparty airport KBOS linked to archive/thirdparty/Fly%20Tampa/KBOS.xml",
          "===> KBOS has 47 parkpos while archived one has 46", "Generated KBOS.xml: 47 positions"}},
        {"/s/flytampa/KBOS/a.bgl", "KBOS", 46, "", "KBOS.txt",
         {"thirdparty airport KBOS linked to archive/thirdparty/Fly%20Tampa/KBOS.xml"}},
        {"/s/FLYTAMPA/EHAM/a.bgl", "EHAM", 10, "", "EHAM.txt EHAM.xml",
         {"thirdparty airport EHAM linked to archive/thirdparty/Fly%20Tampa/EHAM.xml",
          "===> EHAM has 10 parkpos while archived one has 0", "Generated EHAM.xml: 10 positions"}},
        // The first Aerosoft entry lacks EDDF, the second one has it.
        {"/s/Aerosoft/EDDF/a.bgl", "EDDF", 20, "", "EDDF.txt",
         {"thirdparty airport EDDF linked to archive/thirdparty/Aerosoft/EDDF.xml"}},
        {"/s/aerosoft/KJFK/a.bgl", "KJFK", 1, "", "KJFK.xml",
         {"thirdparty Aerosoft KJFK does not exist", "===> KJFK has 1 parkpos while archived one has 0",
          "Generated KJFK.xml: 1 position"}},
        {"/s/Misc/LOWW/a.bgl", "LOWW", 0, "", "", {}},
        // The unsafe publisher is passed over; the empty name matches nothing.
        {"/s/badpub/LSZH/a.bgl", "LSZH", 2, "", "LSZH.xml",
         {"===> publisher \"Bad/Name\" is no safe folder name, passed over",
          "===> LSZH has 2 parkpos while archived one has 0", "Generated LSZH.xml: 2 positions"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Removes the output of the case before, so the file lists below belong to one case.
        fs::remove_all("airports");
        fs::create_directories(g_myOrbxFolder);
        fs::create_directories(g_myThirdpartyFolder);
        EXPECT_EQ(scan(c.path, decoded(c.icao, c.stands)), c.log);
        EXPECT_EQ(filesIn(g_myOrbxFolder), c.orbx);
        EXPECT_EQ(filesIn(g_myThirdpartyFolder), c.third);
    }
    // The name that was passed over must not get into the stand file either.
    EXPECT_EQ(tvnk_test::readBytes(g_myThirdpartyFolder / "LSZH.xml").find("Bad/Name"), std::string::npos);
    // Comes from the EHAM entry without a number, where reading the count fails and 0 is used.
    EXPECT_TRUE(logHas("===> Fly Tampa EHAM EHAM stoi"));
}

TEST_F(ArchiveLinks, GeneratedTextsAndTheFileReadBack)
{
    g_handmade = 1; // left from a learned file of the park airport
    // The 10 stands and 2 helipads are counted together, which gives 12.
    EXPECT_EQ(scan("/s/Misc/EGLL/a.bgl", decoded("EGLL", 10, 2), 2),
              (std::vector<std::string>{"===> EGLL has 12 parkpos while archived one has 0",
                                        "Generated EGLL.xml: 12 positions, of which 2 helipads"}));
    EXPECT_EQ(scan("/s/Misc/EGKK/a.bgl", decoded("EGKK", 1, 1), 1).back(),
              "Generated EGKK.xml: 2 positions, of which 1 helipad");
    EXPECT_TRUE(g_airportsScanSuccess.load());

    const std::string text = tvnk_test::readBytes(g_myThirdpartyFolder / "EGLL.xml");
    // Neither the handmade mark set above nor quality values may get into a generated file.
    EXPECT_EQ(text.find("handmade"), std::string::npos);
    EXPECT_EQ(text.find("Qf_"), std::string::npos);
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(text.c_str()));
    // With an unknown publisher the file records which scenery file it came from.
    EXPECT_EQ(lf_readStringApfParameter(doc, "BGLpath"), std::optional<std::string>("/s/Misc/EGLL/a.bgl"));
    EXPECT_EQ(lf_readStringApfParameter(doc, "publisher"), std::optional<std::string>("unknown"));
    g_parkposList.clear();
    lf_readParkpositions(doc);
    std::vector<std::string> ids;
    for (const auto& s : g_parkposList)
        ids.push_back(s.id);
    // The identifiers are in text order, which puts g10 before g2.
    EXPECT_EQ(ids, (std::vector<std::string>{"g1", "g10", "g2", "g3", "g4", "g5", "g6", "g7", "g8", "g9", "helipad1",
                                             "helipad2"}));

    // A known publisher's file carries no BGL path.
    scan("/s/aerosoft/KJFK/a.bgl", decoded("KJFK", 3));
    pugi::xml_document known;
    ASSERT_TRUE(known.load_file((g_myThirdpartyFolder / "KJFK.xml").c_str()));
    EXPECT_FALSE(lf_readStringApfParameter(known, "BGLpath").has_value());
    EXPECT_EQ(lf_readStringApfParameter(known, "publisher"), std::optional<std::string>("Aerosoft"));
    g_handmade = 0;
}

TEST_F(ArchiveLinks, AnUnwritableLinkFileLeadsToTheStandFile)
{
    // A folder of that name cannot be opened as a file, so writing the link fails.
    fs::create_directories(g_myThirdpartyFolder / "KBOS.txt"); // a folder where the link file goes
    const auto log = scan("/s/FlyTampa/KBOS/a.bgl", decoded("KBOS", 5));
    EXPECT_EQ(log.front(), "===> could not write the link file " + (g_myThirdpartyFolder / "KBOS.txt").string());
    EXPECT_TRUE(fs::is_regular_file(g_myThirdpartyFolder / "KBOS.xml"));
    // Without its link the airport counts as not archived, so the 5 stands are written although
    // the archive lists 46.
    EXPECT_EQ(log.back(), "Generated KBOS.xml: 5 positions");
}

// Three tasks decode the same airport and so write the same file. The result must come from the
// task launched last, whichever of them finishes last.
TEST_F(ArchiveLinksThreads, TheLaterLaunchedTaskWinsTheSameFile)
{
    g_stockAirportsPath = dir() / "P3D" / "Scenery";
    for (int round = 0; round < 3; ++round) {
        const fs::path addon = dir() / ("addon" + std::to_string(round));
        scenery_tree::writeAirportBgl(addon / "one.bgl", "EHLE", 4);
        scenery_tree::writeAirportBgl(addon / "two.bgl", "EHLE", 9);
        scenery_tree::writeAirportBgl(addon / "three.bgl", "EHLE", 6);
        std::mutex mutex;
        // Keyed by launch order, so the last element is the task launched last.
        std::map<std::uint64_t, fs::path> launched;
        std::atomic<int> ended{0};
        // The waiting task needs the other two to run beside it; with a lower limit it could wait
        // forever.
        g_scanTaskLimit = 3;
        // The first task launched writes last.
        lf_searchAirportsInFolder(addon, [&](const fs::path& p) {
            bool first;
            {
                // The tasks share the map, so both the test for empty and the insertion happen
                // under the lock.
                std::lock_guard lock(mutex);
                first = launched.empty();
                launched[gf_currentScanTaskOrder()] = p;
            }
            while (first && ended.load() < 2)
                std::this_thread::yield();
            lf_toParkingPositions(p);
            // Counted after the file work, so the waiting task goes on once the other two have
            // finished theirs.
            ++ended;
        });
        ASSERT_EQ(launched.size(), 3u);
        const std::string last = launched.rbegin()->second.string();
        const std::string written = tvnk_test::readBytes(g_myThirdpartyFolder / "EHLE.xml");
        // The publisher is unknown here, so the stand file names its scenery file, which tells
        // whose result was kept.
        EXPECT_NE(written.find(last), std::string::npos) << last;
        // No temporary file may be left beside the finished one.
        EXPECT_FALSE(fs::exists(g_myThirdpartyFolder / "EHLE.xml.tmp"));
    }
    g_stockAirportsPath.clear();
    // Sets the task limit again after the loop changed it.
    gf_initScanTasks();
}
