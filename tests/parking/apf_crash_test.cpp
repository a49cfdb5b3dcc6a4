// A learned save killed in mid-write: the test binary runs itself again for the save, so the
// threaded test process is never forked.
#include "tests/parking/parking_fixture.h"

#include <csignal>
#include <cstdlib>
#include <sys/wait.h>

#include "foundation/safe_rewrite.h"
#include "tests/support/child_run.h"
#include "tests/support/foundation_tempdir.h"

namespace {

const char* const kFolderVariable = "TVNK_APF_KILL_FOLDER";
const std::string kLearned = "airports/learned/thirdparty/Aerosoft/EDDF.xml";

void setParkAirport(const std::string& icao)
{
    std::lock_guard lock(g_parkAirportMutex);
    g_parkAirport = Airport{};
    g_parkAirport.code = icao;
}

std::string loadEddf()
{
    g_parkposList.clear();
    gf_resetAirportFiles();
    uint64_t quality = 0;
    return gf_readApf(lf_locateApf("EDDF"), g_parkAirportFile, quality);
}

std::size_t learnedOptionCount()
{
    std::size_t n = 0;
    for (const Parkpos& p : g_parkposList)
        for (const ParkposOpt& o : p.opts)
            n += o.fromFile == 0 ? 1 : 0;
    return n;
}

} // namespace

// The child: loads the airport in the folder it is given and saves its large learned file,
// stopping itself once the first chunk is written.
TEST(ApfSaveChild, DISABLED_SaveStoppedInMidWrite)
{
    const char* folder = std::getenv(kFolderVariable);
    if (!folder)
        GTEST_SKIP();
    tvnk_test::ScopedCwd cwd(folder);
    setParkAirport("EDDF");
    ASSERT_EQ(loadEddf(), "");
    g_apfUpdates = 1;
    g_rewriteChunkHook.set([](const std::filesystem::path&, std::size_t) { std::raise(SIGSTOP); });
    lf_saveLearnedApf();
    FAIL() << "not stopped";
}

using ApfKillTest = ParkingTest;

TEST_F(ApfKillTest, KillInMidWriteLeavesThePreviousLearnedFileWhole)
{
    // 1000 stands, and a learned file of 50 options at each.
    auto stands = tvnk_test::syntheticStands(1000, 0);
    writeFile("airports/my_thirdparty/EDDF.xml", tvnk_test::publisherApf("Frankfurt", "Aerosoft", 364, stands));
    auto learned = tvnk_test::syntheticStands(1000, 50);
    for (tvnk_test::ApfStand& s : learned)
        s = [&] {
            tvnk_test::ApfStand idOnly = tvnk_test::ApfStand::idOnly(*s.id);
            idOnly.opts = s.opts;
            return idOnly;
        }();
    writeFile(kLearned, tvnk_test::learnedApf("Frankfurt", {}, learned));
    const std::string previous = slurp(kLearned);
    ASSERT_GT(previous.size(), 1000000u);

    const pid_t child = tvnk_test::spawnSelf("ApfSaveChild.DISABLED_SaveStoppedInMidWrite",
                                             {std::string(kFolderVariable) + "=" + dir().string()});
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
    ASSERT_TRUE(WIFSTOPPED(status)) << "child ended with status " << status;
    EXPECT_TRUE(std::filesystem::exists(kLearned + ".tmp"));  // the save was under way
    ASSERT_EQ(kill(child, SIGKILL), 0);
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status));

    EXPECT_EQ(slurp(kLearned), previous);  // whole, byte for byte
    setParkAirport("EDDF");
    ASSERT_EQ(loadEddf(), "");
    EXPECT_FALSE(lf_learnedWasReadInPart());
    const std::size_t options = learnedOptionCount();  // fewer than 50000: equal ones merge into one
    EXPECT_GT(options, 45000u);
    g_apfUpdates = 1;
    lf_saveLearnedApf();  // over the temporary file the killed save left
    EXPECT_EQ(g_apfUpdates, 0);
    EXPECT_FALSE(std::filesystem::exists(kLearned + ".tmp"));
    ASSERT_EQ(loadEddf(), "");
    EXPECT_EQ(learnedOptionCount(), options);
    setParkAirport("");
}
