/*
 * Writes aircraft folders with an aircraft.cfg, scans them, and checks both the liveries found and
 * the lists in which the scan reports what it rejected. A test describes a folder as an
 * AircraftSpec, the fixture writes it and scan() runs the search as one counted task. The records
 * are compared as short text lines, the reports through global lists such as g_incompleteSections
 * and g_invalidCfgFiles. These lists and the titles already seen outlive a scan, so a test that
 * scans the same title again has to call lf_clearScanLists first.
 */
#include "liveries/aircraft_cfg.h"

#include <algorithm>
#include <functional>

#include "tests/liveries/scan_fixture.h"

namespace fs = std::filesystem;
using namespace tvnk_test;

namespace {

// The defaults here and in aircraft() make a folder that passes every check, so a test states just
// what it changes.
LiverySpec livery(const std::string& title, const std::string& codes = "KLM")
{
    LiverySpec l;
    l.title = title;
    l.parkingCodes = codes;
    return l;
}

AircraftSpec aircraft(std::vector<LiverySpec> liveries, const std::string& type = "B738")
{
    AircraftSpec a;
    a.atcModel = type;
    a.liveries = std::move(liveries);
    return a;
}

// Joins the fields with bars, so an empty registration shows as two bars in a row:
// "KLM|B738|T||1|pax" is airline, type, title, no registration, priority 1 and passenger.
std::string describe(const LiveryData& l)
{
    return l.airl + "|" + l.type + "|" + l.title + "|" + l.atcid + "|" + std::to_string(l.prio) + "|" +
           (l.cargo ? "cargo" : "pax");
}

std::vector<std::string> describe(const LiveryList& list)
{
    std::vector<std::string> out;
    for (const LiveryData& l : list)
        out.push_back(describe(l));
    return out;
}

// The braces pick the iterator range constructor of the vector, since list iterators do not
// convert to strings. A vector can be compared directly with the expected values.
std::vector<std::string> all(const std::list<std::string>& list) { return {list.begin(), list.end()}; }

} // namespace

class AircraftCfgTest : public LiveryScanTest {
protected:
    // The task as the walk runs it: counted first, and back at 0 afterwards.
    LiveryList scan(const fs::path& file, int priority = 1)
    {
        // The search lowers this counter by one when it ends, also for a file that is missing or
        // cannot be converted. Without the increment the check below would see -1.
        ++g_scanTaskCount;
        LiveryList found = lf_searchLiveriesinFile(priority, file);
        EXPECT_EQ(g_scanTaskCount.load(), 0);
        return found;
    }
    // Returns the path of the aircraft.cfg inside the folder, not the folder itself. Writing the
    // same name again replaces the file but is no way to get an empty folder.
    fs::path write(const std::string& name, const AircraftSpec& spec) { return writeAircraftFolder(dir() / name, spec); }
};

TEST_F(AircraftCfgTest, EveryEncodingAndLineEndGivesTheSameRecordsAndReports)
{
    // The title holds a non-ASCII letter as UTF-8, which has to come out the same from an ANSI
    // file and from both UTF-16 forms. The second livery has an unknown airline code but a known
    // registration, and the third names a texture folder that is not made, so one file yields
    // records and both kinds of report.
    AircraftSpec spec = aircraft({livery("Caf\xC3\xA9 Air 737", "KLM"), livery("Second", "XYZ"), livery("Third")});
    spec.liveries[1].atcId = "PH-BXA";
    spec.liveries[2].texture = "T3";
    spec.liveries[2].makeTexture = false;
    const CfgEncoding encodings[] = {CfgEncoding::Ansi, CfgEncoding::Utf8Bom, CfgEncoding::Utf16Le,
                                     CfgEncoding::Utf16Be};
    std::vector<std::string> firstRecords, firstReports;
    for (CfgEncoding encoding : encodings)
        for (LineEnd end : {LineEnd::Crlf, LineEnd::Lf}) {
            spec.encoding = encoding;
            spec.lineEnd = end;
            const fs::path file = write("ac", spec);
            // The same titles are scanned in each of the eight rounds (four encodings, two line
            // ends). Without the clear, the second round would reject them as already existing and
            // the reports would pile up.
            lf_clearScanLists();
            const std::vector<std::string> records = describe(scan(file));
            std::vector<std::string> reports = all(g_incompleteSections);
            for (const std::string& s : g_invalidAirlineCodes)
                reports.push_back(s);
            for (const auto& text : records)
                EXPECT_EQ(text.find('\r'), std::string::npos);
            for (const auto& text : reports)
                EXPECT_EQ(text.find('\r'), std::string::npos) << text;
            // The first round, ANSI with CRLF, becomes the reference for the other seven. Should a
            // scan find nothing, the next round would become the reference instead; the fixed
            // expectations after the loops catch that.
            if (firstRecords.empty()) {
                firstRecords = records;
                firstReports = reports;
                continue;
            }
            EXPECT_EQ(records, firstRecords) << static_cast<int>(encoding) << " " << static_cast<int>(end);
            EXPECT_EQ(reports, firstReports) << static_cast<int>(encoding) << " " << static_cast<int>(end);
        }
    const std::string folder = (dir() / "ac").string();
    // "Second" gets KLM from PH-BXA although its code XYZ is invalid, and XYZ is still reported.
    // "Third" is missing here because of its texture folder.
    EXPECT_EQ(firstRecords, (std::vector<std::string>{"KLM|B738|Caf\xC3\xA9 Air 737||1|pax", "KLM|B738|Second|PH-BXA|1|pax"}));
    EXPECT_EQ(firstReports, (std::vector<std::string>{folder + "/texture.T3 [fltsim.2] does not exist",
                                                      "XYZ          in " + folder + "/aircraft.cfg [fltsim.1]"}));
}

TEST_F(AircraftCfgTest, AnUnpairedSurrogateStopsTheFileOnTheStatusLine)
{
    const std::string bytes = encodeCfgText(aircraftCfgLines(aircraft({livery("A")})), CfgEncoding::Utf16Le, LineEnd::Crlf);
    // Writes the complete folder first and then replaces its aircraft.cfg, so the broken text is
    // the one reason for the empty result.
    writeAircraftFolder(dir() / "ac", aircraft({livery("A")}));
    // The two bytes are 0xD800 in little-endian order, a high surrogate, and an ordinary character
    // follows instead of its low half. Offset 8 is even, so the code units after it stay aligned.
    // The length 2 is needed because the first byte is a NUL.
    writeBytes(dir() / "ac" / "aircraft.cfg", bytes.substr(0, 8) + std::string("\x00\xD8", 2) + bytes.substr(8));
    EXPECT_TRUE(scan(dir() / "ac" / "aircraft.cfg").empty());
    EXPECT_EQ(status(), std::vector<std::string>{"conversion from error from utf16 to utf8, code: 1113"});
}

TEST_F(AircraftCfgTest, SectionNumbersMustRunFromZeroWithoutGaps)
{
    struct Case {
        std::vector<std::string> headers;
        const char* failure; // "" passes
    };
    // The numbers must form the set from 0 to n-1 in any order: 1 before 0 passes, 0, 1, 3 fails
    // at 3 and a second 0 fails at 0. The marker also counts in the middle of a line, as in the
    // title "Boeing [fltsim. 737", and text after the closing bracket makes the number unreadable.
    const Case cases[] = {
        {{"[fltsim.0]", "[fltsim.1]", "[fltsim.2]"}, ""},
        {{"[fltsim.1]", "[fltsim.0]"}, ""},
        {{"[fltsim.0]", "[fltsim.1]", "[fltsim.3]"}, "non-consecutive [fltsim.x] numbers at .x=3"},
        {{"[fltsim.0]", "[fltsim.0]"}, "non-consecutive [fltsim.x] numbers at .x=0"},
        {{"[fltsim.0]", "[fltsim.x]"}, "a [fltsim.] section without a number"},
        {{"[fltsim.0]", "title=Boeing [fltsim. 737"}, "a [fltsim.] section without a number"},
        {{"[fltsim.0]", "[fltsim.1] // old"}, "a [fltsim.] section without a number"},
    };
    for (const Case& c : cases) {
        lf_clearScanLists();
        const fs::path file = dir() / "aircraft.cfg";
        std::vector<std::string> lines = c.headers;
        writeBytes(file, encodeCfgText(lines, CfgEncoding::Ansi, LineEnd::Crlf));
        const bool passed = lf_checkFltSimNumbers(lines, file);
        EXPECT_EQ(passed, std::string(c.failure).empty()) << c.headers.back();
        if (!passed) {
            EXPECT_EQ(all(g_invalidCfgFiles), std::vector<std::string>{file.string() + " contains " + c.failure});
        }
    }
    lf_clearScanLists();
    // 99999999999 does not fit a 32-bit integer. Such a header fails the check too, but it is
    // reported in the log and not in g_invalidCfgFiles.
    EXPECT_FALSE(lf_checkFltSimNumbers({"[fltsim.0]", "[fltsim.99999999999]"}, "f.cfg"));
    EXPECT_TRUE(logHas("===> fltsim num [fltsim.99999999999] incorrect"));
    EXPECT_TRUE(g_invalidCfgFiles.empty());
    // A header behind // and one spelled [FltSim.x] do not count as sections. The file is then
    // listed as empty, yet the check passes.
    EXPECT_TRUE(lf_checkFltSimNumbers({"[General]", "//[fltsim.0]", "[FltSim.x]"}, "none.cfg"));
    EXPECT_EQ(all(g_emptyCfgFiles), std::vector<std::string>{"none.cfg"});
}

// Having no sections does not end the scan, because the number check passes for such a file. The
// search for atc_model still runs and adds the second report.
TEST_F(AircraftCfgTest, AFileWithoutSectionsOrAtcModelIsListedTwice)
{
    AircraftSpec spec = aircraft({});
    spec.atcModel = "";
    const fs::path file = write("ac", spec);
    EXPECT_TRUE(scan(file).empty());
    EXPECT_EQ(all(g_emptyCfgFiles), std::vector<std::string>{file.string()});
    EXPECT_EQ(all(g_invalidCfgFiles),
              std::vector<std::string>{"Line atc_model= is missing in [General] section of " + file.string()});
}

// B737-800 can be mapped to a known type, so its livery is kept under B738 and the change is
// noted. XX12 cannot, and the whole file gives no record.
TEST_F(AircraftCfgTest, AtcModelIsValidFixedOrReported)
{
    const fs::path fixed = write("fixed", aircraft({livery("Fixed")}, "B737-800"));
    const fs::path invalid = write("invalid", aircraft({livery("Invalid")}, "XX12"));
    EXPECT_EQ(describe(scan(fixed)), std::vector<std::string>{"KLM|B738|Fixed||1|pax"});
    EXPECT_EQ(g_codeFixes,
              std::vector<std::string>{"Model fix: B737-800 found in " + fixed.string() + " changed into B738"});
    EXPECT_TRUE(scan(invalid).empty());
    EXPECT_EQ(all(g_invalidModelCodes), std::vector<std::string>{"XX12             in " + invalid.string()});
}

TEST_F(AircraftCfgTest, SectionRules)
{
    g_dontUseTitles = {"Unwanted"};
    lf_indexDontUseTitles();
    // Each change is applied to a valid aircraft with one livery titled "T". When record and
    // incomplete are both "", the livery is dropped without a report in g_incompleteSections, as
    // for RFO or an unwanted title.
    struct Case {
        const char* name;
        std::function<void(AircraftSpec&)> change;
        const char* record;     // "" none
        const char* incomplete; // "" none; "@" stands for the folder
    };
    // An unusable registration is blanked but the livery stays. With no airline code, PH-BXA still
    // leads to KLM; the unknown PH-QQQ rejects a B738 but makes a C172 private (PVT), and a C172
    // without a registration takes PH1 from its title. Duplicate keys reject the section, even
    // when the second atc_parking_codes line is commented out. Two exceptions: after the invalid
    // code XYZ the next line's DLH is used, and an upper-case ATC_ID is not counted as a second
    // atc_id.
    const Case cases[] = {
        {"valid", [](AircraftSpec&) {}, "KLM|B738|T||1|pax", ""},
        {"code with X", [](AircraftSpec& a) { a.liveries[0].parkingCodes = "KLMX, DLH"; }, "KLM|B738|T||1|pax", ""},
        {"RFO", [](AircraftSpec& a) { a.liveries[0].parkingCodes = "RFO"; }, "", ""},
        {"cargo", [](AircraftSpec& a) { a.liveries[0].parkingTypes = "gate, cargo"; }, "KLM|B738|T||1|cargo", ""},
        {"registration airline", [](AircraftSpec& a) { a.liveries[0].parkingCodes = ""; a.liveries[0].atcId = "PH-BXA"; },
         "KLM|B738|T|PH-BXA|1|pax", ""},
        {"registration cut", [](AircraftSpec& a) { a.liveries[0].atcId = "PH-BXA;old"; }, "KLM|B738|T|PH-BXA|1|pax", ""},
        {"two registrations", [](AircraftSpec& a) { a.liveries[0].atcId = "PH-BXA,PH-BXB"; }, "KLM|B738|T||1|pax", ""},
        {"wild card", [](AircraftSpec& a) { a.liveries[0].atcId = "PH-*"; }, "KLM|B738|T||1|pax", ""},
        {"empty token", [](AircraftSpec& a) { a.liveries[0].atcId = "PH-BXA,,X"; }, "KLM|B738|T||1|pax", ""},
        {"long token", [](AircraftSpec& a) { a.liveries[0].atcId = "ABCDEFGHIJKLM"; }, "KLM|B738|T||1|pax", ""},
        {"generic clears registration", [](AircraftSpec& a) { a.liveries[0].parkingCodes = "ZZZ"; a.liveries[0].atcId = "PH-BXA"; },
         "ZZZ|B738|T||1|pax", ""},
        {"unknown registration, large", [](AircraftSpec& a) { a.liveries[0].parkingCodes = ""; a.liveries[0].atcId = "PH-QQQ"; },
         "", "\"@\" \"[fltsim.0]\" has no airline and its regcode is not in my dbase (very old liv?)"},
        {"no airline, large", [](AircraftSpec& a) { a.liveries[0].parkingCodes = ""; }, "",
         "\"@\" \"[fltsim.0]\" has no airline and no regcode info"},
        {"private light", [](AircraftSpec& a) { a.atcModel = "C172"; a.liveries[0].parkingCodes = ""; a.liveries[0].title = "Cessna PH1"; },
         "PVT|C172|Cessna PH1|PH1|1|pax", ""},
        {"unknown registration, light", [](AircraftSpec& a) { a.atcModel = "C172"; a.liveries[0].parkingCodes = ""; a.liveries[0].atcId = "PH-QQQ"; },
         "PVT|C172|T|PH-QQQ|1|pax", ""},
        {"two titles", [](AircraftSpec& a) { a.liveries[0].extraLines = {"Title = Other"}; }, "", "@ [fltsim.0] has more than one title key"},
        {"two codes", [](AircraftSpec& a) { a.liveries[0].extraLines = {"//atc_parking_codes=DLH"}; }, "",
         "@ [fltsim.0] has more than one atc_parking_codes key"},
        {"codes after an invalid one", [](AircraftSpec& a) { a.liveries[0].parkingCodes = "XYZ"; a.liveries[0].extraLines = {"atc_parking_codes=DLH"}; },
         "DLH|B738|T||1|pax", ""},
        {"two types", [](AircraftSpec& a) { a.liveries[0].parkingTypes = "GATE"; a.liveries[0].extraLines = {"atc_parking_types=CARGO"}; },
         "", "@ [fltsim.0] has more than one atc_parking_types key"},
        {"two registrations lines", [](AircraftSpec& a) { a.liveries[0].atcId = "PH-BXA"; a.liveries[0].extraLines = {"atc_id=PH-BXB"}; },
         "", "@, [fltsim.0], has more than one atc_id key"},
        {"second ATC_ID is no duplicate", [](AircraftSpec& a) { a.liveries[0].atcId = "PH-BXA"; a.liveries[0].extraLines = {"ATC_ID=PH-BXB"}; },
         "KLM|B738|T|PH-BXA|1|pax", ""},
        {"no model folder", [](AircraftSpec& a) { a.liveries[0].makeModel = false; }, "", "@/model.b738 [fltsim.0] does not exist"},
        {"no texture folder", [](AircraftSpec& a) { a.liveries[0].texture = "KLM"; a.liveries[0].makeTexture = false; }, "",
         "@/texture.KLM [fltsim.0] does not exist"},
        {"no air file", [](AircraftSpec& a) { a.liveries[0].makeAir = false; }, "", "@/B738.air [fltsim.0] does not exist"},
        {"names in another case", [](AircraftSpec& a) { a.liveries[0].texture = "klm"; a.liveries[0].upperCaseNames = true; },
         "KLM|B738|T||1|pax", ""},
        {"no title", [](AircraftSpec& a) { a.liveries[0].title = ""; }, "", "@ [fltsim.0] misses title"},
        {"don't use", [](AircraftSpec& a) { a.liveries[0].title = "Unwanted"; }, "", ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        AircraftSpec spec = aircraft({livery("T")});
        c.change(spec);
        // Every case gets its own folder. In a shared one, the model, texture and air files left
        // by an earlier case would satisfy the cases that leave them out.
        const std::string name = "case" + std::to_string(n++);
        const fs::path file = write(name, spec);
        lf_clearScanLists();
        // Filled and indexed again after the clear, and before the scan, so that the last case
        // finds "Unwanted" in the index.
        g_dontUseTitles = {"Unwanted"};
        lf_indexDontUseTitles();
        const std::vector<std::string> records = describe(scan(file));
        EXPECT_EQ(records, std::string(c.record).empty() ? std::vector<std::string>{} : std::vector<std::string>{c.record})
            << c.name;
        std::string incomplete = c.incomplete;
        // Replaces the first "@" alone, which is enough as no expectation holds more than one.
        if (const auto at = incomplete.find('@'); at != std::string::npos)
            incomplete.replace(at, 1, (dir() / name).string());
        EXPECT_EQ(all(g_incompleteSections),
                  incomplete.empty() ? std::vector<std::string>{} : std::vector<std::string>{incomplete})
            << c.name;
    }
    // These three cases give the same record as a livery without a registration, so the log is
    // what tells them apart. It is not emptied by lf_clearScanLists and can be checked after the
    // loop.
    EXPECT_TRUE(logHas("===> T PH-* wild cards no longer supported, atc_id skipped "));
    EXPECT_TRUE(logHas("empty regcode in T PH-BXA,,X"));
    EXPECT_TRUE(logHas("regcode: ABCDEFGHIJKLM, has more than 12 chars or contains UTF16 chars in \"T\"?"));
}

TEST_F(AircraftCfgTest, SectionsEndAtOtherBracketsAndAtTheFileEnd)
{
    AircraftSpec spec;
    // A bracket inside a title does not end a section, so "Boeing [737]" stays whole. The
    // commented header does end section 1, otherwise "Ignored" would be its second title and
    // reject it. The indented [x] ends section 2 before its title, and section 3 runs to the end
    // of the file.
    spec.rawLines = {"[General]", "atc_model=B738", "[fltsim.0]", "title=First", "atc_parking_codes=KLM",
                     "sim=B738", "model=b738", "[fltsim.1]", "title=Boeing [737]", "atc_parking_codes=KLM",
                     "sim=B738", "model=b738", "//[fltsim.2]", "title=Ignored", "[fltsim.2]", "sim=B738",
                     "model=b738", "     [x]", "title=Not in section 2", "[fltsim.3]", "title=Last", "sim=B738",
                     "model=b738", "atc_parking_codes=KLM"};
    // The raw lines replace the generated text, so the title "x" appears nowhere in the result.
    // The livery is still needed for the model folder and air file that the raw sections name.
    spec.liveries = {livery("x")};
    const fs::path file = write("ac", spec);
    // The records do not come in file order: section 1 stands before section 0.
    EXPECT_EQ(describe(scan(file)), (std::vector<std::string>{"KLM|B738|Boeing [737]||1|pax", "KLM|B738|First||1|pax",
                                                             "KLM|B738|Last||1|pax"}));
    EXPECT_EQ(all(g_incompleteSections),
              std::vector<std::string>{(dir() / "ac").string() + " [fltsim.2] misses title"});
}

TEST_F(AircraftCfgTest, AMegabyteLineIsReadAsAnyOther)
{
    AircraftSpec spec = aircraft({livery("Long")});
    // 1 << 20 is 1,048,576 characters, twice as many bytes in UTF-16, so a line buffer of modest
    // fixed size would cut or split the line.
    spec.liveries[0].extraLines = {"description=" + std::string(1 << 20, 'd')};
    spec.encoding = CfgEncoding::Utf16Le;
    EXPECT_EQ(describe(scan(write("ac", spec))), std::vector<std::string>{"KLM|B738|Long||1|pax"});
}

// There is no clear between the scans, so the title of the first file is still known. A different
// airline and priority do not make the second livery a new one; the title alone decides.
TEST_F(AircraftCfgTest, OneTitleInTwoFilesGivesOneLivery)
{
    const fs::path first = write("a", aircraft({livery("Same")}));
    const fs::path second = write("b", aircraft({livery("Same", "DLH")}));
    EXPECT_EQ(scan(first).size() + scan(second, 2).size(), 1u);
    EXPECT_EQ(all(g_incompleteSections),
              std::vector<std::string>{(dir() / "b").string() + " [fltsim.0] title \"Same\" already exists"});
}

// The folder "none" is never made. A missing file is not listed as invalid, and scan() also checks
// that the task counter returns to 0 on this early way out.
TEST_F(AircraftCfgTest, AMissingFileGivesNothing)
{
    EXPECT_TRUE(scan(dir() / "none" / "aircraft.cfg").empty());
    EXPECT_TRUE(g_invalidCfgFiles.empty());
}
