/*
 * Checks how single settings objects read themselves from a pugixml document held in memory and
 * append themselves to one, with no use of parameters.xml. A read test builds its XML, turns it
 * into a document with parse(), lets a setting read it, then compares the return value, the stored
 * value or the lines in Log.txt. The settings are globals shared with the whole program, so the
 * tests lean on SettingsFileTest to put them back to their defaults around each run. The log
 * starts empty in SetUp and grows with the calls, so the order of reads in a test fixes the
 * expected list of lines.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/settings_catalogue.h"
#include "settings_env.h"

using settings_test::SettingsFileTest;

namespace {

// EXPECT is used because gtest's ASSERT macros need a void function; a failed parse is reported
// and the caller carries on with the document.
pugi::xml_document parse(const std::string& xml)
{
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_string(xml.c_str()));
    return doc;
}

// Key and value go in unescaped, so callers must not pass quotes, & or <.
std::string element(const std::string& key, const std::string& value)
{
    return "<parameters><parameter name=\"" + key + "\" value=\"" + value + "\"/></parameters>";
}

}  // namespace

class SettingObjects : public SettingsFileTest {};

TEST_F(SettingObjects, BoolReadsTheFirstCharacterRule)
{
    struct Case {
        std::string xml;
        bool expected;
    };
    const std::vector<Case> cases = {
        {element("SIM_TIME", "true"), true},   {element("SIM_TIME", "True"), true},
        {element("SIM_TIME", "yes"), true},    {element("SIM_TIME", "1"), true},
        {element("SIM_TIME", "Y"), true},      {element("SIM_TIME", "false"), false},
        {element("SIM_TIME", "no"), false},    {element("SIM_TIME", "0"), false},
        {element("SIM_TIME", ""), false},      {element("SIM_TIME", "on"), false},
        // No value attribute reads as false, not as the default.
        {"<parameters><parameter name=\"SIM_TIME\"/></parameters>", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        // Starting from the opposite value exposes a read that reports success but leaves the
        // setting untouched.
        SIM_TIME.setValue(!c.expected);
        pugi::xml_document doc = parse(c.xml);
        // True means the element was found, even where its value attribute is empty or absent.
        EXPECT_TRUE(SIM_TIME.readFromXml(doc));
        EXPECT_EQ(SIM_TIME.value(), c.expected);
    }
    // An element without value on a default-true box still reads false.
    pugi::xml_document doc = parse("<parameters><parameter name=\"LOG\"/></parameters>");
    EXPECT_TRUE(LOG.readFromXml(doc));
    EXPECT_FALSE(LOG.value());
}

TEST_F(SettingObjects, IntReadsLikeAsIntAndIsClamped)
{
    struct Case {
        IntParam* param;
        std::string value;
        int expected;
    };
    // Leading blanks are skipped, a 0x prefix reads as hex and parsing stops at the first
    // character that does not fit. Out-of-range numbers go to the nearest bound, not to the
    // default: LATERAL_RANGE turns 0 into 2, though its default is 40.
    const std::vector<Case> cases = {
        {&LATERAL_RANGE, "  42", 42},
        {&LATERAL_RANGE, "0x1F", 31},
        {&LATERAL_RANGE, "12abc", 12},
        {&LATERAL_RANGE, "abc", 2},  // no number reads 0, then clamped
        {&MAX_LIVE, "-5", -1},
        {&MAX_LIVE, "-7", -1},
        {&LATERAL_RANGE, "99999999999", 100},  // saturates, then clamped to the maximum
        {&P3D_VERSION, "4", 5},
        {&MATCHING_DEPTH, "9", 4},
        {&HOLDING_THRESHOLD_METERS, "4000", 4000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.param->name + "=" + c.value);
        pugi::xml_document doc = parse(element(c.param->name, c.value));
        EXPECT_TRUE(c.param->readFromXml(doc, true));
        EXPECT_EQ(c.param->value(), c.expected);
    }
    // No value attribute reads 0 and is clamped.
    pugi::xml_document doc = parse("<parameters><parameter name=\"MATCHING_DEPTH\"/></parameters>");
    EXPECT_TRUE(MATCHING_DEPTH.readFromXml(doc, true));
    // With the "9" case above, this pins both ends of the range: 0 is raised to 1 and 9 is lowered
    // to 4.
    EXPECT_EQ(MATCHING_DEPTH.value(), 1);
}

TEST_F(SettingObjects, MissingElementGivesTheDefault)
{
    pugi::xml_document doc = parse("<parameters><parameter name=\"OTHER\" value=\"7\"/></parameters>");
    // All three start away from their defaults, so the checks below prove that a read returning
    // false still assigns the default.
    LATERAL_RANGE.setValue(77);
    DESTINATION.setValue("EDDF");
    GUID_CHANGES.setValue(false);
    EXPECT_FALSE(LATERAL_RANGE.readFromXml(doc, true));
    EXPECT_FALSE(DESTINATION.readFromXml(doc));
    EXPECT_FALSE(GUID_CHANGES.readFromXml(doc));
    EXPECT_EQ(LATERAL_RANGE.value(), 40);
    EXPECT_EQ(DESTINATION.value(), "");
    EXPECT_TRUE(GUID_CHANGES.value());
    // Defaults taken for absent elements are logged like values that were read, in the order of
    // the calls.
    EXPECT_EQ(logLines(), (std::vector<std::string>{"LATERAL_RANGE=40", "DESTINATION=", "GUID_CHANGES=true"}));
}

TEST_F(SettingObjects, FirstElementInDocumentOrderWins)
{
    pugi::xml_document doc = parse(
        "<parameters><parameter name=\"LOG\" value=\"false\"/><parameter name=\"LOG\" value=\"true\"/></parameters>");
    // LOG defaults to true and the second element also says true, so false can come from the first
    // element alone.
    EXPECT_TRUE(LOG.readFromXml(doc));
    EXPECT_FALSE(LOG.value());
}

TEST_F(SettingObjects, LogLinesFollowTheLogRules)
{
    pugi::xml_document doc = parse(
        "<parameters><parameter name=\"MAX_HOLDING_MINUTES\" value=\"30\"/>"
        "<parameter name=\"lfolder2\" value=\"D:\\Liveries\"/><parameter name=\"lfolder5\" value=\"\"/>"
        "<parameter name=\"SIM_INSTALL_PATH\" value=\" C:\\P3D v5 \"/></parameters>");
    EXPECT_TRUE(MAX_HOLDING_MINUTES.readFromXml(doc, false));  // no log line
    EXPECT_EQ(MAX_HOLDING_MINUTES.value(), 30);
    // The folder variant logs a folder that was found and is not empty. lfolder5 and lfolder6
    // differ in the return value, yet neither leaves a line.
    EXPECT_TRUE(lfolder2.readFolderFromXml(doc));
    EXPECT_TRUE(lfolder5.readFolderFromXml(doc));  // found, empty: nothing logged
    EXPECT_EQ(lfolder5.value(), "");
    EXPECT_FALSE(lfolder6.readFolderFromXml(doc));
    EXPECT_TRUE(SIM_INSTALL_PATH.readFromXml(doc));  // text kept as it stands
    EXPECT_EQ(SIM_INSTALL_PATH.value(), " C:\\P3D v5 ");
    LOG.logValue();
    EXPECT_EQ(logLines(),
              (std::vector<std::string>{"lfolder2=D:\\Liveries", "SIM_INSTALL_PATH= C:\\P3D v5 ", "LOG=true"}));
}

TEST_F(SettingObjects, AppendToXmlWritesTheDefaultAndResetsTheValue)
{
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("parameters");
    // Values other than the defaults, so that the reset done by appendToXml shows.
    MAX_LIVE.setValue(120);
    BLOCK_CALLSIGN.setValue("DLH4AB");
    AUTO_RANGE.setValue(false);
    MAX_LIVE.appendToXml(root);
    BLOCK_CALLSIGN.appendToXml(root);
    AUTO_RANGE.appendToXml(root);
    EXPECT_EQ(MAX_LIVE.value(), -1);
    EXPECT_EQ(BLOCK_CALLSIGN.value(), "");
    EXPECT_TRUE(AUTO_RANGE.value());
    EXPECT_STREQ(doc.select_node(gf_paramXPath("MAX_LIVE").c_str()).node().attribute("value").value(), "-1");
    EXPECT_STREQ(doc.select_node(gf_paramXPath("AUTO_RANGE").c_str()).node().attribute("value").value(), "true");
    EXPECT_EQ(logLines(), (std::vector<std::string>{"MAX_LIVE=-1", "BLOCK_CALLSIGN=", "AUTO_RANGE=true"}));

    // Appending to a node that cannot hold children fails and is logged; the value still resets.
    pugi::xml_node attributeless;
    // Empties Log.txt so that the comparison below sees just the failing append.
    clearLog();
    MAX_LIVE.setValue(5);
    MAX_LIVE.appendToXml(attributeless);
    EXPECT_EQ(MAX_LIVE.value(), -1);
    // The failure line still carries the 5 and the next line the -1, which fixes the order: report
    // first, reset afterwards.
    EXPECT_EQ(logLines(),
              (std::vector<std::string>{"===> adding init xml parameter MAX_LIVE with 5 failed!", "MAX_LIVE=-1"}));
}
