#include <cstdlib>

#include "foundation/paths.h"
#include "foundation/folders.h"
#include "scenery/scenery_folders.h"
#include "scenery_fixture.h"
#include "shell/app_startup.h"
#include "tools/runfolder/run_folder.h"

namespace fs = std::filesystem;

// The run folder's add-on scenery is what the scan finds: one folder from scenery.cfg, holding the
// add-on airport (not the place, whose stands come from its stock file) with more stands than the
// sample archive has for it.
TEST_F(SceneryTest, RunFolderLaysOutTheAddOnSceneryOfThePlace)
{
    runfolder::Layout layout;
    layout.root = dir() / "run";
    layout.programFolder = layout.root / "TVNK_P3D";
    const runfolder::Place place;
    runfolder::layOut(layout, place);

    setenv("XDG_DATA_HOME", layout.dataHome().c_str(), 1);
    SIM_INSTALL_PATH.setValue(layout.simulatorFolder().string());
    g_stockAirportsPath = gf_windowsPath(SIM_INSTALL_PATH.value()) / "Scenery";
    std::vector<std::string> folders;
    lf_readSceneryCfg(folders);
    unsetenv("XDG_DATA_HOME");
    SIM_INSTALL_PATH.resetToDefault();
    g_stockAirportsPath.clear();
    ASSERT_EQ(folders, (std::vector<std::string>{layout.addonSceneryFolder().string()}));
    EXPECT_EQ(layout.addonSceneryFolder().string().find("ORBX"), std::string::npos);

    const runfolder::Place addon = runfolder::addonPlace();
    EXPECT_NE(addon.icao, place.icao);
    const fs::path bgl = layout.addonSceneryFolder() / "scenery" / (addon.icao + ".bgl");
    ASSERT_TRUE(lf_hasAirportSection(bgl));
    RecordingSink sink;
    g_scanTaskCount = 1;
    lf_toParkingPositions(bgl, sink);
    ASSERT_EQ(sink.done.size(), 1u);
    const AirportFile& a = sink.done[0].airport;
    EXPECT_EQ(a.icao, "EHLE");
    EXPECT_EQ(a.airport_name, "EHLE Demo Airport");
    EXPECT_EQ(a.altitude, -13);
    EXPECT_EQ(sink.done[0].helipads, 1);
    EXPECT_EQ(a.stands.size(), 21u);
    int cargo = 0, ramp = 0;
    for (const auto& s : a.stands) {
        cargo += s.cargo;
        ramp += s.ramp;
    }
    EXPECT_EQ(cargo, 2);
    EXPECT_EQ(ramp, 10);
    EXPECT_TRUE(gf_scanLogLines().empty());
}
