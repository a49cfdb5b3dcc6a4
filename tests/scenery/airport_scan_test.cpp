/*
 * Runs the whole airport scan, gf_scanAirports, on a small tree of add-on scenery and checks the
 * folders, logs and settings it leaves. The scan sorts the airports it finds into my_ORBX or
 * my_thirdparty, as link files (.txt) or stand files (.xml). It then gets the stock file of an
 * airport with a stand file from the server, and those fit for offline learning end up in TBLO.
 * The fixture fills global lists and settings before the scan, so it has to empty them afterwards.
 * The last test needs just the plain scenery fixture.
 */
#include "scenery/airport_scan.h"

#include <cstdlib>

#include "foundation/config_lines.h"
#include "foundation/errors.h"
#include "foundation/folders.h"
#include "foundation/paths.h"
#include "foundation/settings_file.h"
#include "platform/window/headless.h"
#include "platform/window/window.h"
#include "refdata/dbase.h"
#include "refdata/downloads.h"
#include "scenery/archive_links.h"
#include "scenery/scenery.h"
#include "scenery_fixture.h"
#include "shell/app_exit.h"
#include "shell/app_startup.h"
#include "shell/ui_display_model.h"
#include "tests/support/apf_builder.h"
#include "tests/support/scenery_tree.h"
#include "tools/distserver/dist_server.h"

namespace fs = std::filesystem;

namespace {

// A temporary program folder with its output folders, the stand-in distribution server holding the
// stock files, the simulator's install and library folders, and a headless window.
class ScanDriver : public SceneryTest {
protected:
    // The base class comes first because the paths below start from its folder. The window must
    // exist before the check box is created in it.
    void SetUp() override
    {
        SceneryTest::SetUp();
        for (const fs::path& f : {g_infoFolder, g_myOrbxFolder, g_myThirdpartyFolder})
            fs::create_directories(f);
        setenv("XDG_DATA_HOME", (dir() / "data").c_str(), 1);
        gf_setProgramDataFolder(dir() / "config");
        fs::create_directories(g_programDataFolder);
        install = scenery_tree::makeInstall(dir() / "Prepar3D v5");
        SIM_INSTALL_PATH.setValue(install.root.string());
        // Derived from SIM_INSTALL_PATH, so that setting has to be filled before this line.
        g_stockAirportsPath = gf_windowsPath(SIM_INSTALL_PATH.value()) / "Scenery";
        gf_initScanTasks();
        platform::headless::reset();
        ASSERT_TRUE(platform::createMainWindow("TVNK_P3D", 400, 20, {}));
        SCAN_AIRPORTS.setValue(true);
        SCAN_AIRPORTS.createCheckBox(748);
        g_dbPublisherLists = {{"Aerosoft", "aerosoft"}};
        g_dbSimaddonAirports = {"EHAM"};
        // An entry holds the airport code followed by the number of stands in the archived file,
        // here 20 for EDDF.
        g_dbThirdParties = {{"Aerosoft", {"EDDF20"}}};
        server = std::make_unique<distserver::DistServer>(dir() / "dist");
        ASSERT_GT(server->start(0), 0);
        gf_setDownloadBase(server->baseUrl());
        // Stock files: fit, a week too short, no rating; LOWW has none (404).
        stock("LFPG", 50, 20);
        // LFPG passes with the same rating of 50 that LFPO has, so the week decides: 16 is enough
        // for EDDF, 15 is not for LFPO.
        stock("EDDF", 60, 16);
        stock("LFPO", 50, 15);
        stock("KJFK", -1, 30);
    }
    void TearDown() override
    {
        // The server is stopped before the base class ends the folder that it serves.
        server->stop();
        gf_setDownloadBase("");
        platform::headless::reset();
        for (StringParam* p : g_airportFolderParams)
            p->resetToDefault();
        SCAN_AIRPORTS.resetToDefault();
        AFG_AUTOMATIC.resetToDefault();
        SIM_INSTALL_PATH.resetToDefault();
        g_stockAirportsPath.clear();
        g_dbPublisherLists.clear();
        g_dbSimaddonAirports.clear();
        g_dbThirdParties.clear();
        // One test leaves the stop request set, which would make the next scan skip its copies.
        g_stopRequested = 0;
        g_offlineLearningCount = 0;
        gf_setProgramDataFolder({});
        unsetenv("XDG_DATA_HOME");
        SceneryTest::TearDown();
    }
    // Writes a stock file where the server finds it. A qfReal of -1 stands for an airport without
    // a rating.
    void stock(const std::string& icao, int qfReal, int week)
    {
        tvnk_test::writeApfFile(dir() / "dist" / "P3D" / "archive" / "stock" / (icao + ".xml"),
                                tvnk_test::stockApf(icao + " stock", 10, {tvnk_test::ApfStand::full("g1", 50, 8)}, qfReal,
                                                    -1, week));
    }
    // The add-on folder of the manual tests.
    fs::path addons() const { return dir() / "Addons"; }
    // The folder names in the relative path count: ORBX leads to my_ORBX, while Aerosoft and an
    // unknown name such as Misc lead to my_thirdparty.
    void addAirport(const std::string& relative, const std::string& icao, int stands)
    {
        scenery_tree::writeAirportBgl(addons() / relative, icao, stands);
    }
    // Gives the names in sorted order, since a directory listing has no fixed one. A missing
    // folder gives "(none)" and an empty one gives "", so tests can tell them apart.
    static std::string files(const fs::path& folder)
    {
        if (!fs::exists(folder))
            return "(none)";
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        std::string out;
        for (const auto& n : names)
            out += (out.empty() ? "" : " ") + n;
        return out;
    }
    // Cuts 40 characters from the saved parameters: the name attribute takes 20 of them, which
    // leaves room for the value attribute after it.
    static std::string savedScanAirports()
    {
        const std::string text = tvnk_test::readBytes(g_parametersPath);
        const auto at = text.find("name=\"SCAN_AIRPORTS\"");
        return at == std::string::npos ? "" : text.substr(at, 40);
    }

    scenery_tree::Install install;
    std::unique_ptr<distserver::DistServer> server;
};

} // namespace

TEST_F(ScanDriver, ManualScanFillsTheOutputFoldersTheScanLogAndTblo)
{
    AFG_AUTOMATIC.setValue(false);
    afolder1.setValue(addons().string());
    // A folder that does not exist is logged and skipped, and the scan goes on with the other one.
    afolder2.setValue((dir() / "missing").string());
    addAirport("ORBX/LFPG/scenery/LFPG.bgl", "LFPG", 4); // not archived as simaddon, fit
    addAirport("ORBX/LFPO/scenery/LFPO.bgl", "LFPO", 3); // unfit
    addAirport("ORBX/EHAM/scenery/EHAM.bgl", "EHAM", 8); // linked only
    // The scan counts 26 positions here, the 25 stands and a helipad. That is more than the 20
    // archived, so EDDF gets a stand file besides its link.
    addAirport("Aerosoft/EDDF/EDDF.bgl", "EDDF", 25);    // linked, more stands: generated, fit
    addAirport("Misc/KJFK.bgl", "KJFK", 5);              // no rating
    addAirport("Misc/LOWW.bgl", "LOWW", 5);              // no stock file
    fs::create_directories("TBLO");
    tvnk_test::writeBytes("TBLO/OLD1.xml", "old");
    // Files left from an earlier scan, here and in TBLO, must be gone afterwards.
    tvnk_test::writeBytes(g_myThirdpartyFolder / "STAL.xml", "stale");

    gf_scanAirports();

    EXPECT_EQ(files(g_myOrbxFolder), "EHAM.txt LFPG.xml LFPO.xml");
    EXPECT_EQ(files(g_myThirdpartyFolder), "EDDF.txt KJFK.xml LOWW.xml"); // EDDF.xml went to TBLO only
    EXPECT_EQ(files("TBLO"), "EDDF.xml LFPG.xml");
    // EDDF and LFPG are the two fit airports, one from each output folder.
    EXPECT_EQ(g_offlineLearningCount.load(), 2);
    EXPECT_TRUE(g_mainWindow.g_simaddonAllDone.load());
    EXPECT_TRUE(g_airportsScanSuccess.load());

    const std::string scanLog = tvnk_test::readBytes(g_airportsScanLogFile);
    EXPECT_NE(scanLog.find("Scanning for addon airports in " + addons().string() + "\r\n"), std::string::npos);
    EXPECT_NE(scanLog.find("Generated EDDF.xml: 26 positions, of which 1 helipad\r\n"), std::string::npos);
    EXPECT_NE(scanLog.find("simaddon airport EHAM linked to archive/simaddon/EHAM.xml\r\n"), std::string::npos);
    // Once the scan log is written to its file, no lines remain in memory.
    EXPECT_TRUE(gf_scanLogLines().empty());

    EXPECT_TRUE(logHas("++++++++++++++++++++++++ airports scan manual starts +++++++++++++++++++++++++++++"));
    EXPECT_TRUE(logHas((dir() / "missing").string() + " does not exist, skipped!"));
    EXPECT_TRUE(logHas("LFPG copied to " + (g_tbloFolder / "LFPG.xml").string()));
    EXPECT_TRUE(logHas("===> LOWW Not suitable for offline learning"));
    EXPECT_TRUE(logHas("Airports scan successful"));
    EXPECT_TRUE(logHas("-------------------------- airports scan ends    ----------------------------\r\n"));
    const std::string request = "===> Please zip the folder \"" + fs::absolute(g_tbloFolder).string() + "\"";
    const std::string log = logText();
    // The first and the last match differ just when the request is in the log at least twice, once
    // for my_ORBX and once for my_thirdparty.
    EXPECT_NE(log.find(request), log.rfind(request)) << "one request per part that copied";

    // A finished scan switches itself off in the setting, in the window and in the saved
    // parameters.
    EXPECT_FALSE(SCAN_AIRPORTS.value());
    EXPECT_FALSE(platform::isChecked(SCAN_AIRPORTS.controlId));
    EXPECT_NE(savedScanAirports().find("value=\"false\""), std::string::npos) << savedScanAirports();
}

TEST_F(ScanDriver, UserErrorsComeBeforeAnyChange)
{
    AFG_AUTOMATIC.setValue(false);
    // This file shows whether the output folders were cleared; a scan refused for its settings
    // must leave it alone.
    tvnk_test::writeBytes(g_myOrbxFolder / "EGLL.xml", "kept");
    try {
        gf_scanAirports();
        FAIL() << "no error 49";
    } catch (const zor::UserErrorException& e) {
        EXPECT_STREQ(e.what(), "49: Set afolder parameter(-s) to your add-on airports first, see Manual 6.1");
    }
    EXPECT_TRUE(fs::exists(g_myOrbxFolder / "EGLL.xml"));

    // A folder inside the simulator's stock scenery is refused as an add-on folder.
    afolder0.setValue(install.stock().string() + "/World");
    EXPECT_THROW(gf_scanAirports(), zor::UserErrorException);
    EXPECT_TRUE(fs::exists(g_myOrbxFolder / "EGLL.xml"));

    // A non-empty subfolder in my_ORBX: error 5 before any search.
    afolder0.setValue(addons().string());
    addAirport("a.bgl", "EHAM", 3);
    tvnk_test::writeBytes(g_myThirdpartyFolder / "EGKK.xml", "kept");
    fs::create_directories(g_myOrbxFolder / "sub");
    tvnk_test::writeBytes(g_myOrbxFolder / "sub" / "x", "x");
    try {
        gf_scanAirports();
        FAIL() << "no error 5";
    } catch (const zor::UserErrorException& e) {
        // The text must begin with "5: ", so error 49 from above would not pass.
        EXPECT_EQ(std::string(e.what()).rfind("5: ", 0), 0u) << e.what();
    }
    EXPECT_TRUE(fs::exists(g_myThirdpartyFolder / "EGKK.xml"));
    // The scan ended before the search, so there is no log and the box stays ticked.
    EXPECT_EQ(scanLogCount("Scanning for"), 0);
    EXPECT_FALSE(fs::exists(g_airportsScanLogFile));
    EXPECT_TRUE(SCAN_AIRPORTS.value());
}

// AFG_AUTOMATIC keeps its default here, which selects the automatic scan. Finding nothing still
// clears the old output, removes the TBLO folder and switches the scan off.
TEST_F(ScanDriver, AutomaticScanWithoutAddOnFolders)
{
    tvnk_test::writeBytes(g_myThirdpartyFolder / "EGKK.xml", "stale");
    tvnk_test::writeBytes(g_myOrbxFolder / "EGKK.txt", "stale");
    fs::create_directories("TBLO");
    gf_scanAirports();
    EXPECT_EQ(files(g_myOrbxFolder), "");
    EXPECT_EQ(files(g_myThirdpartyFolder), "");
    EXPECT_EQ(files("TBLO"), "(none)");
    EXPECT_EQ(tvnk_test::readBytes(g_airportsScanLogFile), "");
    EXPECT_TRUE(logHas("airports scan automatic starts"));
    EXPECT_TRUE(logHas("===> Warning: Scan has not found any add-on airports") ||
                logHas("Warning: Scan has not found any add-on airports"));
    EXPECT_FALSE(SCAN_AIRPORTS.value());
    EXPECT_EQ(g_offlineLearningCount.load(), 0);
}

// The two output folders are handled one after the other. LFPG is copied in the first part, and
// the second part, where KJFK has no rating, must not remove that copy.
TEST_F(ScanDriver, TbloKeepsTheSimaddonCopiesWhenNoThirdPartyFileIsFit)
{
    AFG_AUTOMATIC.setValue(false);
    afolder0.setValue(addons().string());
    addAirport("ORBX/LFPG.bgl", "LFPG", 3);
    addAirport("Misc/KJFK.bgl", "KJFK", 3);
    gf_scanAirports();
    EXPECT_EQ(files("TBLO"), "LFPG.xml");
    EXPECT_EQ(g_offlineLearningCount.load(), 1);
    EXPECT_TRUE(logHas("All your third party airports are done, no off line learning needed."));
}

// With the stop already requested the scan log is still written, but no stock file is fetched and
// nothing is copied. The setting stays on, so the scan is still to be done.
TEST_F(ScanDriver, AStopSkipsTheCopiesAndLeavesTheBoxTicked)
{
    AFG_AUTOMATIC.setValue(false);
    afolder0.setValue(addons().string());
    addAirport("ORBX/LFPG.bgl", "LFPG", 3);
    fs::create_directories("TBLO");
    g_stopRequested = 1;
    gf_scanAirports();
    EXPECT_TRUE(fs::exists(g_airportsScanLogFile));
    EXPECT_EQ(files("TBLO"), "");
    EXPECT_TRUE(SCAN_AIRPORTS.value());
    EXPECT_TRUE(logHas("Airports scan interrupted"));
    EXPECT_EQ(server->requests().size(), 0u) << "no fitness download";
}

TEST_F(ScanDriver, ASecondScanThatFindsNothingWarns)
{
    AFG_AUTOMATIC.setValue(false);
    afolder0.setValue(addons().string());
    addAirport("Misc/KJFK.bgl", "KJFK", 3);
    gf_scanAirports();
    EXPECT_TRUE(g_airportsScanSuccess.load());
    fs::remove_all(addons());
    fs::create_directories(addons());
    // The first scan switched this setting off, so it is set again before the second one.
    SCAN_AIRPORTS.setValue(true);
    gf_scanAirports();
    // The success flag from the first scan must not survive, and neither must its KJFK.xml.
    EXPECT_FALSE(g_airportsScanSuccess.load());
    EXPECT_TRUE(logHas("Warning: Scan has not found any add-on airports"));
    EXPECT_EQ(files(g_myThirdpartyFolder), "");
}

TEST_F(SceneryTest, FolderHelpers)
{
    const fs::path f = dir() / "apts";
    fs::create_directories(f / "EGLL.xml"); // a folder
    // A name counts when it has four letters and the extension xml in upper or lower case. ABC is
    // too short, ABCDE too long, and .txt and .xmlx are other extensions.
    for (const char* name : {"LFPG.XML", "lfpo.xml", "EDDF.Xml", "ABCDE.xml", "LFPG.txt", "ABC.xml", "EHAM.xmlx"})
        tvnk_test::writeBytes(f / name, "x");
    std::vector<std::string> listed = gf_listIcaoXmlFiles(f);
    std::sort(listed.begin(), listed.end());
    // The names keep their own case, and capitals sort before small letters.
    EXPECT_EQ(listed, (std::vector<std::string>{"EDDF", "LFPG", "lfpo"}));
    // Listing a missing folder throws, while clearing one below does nothing.
    EXPECT_THROW(gf_listIcaoXmlFiles(dir() / "none"), fs::filesystem_error);

    gf_removeFolderFiles(f);
    // The empty subfolder EGLL.xml is removed as well. A subfolder with content is what causes
    // error 5 in the scan.
    EXPECT_TRUE(fs::is_empty(f));
    EXPECT_NO_THROW(gf_removeFolderFiles(dir() / "none"));
    // A path that names a file instead of a folder is left untouched.
    tvnk_test::writeBytes(dir() / "plain", "x");
    EXPECT_NO_THROW(gf_removeFolderFiles(dir() / "plain"));
    EXPECT_TRUE(fs::exists(dir() / "plain"));
}
