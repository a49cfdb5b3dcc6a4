/*
 * Checks how add-on scenery folders are gathered from three sources: scenery.cfg,
 * scenery_add-ons.xml and the afolder settings. The fixture points XDG_DATA_HOME and
 * SIM_INSTALL_PATH into the temporary directory, the tests write library files or set parameters
 * there, and the readers append what they find to a caller's vector. Both the resulting order and
 * the log text are compared. The environment variable, the parameters and the stock path are
 * process-wide, so TearDown puts them back.
 */
#include "scenery/scenery_folders.h"

#include <cstdlib>

#include "foundation/errors.h"
#include "foundation/folders.h"
#include "foundation/paths.h"
#include "scenery_fixture.h"
#include "shell/app_startup.h"
#include "tests/support/scenery_tree.h"

namespace fs = std::filesystem;
using scenery_tree::Encoding;

namespace {

class SceneryFolders : public SceneryTest {
protected:
    void SetUp() override
    {
        SceneryTest::SetUp();
        const char* old = std::getenv("XDG_DATA_HOME");
        // The text is copied at once, since the setenv below may invalidate the pointer from
        // getenv. An empty optional records that the variable was unset, which TearDown must tell
        // apart from an empty value.
        m_oldDataHome = old ? std::optional<std::string>(old) : std::nullopt;
        setenv("XDG_DATA_HOME", (dir() / "data").c_str(), 1);
        install = dir() / "Prepar3D v5";
        SIM_INSTALL_PATH.setValue(install.string());
        // Derived from the parameter, so SIM_INSTALL_PATH must be set first.
        g_stockAirportsPath = gf_windowsPath(SIM_INSTALL_PATH.value()) / "Scenery";
    }
    void TearDown() override
    {
        if (m_oldDataHome)
            setenv("XDG_DATA_HOME", m_oldDataHome->c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        SIM_INSTALL_PATH.resetToDefault();
        for (StringParam* p : g_airportFolderParams)
            p->resetToDefault();
        g_stockAirportsPath.clear();
        // The base runs last because it closes the log and leaves the temporary directory.
        SceneryTest::TearDown();
    }
    fs::path library(const std::string& name) const { return scenery_tree::libraryFile(dir() / "data", 5, name); }

    fs::path install;

private:
    std::optional<std::string> m_oldDataHome;
};

// Areas 003, 004 and 008 are the ones expected to come through. The others cover a path before any
// header, a disabled area, paths under the simulator's own Scenery folder and a Local line without
// an equals sign. Area 003 has spaces around key and value, and area 008 has its keys in capitals.
std::vector<std::string> sceneryCfgLines()
{
    return {
        "Local=Addon Scenery\\BeforeAnyHeader",
        "Active=TRUE",
        "[General]",
        "Title=FS9 World Scenery",
        "Clean_on_Exit=TRUE",
        "",
        "[Area.001]",
        "Title=Default Terrain",
        "Local=Scenery\\World",
        "Layer=1",
        "Active=TRUE",
        "Required=TRUE",
        "",
        "[Area.002]",
        "Title=Switched Off",
        "Local=Addon Scenery\\Inactive",
        "Active=FALSE",
        "",
        "[Area.003]",
        "Title=My Airport",
        "Texture_ID=2",
        "   Local = Addon Scenery\\MyAirport   ",
        "Layer=3",
        "Active=TRUE",
        "",
        "[Area.004]",
        "Title=Bay Area Airports",
        "Local=D:\\Addons\\Bay",
        "Active=TRUE",
        "",
        "[Area.005]",
        "Local=Addon Scenery\\Bay Area",
        "Active=TRUE",
        "",
        "[Area.006]",
        "Local Addon Scenery\\NoEquals",
        "Active=TRUE",
        "",
        "[Area.007]",
        "Local=Scenery\\Inside",
        "Active=TRUE",
        "",
        "[Area.008]",
        "LOCAL=/srv/addons/Lakeside",
        "ACTIVE=TRUE",
    };
}

} // namespace

TEST_F(SceneryFolders, SceneryCfgInEveryEncodingGivesTheActiveAddOnAreas)
{
    // A relative path is joined to the install folder, with its backslash turned into a separator,
    // while the drive path and the rooted path stay as written.
    const std::vector<std::string> expected = {(install / "Addon Scenery" / "MyAirport").string(), "D:\\Addons\\Bay",
                                               "/srv/addons/Lakeside"};
    const std::pair<Encoding, bool> encodings[] = {
        {Encoding::Ansi, true}, {Encoding::Ansi, false}, {Encoding::Utf8Bom, true}, {Encoding::Utf16Le, true},
        {Encoding::Utf16Be, false}};
    for (const auto& [encoding, crlf] : encodings) {
        scenery_tree::writeLines(library("scenery.cfg"), sceneryCfgLines(), encoding, crlf);
        // The seeded entry shows that the reader appends. If it cleared the vector, the erase
        // below would remove a real folder and the comparison would fail.
        std::vector<std::string> folders{"kept"};
        lf_readSceneryCfg(folders);
        folders.erase(folders.begin());
        EXPECT_EQ(folders, expected) << static_cast<int>(encoding) << crlf;
    }
    EXPECT_TRUE(logHas("Reading: " + library("scenery.cfg").string() + " for airport add-ons ..."));
    EXPECT_TRUE(logHas("      found:" + expected[0] + "\r\n"));
    EXPECT_TRUE(logHas("3 scenery add-on paths found\r\n"));
    EXPECT_FALSE(logHas("BeforeAnyHeader"));
}

TEST_F(SceneryFolders, AddOnsXmlPathsAndMissingFiles)
{
    scenery_tree::writeLines(library("scenery_add-ons.xml"),
                             {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "<SceneryAddons>",
                              "  <Entry><Path>D:\\Addons\\Xml One</Path></Entry>", "  <Entry><Path></Path></Entry>",
                              "  <Entry>no path</Entry>",
                              "  <Entry><Path> " + install.string() + "\\Scenery\\World</Path></Entry>",
                              "</SceneryAddons>"},
                             Encoding::Utf16Le);
    std::vector<std::string> folders;
    lf_readSceneryCfg(folders); // missing: nothing, and the other file is still read
    lf_readSceneryAddOnsXml(folders);
    // The empty Path and the entry without one add nothing. The second path keeps its leading
    // space, so the text is passed on untrimmed.
    EXPECT_EQ(folders, (std::vector<std::string>{"D:\\Addons\\Xml One", " " + install.string() + "\\Scenery\\World"}));
    EXPECT_TRUE(logHas(library("scenery.cfg").string() + " not found!\r\n0 scenery add-on paths found\r\n"));
    EXPECT_TRUE(logHas("found path:D:\\Addons\\Xml One\r\n"));
    EXPECT_TRUE(logHas("2 scenery add-on paths found\r\n"));

    fs::remove(library("scenery_add-ons.xml"));
    lf_readSceneryAddOnsXml(folders);
    // The vector still holds the two earlier folders: a missing file neither adds to it nor clears
    // it.
    EXPECT_EQ(folders.size(), 2u);
    EXPECT_TRUE(logHas(library("scenery_add-ons.xml").string() + " not found!"));
}

TEST_F(SceneryFolders, ManualFolders)
{
    afolder1.setValue("D:\\Addons\\One");
    afolder3.setValue(install.string() + "/Scenery2"); // holds the stock folder's text
    afolder4.setValue("/SRV/x");
    std::vector<std::string> folders;
    try {
        // Collection follows the array order and stops at the first stock path. afolder1 is
        // therefore already in the vector when afolder3 throws, and afolder4 is not reached.
        lf_collectAfolderPaths(g_airportFolderParams, folders);
        FAIL() << "no error 42";
    } catch (const zor::UserErrorException& e) {
        EXPECT_STREQ(e.what(), "42: parameter afolder3 points to stock airports instead of add-on airports!");
    }
    EXPECT_EQ(folders, (std::vector<std::string>{"D:\\Addons\\One"}));

    // Another letter case than SIM_INSTALL_PATH is no stock folder; Windows texts pass unchanged.
    std::string upper = install.string();
    // The cast to unsigned char is needed because std::toupper is undefined for negative char
    // values.
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    afolder3.setValue(upper + "/Scenery/World");
    // Cleared because the failed call left afolder1's folder behind.
    folders.clear();
    lf_collectAfolderPaths(g_airportFolderParams, folders);
    EXPECT_EQ(folders, (std::vector<std::string>{"D:\\Addons\\One", upper + "/Scenery/World", "/SRV/x"}));
}
