/*
 * Runs the two readers of add-on folders against configuration files written for each test, and
 * checks the folders they return and the lines they log. The fixture points the XDG variables and
 * the simulator's install path into the test folder, so add-ons.cfg is found below config and
 * simobjects.cfg below data. The read helpers write such a file, call the reader with an empty
 * list and hand back what it added. Package manifests have to be on disk before the add-ons.cfg
 * that names them is read.
 */
#include "liveries/ai_packages.h"

#include <cstdlib>

#include "tests/liveries/scan_fixture.h"

namespace fs = std::filesystem;
using namespace tvnk_test;

class AiPackagesTest : public LiveryScanTest {
protected:
    void SetUp() override
    {
        LiveryScanTest::SetUp();
        ::setenv("XDG_CONFIG_HOME", (dir() / "config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (dir() / "data").c_str(), 1);
        SIM_INSTALL_PATH.setValue((dir() / "Prepar3D v5").string());
        m_config = dir() / "config" / "Lockheed Martin" / "Prepar3D v5";
        m_data = dir() / "data" / "Lockheed Martin" / "Prepar3D v5";
        fs::create_directories(m_config);
        fs::create_directories(m_data);
    }
    // The environment and SIM_INSTALL_PATH belong to the whole process, so they are reset here;
    // otherwise later tests would look into this test's folder.
    void TearDown() override
    {
        SIM_INSTALL_PATH.resetToDefault();
        ::unsetenv("XDG_CONFIG_HOME");
        ::unsetenv("XDG_DATA_HOME");
        LiveryScanTest::TearDown();
    }
    static std::string text(const std::vector<std::string>& lines)
    {
        std::string out;
        for (const std::string& line : lines)
            out += line + "\r\n";
        return out;
    }
    // A package folder with an add-on.xml of these lines.
    fs::path package(const std::string& name, const std::vector<std::string>& manifest)
    {
        const fs::path folder = dir() / "packages" / name;
        fs::create_directories(folder);
        writeBytes(folder / "add-on.xml", text(manifest));
        return folder;
    }
    // Replaces the add-ons.cfg of an earlier call in the same test, so the result reflects these
    // lines alone.
    std::vector<std::string> readAddOns(const std::vector<std::string>& lines)
    {
        writeBytes(m_config / "add-ons.cfg", text(lines));
        std::vector<std::string> folders;
        lf_readAddOnsCfg(folders);
        return folders;
    }
    std::vector<std::string> readSimObjects(const std::vector<std::string>& lines)
    {
        writeBytes(m_data / "simobjects.cfg", text(lines));
        std::vector<std::string> folders;
        lf_readSimObjectsCfg(folders);
        return folders;
    }

    fs::path m_config, m_data;
};

TEST_F(AiPackagesTest, ActivePackagesGiveTheirSimObjectsComponents)
{
    // The Path line has to follow its Category line directly: "Not taken" is dropped because a
    // Name line stands between them. "Simobjects" counts as well as "SimObjects". The D:\Lights
    // Reborn path is left out although its Category line comes right before it.
    const fs::path two = package("Two", {"<AddOn.Component>", "<Category>SimObjects</Category>", "<Path>C:\\AI\\One</Path>",
                                         "</AddOn.Component>", "<AddOn.Component>", "<Category>Simobjects</Category>",
                                         "<Path>Relative\\Two</Path>", "<Category>SimObjects</Category>",
                                         "<Name>x</Name>", "<Path>Not taken</Path>", "<Category>SIMOBJECTS</Category>",
                                         "<Path>D:\\Lights Reborn\\x</Path>"});
    const fs::path off = package("Off", {"<Category>SimObjects</Category>", "<Path>off</Path>"});
    package("NoPath", {"<Category>SimObjects</Category>", "<Path>never</Path>"});
    // Keys and the value of Active match in any case. A path before the first section, an inactive
    // package, a package without a path and a missing manifest add no folder. The blanks around
    // the first path are still in the "path found" line but are gone when its manifest is opened.
    const std::vector<std::string> folders = readAddOns(
        {"path=before any section", "[Package.0]", "PATH=  " + two.string() + "  ", "ACTIVE=TRUE", "Required=true",
         "[Package.1]", "Path=" + off.string(), "Active=False", "[Package.2]", "Active=true", "Title=Package with no path",
         "[Package.3]", "Path=" + (dir() / "packages" / "Missing").string(), "active=true"});
    EXPECT_EQ(folders, (std::vector<std::string>{"C:\\AI\\One", "Relative\\Two"}));
    EXPECT_TRUE(logHas("path found:  " + two.string() + "  "));
    EXPECT_TRUE(logHas("   exploring " + (two / "add-on.xml").string()));
    EXPECT_TRUE(logHas("      Simobjects found:C:\\AI\\One"));
    EXPECT_FALSE(logHas("      Simobjects found:D:\\Lights Reborn\\x"));
    EXPECT_TRUE(logHas("2 AI add-on packages found"));
}

// A manifest that cannot be read, whether a folder bears its name or a NUL in the path cuts it
// to the root folder, skips that package only.
TEST_F(AiPackagesTest, UnreadableManifestSkipsItsPackage)
{
    const fs::path folderManifest = dir() / "packages" / "FolderManifest";
    // Makes add-on.xml a folder, so the path exists but cannot be read as a file.
    fs::create_directories(folderManifest / "add-on.xml");
    const fs::path one = package("One", {"<Category>SimObjects</Category>", "<Path>X</Path>"});
    // The length 6 covers just "Path=/"; the three NULs come from the second string. The value is
    // then "/", three NULs and "x", which a C string interface sees as "/".
    const std::vector<std::string> folders =
        readAddOns({"[Package.0]", "Path=" + folderManifest.string(), "Active=true", "[Package.1]",
                    std::string("Path=/\0\0", 6) + std::string(3, '\0') + "x", "Active=true", "[Package.2]",
                    "Path=" + one.string(), "Active=true"});
    EXPECT_EQ(folders, (std::vector<std::string>{"X"}));
    EXPECT_TRUE(logHas((folderManifest / "add-on.xml").string() + " not found!"));
}

TEST_F(AiPackagesTest, CountLineOfAddOnsCfg)
{
    const fs::path one = package("One", {"<Category>SimObjects</Category>", "<Path>X</Path>"});
    EXPECT_EQ(readAddOns({"[Package.0]", "Path=" + one.string(), "Active=true"}).size(), 1u);
    EXPECT_TRUE(logHas("1 AI add-on package found"));
    EXPECT_TRUE(readAddOns({"[Package.0]", "Active=true"}).empty());
    EXPECT_TRUE(logHas("0 AI add-on packages found"));
    // With the file gone the reader is called directly, because readAddOns would write it again.
    // The expected text spans three log lines, so they must follow one another without a line
    // between them, and the count line appears even for a missing file.
    fs::remove(m_config / "add-ons.cfg");
    std::vector<std::string> folders;
    lf_readAddOnsCfg(folders);
    const std::string file = (m_config / "add-ons.cfg").string();
    EXPECT_NE(logText().find("\r\nReading " + file + " for AI add-on packages...\r\n" + file +
                             " not found!\r\n0 AI add-on packages found\r\n"),
              std::string::npos);
}

// SimObjects\Airplanes is skipped, also at the end of an absolute path (Entry.3). SimObjects\AI
// Traffic is joined to the install path with its separators turned. The lower-case
// simobjects\lower comes back untouched, so that match depends on case, while section names and
// keys do not. Entry.6 loses its drive and does not get the install path in front.
TEST_F(AiPackagesTest, SimObjectsEntriesSkipStockFoldersAndJoinTheInstallPath)
{
    const std::vector<std::string> folders = readSimObjects(
        {"[Entry.0]", "Title=Airplanes", "Path=SimObjects\\Airplanes", "Active=true", "[Entry.1]",
         "Path=SimObjects\\AI Traffic", "Active=true", "Required=false", "[Entry.2]", "Path = D:\\AI Aircraft ",
         "Active=true", "[Entry.3]", "Path=E:\\Pack\\SimObjects\\Airplanes", "Active=true", "[Entry.4]",
         "Path=simobjects\\lower", "Active=true", "[Entry.5]", "Path=SimObjects\\Off", "Active=false", "[ENTRY.6]",
         "PATH=F:\\Abs\\SimObjects\\AI", "ACTIVE=TRUE"});
    EXPECT_EQ(folders, (std::vector<std::string>{(dir() / "Prepar3D v5" / "SimObjects" / "AI Traffic").string(),
                                                 "D:\\AI Aircraft", "simobjects\\lower", "/Abs/SimObjects/AI"}));
    EXPECT_TRUE(logHas("4 AI add-on packages found"));
}

TEST_F(AiPackagesTest, AMissingSimObjectsCfgLogsNothing)
{
    // This direct call must come before readSimObjects, which creates the file. Unlike
    // add-ons.cfg, a missing simobjects.cfg leaves no trace in the log, while one with nothing but
    // a stock entry gives the count line with 0.
    std::vector<std::string> folders;
    lf_readSimObjectsCfg(folders);
    EXPECT_TRUE(folders.empty());
    EXPECT_EQ(logCount("simobjects.cfg"), 0u);
    EXPECT_TRUE(readSimObjects({"[Entry.0]", "Path=SimObjects\\Airplanes", "Active=true"}).empty());
    EXPECT_TRUE(logHas("0 AI add-on packages found"));
}
