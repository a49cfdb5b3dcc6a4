// Simulator detection from the registry store and the install-path settings.

#include <cstdlib>
#include <filesystem>

#include "foundation/errors.h"
#include "foundation/folders.h"
#include "foundation/settings_catalogue.h"
#include "simlink/sim_detect.h"
#include "simlink_fixture.h"

namespace fs = std::filesystem;

namespace {

// Points XDG_DATA_HOME at a folder of the test, where registry.txt plays the registry. The
// variable and the two installed flags belong to the whole process, so they are saved first and
// put back afterwards.
class SimDetect : public SimLinkTest {
protected:
    void SetUp() override
    {
        SimLinkTest::SetUp();
        const char* old = std::getenv("XDG_DATA_HOME");
        // Copied into a string because setenv may invalidate the pointer from getenv. The optional
        // keeps a variable that was not set apart from one that was empty, so TearDown can restore
        // either.
        m_oldDataHome = old ? std::optional<std::string>(old) : std::nullopt;
        fs::create_directories(m_dir / "share");
        setenv("XDG_DATA_HOME", (m_dir / "share").c_str(), 1);
        fs::create_directories(g_programDataFolder);
        m_v5 = g_p3dV5Installed;
        m_v6 = g_p3dV6Installed;
        ALL_INSTALL_PATH.setValue("");
        // A filled folder setting lets the detection pass without an install path, so leftovers
        // here would hide the expected errors.
        for (int i = 0; i < 10; ++i) {
            g_liveryFolderParams[i]->setValue("");
            g_airportFolderParams[i]->setValue("");
        }
    }
    void TearDown() override
    {
        g_p3dV5Installed = m_v5;
        g_p3dV6Installed = m_v6;
        if (m_oldDataHome)
            setenv("XDG_DATA_HOME", m_oldDataHome->c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        g_airportFolderParams[3]->setValue("");
        SIM_INSTALL_PATH.setValue("");
        SimLinkTest::TearDown();
    }
    // The registry store with these lines; the installed flags read from it as at program start.
    void registry(const std::string& lines)
    {
        // The file must be written before the flags are read, since gf_p3dKeyExists answers from
        // it.
        tvnk_test::writeBytes(m_dir / "share" / "registry.txt", lines);
        g_p3dV5Installed = gf_p3dKeyExists(5);
        g_p3dV6Installed = gf_p3dKeyExists(6);
    }
    static std::string detectError()
    {
        // Returns the text of the user error, or an empty string when the detection goes through.
        // Other exceptions pass on and fail the test.
        try {
            gf_detectSimulator();
        } catch (const zor::UserErrorException& e) {
            return e.what();
        }
        return {};
    }

    std::optional<std::string> m_oldDataHome;
    bool m_v5 = false, m_v6 = false;
};

// The two lines differ on purpose in form: this path ends in a backslash and the line in LF, the
// other has no backslash and ends in CRLF. The carriage return must not get into the path.
const std::string kV5 = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Lockheed Martin\\Prepar3D v5\\SetupPath=E:\\Sims\\P3D v5\\\n";
const std::string kV6 = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Lockheed Martin\\Prepar3D v6\\SetupPath=D:\\P3D v6\r\n";
const std::string k151 = "151: No P3D install path detected, type full Install Path above, and press Enter";

}  // namespace

TEST_F(SimDetect, OneInstalledVersionFillsAndSavesTheInstallPath)
{
    registry(kV6);
    EXPECT_FALSE(g_p3dV5Installed);
    ASSERT_TRUE(g_p3dV6Installed);
    EXPECT_EQ(detectError(), "");
    EXPECT_TRUE(logHas("P3Dv6detected\r\n"));
    // The path found goes into both settings and is also written to parameters.xml.
    EXPECT_EQ(SIM_INSTALL_PATH.value(), "D:\\P3D v6");
    EXPECT_EQ(ALL_INSTALL_PATH.value(), "D:\\P3D v6");
    EXPECT_NE(tvnk_test::readBytes(g_programDataFolder / "parameters.xml").find("D:\\P3D v6"), std::string::npos);
    EXPECT_EQ(gf_simMajorVersion(), "6");

    registry(kV5);
    EXPECT_EQ(detectError(), "");
    EXPECT_TRUE(logHas("P3Dv5detected\r\n"));
    EXPECT_EQ(gf_p3dSetupPath(5), fs::path("E:\\Sims\\P3D v5\\"));
}

TEST_F(SimDetect, TwoVersionsOrAKeyWithoutPathAskTheUser)
{
    registry(kV5 + kV6);
    EXPECT_EQ(detectError(), "153: More than one P3D version detected, type full Install Path to wanted version "
                             "above and press Enter");
    // Another value under the key is enough for the version to count as installed, although there
    // is no SetupPath to use.
    registry("HKEY_LOCAL_MACHINE\\SOFTWARE\\Lockheed Martin\\Prepar3D v5\\Other=1\n");
    ASSERT_TRUE(g_p3dV5Installed);
    // Text already typed is cleared when the detection asks for a path.
    ALL_INSTALL_PATH.setValue("typed");
    EXPECT_EQ(detectError(), k151);
    EXPECT_EQ(ALL_INSTALL_PATH.value(), "");
    EXPECT_TRUE(gf_p3dSetupPath(5).empty());
}

TEST_F(SimDetect, NoSimulatorNeedsAPathUnlessAFolderSettingIsFilled)
{
    registry("");
    EXPECT_EQ(detectError(), k151);
    EXPECT_TRUE(logHas("P3D not detected?"));
    // One filled airport folder is enough to go on without a simulator path, with the registry
    // still empty.
    g_airportFolderParams[3]->setValue("D:\\Addons\\Airports");
    EXPECT_EQ(detectError(), "");
    fs::remove(m_dir / "share" / "registry.txt");  // no file: an empty registry
    EXPECT_FALSE(gf_p3dKeyExists(5));
    EXPECT_FALSE(gf_p3dKeyExists(7));
}

TEST_F(SimDetect, MajorVersionFromTheInstallPathThenTheHiddenSetting)
{
    // The first v5 or v6 in the path decides, in either case: "C:\\P3Dv5 and V6" gives 5 although
    // the setting says 6. A bare "6" doesn't count, so the setting answers 5. With no match and a
    // setting of 4, error 77 is thrown.
    struct Case {
        const char* path;
        int p3dVersion;
        const char* answer;  // "" = error 77
    } cases[] = {
        {"D:\\P3D v6", 5, "6"},       {"C:\\P3Dv5 and V6", 6, "5"}, {"E:\\P3D V6", 5, "6"},
        {"E:\\Prepar3D", 6, "6"},     {"", 5, "5"},                 {"6", 5, "5"},
        {"E:\\Prepar3D", 4, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        SIM_INSTALL_PATH.setValue(c.path);
        P3D_VERSION.setValue(c.p3dVersion);
        // Stays empty when the call throws, which is what the row with an empty answer expects.
        std::string answer;
        try {
            answer = gf_simMajorVersion();
        } catch (const zor::UserErrorException& e) {
            EXPECT_STREQ(e.what(), "77: P3D install path does not contain v5 or v6? Use hidden parameter "
                                   "P3D_VERSION, set it at 5 or 6");
        }
        EXPECT_EQ(answer, c.answer);
    }
}
