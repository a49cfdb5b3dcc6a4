/*
 * Lays out a complete run folder, scans it in automatic mode and compares the liveries found with
 * the table in runfolder::runLiveries(). SetUp builds the folder, points settings, home variables
 * and download base at it, opens a headless window and then reads the dbase. The single test
 * follows the data from the scan through lf_readLiveriesScanned into g_liveries, and checks the
 * window's count, the log and the scenario file as well.
 */
#include "tools/runfolder/run_liveries.h"

#include <cstdlib>

#include "foundation/folders.h"
#include "liveries/liveries.h"
#include "liveries/livery_file.h"
#include "platform/window/headless.h"
#include "platform/window/window.h"
#include "refdata/dbase.h"
#include "refdata/downloads.h"
#include "shell/ui_display_model.h"
#include "tests/liveries/scan_fixture.h"
#include "tests/support/livery_catalogue_builder.h"
#include "tools/distserver/dist_server.h"
#include "tools/runfolder/run_folder.h"

namespace fs = std::filesystem;
using namespace tvnk_test;

// The run command's folder, scanned in automatic mode as a first start of the program does.
class RunLiveriesThreads : public LiveryScanTest {
protected:
    void SetUp() override
    {
        LiveryScanTest::SetUp();
        resetLiveryIndexAndMatching();
        m_layout.root = dir() / "run";
        m_layout.programFolder = dir();
        // The folders have to exist before the settings and the server are pointed at them.
        runfolder::layOut(m_layout);
        ::setenv("XDG_CONFIG_HOME", m_layout.configHome().c_str(), 1);
        ::setenv("XDG_DATA_HOME", m_layout.dataHome().c_str(), 1);
        // The two variables just set keep configuration and data inside the run folder, away from
        // those of the user running the tests.
        fs::create_directories(m_layout.configHome() / "TVNK_P3D");
        gf_setProgramDataFolder(m_layout.configHome());
        SIM_INSTALL_PATH.setValue(m_layout.simulatorFolder().string());
        LIG_AUTOMATIC.setValue(true);
        SCAN_LIVERIES.setValue(true);
        platform::headless::reset();
        ASSERT_TRUE(platform::createMainWindow("TVNK_P3D", 400, 20, {}));
        m_server = std::make_unique<distserver::DistServer>(m_layout.distFolder());
        ASSERT_GT(m_server->start(), 0);
        gf_setDownloadBase(m_server->baseUrl());
        // Drops the sample dbase that the base SetUp read. The new one is read only after the
        // download base is set, so anything fetched comes from the local server.
        gf_resetDbase();
        ASSERT_TRUE(gf_readDbase());
    }
    void TearDown() override
    {
        gf_setDownloadBase("");
        m_server.reset();
        // Settings and environment variables are process-wide and would otherwise reach later
        // tests.
        SIM_INSTALL_PATH.resetToDefault();
        LIG_AUTOMATIC.resetToDefault();
        SCAN_LIVERIES.resetToDefault();
        ::unsetenv("XDG_CONFIG_HOME");
        ::unsetenv("XDG_DATA_HOME");
        platform::headless::reset();
        resetLiveryIndexAndMatching();
        LiveryScanTest::TearDown();
    }

    runfolder::Layout m_layout;
    std::unique_ptr<distserver::DistServer> m_server;
};

TEST_F(RunLiveriesThreads, EveryLiveryOfTheTableIsFoundAndInstalledInTheScenario)
{
    gf_scanLiveries(true);
    lf_readLiveriesScanned();
    std::vector<std::string> found;
    for (const LiveryData& l : g_liveries)
        found.push_back(l.title + "|" + l.airl + "|" + l.type + "|" + l.atcid + (l.cargo ? "|cargo" : ""));
    g_liveries.clear();
    // Sorting goes by byte value, which puts the lower-case "easyJet" titles last in the expected
    // list.
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{
                         "BAW Airbus A320 IVAO|BAW|A320|", "Delta Airbus A330-300|DAL|A333|",
                         "Flybe Dash 8 Q400|BEE|DH8D|", "GEC Boeing 747-400F|GEC|B744||cargo",
                         "Generic Airbus A320|ZZZ|A320|", "KLM Airbus A320|KLM|A320|",
                         "KLM Boeing 737-800 PH-BXA|KLM|B738|PH-BXA", "KLM Boeing 777-300ER|KLM|B77W|",
                         "KLM Boeing 787-9|KLM|B789|", "KLM Cityhopper Embraer 190|KLC|E190|",
                         "Lufthansa Airbus A320|DLH|A320|", "Private EC135|PVT|EC35|", "Transavia Boeing 737-800|TRA|B738|",
                         "easyJet Airbus A320|EZY|A320|", "easyJet Airbus A321neo|EZY|A21N|",
                         "easyJet Boeing 737-800|EZY|B738|"}));
    EXPECT_EQ(g_mainWindow.liveryCount.load(), static_cast<std::int64_t>(runfolder::runLiveries().size()));
    // 1 livery here and 15 in the folder below make up the 16 expected above.
    EXPECT_TRUE(logHas("1 liverie found in " + runfolder::aiPackageSimObjects(m_layout).string()));
    EXPECT_TRUE(logHas("15 liveries found in " + runfolder::aiTrafficFolder(m_layout).string()));
    EXPECT_TRUE(logHas("2 registration codes"));
    EXPECT_FALSE(fs::exists(g_errorsFolder)) << "the run's tree holds no faulty section";
    const std::string scenario = readBytes(m_layout.scenarioFile());
    // Looks for title and type in the exact spacing of the scenario file, so a livery found but
    // not installed is named in the failure.
    for (const runfolder::RunLivery& l : runfolder::runLiveries())
        EXPECT_NE(scenario.find("title = " + l.title + " | " + l.type + " | "), std::string::npos) << l.title;
}
