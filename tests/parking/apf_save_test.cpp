/*
 * Checks what lf_saveLearnedApf writes, when it refuses, and that saved learning comes back on the
 * next read. A test loads EDDF through load(), changes stands or options in g_parkposList, sets
 * g_apfUpdates or g_apfSettingsChanged as learning would, and saves. The result is judged by the
 * file on disk, the status text and the two change markers, which are cleared by a successful save
 * and kept by a refused one. The load has to come first, because it settles which learned path the
 * save uses.
 */
#include "tests/parking/server_fixture.h"

#include "parking/stand_options.h"
#include "shell/ui_display_model.h"

using parking_test::bits;
using tvnk_test::ApfOpt;
using tvnk_test::ApfSpec;
using tvnk_test::ApfStand;
using tvnk_test::apfOpt;

namespace {

const std::string kLearned = "airports/learned/stock/EDDF.xml";

// g1 and g2 bring one option each and g3 none, so tests can tell stock options from learned ones
// and see numbering start both at 1 and at 2.
std::vector<ApfStand> stockStands()
{
    ApfStand g1 = ApfStand::full("g1", 50.0, 8.0);
    g1.opts = {apfOpt("DLH", "A320", 2, "14,15")};
    ApfStand g2 = ApfStand::full("g2", 50.001, 8.0);
    g2.opts = {apfOpt("BAW", "A319", 3, "1")};
    return {g1, g2, ApfStand::full("g3", 50.002, 8.0)};
}

using parking_test::identity;

// Copies the text under the display mutex, the same lock the fixture takes to clear it.
std::string statusText()
{
    std::lock_guard lock(g_displayMutex);
    return g_mainWindow.statusText;
}

// Flattens the stands of a file to one line each, with their options indented by two spaces below,
// so that content and order are compared in one go. A file that does not load is reported and
// gives an empty list.
std::vector<std::string> attributeLines(const std::string& file)
{
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_file(file.c_str()));
    std::vector<std::string> lines;
    for (const pugi::xml_node p : doc.child("parkpositions").children("parkpos")) {
        lines.push_back(attributesText(p));
        for (const pugi::xml_node o : p.children("opt"))
            lines.push_back("  " + attributesText(o));
    }
    return lines;
}

} // namespace

class ApfSaveTest : public ServerParkingTest {
protected:
    void SetUp() override
    {
        ServerParkingTest::SetUp();
        g_apfUpdates = 0;
        g_apfSettingsChanged = false;
        {
            std::lock_guard lock(g_displayMutex);
            g_mainWindow.statusText.clear();
            g_mainWindow.errorText.clear();
        }
    }
    void TearDown() override
    {
        g_apfUpdates = 0;
        g_apfSettingsChanged = false;
        ServerParkingTest::TearDown();
    }
    // The reset drops what is remembered about airport files, so a second load in the same test
    // takes in what a save has just written.
    std::string load()
    {
        g_parkposList.clear();
        gf_resetAirportFiles();
        uint64_t quality = 0;
        return gf_readApf(lf_locateApf("EDDF"), g_parkAirportFile, quality);
    }
    // Returns a changeable reference into g_parkposList, which is how tests imitate learning. It
    // must not be kept across a load() or an appended stand.
    Parkpos& stand(const std::string& id)
    {
        for (Parkpos& p : g_parkposList)
            if (p.id == id)
                return p;
        throw std::runtime_error("no stand " + id);
    }
    void serveStock() { layout.stock("EDDF", tvnk_test::apfText(tvnk_test::stockApf("Frankfurt", 364, stockStands()))); }
};

TEST_F(ApfSaveTest, OnlyLearnedStandsAndOptionsAreWritten)
{
    serveStock();
    ASSERT_EQ(load(), "");
    stand("g2").radiusChanged = 1;
    // Stands hold their radius in nautical miles; the save turns this back into metres and writes
    // 25.0.
    stand("g2").radius = 25.0 / 1852;
    lf_addOpt(stand("g3").opts, identity("AFR", "A320"), 1, gf_makeWeekTime(4, 20), "AFR1", "");
    lf_appendStand("m1", {}, 50.003, 8.0, 0, 15, false, true, false);
    g_parkposList.back().manual = 1;
    // The third argument is the real flag. With 0 the option is written as soft=true; with 1, as
    // for AFR above, the attribute is left out.
    lf_addOpt(g_parkposList.back().opts, identity("PVT", "C172"), 0, gf_makeWeekTime(6, 3), "", "");
    g_apfUpdates = 1;
    lf_saveLearnedApf();
    // g1 is missing because nothing about it was learned, and the stock option of g2 is left out
    // too. g2 shows just its changed radius, g3 just an id to hold its option, while the manual m1
    // needs all its attributes, as no stock file has them.
    EXPECT_EQ(attributeLines(kLearned),
              (std::vector<std::string>{"id=g2 radius_change=true radius=25.0",
                                        "id=g3",
                                        "  reg= airl=AFR type=A320 day=4 hh=20 cs=AFR1",
                                        "id=m1 latitude=50.003000 longitude=8.000000 heading=0.0 radius=15.0 "
                                        "cargo=false ramp=true manual=true",
                                        "  reg= airl=PVT type=C172 soft=true day=6 hh=3"}));
    // The first eight characters are left out of the comparison. A single update gives the
    // singular word.
    EXPECT_EQ(statusText().substr(8), " \"" + kLearned + "\" saved with 1 update ");
    EXPECT_TRUE(logHas(statusText()));
    EXPECT_EQ(g_apfUpdates, 0);
    EXPECT_FALSE(std::filesystem::exists(kLearned + ".tmp"));
    EXPECT_FALSE(std::filesystem::exists(kLearned + ".bak"));  // there was no earlier file
}

TEST_F(ApfSaveTest, LearningSurvivesASaveAndAReload)
{
    serveStock();
    ApfStand l1 = ApfStand::idOnly("g1");
    // Slot 30 shares nothing with the stock option's 14 and 15, so this becomes a second option of
    // g1 instead of merging with the first.
    l1.opts = {apfOpt("DLH", "A320", 2, "30")};
    ApfStand unknown = ApfStand::idOnly("gone");
    unknown.opts = {apfOpt("KLM", "E190", 1, "1")};
    tvnk_test::writeApfFile(kLearned, tvnk_test::learnedApf("Frankfurt", {{"WEEK", "true"}}, {l1, unknown}));
    const std::string before = slurp(kLearned);
    ASSERT_EQ(load(), "");
    lf_addOpt(stand("g1").opts, identity("UAE", "A388"), 1, gf_makeWeekTime(5, 40), "UAE5", "");
    lf_addOpt(stand("g2").opts, identity("KLM", "B738"), 0, gf_makeWeekTime(1, 2), "", "");
    // Collects the options that did not come from the stock file, with number, day, slots and real
    // flag, so that the state before the save and after the reload can be compared as a whole.
    auto learnedOpts = [&] {
        std::vector<std::tuple<std::string, std::string, int, int, uint64_t, int>> out;
        for (const Parkpos& p : g_parkposList)
            for (const ParkposOpt& o : p.opts)
                if (o.fromFile == 0)
                    out.emplace_back(p.id, o.airline, o.number, o.day, o.hh, o.real);
        return out;
    };
    const auto expected = learnedOpts();
    // One from the file and two added by hand. The option of the unknown stand gone is not among
    // them, since there is no stand to hold it.
    ASSERT_EQ(expected.size(), 3u);
    EXPECT_EQ(std::get<2>(expected[1]), 3);  // after the stock option and the learned one
    g_apfUpdates = 3;
    g_apfSettingsChanged = true;
    lf_saveLearnedApf();
    EXPECT_TRUE(statusText().ends_with("saved with 3 updates and one or more parameter changes"));
    EXPECT_EQ(slurp(kLearned + ".bak"), before);  // the previous file stays beside it
    EXPECT_FALSE(g_apfSettingsChanged.load());
    // The unapplied learned stand is written back as read, after the others.
    const std::vector<std::string> lines = attributeLines(kLearned);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "id=gone");
    EXPECT_EQ(lines.back(), "  reg= airl=KLM type=E190 day=1 hh=1");

    ASSERT_EQ(load(), "");
    // Equal numbers matter as well: the save must keep the order of the options, or they would be
    // numbered differently on reading.
    EXPECT_EQ(learnedOpts(), expected);
    EXPECT_TRUE(WEEK.value());  // the settings were written with the current values
}

TEST_F(ApfSaveTest, HandmadeFileIsWrittenBackWhole)
{
    serveStock();
    ApfStand h1 = ApfStand::full("h1", 50.1, 8.1, 90, 30);
    h1.opts = {apfOpt("DLH", "A320", 2, "14")};
    tvnk_test::writeApfFile(kLearned,
                            tvnk_test::handmadeApf("Frankfurt", "true", 364, {h1, ApfStand::full("h2", 50.2, 8.1)}));
    ASSERT_EQ(load(), "");
    // The change flag leaves no radius_change attribute in the result below, because a handmade
    // file carries the complete stands and not differences from a stock file.
    stand("h2").radiusChanged = 1;
    g_apfUpdates = 2;
    lf_saveLearnedApf();
    EXPECT_NE(statusText().find(" handmade \"" + kLearned + "\" saved with 2 updates "), std::string::npos);
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file(kLearned.c_str()));
    EXPECT_EQ(lf_readStringApfParameter(doc, "handmade"), "true");
    EXPECT_EQ(lf_readIntApfParameter(doc, "altitude"), 364);
    EXPECT_EQ(lf_readIntApfParameter(doc, "Qf_real"), 32);  // computed from the stands: 10122 / 2
    EXPECT_EQ(lf_readIntApfParameter(doc, "Qf_soft"), 0);
    EXPECT_EQ(attributeLines(kLearned),
              (std::vector<std::string>{
                  "id=h1 latitude=50.100000 longitude=8.100000 heading=90.0 radius=30.0 cargo=false ramp=false",
                  "  reg= airl=DLH type=A320 day=2 hh=14",
                  "id=h2 latitude=50.200000 longitude=8.100000 heading=0.0 radius=20.0 cargo=false ramp=false"}));
}

TEST_F(ApfSaveTest, PublisherFolderIsMadeOnTheFirstSave)
{
    layout.thirdparty("Fly Tampa", "EDDF",
                      tvnk_test::apfText(tvnk_test::publisherApf("Frankfurt", "Fly Tampa", 364, stockStands())));
    // The link makes the lookup lead to the publisher's file, so the learned file belongs under
    // the publisher's name, space included.
    layout.myThirdpartyLink("EDDF", tvnk_test::ApfLayout::thirdpartyLinkLine("Fly Tampa", "EDDF"));
    ASSERT_EQ(load(), "");
    lf_addOpt(stand("g3").opts, identity("AFR", "A320"), 1, gf_makeWeekTime(4, 20), "", "");
    g_apfUpdates = 1;
    lf_saveLearnedApf();
    EXPECT_TRUE(std::filesystem::exists("airports/learned/thirdparty/Fly Tampa/EDDF.xml"));
    ASSERT_EQ(load(), "");
    // The stock form of g3 has no options, so the one found here must have come from the new file.
    EXPECT_EQ(stand("g3").opts.size(), 1u);
}

TEST_F(ApfSaveTest, LearnedFileReadInPartIsKeptAside)
{
    serveStock();
    const std::string broken = tvnk_test::apfNotXml();
    spit(kLearned, broken);
    // The first name for a copy is already taken by other content, which forces the save to the
    // next free one, EDDF0_1.xml.
    spit("airports/learned/stock/EDDF0.xml", "an older copy");
    ASSERT_EQ(load(), "");
    EXPECT_NE(logText().find(kLearned + " found, but could not be loaded, saved as *.0.xml: "), std::string::npos);
    g_apfUpdates = 1;
    lf_saveLearnedApf();
    EXPECT_EQ(slurp("airports/learned/stock/EDDF0.xml"), "an older copy");  // never replaced
    EXPECT_EQ(slurp("airports/learned/stock/EDDF0_1.xml"), broken);
    // The same bytes again: no further copy.
    spit(kLearned, broken);
    ASSERT_EQ(load(), "");
    g_apfUpdates = 1;
    lf_saveLearnedApf();
    // EDDF0_1.xml already holds these bytes, so repeated saves over the same broken file do not
    // pile up copies.
    EXPECT_FALSE(std::filesystem::exists("airports/learned/stock/EDDF0_2.xml"));
    EXPECT_NE(statusText().find("saved with 1 update"), std::string::npos);
}

TEST_F(ApfSaveTest, SavesThatAreRefusedKeepTheLearning)
{
    // A handmade file read only in part is never written back.
    serveStock();
    // The second a breaks off the reading before b is reached. Writing the stands in memory back
    // would lose b for good.
    const std::string handmade = tvnk_test::apfText(tvnk_test::handmadeApf(
        "Frankfurt", "true", 364, {ApfStand::full("a", 50, 8), ApfStand::full("a", 50, 8), ApfStand::full("b", 50, 8)}));
    spit(kLearned, handmade);
    ASSERT_EQ(load(), "");
    g_apfUpdates = 2;
    lf_saveLearnedApf();
    EXPECT_EQ(slurp(kLearned), handmade);
    EXPECT_TRUE(logHas("===> handmade file " + kLearned + " was read only in part, not saved"));
    EXPECT_EQ(statusText().substr(8), " saving \"" + kLearned + "\" did not succeed");
    EXPECT_EQ(g_apfUpdates, 2);

    // A publisher that cannot be a folder name: no learned path, no save.
    layout.myThirdpartyXml("EDDF", tvnk_test::apfText(tvnk_test::publisherApf("Frankfurt", "../up", 1, stockStands())));
    // The file in my_thirdparty takes precedence over the stock file, which is why it is removed
    // again further down.
    ASSERT_EQ(load(), "");
    g_apfSettingsChanged = true;
    lf_saveLearnedApf();
    EXPECT_TRUE(logHas("===> no safe learned file path for EDDF, not saved"));
    EXPECT_TRUE(statusText().ends_with("did not succeed"));
    EXPECT_TRUE(g_apfSettingsChanged.load());

    // A write that fails (its temporary file cannot be made) keeps the counters for the next save.
    std::filesystem::remove_all("airports/my_thirdparty/EDDF.xml");
    // The handmade file has to go as well, or the next save would be refused as a partial read
    // before it tried to write.
    std::filesystem::remove(kLearned);
    ASSERT_EQ(load(), "");
    // A folder with something inside blocks the temporary name: no file can be created there, and
    // a plain remove cannot clear it.
    std::filesystem::create_directories(kLearned + ".tmp/x");
    g_apfUpdates = 4;
    g_apfSettingsChanged = true;
    lf_saveLearnedApf();
    EXPECT_TRUE(statusText().ends_with("saving \"" + kLearned + "\" did not succeed"));
    EXPECT_EQ(g_apfUpdates, 4);
    EXPECT_TRUE(g_apfSettingsChanged.load());
    std::filesystem::remove_all(kLearned + ".tmp");
    // No reload in between: the learning was still in memory and the counters were kept, so the
    // status reports the same 4 updates.
    lf_saveLearnedApf();
    EXPECT_TRUE(statusText().ends_with("saved with 4 updates and one or more parameter changes"));
}

TEST_F(ApfSaveTest, FailedReadLeavesNoEarlierLearnedPathToSaveTo)
{
    serveStock();
    // This first load succeeds and settles a learned path for the stock file. The failed read that
    // follows must drop it, or the save would write to a file that belongs to the earlier read.
    ASSERT_EQ(load(), "");
    uint64_t quality = 0;
    server().setFault("P3D/archive/simaddon/EDDF.xml", distserver::Fault::Missing);
    ASSERT_NE(gf_readApf("archive/simaddon/EDDF.xml", g_parkAirportFile, quality), "");
    g_apfUpdates = 1;
    lf_saveLearnedApf();
    EXPECT_FALSE(std::filesystem::exists(kLearned));
    EXPECT_TRUE(statusText().ends_with("did not succeed"));
}
