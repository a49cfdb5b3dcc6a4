/*
 * Checks how an airport's parking file, together with the learned file beside it, becomes the
 * global stand list, the settings and the displayed values. A test places files through layout;
 * read() then empties g_parkposList, locates the file for EDDF and reads it, and the outcome is
 * looked up in globals, headless window controls and the log. These globals outlive a single read,
 * so tests first give them telltale values, and they call gf_resetAirportFiles before reading a
 * changed file. The two overlap tests build the stand list themselves and must number it before
 * lf_computeOverlaps runs.
 */
#include "tests/parking/server_fixture.h"

#include "platform/window/headless.h"
#include "platform/window/window.h"
#include "foundation/settings_file.h"
#include "realtraffic/query_box.h"
#include "realtraffic/rt_client.h"
#include "shell/ui_commands.h"
#include "shell/ui_controls.h"
#include "shell/ui_display_model.h"

using parking_test::bits;
using tvnk_test::ApfOpt;
using tvnk_test::ApfSpec;
using tvnk_test::ApfStand;
using tvnk_test::apfOpt;

namespace {

// Three stands; g1 has one real option of DLH A320 on Tuesday at 14 and 15.
std::vector<ApfStand> threeStands()
{
    // The 90 is a heading in degrees and the 20 a radius in metres. StockFileAlone finds them
    // again as 1.5707963 radians and 20 / 1852 nautical miles.
    ApfStand g1 = ApfStand::full("g1", 50.0, 8.0, 90, 20);
    g1.opts = {apfOpt("DLH", "A320", 2, "14,15")};
    return {g1, ApfStand::full("g2", 50.001, 8.0), ApfStand::helipad("h1", 50.002, 8.0)};
}

// Takes a pointer to member so that one helper serves any text field of the window. The returned
// copy is made while the mutex is still held, so callers compare a string that cannot change under
// them.
std::string displayText(std::string MainWindow::*field)
{
    std::lock_guard lock(g_displayMutex);
    return g_mainWindow.*field;
}

} // namespace

// Extends the server fixture with a headless main window and its controls, so that a test can see
// whether a read also enabled, ticked or rewrote a control.
class ApfReadTest : public ServerParkingTest {
protected:
    void SetUp() override
    {
        ServerParkingTest::SetUp();
        gf_setProgramDataFolder(dir() / "appdata");
        platform::headless::reset();
        // A fatal failure here leaves SetUp at once and googletest skips the test body, so no test
        // goes on with controls that have no window. TearDown still runs.
        ASSERT_TRUE(platform::createMainWindow("TVNK_P3D", 400, 20, {}));
        lf_createControls();
        g_apfLoaded = 0;
        g_rtTrafficClient.clearAirportElevation();
    }
    // Clears the process-wide state again, so that an elevation or a loaded flag from this test
    // cannot satisfy an expectation in the next one.
    void TearDown() override
    {
        platform::headless::reset();
        g_rtTrafficClient.clearAirportElevation();
        g_apfLoaded = 0;
        ServerParkingTest::TearDown();
    }
    // The two rating numbers are written into the stock file. With no learned file present they
    // come back unchanged, as gf_packQuality(50, 10).
    void serveStock(std::vector<ApfStand> stands = threeStands(), int qfReal = 50, int qfSoft = 10)
    {
        layout.stock("EDDF", tvnk_test::apfText(tvnk_test::stockApf("Frankfurt", 364, std::move(stands), qfReal, qfSoft)));
    }
    // The folder mirrors where the main file came from: for a stock file the learned one is
    // airports/learned/stock/EDDF.xml.
    void learn(const ApfSpec& spec, const std::string& folder = "stock")
    {
        layout.learned(std::filesystem::path(folder) / "EDDF.xml", tvnk_test::apfText(spec));
    }
    // Returns the error text of the read, empty on success. The list is emptied first so that
    // stand counts and numbers belong to this read alone.
    std::string read()
    {
        g_parkposList.clear();
        return gf_readApf(lf_locateApf("EDDF"), g_parkAirportFile, m_quality);
    }
    // The reference points into g_parkposList and is void after the next read(). An unknown id
    // throws, which fails the test with the id in the message.
    const Parkpos& stand(const std::string& id)
    {
        for (const Parkpos& p : g_parkposList)
            if (p.id == id)
                return p;
        throw std::runtime_error("no stand " + id);
    }
    uint64_t m_quality = 0;
};

TEST_F(ApfReadTest, StockFileAlone)
{
    serveStock();
    // 77 differs from the 30 expected below, so the later check proves that the read itself set
    // the percentage.
    parking_percentage.setValue(77);
    EXPECT_EQ(read(), "");
    ASSERT_EQ(g_parkposList.size(), 3u);
    // Stand numbers start at 1 and follow the order in the file, so index 0 carries number 1.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(g_parkposList[i].number, i + 1);
    EXPECT_EQ(m_quality, gf_packQuality(50, 10));  // the file's own rating
    EXPECT_EQ(parking_percentage.value(), 30);
    // With the plain stock file the percentage is fixed at 30, and its control is disabled to
    // match.
    EXPECT_FALSE(platform::isEnabled(parking_percentage.controlId));
    EXPECT_TRUE(platform::isEnabled(g_flushStaticButton.controlId));
    EXPECT_EQ(g_parkAirportFile.publisher, "stock");
    EXPECT_EQ(g_parkAirportFile.airport_name, "Frankfurt");
    // The single altitude of 364 ft has to reach three places: the file record, the park airport
    // copy and the traffic client, whose value SetUp had cleared.
    EXPECT_EQ(g_parkAirportFile.altitude, 364);
    EXPECT_EQ(gf_parkAirportCopy().alt, 364);
    EXPECT_EQ(g_rtTrafficClient.airportElevation(), 364);
    EXPECT_EQ(g_rtTrafficWeek.load(), 3);
    EXPECT_EQ(g_apfLoaded.load(), 1);
    EXPECT_FALSE(g_apfSettingsChanged.load());
    EXPECT_EQ(g_handmade, 0);
    EXPECT_EQ(displayText(&MainWindow::qfText), "50");
    EXPECT_EQ(displayText(&MainWindow::parkPublisherText), "stock");
    EXPECT_EQ(g_mainWindow.standCount.load(), 3);
    EXPECT_FALSE(g_mainWindow.handmade.load());
    const Parkpos& g1 = stand("g1");
    EXPECT_NEAR(g1.heading, 1.5707963, 1e-6);
    EXPECT_NEAR(g1.radius, 20.0 / 1852, 1e-12);
    ASSERT_EQ(g1.opts.size(), 1u);
    EXPECT_EQ(g1.opts[0].fromFile, 1);
    EXPECT_TRUE(stand("h1").heli);
    EXPECT_TRUE(logHas("          parking_percentage      : 30%"));
    EXPECT_TRUE(logHas("Airport file read from \"archive/stock/EDDF.xml\" for Frankfurt"));
    // Each of these log lines is indented by ten spaces and has its name padded to 24 columns; the
    // search text must repeat that layout exactly.
    for (const char* line : {"publisher               : stock", "altitude                : 364 ft",
                             "num_parkpos             : 3", "quality factor          : 50",
                             "RT traffic week         : 3"})
        EXPECT_TRUE(logHas(std::string(10, ' ') + line)) << line;
    EXPECT_EQ(requests().size(), 1u);  // the probe's body served the read
    // The read leaves its copy at this fixed path and not under the airport's own name in the
    // working folder.
    EXPECT_TRUE(std::filesystem::exists("airports/park_airport.xml"));
    EXPECT_FALSE(std::filesystem::exists("EDDF.xml"));

    // Without LOG the informational lines stay out of the log.
    LOG.setValue(false);
    // Comparing the log size before and after catches any extra line, whatever its text.
    const std::size_t before = logText().size();
    EXPECT_EQ(read(), "");
    EXPECT_EQ(logText().size(), before);
}

TEST_F(ApfReadTest, LearnedSettingsAreAppliedInOrderAndNotSaved)
{
    serveStock();
    // The parameters are deliberately listed in another order than they are applied: LEARN_SOFT
    // comes last here but first in the log. Several values lie outside their range, to show the
    // limits.
    learn(tvnk_test::learnedApf("Frankfurt",
                                {{"LATERAL_RANGE", "25"},
                                 {"AUTO_RANGE", "false"},
                                 {"WEEK", "true"},
                                 {"PARK_FAKE", "true"},
                                 {"PARK_SOFT", "false"},
                                 {"parking_percentage", "500"},
                                 {"INITIAL_LOAD_ONLY", "true"},
                                 {"MAX_FIT", "60"},
                                 {"RT_PARKTRAFFIC_ONLY", "true"},
                                 {"MAX_LIVE", "400"},
                                 {"LEARN_SOFT", "false"}},
                                {}));
    // Differs from the file's 25, so the result tells the two apart. LATERAL_RANGE first becomes
    // 25, then AUTO_RANGE false puts the manual 33 back.
    g_manualRange = 33;
    EXPECT_EQ(read(), "");
    EXPECT_FALSE(LEARN_SOFT.value());
    // The 400 in the file is cut to the upper limit of 300; in the same way a percentage of 500
    // ends at 100.
    EXPECT_EQ(MAX_LIVE.value(), 300);
    EXPECT_EQ(LATERAL_RANGE.value(), 33);  // AUTO_RANGE off: back to the range set by hand
    EXPECT_TRUE(platform::isEnabled(LATERAL_RANGE.controlId));
    EXPECT_FALSE(AUTO_RANGE.value());
    EXPECT_TRUE(WEEK.value());
    EXPECT_TRUE(PARK_FAKE.value());
    EXPECT_FALSE(PARK_SOFT.value());
    EXPECT_EQ(parking_percentage.value(), 100);
    EXPECT_TRUE(INITIAL_LOAD_ONLY.value());
    // 60 is cut to 47, the highest half-hour index. The decimal value counts that slot in: (47 +
    // 1) / 2 = 24.0 hours.
    EXPECT_EQ(MAX_FIT.value(), 47);
    EXPECT_EQ(MAX_FIT_FL.value(), 24.0F);
    EXPECT_TRUE(RT_PARKTRAFFIC_ONLY.value());
    EXPECT_FALSE(platform::isChecked(LEARN_SOFT.controlId));
    EXPECT_TRUE(platform::isChecked(WEEK.controlId));
    // The controls show the values after limiting, while the log below still shows 400 and 500 as
    // read.
    EXPECT_EQ(platform::headless::control(MAX_LIVE.controlId)->text, "300");
    EXPECT_EQ(platform::headless::control(parking_percentage.controlId)->text, "100");
    EXPECT_EQ(platform::headless::control(LATERAL_RANGE.controlId)->text, "33");

    // Logged as read, in the order of application.
    const std::string log = logText();
    std::size_t at = log.find("Read from learned airport file: \"airports/learned/stock/EDDF.xml\"");
    ASSERT_NE(at, std::string::npos);
    for (const std::string line :
         {"LEARN_SOFT              : false", "MAX_LIVE                : 400", "LATERAL_RANGE           : 25",
          "AUTO_RANGE              : false", "PARK_FAKE               : true", "WEEK                    : true",
          "PARK_SOFT               : false", "parking_percentage      : 500", "INITIAL_LOAD_ONLY       : true",
          "MAX_FIT                 : 47 (max number of half hours, is 24 hrs decimal)",
          "RT_PARKTRAFFIC_ONLY     : true"}) {
        // Each search starts where the previous line was found, so a line that was logged too
        // early is missed and the order is enforced. The closing line break makes the whole value
        // count, not just its beginning.
        const std::size_t next = log.find(std::string(10, ' ') + line + "\r\n", at);
        EXPECT_NE(next, std::string::npos) << line;
        // After a miss the position stays put, so the remaining lines are still checked.
        at = next == std::string::npos ? at : next;
    }
    // Per-airport values never reach parameters.xml.
    EXPECT_FALSE(std::filesystem::exists(gf_parametersFile()));
    // A learned file rates the stands itself: one real option at one stand of three.
    EXPECT_EQ(gf_qualityReal(m_quality), 21);
}

TEST_F(ApfReadTest, AbsentAndFallbackSettings)
{
    serveStock();
    struct Case {
        std::vector<std::pair<std::string, std::string>> params;
        int maxFit, maxLive, percentage;
    };
    // MAX_FIT_WEEK only stands in for a missing MAX_FIT: alone it gives 10, next to MAX_FIT 5 it
    // is ignored. A missing MAX_LIVE becomes -1 and a missing percentage 30, while a percentage of
    // -10 is raised to 0.
    const std::vector<Case> cases{
        {{{"MAX_FIT_WEEK", "10"}}, 10, -1, 30},
        {{{"MAX_FIT", "5"}, {"MAX_FIT_WEEK", "10"}, {"MAX_LIVE", "7"}, {"parking_percentage", "-10"}}, 5, 7, 0},
        {{}, 40, -1, 30},  // MAX_FIT stays as it was
    };
    for (const Case& c : cases) {
        // Set anew for each case, so that 40 can only mean an untouched MAX_FIT and 12 would
        // betray a MAX_LIVE that was not replaced.
        MAX_FIT.setValue(40);
        MAX_LIVE.setValue(12);
        gf_resetAirportFiles();
        learn(tvnk_test::learnedApf("Frankfurt", c.params, {}));
        EXPECT_EQ(read(), "");
        EXPECT_EQ(MAX_FIT.value(), c.maxFit);
        EXPECT_EQ(MAX_LIVE.value(), c.maxLive);
        EXPECT_EQ(parking_percentage.value(), c.percentage);
    }
    // Half hours to decimal hours as above: (10 + 1) / 2 = 5.5.
    EXPECT_TRUE(logHas("          MAX_FIT                 : 10 (max number of half hours, is 5.5 hrs decimal)"));
}

TEST_F(ApfReadTest, AutoRangeOnAndOff)
{
    serveStock();
    // Neither 40 nor the 0 given to g_manualRange occurs in the file, so the 25 found afterwards
    // must come from it.
    LATERAL_RANGE.setValue(40);
    learn(tvnk_test::learnedApf("Frankfurt", {{"LATERAL_RANGE", "25"}, {"AUTO_RANGE", "true"}}, {}));
    g_manualRange = 0;
    EXPECT_EQ(read(), "");
    EXPECT_TRUE(AUTO_RANGE.value());
    EXPECT_EQ(g_manualRange.load(), 25);  // the file's range is what the user set
    EXPECT_FALSE(platform::isEnabled(LATERAL_RANGE.controlId));
    // The automatic range may or may not settle at 10 here. The test only demands that the flag
    // agrees with the range that was chosen.
    EXPECT_EQ(g_autoRangeAtAirport.load(), LATERAL_RANGE.value() == 10 ? 1 : 0);

    // Without AUTO_RANGE in the file nothing of it happens.
    learn(tvnk_test::learnedApf("Frankfurt", {{"LATERAL_RANGE", "30"}}, {}));
    gf_resetAirportFiles();
    EXPECT_EQ(read(), "");
    EXPECT_EQ(LATERAL_RANGE.value(), 30);
    // The 30 goes into LATERAL_RANGE alone; the manual range keeps the 25 from the first read.
    EXPECT_EQ(g_manualRange.load(), 25);
    EXPECT_TRUE(platform::isEnabled(LATERAL_RANGE.controlId));
}

TEST_F(ApfReadTest, LearnedStandsAreMerged)
{
    // g1 starts with two options from the stock file, which take numbers 1 and 2. Learned options
    // that match neither of them continue at 3.
    ApfStand g1 = ApfStand::full("g1", 50.0, 8.0);
    g1.opts = {apfOpt("DLH", "A320", 2, "14,15"), apfOpt("BAW", "A319", 3, "1")};
    serveStock({g1, ApfStand::full("g2", 50.001, 8.0), ApfStand::full("g3", 50.002, 8.0)});

    ApfStand l1 = ApfStand::idOnly("g1");
    ApfOpt soft = apfOpt("AFR", "A320", 2, "20");
    soft.soft = "true";
    l1.opts = {apfOpt("DLH", "A320", 2, "15,16"),  // shares slot 15: the same option
               apfOpt("DLH", "A320", 2, "30,31"),  // disjoint half hours: new, number 3
               soft};                               // number 4, soft
    ApfStand l2 = ApfStand::idOnly("g2");
    // Changes to a stock stand come as pairs, a change flag and the new value. The radius is in
    // metres: 37.04 / 1852 = 0.02 nautical miles.
    l2.radius_change = "true";
    l2.radius = "37.04";
    l2.cargo_change = "true";
    l2.cargo = "true";
    ApfStand m1 = ApfStand::full("m1", 50.003, 8.0, 180, 15, false, true);
    m1.manual = "true";
    m1.opts = {apfOpt("PVT", "C172", 6, "3", "", "TOW 1")};  // no callsign filter for learned options
    // From here on come four elements that cannot be applied: an id that the stock file already
    // has, a position of 0/0, a radius of 0, and a learned stand that is not manual and matches no
    // stock stand.
    ApfStand dup = ApfStand::full("g3", 50.003, 8.0);
    dup.manual = "true";
    ApfStand noPos = ApfStand::full("m2", 0, 0);
    noPos.manual = "true";
    ApfStand noRadius = ApfStand::full("m3", 50.003, 8.0, 0, 0);
    noRadius.manual = "true";
    ApfStand unknown = ApfStand::idOnly("zz");
    unknown.opts = {apfOpt("KLM", "E190", 1, "1")};
    learn(tvnk_test::learnedApf("Frankfurt", {}, {l1, l2, m1, dup, noPos, noRadius, unknown}));

    EXPECT_EQ(read(), "");
    // Three stock stands plus m1, the one manual stand that was accepted. It is appended after
    // them and so gets number 4.
    ASSERT_EQ(g_parkposList.size(), 4u);
    const std::vector<ParkposOpt>& o = stand("g1").opts;
    ASSERT_EQ(o.size(), 4u);
    EXPECT_EQ(o[2].hh, bits({30, 31}));
    EXPECT_EQ(o[2].number, 3);
    EXPECT_EQ(o[2].fromFile, 0);
    EXPECT_EQ(o[3].airline, "AFR");
    // An option marked soft in the file is held with real at 0, and it still takes its place in
    // the numbering.
    EXPECT_EQ(o[3].real, 0);
    EXPECT_EQ(o[3].number, 4);
    EXPECT_NEAR(stand("g2").radius, 0.02, 1e-12);
    EXPECT_TRUE(stand("g2").radiusChanged && stand("g2").cargo && stand("g2").cargoChanged);
    const Parkpos& m = stand("m1");
    EXPECT_TRUE(m.manual);
    EXPECT_EQ(m.number, 4);
    EXPECT_TRUE(m.ramp);
    EXPECT_NEAR(m.heading, 3.14159265, 1e-6);
    ASSERT_EQ(m.opts.size(), 1u);
    EXPECT_EQ(m.opts[0].callsign, "TOW 1");
    EXPECT_EQ(m.opts[0].fromFile, 0);
    const std::string learned = "airports/learned/stock/EDDF.xml";
    EXPECT_TRUE(logHas("===> manually created standid g3 already exists in " + learned));
    EXPECT_TRUE(logHas("===> manually created standid m2 misses correct attributes in " + learned));
    EXPECT_TRUE(logHas("===> manually created standid m3 misses correct attributes in " + learned));
    EXPECT_TRUE(logHas("learned stand zz in " + learned + " not found?"));
    // The unapplied elements are kept to be written back.
    std::vector<std::string> kept;
    for (const pugi::xml_node p : lf_keptLearnedStands().children("parkpos"))
        kept.push_back(p.attribute("id").value());
    // Kept in file order. Refusing single stands does not count as a partial read, hence the false
    // below; that state belongs to files whose reading was broken off.
    EXPECT_EQ(kept, (std::vector<std::string>{"g3", "m2", "m3", "zz"}));
    EXPECT_FALSE(lf_learnedWasReadInPart());
}

TEST_F(ApfReadTest, HandmadeFileReplacesTheStands)
{
    // The presence of the handmade parameter decides, not its value: with "false" the learned file
    // replaces the stock stands just the same.
    for (const char* value : {"true", "false"}) {
        SCOPED_TRACE(value);
        serveStock();
        ApfStand h = ApfStand::full("hm1", 50.1, 8.1);
        h.opts = {apfOpt("DLH", "A320", 2, "14")};
        learn(tvnk_test::handmadeApf("Frankfurt", value, 364, {h, ApfStand::full("hm2", 50.2, 8.1)}));
        gf_resetAirportFiles();
        EXPECT_EQ(read(), "");
        ASSERT_EQ(g_parkposList.size(), 2u);
        EXPECT_EQ(g_parkposList[0].id, "hm1");
        EXPECT_EQ(g_parkposList[0].opts[0].fromFile, 1);  // the handmade file gives the stands
        EXPECT_EQ(g_handmade, 1);
        EXPECT_TRUE(g_mainWindow.handmade.load());
        EXPECT_TRUE(logHas(std::string("          handmade                : ") + value));
        EXPECT_TRUE(logHas("A handmade airport file overruled the archived file!"));
        // The learned path is now named as the source, although the stock file was located first.
        EXPECT_TRUE(logHas("Airport file read from \"airports/learned/stock/EDDF.xml\" for Frankfurt"));
        EXPECT_EQ(g_mainWindow.standCount.load(), 2);
    }
    // A repeated id inside it stops its reading; the stands before stay.
    learn(tvnk_test::handmadeApf("Frankfurt", "true", 364,
                                 {ApfStand::full("a", 50, 8), ApfStand::full("b", 50, 8), ApfStand::full("a", 50, 8)}));
    gf_resetAirportFiles();
    EXPECT_EQ(read(), "");
    // The stands a and b were read before the second a raised the exception. The read still
    // returns an empty error text, so the partial read shows in the flag and the log.
    ASSERT_EQ(g_parkposList.size(), 2u);
    EXPECT_TRUE(lf_learnedWasReadInPart());
    EXPECT_NE(logText().find("exception in lf_readLearned: "), std::string::npos);
    EXPECT_NE(logText().find("Parking position a appears more than once?"), std::string::npos);
}

TEST_F(ApfReadTest, LearnedFilesThatAreNotUsed)
{
    serveStock();
    struct Case {
        const char* name;
        std::string bytes;
        const char* logged;
        bool applied;
    };
    ApfSpec noMeta = tvnk_test::learnedApf("Frankfurt", {{"WEEK", "true"}}, {});
    // Taking the date out of the meta data is enough to have the file refused, although its
    // parameters are complete.
    noMeta.meta->date = false;
    const std::vector<Case> cases{
        {"not xml", tvnk_test::apfNotXml(), "airports/learned/stock/EDDF.xml found, but could not be loaded, saved as *.0.xml: ",
         false},
        {"cut inside", tvnk_test::apfCutInsideElement(tvnk_test::learnedApf("Frankfurt", {{"WEEK", "true"}}, {ApfStand::idOnly("g1")})),
         "could not be loaded", false},
        {"meta refused", tvnk_test::apfText(noMeta), "===> meta data incorrect?", false},
        {"other airport", tvnk_test::apfText(tvnk_test::learnedApf("Hahn", {{"WEEK", "true"}}, {})),
         "Warning: learned file airport name: \"Hahn\" differs from archived file airport name: \"Frankfurt\"", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set to false for each case, as an applied file turns WEEK on and would otherwise hide
        // that the next one was refused.
        WEEK.setValue(false);
        gf_resetAirportFiles();
        layout.learned("stock/EDDF.xml", c.bytes);
        // The log keeps growing over the cases, so the search starts at this point and cannot find
        // the message of an earlier case.
        const std::size_t before = logText().size();
        EXPECT_EQ(read(), "");
        EXPECT_EQ(g_parkposList.size(), 3u);  // the stock stands
        EXPECT_EQ(WEEK.value(), c.applied);
        EXPECT_NE(logText().find(c.logged, before), std::string::npos);
        // A file that was refused or could not be parsed counts as read in part. A differing
        // airport name is only a warning: the settings are applied and the read is complete.
        EXPECT_EQ(lf_learnedWasReadInPart(), !c.applied);
        EXPECT_FALSE(std::filesystem::exists("airports/learned/stock/EDDF0.xml"));  // copied only by a save
    }
}

TEST_F(ApfReadTest, BrokenAirportFilesGiveNoStandsAndNoException)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::string result;
    };
    ApfSpec noAltitude = tvnk_test::stockApf("Frankfurt", 0, threeStands());
    // The third parameter is the altitude, as the expected message confirms.
    noAltitude.params.erase(noAltitude.params.begin() + 2);
    ApfSpec noMeta = tvnk_test::stockApf("Frankfurt", 0, threeStands());
    noMeta.meta->author = false;
    const std::string stored = (g_myThirdpartyFolder / "EDDF.xml").string();
    const std::vector<Case> cases{
        {"altitude missing", tvnk_test::apfText(noAltitude), "Parameter altitude not found"},
        {"repeated id",
         tvnk_test::apfText(tvnk_test::stockApf("F", 1, {ApfStand::full("g1", 50, 8), ApfStand::full("g1", 50, 8)})),
         "Parking position g1 appears more than once?"},
        {"no stands", tvnk_test::apfText(tvnk_test::stockApf("F", 1, {})), "no stands found"},
        {"cut after parameters", tvnk_test::apfCutAfterParameters(tvnk_test::stockApf("F", 1, threeStands())),
         "no stands found"},
        {"not xml", tvnk_test::apfNotXml(), stored + " could not be loaded: "},
        {"meta refused", tvnk_test::apfText(noMeta), stored + " but refused to load, copyright problem"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Needed between cases: after a repeated id or a missing parameter lf_locateApf returns an
        // empty path for EDDF, and the next case would not find its file.
        gf_resetAirportFiles();
        layout.myThirdpartyXml("EDDF", c.bytes);
        std::string result;
        EXPECT_NO_THROW(result = read());
        EXPECT_NE(result.find(c.result), std::string::npos) << result;
        // These two results come from errors inside an otherwise readable document. They leave no
        // stands behind, not even those read before the error, and rule the file out for later
        // lookups.
        if (c.result.starts_with("Parking") || c.result.starts_with("Parameter")) {
            EXPECT_TRUE(g_parkposList.empty());
            EXPECT_NE(logText().find("===> " + stored + ": "), std::string::npos);
            EXPECT_EQ(lf_locateApf("EDDF"), "");  // no file for the rest of the run
            EXPECT_FALSE(lf_apfExists("EDDF"));
        }
    }
    // A park airport must be set, and a failed download says which.
    setParkAirport("");
    EXPECT_EQ(gf_readApf("archive/stock/EDDF.xml", g_parkAirportFile, m_quality), "gf_readApf, no park airport set");
    setParkAirport("EDDF");
    // The path is passed directly, without lf_locateApf, so the download is first attempted by the
    // read itself and its full address appears in the error text.
    server().setFault("P3D/archive/simaddon/EDDF.xml", distserver::Fault::Missing);
    EXPECT_EQ(gf_readApf("archive/simaddon/EDDF.xml", g_parkAirportFile, m_quality),
              "failed to download: \"" + gf_p3dDownloadBase() + "archive/simaddon/EDDF.xml\"");
}

TEST_F(ApfReadTest, OverlapsAtTwentyMetres)
{
    // Stands of radius 20 m: 36 m apart they overlap (40 > 39.6), 40 m apart not (40 > 44 fails).
    const double metre = 1.0 / 1852 / 60;  // degrees of latitude
    g_parkposList.clear();
    // The gaps are 36, 40 and 36 m, so stands 1 and 2 overlap, as do 3 and 4, while 2 and 3 do
    // not. The shared id does no harm, since overlaps refer to numbers.
    for (const double northM : {0.0, 36.0, 76.0, 112.0})
        lf_appendStand("s", {}, 50 + northM * metre, 8, 0, 20, false, false, false);
    for (int i = 0; i < 4; ++i)
        g_parkposList[i].number = i + 1;
    lf_computeOverlaps();
    EXPECT_EQ(g_parkposList[0].overlaps, (std::vector<int32_t>{2}));
    EXPECT_EQ(g_parkposList[1].overlaps, (std::vector<int32_t>{1}));
    EXPECT_EQ(g_parkposList[2].overlaps, (std::vector<int32_t>{4}));
    EXPECT_EQ(g_parkposList[3].overlaps, (std::vector<int32_t>{3}));
    // One overlap, room for one: the lists are expected to carry no spare capacity.
    EXPECT_EQ(g_parkposList[0].overlaps.capacity(), 1u);
}

// Compares lf_computeOverlaps with a direct check of each stand against each other one, so a
// faster search must give the same numbers in the same order.
TEST_F(ApfReadTest, OverlapsMatchThePlainPairLoop)
{
    g_parkposList.clear();
    const auto stands = tvnk_test::syntheticStands(300, 0);
    writeFile("syn.xml", tvnk_test::stockApf("S", 0, stands));
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file("syn.xml"));
    lf_readParkpositions(doc);
    for (std::size_t i = 0; i < g_parkposList.size(); ++i)
        g_parkposList[i].number = static_cast<int32_t>(i) + 1;
    lf_computeOverlaps();
    std::size_t pairs = 0;
    for (const Parkpos& a : g_parkposList) {
        std::vector<int32_t> plain;
        // The factor 1.1 asks for a clear overlap: the radii must exceed the distance by more than
        // a tenth. Skipping equal numbers keeps a stand from overlapping itself.
        for (const Parkpos& b : g_parkposList)
            if (b.number != a.number &&
                a.radius + b.radius > 1.1 * gf_distanceNm({a.latitude, a.longitude}, {b.latitude, b.longitude}))
                plain.push_back(b.number);
        EXPECT_EQ(a.overlaps, plain) << a.id;
        pairs += plain.size();
    }
    // Guards against an empty comparison, in which both sides find nothing and agree. Each
    // overlapping pair is counted twice, once from either stand.
    EXPECT_GT(pairs, 300u);
}
