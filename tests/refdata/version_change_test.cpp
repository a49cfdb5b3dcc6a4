/*
 * Checks how gf_onVersionChange reacts to the version stored in PROGRAM_VERSION. The default value
 * means a first start, which sets up the licence file; an older or unreadable version means an
 * update, which removes the installer and forces both scans; the same or a newer one leads to the
 * licence check alone. The tests expect 10.9.3 to be stored after each of these. The last test
 * reaches the same code through the program's own settings load.
 */
#include "refdata/version.h"
#include "refdata/version_change.h"

#include "foundation/folders.h"
#include "foundation/hooks.h"
#include "foundation/settings_catalogue.h"
#include "realtraffic/query_box.h"
#include "shell/app_entry.h"
#include "shell/app_links.h"
#include "tests/support/temp_work_folder.h"

#include <sys/stat.h>

#include <cstdlib>

namespace {

const char* const kTemplate = R"({"License":"fill in your license here","Name":"not relevant"})";

// Gives just the permission bits. st starts zeroed, so a path that stat cannot read gives 0 and
// misses the expected 0600.
unsigned modeOf(const std::filesystem::path& p)
{
    struct stat st {};
    ::stat(p.c_str(), &st);
    return st.st_mode & 0777;
}

} // namespace

// The application-data folder points into the test's folder; the settings start at their defaults.
class VersionChangeTest : public TempWorkFolder {
protected:
    void SetUp() override
    {
        TempWorkFolder::SetUp();
        // The value is copied into a string because the pointer from getenv may no longer hold
        // after the setenv below.
        const char* old = std::getenv("XDG_CONFIG_HOME");
        m_oldConfig = old ? old : "";
        m_hadConfig = old != nullptr;
        std::filesystem::create_directories(dir() / "config");
        ::setenv("XDG_CONFIG_HOME", (dir() / "config").c_str(), 1);
        // This call sets g_programDataFolder, so creating that folder has to come after it.
        gf_setProgramDataFolder(dir() / "config");
        std::filesystem::create_directories(g_programDataFolder);
        PROGRAM_VERSION.resetToDefault();
        // Both scans start switched off, so a test can tell whether the version change switched
        // them on.
        SCAN_LIVERIES.setValue(false);
        SCAN_AIRPORTS.setValue(false);
    }
    void TearDown() override
    {
        if (m_hadConfig)
            ::setenv("XDG_CONFIG_HOME", m_oldConfig.c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
        PROGRAM_VERSION.resetToDefault();
        SCAN_LIVERIES.resetToDefault();
        SCAN_AIRPORTS.resetToDefault();
        TempWorkFolder::TearDown();
    }
    // The path is worked out at each call, so it lies in the test's folder once SetUp has set
    // XDG_CONFIG_HOME.
    std::filesystem::path appLicence() const { return gf_appDataFolder() / "InsideSystems" / "RealTraffic.lic"; }
    // Reads the file on disk, which shows that the new version was saved and not just set in
    // memory.
    std::string savedParameters() const { return slurp(g_parametersPath); }

private:
    std::string m_oldConfig;
    // Tells an unset variable from an empty one, so that TearDown can unset it again.
    bool m_hadConfig = false;
};

TEST_F(VersionChangeTest, FirstStartCopiesTheAppLicence)
{
    std::filesystem::create_directories(appLicence().parent_path());
    spit(appLicence(), R"({"License":"abc"})");
    gf_onVersionChange();
    EXPECT_EQ(PROGRAM_VERSION.value(), "10.9.3");
    EXPECT_NE(savedParameters().find("10.9.3"), std::string::npos);
    EXPECT_EQ(slurp("RealTraffic.lic"), R"({"License":"abc"})");
    // The licence may be read and written by its owner alone, and the template below gets the same
    // mode.
    EXPECT_EQ(modeOf("RealTraffic.lic"), 0600u);
    EXPECT_TRUE(logHas("copied your \"" + appLicence().string() + "\" to here"));
    // A first start leaves the scan settings as they are; just an update forces them.
    EXPECT_FALSE(SCAN_LIVERIES.value());
    EXPECT_FALSE(SCAN_AIRPORTS.value());
}

TEST_F(VersionChangeTest, FirstStartWithoutAnyLicenceWritesTheTemplate)
{
    gf_onVersionChange();
    EXPECT_EQ(slurp("RealTraffic.lic"), kTemplate);
    EXPECT_EQ(modeOf("RealTraffic.lic"), 0600u);
    EXPECT_TRUE(logHas("A RealTraffic license file \"RealTraffic.lic\" created to fill in your license"));
}

// A licence in the program's folder wins over the one of the RealTraffic application.
TEST_F(VersionChangeTest, FirstStartKeepsALicenceAlreadyHere)
{
    spit("RealTraffic.lic", "mine");
    std::filesystem::create_directories(appLicence().parent_path());
    spit(appLicence(), "theirs");
    gf_onVersionChange();
    EXPECT_EQ(slurp("RealTraffic.lic"), "mine");
    EXPECT_EQ(PROGRAM_VERSION.value(), "10.9.3");
}

TEST_F(VersionChangeTest, UpdateRemovesTheInstallerAndForcesBothScans)
{
    // The text "no version" is read as 0.0.0, which is older than 10.9.3, so it takes the update
    // path and not the one for a first start.
    for (const char* stored : {"10.9.2", "no version"}) {
        PROGRAM_VERSION.setValue(stored);
        // Set again in each round, since the round before leaves both at true.
        SCAN_LIVERIES.setValue(false);
        SCAN_AIRPORTS.setValue(false);
        spit("install_new_version.exe", "MZ");
        gf_onVersionChange();
        // The log shows the version as it was parsed, not the stored text.
        const std::string from = std::string(stored) == "10.9.2" ? "10.9.2" : "0.0.0";
        EXPECT_TRUE(logHas("This is a version update from " + from + " -> 10.9.3")) << stored;
        EXPECT_FALSE(std::filesystem::exists("install_new_version.exe"));
        EXPECT_TRUE(SCAN_LIVERIES.value());
        EXPECT_TRUE(SCAN_AIRPORTS.value());
        EXPECT_EQ(PROGRAM_VERSION.value(), "10.9.3");
        EXPECT_FALSE(std::filesystem::exists("RealTraffic.lic"));  // not looked at on an update
    }
}

TEST_F(VersionChangeTest, SameOrNewerStoredVersionOnlyChecksTheLicence)
{
    // 10.10.0 is newer than 10.9.3, so nothing is updated, yet the stored version is set back to
    // the running one.
    PROGRAM_VERSION.setValue("10.10.0");
    gf_onVersionChange();
    EXPECT_EQ(PROGRAM_VERSION.value(), "10.9.3");
    EXPECT_EQ(logText().find("This is a version update"), std::string::npos);
    EXPECT_FALSE(SCAN_LIVERIES.value());
    EXPECT_EQ(slurp("RealTraffic.lic"), kTemplate);

    std::filesystem::remove("RealTraffic.lic");
    gf_onVersionChange();  // same version, licence deleted by the user
    EXPECT_EQ(slurp("RealTraffic.lic"), kTemplate);
    spit("RealTraffic.lic", "mine");
    gf_onVersionChange();
    EXPECT_EQ(slurp("RealTraffic.lic"), "mine");
}

// The program's settings load reaches the version change and the traffic range through
// foundation's hooks, which the load fills first.
TEST_F(VersionChangeTest, TheProgramsSettingsLoadRunsTheVersionChangeAndSetsTheRange)
{
    // These globals outlive the test, so their values are kept and put back at the end.
    const double savedRange = g_trafficRangeNm.load();
    const int32_t savedMetres = g_trafficRangeMetres.load();
    // Zero makes it visible that the load sets the range from LATERAL_RANGE.
    g_trafficRangeNm = 0;
    gf_programShellLinks().loadSettings();
    EXPECT_EQ(PROGRAM_VERSION.value(), "10.9.3");
    EXPECT_EQ(slurp("RealTraffic.lic"), kTemplate);
    EXPECT_EQ(g_trafficRangeNm.load(), LATERAL_RANGE.value());
    // The load filled these hooks; they are emptied so that later tests in the same process do not
    // run into them.
    g_versionChangeHook.reset();
    g_trafficRangeHook.reset();
    g_weekClockDataTimeHook.reset();
    g_trafficRangeNm = savedRange;
    g_trafficRangeMetres = savedMetres;
}
