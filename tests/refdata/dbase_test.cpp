/*
 * Runs the reference data reader from document to global tables. A sample table is written as XML
 * with scrambled codes, then read from a file or fetched as an archive from a local server, and
 * the tables are compared with it. Most tests change one part of the sample and check the cost: an
 * empty required section ends the read with an exception, while a bad row is logged and skipped.
 * The tables are shared globals, so the fixture resets them around each test, and a test that
 * reads again after a failure resets them itself.
 */
#include "refdata/dbase.h"
#include "refdata/dbase_queries.h"
#include "refdata/downloads.h"
#include "refdata/scrambling.h"

#include "foundation/errors.h"
#include "tests/support/temp_work_folder.h"
#include "tests/support/dbase_builder.h"
#include "tests/support/dbase_encoder.h"
#include "tools/distserver/dist_server.h"

#include <cmath>

namespace {

// Nautical miles per metre, 1 / 1852. The document gives full spans in metres and the tables hold
// half spans, so 35.8 becomes 35.8 * 0.5 * kNm, about 0.00967.
constexpr double kNm = 0.0005399568034557236;

// Turns a throw into a text that can be compared. If nothing is thrown, the marker text matches no
// expected message, so the comparison fails and says why. Only exceptions derived from
// std::exception are caught.
std::string whatOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(nothing thrown)";
}

} // namespace

class DbaseTest : public TempWorkFolder {
protected:
    void SetUp() override
    {
        TempWorkFolder::SetUp();
        gf_resetDbase();
    }
    // Undoes SetUp in reverse order: the tables are emptied first, then the base class ends the
    // working folder.
    void TearDown() override
    {
        gf_resetDbase();
        TempWorkFolder::TearDown();
    }
    // Reads the document from input/dbase.xml.
    void read(const std::string& xml)
    {
        spit("input/dbase.xml", xml);
        gf_readDbaseFile("input/dbase.xml");
    }
    void read(const DbaseTable& t) { read(dbaseXml(t)); }
};

TEST_F(DbaseTest, FetchedDatabaseFillsEveryTable)
{
    std::filesystem::create_directory("served");
    ASSERT_TRUE(writeDbaseZip("served/dbase.zip", DbaseTable::sample()));
    distserver::DistServer server(dir() / "served");
    ASSERT_GT(server.start(), 0);
    gf_setDownloadBase(server.baseUrl());
    EXPECT_TRUE(gf_readDbase());
    // The base is put back before the checks, so an ASSERT that ends the test early cannot leave
    // later tests pointing at a server that is gone.
    gf_setDownloadBase("");

    // The unpacked document is only an intermediate file and must not outlive a successful read.
    EXPECT_FALSE(std::filesystem::exists("input/temp2.xml"));
    EXPECT_EQ(g_validModels.size(), 17u);
    EXPECT_TRUE(g_validModels.contains("B738"));
    EXPECT_TRUE(g_validModels.contains("F16"));
    EXPECT_EQ(g_dbHeavyTypes, (std::set<std::string>{"A332", "B744", "B77W"}));
    EXPECT_EQ(g_dbBuzjetTypes, (std::set<std::string>{"GLF5"}));
    EXPECT_EQ(g_dbRotorcraftTypes, (std::set<std::string>{"EC35"}));
    EXPECT_EQ(g_dbHighPerfTypes, (std::set<std::string>{"F16"}));
    EXPECT_EQ(g_dbCargoTypes, (std::set<std::string>{"B744"}));
    ASSERT_EQ(g_dbSimilarGroups.size(), 3u);
    EXPECT_EQ(g_dbSimilarGroups[0], (std::vector<std::string>{"A320", "B738", "B739"}));  // sorted
    EXPECT_EQ(g_dbSimilarGroups[2], (std::vector<std::string>{"C172", "C208", "PA28"}));
    EXPECT_EQ(g_dbIcaoAirlines, (std::set<std::string>{"BAW", "DLH", "EZY", "GEC", "KLM", "PVT"}));
    EXPECT_EQ(g_dbCargoOperators, (std::set<std::string>{"GEC"}));
    ASSERT_EQ(g_dbPublisherLists.size(), 2u);  // the repeated entry counts once
    EXPECT_EQ(g_dbPublisherLists[0], (std::vector<std::string>{"Aerosoft", "aerosoft", "AS"}));
    EXPECT_EQ(g_dbPublisherLists[1], (std::vector<std::string>{"FlyTampa", "flytampa"}));
    EXPECT_DOUBLE_EQ(g_dbHalfSpans.at("A320"), 35.8 * 0.5 * kNm);
    EXPECT_DOUBLE_EQ(g_maxHalfSpan, 64.4 * 0.5 * kNm);
    EXPECT_DOUBLE_EQ(g_avgHalfSpanByCategory[2], 35.8 * 0.5 * kNm);   // A320 and B738
    EXPECT_DOUBLE_EQ(g_avgHalfSpanByCategory[3], 64.4 * 0.5 * kNm);
    EXPECT_DOUBLE_EQ(g_avgHalfSpanByCategory[0], 11.0 * 0.5 * kNm);
    EXPECT_DOUBLE_EQ(g_avgHalfSpanByCategory[1], 28.5 * 0.5 * kNm);
    EXPECT_EQ(g_avgHalfSpanByCategory[4], 0.0);  // no rows: the default, not 0 / 0
    EXPECT_EQ(g_avgHalfSpanByCategory[5], 0.0);
    EXPECT_EQ(g_modelFixes.at("B737-800"), "B738");
    EXPECT_EQ(g_dbSimaddonAirports, (std::set<std::string>{"EDDF", "EHAM"}));
    ASSERT_EQ(g_dbThirdParties.size(), 1u);
    EXPECT_EQ(g_dbThirdParties[0].pub, "FlyTampa");
    EXPECT_EQ(g_dbThirdParties[0].arpts, (std::vector<std::string>{"EHAM12", "LOWW7"}));
    EXPECT_EQ(g_dbase.size(), 6u);
    EXPECT_EQ(g_dbase.at("PH-BXA"), (DbaseRecord{"KLM", "B738", "KLM", false}));
    EXPECT_EQ(g_dbase.at("D-ALFA"), (DbaseRecord{"GEC", "B744", "GEC", true}));
    EXPECT_EQ(g_dbase.at("PH1"), (DbaseRecord{"PVT", "C172", "", false}));
    EXPECT_TRUE(logHas("   2 fixes"));
    EXPECT_TRUE(logHas("6 dbase records read"));
}

TEST_F(DbaseTest, FailedFetchIsError23)
{
    distserver::DistServer server(dir());
    ASSERT_GT(server.start(), 0);
    gf_setDownloadBase(server.baseUrl());
    // The served folder holds no dbase.zip, so the fetch fails. gf_readDbase reports this by
    // throwing, so its callers cannot rely on a false result alone.
    EXPECT_EQ(whatOf([] { gf_readDbase(); }), "sys error 23: data base could not be read from on-line?");
    gf_setDownloadBase("");
}

TEST_F(DbaseTest, UnreadableFileIsError60)
{
    EXPECT_EQ(whatOf([] { gf_readDbaseFile("input/none.xml"); }),
              "60: \"input/none.xml\" not read because of File was not found");
    spit("input/bad.xml", "<aircrafts><aircraft types=\"x\"></aircrafts>");
    // Only the beginning is compared, because the rest is the parser's own wording. rfind with
    // position 0 returns 0 exactly when the text starts with the given prefix.
    EXPECT_EQ(whatOf([] { gf_readDbaseFile("input/bad.xml"); }).rfind("60: \"input/bad.xml\" not read because of ", 0),
              0u);
}

TEST_F(DbaseTest, EmptyOrMissingRequiredSectionIsError61)
{
    DbaseTable t = DbaseTable::sample();
    t.cargoTypes.clear();
    EXPECT_EQ(whatOf([&] { read(t); }), "61: In an xml file section cargo_types cargo_type types is empty ");
    // The failed read may have filled some tables before it stopped, so the next case starts from
    // empty ones.
    gf_resetDbase();
    t = DbaseTable::sample();
    t.simaddonAirports.clear();
    EXPECT_EQ(whatOf([&] { read(t); }), "61: In an xml file section simaddonsP3D simaddonP3D arpts is empty ");
    gf_resetDbase();
    // A section under another element name is not found at all.
    std::string xml = dbaseXml(DbaseTable::sample());
    // Both tags have to change together. With only one renamed the document would no longer parse,
    // and error 60 would come instead of 61. The new tags are as long as the old ones and differ
    // only in case, so the section lookup is case-sensitive.
    xml.replace(xml.find("<ICAO_airlines>"), 15, "<icao_airlines>");
    xml.replace(xml.find("</ICAO_airlines>"), 16, "</icao_airlines>");
    EXPECT_EQ(whatOf([&] { read(xml); }), "61: In an xml file section ICAO_airlines ICAO codes is empty ");
}

TEST_F(DbaseTest, ListsAreTrimmedAndKeepInnerEmptyTokens)
{
    DbaseTable t = DbaseTable::sample();
    std::string xml = dbaseXml(t);
    const std::string a = dbaseEncodeType("A320"), b = dbaseEncodeType("B738");
    const auto start = xml.find("<aircraft types=\"");
    // The opening text is 17 characters long including its quote, so the search starts inside the
    // value and finds the closing quote. That quote is replaced too, which is why the new text
    // ends with one.
    const auto end = xml.find("\"", start + 17);
    xml.replace(start, end - start + 1, "<aircraft types=\" " + a + " ,, " + b + ",\"");
    read(xml);
    // The doubled comma leaves an empty token, which is stored as a model named "". The comma at
    // the end adds no token, and the blanks around A320 are gone.
    EXPECT_EQ(g_validModels, (std::set<std::string>{"", "A320", "B738"}));
}

TEST_F(DbaseTest, WingSpanRules)
{
    DbaseTable t = DbaseTable::sample();
    // One row for each rule: a type, its repeat, a valid type without metres, an unknown type and
    // an empty type. The last two are skipped with a log line.
    t.wingspans = {{"A320", "34"}, {"A320", "80"}, {"B744", ""}, {"ZZZZ", "10"}, {"", "12"}};
    read(t);
    EXPECT_DOUBLE_EQ(g_dbHalfSpans.at("A320"), 34 * 0.5 * kNm);   // the first row of a type wins
    EXPECT_DOUBLE_EQ(g_maxHalfSpan, 80 * 0.5 * kNm);               // ... but the repeat counts for the maximum
    EXPECT_EQ(g_dbHalfSpans.at("B744"), 0.0);                      // no meters: 0
    EXPECT_FALSE(g_dbHalfSpans.contains("ZZZZ"));
    EXPECT_TRUE(logHas("===> wingspan model ZZZZ is no valid model, skipped"));
    EXPECT_TRUE(logHas("===> wingspan model  is no valid model, skipped"));
    // The repeated row stays out of the mean. Counting it would give (34 + 80) / 2 = 57 metres
    // instead of 34.
    EXPECT_DOUBLE_EQ(g_avgHalfSpanByCategory[2], 34 * 0.5 * kNm);
    for (int c : {0, 1, 4, 5})
        EXPECT_EQ(g_avgHalfSpanByCategory[c], 0.0) << c;
}

TEST_F(DbaseTest, NoWingSpansLeavesEveryValueZero)
{
    DbaseTable t = DbaseTable::sample();
    // Wing spans are optional: unlike the sections that raise error 61, this one may have no rows,
    // and the read still succeeds.
    t.wingspans.clear();
    read(t);
    EXPECT_TRUE(g_dbHalfSpans.empty());
    EXPECT_EQ(g_maxHalfSpan, 0.0);
    for (double v : g_avgHalfSpanByCategory)
        EXPECT_EQ(v, 0.0);
}

TEST_F(DbaseTest, FixRules)
{
    DbaseTable t = DbaseTable::sample();
    // Only the first row survives. The second repeats its left side, and the right sides of the
    // last two, B748 and the empty text, are not valid models. The logged count covers accepted
    // fixes, so it is 1 and not 4.
    t.fixes = {{"B737-800", "B738"}, {"B737-800", "A320"}, {"7478", "B748"}, {"X", ""}};
    read(t);
    EXPECT_EQ(g_modelFixes.size(), 1u);
    EXPECT_EQ(g_modelFixes.at("B737-800"), "B738");
    EXPECT_TRUE(logHas("wrong part of fix: \"B737-800\", already exists, skipped"));
    EXPECT_TRUE(logHas("wrong fix 7478->B748, the latter is not a valid model"));
    EXPECT_TRUE(logHas("wrong fix X->, the latter is not a valid model"));
    EXPECT_TRUE(logHas("   1 fixes"));
}

TEST_F(DbaseTest, RegistrationRecordRules)
{
    DbaseTable t = DbaseTable::sample();
    // The rows that end in true carry their airline code unscrambled. That is an error for the
    // five letters of ABCDE but only a warning for the three of KLM.
    t.records = {{"D-AIZA", "DLH", "A320", "", "yes"},  {"D-AIZA", "KLM", "B738", "", "1"},
                 {"", "EZY", "A320", "", "True"},       {"G-KLMA", "KLM", "A320", "KLM", "no"},
                 {"PH-ABC", "ABCDE", "A320", "", "", true}, {"PH-XYZ", "KLM", "B738", "", "0", true},
                 {"F-GABC", "AFR", "", "", "Y"}};
    read(t);
    EXPECT_EQ(g_dbase.at("D-AIZA"), (DbaseRecord{"DLH", "A320", "", true}));  // the first record wins
    EXPECT_TRUE(logHas("regcode D-AIZA already exists"));
    // An empty registration is not refused but becomes a key of its own, so code that searches
    // g_dbase has to cope with an empty key.
    EXPECT_EQ(g_dbase.at(""), (DbaseRecord{"EZY", "A320", "", true}));
    // The cargo texts "yes", "True" and "Y" all give true, and "no" gives false.
    EXPECT_EQ(g_dbase.at("G-KLMA").cargo, false);
    // An airline code of a wrong length costs only its own record.
    EXPECT_FALSE(g_dbase.contains("PH-ABC"));
    EXPECT_TRUE(logHas("===> dbase record \"PH-ABC\" skipped: decrypt airl \"ABCDE\" error"));
    // An unscrambled airline code is taken as it stands, with a warning.
    EXPECT_EQ(g_dbase.at("PH-XYZ").airl, "KLM");
    EXPECT_TRUE(logHas("===> Unencrypted airline KLM in decrypt airl?"));
    EXPECT_EQ(g_dbase.at("F-GABC"), (DbaseRecord{"AFR", "", "", true}));
    // Seven rows less the repeated D-AIZA and the rejected PH-ABC leave five.
    EXPECT_TRUE(logHas("5 dbase records read"));
}

TEST_F(DbaseTest, OnlyTheFirstSectionOfANameCounts)
{
    DbaseTable t = DbaseTable::sample();
    std::string xml = dbaseXml(t);
    // pugixml accepts several top-level elements, so the document still parses with sections added
    // at its end. Their content is valid in itself, so it can only be missing from the tables
    // because an earlier section has the same name.
    xml += "<dbase><db reg=\"" + gf_encryptRegcode("OO-SNA") + "\" airl=\"" + dbaseEncodeAirline("BEL") + "\"/></dbase>";
    xml += "<heavy><hvy types=\"" + dbaseEncodeType("A388") + "\"/></heavy>";
    read(xml);
    EXPECT_FALSE(g_dbase.contains("OO-SNA"));
    EXPECT_FALSE(g_dbHeavyTypes.contains("A388"));
    EXPECT_EQ(g_dbase.size(), 6u);
}

TEST_F(DbaseTest, AirlineListSkipsAMalformedCode)
{
    std::string xml = dbaseXml(DbaseTable::sample());
    // The searched text is 13 characters long, which puts the insertion right after the opening
    // quote and makes the bad code the first in the list.
    const auto at = xml.find("<ICAO codes=\"") + 13;
    xml.insert(at, "ABCD,");
    read(xml);
    // Four characters fit neither a plain code of three nor a scrambled one of six. The bad code
    // is dropped, and the six after it are still read.
    EXPECT_EQ(g_dbIcaoAirlines.size(), 6u);
    EXPECT_TRUE(logHas("===> airline code \"ABCD\" in ICAO_airlines skipped: decrypt airl \"ABCD\" error"));
}

TEST_F(DbaseTest, LongRegistrationCostsOnlyItsRecord)
{
    DbaseTable t = DbaseTable::sample();
    std::string xml = dbaseXml(t);
    const auto at = xml.find("<dbase>") + 7;
    // The decoder covers 24 positions, so 26 characters make it throw. The reader has to catch
    // that per record: the sample's own six records follow this one and must still arrive.
    xml.insert(at, "<db reg=\"" + std::string(26, 'Q') + "\" airl=\"" + dbaseEncodeAirline("KLM") + "\"/>");
    read(xml);
    EXPECT_EQ(g_dbase.size(), 6u);
    EXPECT_NE(logText().find("===> dbase record \"" + std::string(26, 'Q') + "\" skipped:"), std::string::npos);
}

TEST(DbaseHelpers, AttributeAsDouble)
{
    pugi::xml_document doc;
    // Reading stops at the first character that does not belong to the number, so "35.8m" gives
    // 35.8. A text without a number, an empty one, a missing attribute and an empty node all give
    // 0, so a caller cannot tell these from a real zero.
    doc.load_string("<w a=\"35.8m\" b=\"x\" c=\"\" d=\"1e2\" a2=\"1\"/>");
    const auto w = doc.child("w");
    EXPECT_DOUBLE_EQ(gf_attributeAsDouble(w, "a"), 35.8);
    EXPECT_EQ(gf_attributeAsDouble(w, "b"), 0.0);
    EXPECT_EQ(gf_attributeAsDouble(w, "c"), 0.0);
    EXPECT_EQ(gf_attributeAsDouble(w, "d"), 100.0);
    EXPECT_EQ(gf_attributeAsDouble(w, "missing"), 0.0);
    EXPECT_EQ(gf_attributeAsDouble(pugi::xml_node(), "a"), 0.0);
    EXPECT_EQ(gf_splitCommaList(" a, ,b,"), (std::vector<std::string>{"a", "", "b"}));
}
