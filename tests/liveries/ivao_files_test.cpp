/*
 * Scans IVAO aircraft.cfg files in a test folder and checks the records found together with the
 * global lists of rejected codes and incomplete sections. The type is taken from the folder name,
 * the airline from the title and, failing that, from the registration. Those lists are shared
 * state, so a test that checks several paths clears them before each one.
 */
#include "liveries/ivao_files.h"

#include "tests/liveries/scan_fixture.h"

namespace fs = std::filesystem;
using namespace tvnk_test;

namespace {

// Blanks the atc model and the parking codes of each section, so that type and airline can come
// only from the folder, the title or the registration.
AircraftSpec ivaoAircraft(std::vector<LiverySpec> liveries)
{
    AircraftSpec a;
    a.atcModel = "";
    a.liveries = std::move(liveries);
    for (LiverySpec& l : a.liveries)
        l.parkingCodes.clear();
    return a;
}

LiverySpec section(const std::string& title, const std::string& atcId = "")
{
    LiverySpec l;
    l.title = title;
    l.atcId = atcId;
    return l;
}

// Flattens a record to one comparable text such as "KLM|B738|KLM Boeing|D-AIZA", with "|cargo"
// added for freighters. The priority is left out, so these tests do not check it.
std::vector<std::string> records(const LiveryList& list)
{
    std::vector<std::string> out;
    for (const LiveryData& l : list)
        out.push_back(l.airl + "|" + l.type + "|" + l.title + "|" + l.atcid + (l.cargo ? "|cargo" : ""));
    return out;
}

} // namespace

class IvaoFilesTest : public LiveryScanTest {
protected:
    LiveryList scan(const fs::path& file)
    {
        // The search takes the task count down itself, so it is raised first; finding 0 afterwards
        // shows that the two balance, also when the file cannot be read.
        ++g_scanTaskCount;
        LiveryList found = lf_searchIvaoLiveriesInFile(1, file);
        EXPECT_EQ(g_scanTaskCount.load(), 0);
        return found;
    }
};

TEST_F(IvaoFilesTest, TypeComesFromTheFolderName)
{
    struct Case {
        const char* folder;
        const char* type; // "" none
    };
    const Case cases[] = {{"IVAO_MTL/IVAO_B738w", "B738"}, {"IVAO_MTL/IVAO_B744F", "B744"},
                          {"x/IVAO_MTL/IVAO_A320", "A320"}, {"IVAO_MTL/IVAO_T154B2", ""},
                          {"IVAO_MTL/IVAO_GLID_KA6", ""},   {"IVAO_MTL/IVAO_A-320", ""}};
    for (const Case& c : cases) {
        // Without this the size check below would count entries left by earlier cases.
        lf_clearScanLists();
        const fs::path file = dir() / c.folder / "aircraft.cfg";
        EXPECT_EQ(lf_ivaoModelFromPath(file), c.type) << c.folder;
        // A folder that gives no type must leave exactly one entry in the list of invalid codes.
        if (std::string(c.type).empty()) {
            EXPECT_EQ(g_invalidModelCodes.size(), 1u) << c.folder;
        }
    }
    lf_clearScanLists();
    EXPECT_EQ(lf_ivaoModelFromPath(dir() / "IVAO_MTL/IVAO_T154B2/aircraft.cfg"), "");
    // The rejected code is recorded in shortened form: T154B2 is listed as T154B.
    EXPECT_EQ(g_invalidModelCodes.front(), "T154B            in " + (dir() / "IVAO_MTL/IVAO_T154B2/aircraft.cfg").string());
    // Here the path itself lacks the required form, so there is no code to report and 16 blanks
    // stand in its place.
    for (const char* path : {"ivao_x-csl/B738/aircraft.cfg", "IVAO_MTL/IVAO_B738/sim.cfg"}) {
        lf_clearScanLists();
        EXPECT_EQ(lf_ivaoModelFromPath(dir() / path), "");
        EXPECT_EQ(g_invalidModelCodes.front(), std::string(16, ' ') + " in " + (dir() / path).string());
    }
}

TEST_F(IvaoFilesTest, AirlineComesFromTheTitleThenFromTheRegistration)
{
    AircraftSpec spec = ivaoAircraft({section("KLM Boeing", "D-AIZA"), section("XYZ Boeing", "PH-BXA"),
                                      section("KL Boeing", "PH-BXA"), section("A Boeing", "PH-QQQ"),
                                      section("B Boeing"), section("ZZZ Generic", "PH-BXA")});
    // A cargo parking type and a DLH parking code on section 0 must have no effect: its record
    // below is still KLM and not cargo.
    spec.liveries[0].parkingTypes = "CARGO";
    spec.liveries[0].extraLines = {"atc_parking_codes=DLH"};
    const fs::path file = writeAircraftFolder(dir() / "IVAO_MTL" / "IVAO_B738", spec);
    // Section 0 takes KLM from its title although it has a registration. Section 2 has only "KL"
    // there, so PH-BXA supplies KLM. Section 5 keeps ZZZ and loses its registration.
    EXPECT_EQ(records(scan(file)),
              (std::vector<std::string>{"KLM|B738|KLM Boeing|D-AIZA", "KLM|B738|KL Boeing|PH-BXA", "ZZZ|B738|ZZZ Generic|"}));
    const std::string folder = file.parent_path().string();
    // XYZ has the form of an airline code, so the title decides and the section is rejected; its
    // known registration PH-BXA is not tried.
    EXPECT_EQ(std::vector<std::string>(g_invalidAirlineCodes.begin(), g_invalidAirlineCodes.end()),
              std::vector<std::string>{"XYZ          in " + file.string() + " [fltsim.1]"});
    // Sections 3 and 4 have no three-character code in the title. The text tells an unknown
    // registration from an absent one.
    EXPECT_EQ(std::vector<std::string>(g_incompleteSections.begin(), g_incompleteSections.end()),
              (std::vector<std::string>{
                  folder + " [fltsim.3] misses airlinecode in title: A Boeing, and regcode unknownPH-QQQ",
                  folder + " [fltsim.4] misses airlinecode in title: B Boeing, and no regcode"}));
}

TEST_F(IvaoFilesTest, AnyBracketEndsASectionAndRegistrationsAreNotCut)
{
    AircraftSpec spec;
    // The bracket in "description=a [note]" closes section 1, so "KLM Outside" must not replace
    // the title "KLM Two".
    spec.rawLines = {"[fltsim.0]", "title=KLM One", "sim=B738", "model=b738", "atc_id=PH-BXA;1234567", "",
                     "[fltsim.1]", "title=KLM Two", "sim=B738", "model=b738", "description=a [note]",
                     "title=KLM Outside", "[fltsim.2]", "title=KLM Three", "sim=B738", "model=b738",
                     "atc_id=ABCDEFGHIJKLM"};
    spec.liveries = {section("x")};
    const fs::path file = writeAircraftFolder(dir() / "IVAO_MTL" / "IVAO_B738", spec);
    EXPECT_EQ(records(scan(file)), (std::vector<std::string>{"KLM|B738|KLM One|", "KLM|B738|KLM Two|", "KLM|B738|KLM Three|"}))
        << "file order, one registration token longer than 12 bytes";
    // The length is that of the whole value, semicolon included: 6 + 1 + 7 = 14. A value over 12
    // is logged and the record keeps an empty registration, not a shortened one.
    EXPECT_TRUE(logHas("regcode: 14, has more than 12 chars in title: KLM One"));
    EXPECT_TRUE(logHas("regcode: 13, has more than 12 chars in title: KLM Three"));
}

TEST_F(IvaoFilesTest, ExistenceIsTestedModelAirTexture)
{
    LiverySpec l = section("KLM Missing");
    // Both the .air file and the texture folder are absent, so the first entry shows which of the
    // two is reported first.
    l.makeAir = false;
    l.texture = "none";
    l.makeTexture = false;
    const fs::path file = writeAircraftFolder(dir() / "IVAO_MTL" / "IVAO_B738", ivaoAircraft({l}));
    EXPECT_TRUE(scan(file).empty());
    EXPECT_EQ(g_incompleteSections.front(), (file.parent_path() / "B738.air").string() + " [fltsim.0] does not exist");
}

TEST_F(IvaoFilesTest, AnUnreadableFileIsNamed)
{
    // No aircraft folder is written in this test, so the scan has no file to open; it must return
    // an empty list and name the path in the log.
    EXPECT_TRUE(scan(dir() / "IVAO_MTL" / "IVAO_B738" / "aircraft.cfg").empty());
    EXPECT_TRUE(logHas("===> no character set found for " + (dir() / "IVAO_MTL/IVAO_B738/aircraft.cfg").string()));
}
