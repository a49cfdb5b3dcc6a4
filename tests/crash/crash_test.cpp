// Each file the program rewrites, its save killed with SIGKILL at each step of the rewrite: the
// file is made, part of it written, whole and synced, renamed. The save runs in a child run of
// this binary that stops itself at the step (SIGSTOP from the rewrite's seams), so the moment is
// exact and nothing sleeps. Afterwards the previous file must be there byte for byte and read
// back by the program's own reader as before (the new one once the rename is done), and the next
// start must read it and save over what the killed save left.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <sys/wait.h>
#include <vector>

#include <fmt/format.h>

#include "foundation/folders.h"
#include "foundation/hooks.h"
#include "foundation/identity.h"
#include "foundation/log.h"
#include "foundation/config_lines.h"
#include "foundation/safe_rewrite.h"
#include "foundation/settings_catalogue.h"
#include "foundation/settings_file.h"
#include "foundation/text_file.h"
#include "liveries/livery_data.h"
#include "liveries/livery_file.h"
#include "parking/apf.h"
#include "parking/parking.h"
#include "refdata/airports.h"
#include "scenery/archive_links.h"
#include "scenery/scan_log.h"
#include "tests/support/apf_builder.h"
#include "tests/settings/settings_env.h"
#include "tests/support/child_run.h"
#include "tests/support/foundation_tempdir.h"

namespace fs = std::filesystem;

namespace {

const char* const kFolderVariable = "TVNK_CRASH_FOLDER";
const char* const kCaseVariable = "TVNK_CRASH_CASE";
const char* const kStepVariable = "TVNK_CRASH_STEP";

// Where the child stops; MidWrite is after the first chunk reached the temporary file.
enum class Stop { Opened, MidWrite, Synced, Renamed };
const char* stopName(Stop s)
{
    switch (s) {
    case Stop::Opened: return "opened";
    case Stop::MidWrite: return "mid-write";
    case Stop::Synced: return "synced";
    case Stop::Renamed: return "renamed";
    }
    return "?";
}

// One save of the program: the file as an earlier run left it, the reader a start uses (its
// result as a text to compare), and a change with its save. The change is the same whatever
// the state it starts from, so that a repeated save gives the same file.
struct SaveCase {
    const char* name;
    std::function<fs::path()> target;
    std::function<void()> writePrevious;
    std::function<std::string()> load;
    std::function<void()> changeAndSave;
};

std::string joined(const std::vector<std::string>& parts)
{
    std::string text;
    for (const std::string& p : parts)
        text += p + "\n";
    return text;
}

// ---- parameters.xml ----

std::string loadParameters()
{
    settings_test::resetAllSettings();
    const ParameterLoadLists lists = gf_parameterLoadLists();
    gf_loadParameters(lists.checkBoxes, lists.hiddenInts, lists.editInts, lists.texts, lists.editTexts);
    return fmt::format("LOG={} MAX_LIVE={} BLOCK_CALLSIGN={}", LOG.value(), MAX_LIVE.value(), BLOCK_CALLSIGN.value());
}

// ---- the park airport's files ----

void setParkAirport(const std::string& icao)
{
    std::lock_guard lock(g_parkAirportMutex);
    g_parkAirport = Airport{};
    g_parkAirport.code = icao;
}

// The stands as a start reads them: ids, places and options (learned ones marked).
std::string loadStands(const std::string& icao)
{
    setParkAirport(icao);
    g_parkposList.clear();
    gf_resetAirportFiles();
    uint64_t quality = 0;
    const std::string failure = gf_readApf(lf_locateApf(icao), g_parkAirportFile, quality);
    if (!failure.empty())
        return "read failed: " + failure;
    if (lf_learnedWasReadInPart())
        return "learned file read in part";
    std::string text = fmt::format("{} stands\n", g_parkposList.size());
    for (const Parkpos& p : g_parkposList) {
        text += fmt::format("{} {:.6f} {:.6f}", p.id, p.latitude, p.longitude);
        for (const ParkposOpt& o : p.opts)
            text += fmt::format(" {}{}/{}/{}", o.fromFile == 0 ? "L:" : "", o.airline, o.type, o.hh);
        text += "\n";
    }
    return text;
}

const char* const kLearned = "airports/learned/thirdparty/Aerosoft/EDDF.xml";

void writeLearnedPrevious()
{
    tvnk_test::writeApfFile("airports/my_thirdparty/EDDF.xml",
                            tvnk_test::publisherApf("Frankfurt", "Aerosoft", 364, tvnk_test::syntheticStands(300, 0)));
    auto learned = tvnk_test::syntheticStands(300, 8);
    for (tvnk_test::ApfStand& s : learned) {
        tvnk_test::ApfStand idOnly = tvnk_test::ApfStand::idOnly(*s.id);
        idOnly.opts = s.opts;
        s = idOnly;
    }
    tvnk_test::writeApfFile(kLearned, tvnk_test::learnedApf("Frankfurt", {}, learned));
}

// A learned option at the first stand, unless it is there already.
void learnAndSave()
{
    Parkpos& stand = g_parkposList.front();
    const bool known = std::any_of(stand.opts.begin(), stand.opts.end(),
                                   [](const ParkposOpt& o) { return o.airline == "ZZZ"; });
    if (!known) {
        ParkposOpt o;
        o.airline = "ZZZ";
        o.type = "A320";
        o.hh = 0x3;
        o.number = static_cast<int32_t>(stand.opts.size()) + 1;
        o.day = 3;
        o.real = 1;
        stand.opts.push_back(o);
    }
    g_apfUpdates = 1;
    lf_saveLearnedApf();
}

AirportFile decodedEham(int stands)
{
    AirportFile a;
    a.icao = "EHAM";
    a.airport_name = "Schiphol";
    a.altitude = -11;
    for (int i = 1; i <= stands; ++i)
        a.stands.emplace_back(fmt::format("g{}", i), std::vector<ParkposOpt>{}, 52.3 + i * 1e-4, 4.76, 1.0, 20.0,
                              false, true, false);
    return a;
}

void generateEham(int stands)
{
    gf_resetOutputFileOrder();
    AirportFile airport = decodedEham(stands);
    lf_generateApf(airport, 0);
}

// ---- my_park_airports.txt ----

std::string loadParkAirports()
{
    g_airports.clear();
    for (const char* code : {"EDDF", "EGLL", "KJFK"})
        g_airports.push_back(Airport{code, "", 50.0, 8.0, 300});
    std::lock_guard lock(g_parkAirportMutex);
    g_parkAirports.clear();
    if (!lf_readMyParkAirports())
        return "not read";
    std::string text;
    for (const ParkAirport& p : g_parkAirports)
        text += p.icao + "," + p.reservedStand + " ";
    return text;
}

void reserveFrontStand()
{
    {
        std::lock_guard lock(g_parkAirportMutex);
        g_parkAirports.front().reservedStand = "A12";
    }
    gf_writeMyParkAirports();
}

// ---- LiveriesScanned.xml ----

void fillLiveries(int n)
{
    g_liveries.clear();
    for (int i = 0; i < n; ++i)
        g_liveries.emplace_back("KLM", "B738", fmt::format("Boeing 737-800 KLM {}", i), fmt::format("PH-B{:04}", i), 0,
                                i % 7 == 0);
}

std::string loadLiveries()
{
    try {
        lf_readLiveriesScanned();
    } catch (const std::exception& e) {
        return std::string("not read: ") + e.what();
    }
    std::string text = fmt::format("{} liveries\n", g_liveries.size());
    for (const LiveryData& l : g_liveries)
        text += l.airl + " " + l.type + " " + l.title + " " + l.atcid + (l.cargo ? " cargo\n" : "\n");
    return text;
}

void addLiveryAndSave()
{
    if (g_liveries.back().title != "Airbus A320 Extra")
        g_liveries.emplace_back("EZY", "A320", "Airbus A320 Extra", "G-EZAA", 0, false);
    lf_writeLiveriesScanned();
}

// ---- the airports scan log ----

void writeScanLog(const std::vector<std::string>& lines)
{
    std::lock_guard lock(g_scanLogMutex);
    g_scanLog = lines;
    EXPECT_TRUE(gf_writeLinesToFile(g_scanLog, g_airportsScanLogFile));
    g_scanLog.clear();
}

std::vector<std::string> scanLines(const char* what, int n)
{
    std::vector<std::string> lines;
    for (int i = 0; i < n; ++i)
        lines.push_back(fmt::format("Scanning for addon airports in {} folder {}", what, i));
    return lines;
}

std::string loadScanLog()
{
    TextFile file(g_airportsScanLogFile);
    const std::vector<std::string>* lines = file.readLines(0);
    return lines ? joined(*lines) : "not read";
}

const std::vector<SaveCase>& saveCases()
{
    static const std::vector<SaveCase> cases = {
        {"parameters.xml", [] { return gf_parametersFile(); },
         [] {
             tvnk_test::writeBytes(gf_parametersFile(),
                                   "<?xml version=\"1.0\"?>\n<parameters>\n"
                                   "\t<parameter name=\"LOG\" value=\"true\" />\n"
                                   "\t<parameter name=\"MAX_LIVE\" value=\"37\" />\n"
                                   "\t<parameter name=\"BLOCK_CALLSIGN\" value=\"DLH4\" />\n</parameters>\n");
         },
         loadParameters, [] { gf_setStringParam(BLOCK_CALLSIGN, "KLM1234"); }},
        {"learned airport file", [] { return fs::path(kLearned); }, writeLearnedPrevious,
         [] { return loadStands("EDDF"); }, learnAndSave},
        {"my_park_airports.txt", [] { return g_myParkAirportsFile; },
         [] { tvnk_test::writeBytes(g_myParkAirportsFile, "EDDF\r\nEGLL,C3\r\nKJFK\r\n"); }, loadParkAirports,
         reserveFrontStand},
        {"LiveriesScanned.xml", [] { return g_liveriesScannedFile; },
         [] {
             fillLiveries(3000);
             lf_writeLiveriesScanned();
         },
         loadLiveries, addLiveryAndSave},
        {"generated stand file", [] { return g_myThirdpartyFolder / "EHAM.xml"; }, [] { generateEham(400); },
         [] { return loadStands("EHAM"); }, [] { generateEham(401); }},
        {"scan log", [] { return g_airportsScanLogFile; }, [] { writeScanLog(scanLines("old", 2000)); }, loadScanLog,
         [] { writeScanLog(scanLines("new", 2100)); }},
    };
    return cases;
}

const SaveCase* findCase(const std::string& name)
{
    for (const SaveCase& c : saveCases())
        if (name == c.name)
            return &c;
    return nullptr;
}

fs::path lf_absolute(const fs::path& p)
{
    return fs::absolute(p).lexically_normal();
}

// The program's folders in the working folder and its data folder beside them.
void setUpFolders(const fs::path& root)
{
    fs::create_directories("input");
    for (const FsPath& folder : gf_startUpFolders())
        gf_makeFolder(folder);
    fs::create_directories(root / "config" / "TVNK_P3D");
    gf_setProgramDataFolder(root / "config");
}

void resetState()
{
    settings_test::resetAllSettings();
    g_parkposList.clear();
    gf_resetAirportFiles();
    setParkAirport("");
    {
        std::lock_guard lock(g_parkAirportMutex);
        g_parkAirports.clear();
    }
    g_airports.clear();
    g_liveries.clear();
    gf_resetOutputFileOrder();
}

// Runs the child for the case and step; true once it stopped there and was killed.
::testing::AssertionResult killChildAt(const fs::path& folder, const SaveCase& c, Stop stop)
{
    const pid_t child = tvnk_test::spawnSelf(
        "CrashChild.DISABLED_SavesAndStopsAtTheStep",
        {std::string(kFolderVariable) + "=" + folder.string(), std::string(kCaseVariable) + "=" + c.name,
         std::string(kStepVariable) + "=" + std::to_string(static_cast<int>(stop))},
        true);  // the child's own test report would only repeat itself in this one's output
    if (child < 0)
        return ::testing::AssertionFailure() << "no child";
    int status = 0;
    if (waitpid(child, &status, WUNTRACED) != child)
        return ::testing::AssertionFailure() << "child lost";
    const bool stopped = WIFSTOPPED(status);
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    if (!stopped)
        return ::testing::AssertionFailure() << "the child did not stop at the step; it ended with status " << status;
    return ::testing::AssertionSuccess();
}

} // namespace

// The child: the start's read of the file, then the change and its save, stopped at the step.
TEST(CrashChild, DISABLED_SavesAndStopsAtTheStep)
{
    const char* folder = std::getenv(kFolderVariable);
    const char* name = std::getenv(kCaseVariable);
    const char* step = std::getenv(kStepVariable);
    if (!folder || !name || !step)
        GTEST_SKIP();
    const SaveCase* c = findCase(name);
    ASSERT_NE(c, nullptr);
    tvnk_test::ScopedCwd cwd(folder);
    setUpFolders(folder);
    c->load();
    const fs::path target = lf_absolute(c->target());
    const auto stop = static_cast<Stop>(std::atoi(step));
    g_rewriteStepHook.set([=](const fs::path& path, RewriteStep at) {
        const bool wanted = (stop == Stop::Opened && at == RewriteStep::Opened) ||
                            (stop == Stop::Synced && at == RewriteStep::Synced) ||
                            (stop == Stop::Renamed && at == RewriteStep::Renamed);
        if (wanted && lf_absolute(path) == target)
            std::raise(SIGSTOP);
    });
    fs::path temporary = target;
    temporary += ".tmp";
    g_rewriteChunkHook.set([=](const fs::path& path, std::size_t) {
        if (stop == Stop::MidWrite && lf_absolute(path) == temporary)
            std::raise(SIGSTOP);
    });
    c->changeAndSave();
    FAIL() << "not stopped";
}

class CrashTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_cwd = std::make_unique<tvnk_test::ScopedCwd>(m_dir.path());
        setUpFolders(m_dir.path());
        gf_openLog();
        resetState();
    }
    void TearDown() override
    {
        resetState();
        gf_closeLog();
        m_cwd.reset();
    }
    const fs::path& dir() const { return m_dir.path(); }

private:
    tvnk_test::TempDir m_dir;
    std::unique_ptr<tvnk_test::ScopedCwd> m_cwd;
    zor::ScopedHook<decltype(g_programVersionHook)> m_version{g_programVersionHook, [] { return std::string("10.9.3"); }};
};

TEST_F(CrashTest, EverySaveKilledAtEveryStepLeavesAWholeFileAndTheNextStartWorks)
{
    for (const SaveCase& c : saveCases()) {
        for (const Stop stop : {Stop::Opened, Stop::MidWrite, Stop::Synced, Stop::Renamed}) {
            SCOPED_TRACE(fmt::format("{} killed {}", c.name, stopName(stop)));
            resetState();
            const fs::path target = c.target();
            fs::path temporary = target;
            temporary += ".tmp";
            fs::remove(temporary);
            c.writePrevious();
            resetState();
            const std::string before = c.load();
            const std::string previousBytes = tvnk_test::readBytes(target);
            ASSERT_FALSE(previousBytes.empty());

            ASSERT_TRUE(killChildAt(dir(), c, stop));
            EXPECT_EQ(fs::exists(temporary), stop != Stop::Renamed);
            const std::string afterKillBytes = tvnk_test::readBytes(target);
            resetState();
            const std::string afterKill = c.load();

            // The next start reads the file and saves over what the killed save left.
            c.changeAndSave();
            EXPECT_FALSE(fs::exists(temporary));
            resetState();
            const std::string saved = c.load();
            ASSERT_NE(saved, before) << "the change changes nothing";
            if (stop == Stop::Renamed) {
                EXPECT_EQ(afterKill, saved);
            } else {
                EXPECT_EQ(afterKillBytes, previousBytes);
                EXPECT_EQ(afterKill, before);
            }
        }
    }
}
