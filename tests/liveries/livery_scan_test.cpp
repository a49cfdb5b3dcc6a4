#include "liveries/livery_scan.h"

#include <cstdlib>

#include "foundation/errors.h"
#include "foundation/folders.h"
#include "foundation/settings_file.h"
#include "liveries/liveries.h"
#include "liveries/livery_file.h"
#include "platform/window/headless.h"
#include "platform/window/window.h"
#include "refdata/downloads.h"
#include "shell/app_exit.h"
#include "shell/ui_display_model.h"
#include "tests/liveries/scan_fixture.h"
#include "tests/support/aig_regcodes_builder.h"
#include "tests/support/livery_catalogue_builder.h"
#include "tools/distserver/dist_server.h"

namespace fs = std::filesystem;
using namespace tvnk_test;

namespace {

LiverySpec livery(const std::string& title, const std::string& codes, const std::string& atcId = "")
{
    LiverySpec l;
    l.title = title;
    l.parkingCodes = codes;
    l.atcId = atcId;
    return l;
}

AircraftSpec aircraft(const std::string& type, std::vector<LiverySpec> liveries)
{
    AircraftSpec a;
    a.atcModel = type;
    a.liveries = std::move(liveries);
    for (LiverySpec& l : a.liveries)
        l.sim = type;
    return a;
}

std::mutex g_walkStatusMutex;
std::string g_walkStatus;

// The real task, noting the status line shown while the walk runs.
LiveryList lf_statusNotingTask(int priority, const fs::path& file)
{
    {
        const std::lock_guard<std::mutex> lock(g_displayMutex);
        const std::lock_guard<std::mutex> noted(g_walkStatusMutex);
        g_walkStatus = g_mainWindow.statusText;
    }
    return lf_searchLiveriesinFile(priority, file);
}

std::string walkStatus()
{
    const std::lock_guard<std::mutex> lock(g_walkStatusMutex);
    return g_walkStatus;
}

LiveryList lf_closingTask(int priority, const fs::path& file)
{
    g_exiting.store(1);
    return lf_searchLiveriesinFile(priority, file);
}

} // namespace

class LiveryScanDriverThreads : public LiveryScanTest {
protected:
    void SetUp() override
    {
        LiveryScanTest::SetUp();
        resetLiveryIndexAndMatching();
        fs::create_directories(dir() / "appdata" / "TVNK_P3D");
        gf_setProgramDataFolder(dir() / "appdata");
        platform::headless::reset();
        ASSERT_TRUE(platform::createMainWindow("TVNK_P3D", 400, 20, {}));
        SCAN_LIVERIES.createCheckBox(70);
        SCAN_LIVERIES.setValue(true);
        LIG_AUTOMATIC.setValue(false);
        LIG_PRIORITIZE.setValue(false);
        ::setenv("XDG_DATA_HOME", (dir() / "data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (dir() / "config").c_str(), 1);
        fs::create_directories("served");
        ASSERT_TRUE(writeAigRegcodesZip("served/AIG-regcodes.zip", aigRegcodesXml({{"KLM One", {"PH-AIG"}, ""}})));
        m_server = std::make_unique<distserver::DistServer>(dir() / "served");
        ASSERT_GT(m_server->start(), 0);
        gf_setDownloadBase(m_server->baseUrl());
        g_mainWindow.liveryCount = -1;
        g_liveryWalkSeams.plainTask = lf_statusNotingTask;
        // Two folders: KLM and DLH B738 in the first, KLM B738 and BAW A320 in the second.
        writeAircraftFolder(dir() / "one" / "b738", aircraft("B738", {livery("KLM One", "KLM", "PH-BXA"), livery("DLH One", "DLH")}));
        writeAircraftFolder(dir() / "two" / "b738", aircraft("B738", {livery("KLM Two", "KLM")}));
        writeAircraftFolder(dir() / "two" / "a320", aircraft("A320", {livery("BAW Two", "BAW")}));
    }
    void TearDown() override
    {
        g_exiting.store(0);
        gf_setDownloadBase("");
        m_server.reset();
        for (StringParam* p : {&lfolder0, &lfolder1, &lfolder2, &lfolder3, &lfolder4, &lfolder5, &lfolder6, &lfolder7,
                               &lfolder8, &lfolder9, &SIM_INSTALL_PATH})
            p->resetToDefault();
        for (BoolParam* p : {&SCAN_LIVERIES, &LIG_AUTOMATIC, &LIG_PRIORITIZE})
            p->resetToDefault();
        ::unsetenv("XDG_DATA_HOME");
        ::unsetenv("XDG_CONFIG_HOME");
        platform::headless::reset();
        resetLiveryIndexAndMatching();
        LiveryScanTest::TearDown();
    }
    void manualFolders(const std::vector<std::string>& folders)
    {
        StringParam* params[] = {&lfolder0, &lfolder1, &lfolder2, &lfolder3, &lfolder4,
                                 &lfolder5, &lfolder6, &lfolder7, &lfolder8, &lfolder9};
        for (std::size_t i = 0; i < folders.size(); ++i)
            params[i]->setValue(folders[i]);
    }
    // The stored liveries as "airl type title atcid" lines.
    static std::vector<std::string> stored()
    {
        lf_readLiveriesScanned();
        std::vector<std::string> out;
        for (const LiveryData& l : g_liveries)
            out.push_back(l.airl + " " + l.type + " " + l.title + " " + l.atcid);
        g_liveries.clear();
        return out;
    }

    std::unique_ptr<distserver::DistServer> m_server;
};

TEST_F(LiveryScanDriverThreads, ManualScanOfTwoFoldersStoresProcessesAndUnticks)
{
    manualFolders({(dir() / "missing").string(), (dir() / "one").string(), (dir() / "two").string()});
    gf_scanLiveries(true);
    EXPECT_EQ(stored(), (std::vector<std::string>{"BAW A320 BAW Two ", "DLH B738 DLH One ", "KLM B738 KLM Two ",
                                                  "KLM B738 KLM One PH-BXA"}));
    EXPECT_EQ(walkStatus(), "Scanning for liveries ...");
    EXPECT_EQ(statusText(), "");
    EXPECT_TRUE(logHas("\r\n++++++++++++++++++++++++ liveries scan manual starts ++++++++++++++++++++++++++++++++"));
    EXPECT_TRUE(logHas((dir() / "missing").string() + " does not exist, skipped!"));
    EXPECT_TRUE(logHas("2 liveries found in " + (dir() / "one").string()));
    EXPECT_TRUE(logHas("2 liveries found in " + (dir() / "two").string()));
    EXPECT_TRUE(logHas("4 in total"));
    EXPECT_TRUE(logHas("\r\nProcessing scanned liveries"));
    EXPECT_TRUE(logHas("2 registration codes")) << "PH-BXA in-line, PH-AIG from the AIG file";
    EXPECT_TRUE(logHas("-------------------------- liveries scan ends   --------------------------------\r\n"));
    EXPECT_EQ(g_mainWindow.liveryCount.load(), 4);
    EXPECT_FALSE(SCAN_LIVERIES.value());
    EXPECT_TRUE(g_liveriesProcessed.load());
    EXPECT_TRUE(g_liveries.empty());
    EXPECT_NE(readBytes(g_parametersPath).find("SCAN_LIVERIES"), std::string::npos);
}

TEST_F(LiveryScanDriverThreads, PriorityFilterKeepsTheFirstFolderOfEachAirlineAndType)
{
    LIG_PRIORITIZE.setValue(true);
    manualFolders({(dir() / "one").string(), (dir() / "two").string()});
    gf_scanLiveries(true);
    EXPECT_EQ(stored(), (std::vector<std::string>{"BAW A320 BAW Two ", "DLH B738 DLH One ", "KLM B738 KLM One PH-BXA"}));
    EXPECT_EQ(walkStatus(), "Scanning prioritized for liveries ...");
}

TEST_F(LiveryScanDriverThreads, AutomaticModeScansTheSimulatorsFolders)
{
    LIG_AUTOMATIC.setValue(true);
    LIG_PRIORITIZE.setValue(true);
    SIM_INSTALL_PATH.setValue((dir() / "Prepar3D v5").string());
    fs::create_directories(dir() / "data" / "Lockheed Martin" / "Prepar3D v5");
    writeBytes(dir() / "data" / "Lockheed Martin" / "Prepar3D v5" / "simobjects.cfg",
               "[Entry.0]\r\nPath=" + (dir() / "one").string() + "\r\nActive=true\r\n[Entry.1]\r\nPath=SimObjects\\Airplanes\r\nActive=true\r\n");
    gf_scanLiveries(true);
    EXPECT_EQ(stored().size(), 2u);
    EXPECT_EQ(walkStatus(), "Scanning for liveries ...");
    EXPECT_TRUE(logHas("\r\n++++++++++++++++++++++++ liveries scan automatic starts ++++++++++++++++++++++++++++++++"));
    EXPECT_TRUE(logHas("0 AI add-on packages found"));
    EXPECT_TRUE(logHas("1 AI add-on packages found"));
    EXPECT_FALSE(logHas("2 in total"));
}

TEST_F(LiveryScanDriverThreads, ARestartReadsTheStoredScanAndSkipsTheProcessing)
{
    manualFolders({(dir() / "one").string()});
    gf_scanLiveries(true);
    const auto regcodes = g_regcodeMap.size();
    g_mainWindow.liveryCount = 7;
    gf_scanLiveries(false);
    EXPECT_TRUE(logHas("\r\n++++++++++++++++++++++++ liveries scan starts ++++++++++++++++++++++++++++++++"));
    EXPECT_TRUE(logHas("Processing scanned liveries skipped; already done in previous start-up"));
    EXPECT_EQ(g_mainWindow.liveryCount.load(), 7);
    EXPECT_EQ(g_regcodeMap.size(), regcodes);
    EXPECT_TRUE(g_liveries.empty());
    EXPECT_TRUE(fs::exists(g_liveriesScannedFile));
}

TEST_F(LiveryScanDriverThreads, ClosingTheWindowDuringTheWalkStoresNothing)
{
    manualFolders({(dir() / "one").string(), (dir() / "two").string()});
    g_liveryWalkSeams.plainTask = lf_closingTask;
    gf_scanLiveries(true);
    EXPECT_FALSE(fs::exists(g_liveriesScannedFile));
    EXPECT_FALSE(g_liveriesProcessed.load());
    EXPECT_FALSE(logHas("\r\nProcessing scanned liveries"));
    EXPECT_FALSE(SCAN_LIVERIES.value());
    EXPECT_TRUE(logHas("-------------------------- liveries scan ends   --------------------------------\r\n"));
    g_exiting.store(0);
    // The next scan of the process finds every title free again.
    g_liveryWalkSeams.plainTask = lf_searchLiveriesinFile;
    SCAN_LIVERIES.setValue(true);
    gf_scanLiveries(true);
    EXPECT_EQ(stored().size(), 4u);
    EXPECT_FALSE(fs::exists(g_incompleteFltsimSectionsFile));
}

TEST_F(LiveryScanDriverThreads, NoFolderAndNoLiveryAreUserErrors)
{
    try {
        gf_scanLiveries(true);
        ADD_FAILURE() << "no error 48";
    } catch (const zor::UserErrorException& e) {
        EXPECT_EQ(std::string(e.what()).rfind("48: Set lfolder parameter(-s)", 0), 0u) << e.what();
    }
    EXPECT_TRUE(SCAN_LIVERIES.value());
    fs::create_directories(dir() / "empty");
    manualFolders({(dir() / "empty").string()});
    try {
        gf_scanLiveries(true);
        ADD_FAILURE() << "no error 53";
    } catch (const zor::UserErrorException& e) {
        EXPECT_STREQ(e.what(), "53: no liveries found");
    }
    EXPECT_TRUE(SCAN_LIVERIES.value());
    EXPECT_EQ(g_mainWindow.liveryCount.load(), 0);
    EXPECT_TRUE(logHas("No liveries found in " + (dir() / "empty").string()));
    LIG_AUTOMATIC.setValue(true);
    SIM_INSTALL_PATH.setValue((dir() / "Prepar3D v5").string());
    EXPECT_THROW(gf_scanLiveries(true), zor::UserErrorException) << "automatic mode without folders";
}

TEST_F(LiveryScanDriverThreads, TheTenthAndLaterFoldersShareTheLastPriority)
{
    LiveryScanCounters counters;
    for (int i = 0; i < 12; ++i) {
        const fs::path folder = dir() / ("f" + std::to_string(i));
        writeAircraftFolder(folder / "ac", aircraft("B738", {livery("KLM " + std::to_string(i), "KLM")}));
        lf_scanLiveryFolder(counters, folder.string());
    }
    EXPECT_EQ(counters.folderPriority, 10);
    EXPECT_EQ(counters.total, 12);
    std::vector<int> priorities;
    for (const LiveryData& l : g_liveries)
        priorities.push_back(l.prio);
    EXPECT_EQ(priorities, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 10, 10}));
    EXPECT_TRUE(logHas("1 liverie found in " + (dir() / "f11").string()));
}
