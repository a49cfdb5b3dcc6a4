/*
 * Compares the matchers for single configuration lines with a std::regex statement of the same
 * rule, and the IVAO title and path matchers with fixed tables. Matcher and reference both give an
 * empty text when nothing matches, so a line with an empty value and a line without the key count
 * alike.
 */
#include "liveries/cfg_keys.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace {

// What the case-insensitive whole-line pattern gives: the second capture, or "".
std::string regexValue(const std::string& line, const std::string& key)
{
    // The key enters the pattern unescaped, which works because the keys used here hold only
    // letters and underscores. The greedy capture must end in a non-blank, so "Title = Sample Air
    // 737 " gives "Sample Air 737". A dot does not match a carriage return: "title=a\rb" gives
    // nothing, while "title=ab\r" gives "ab".
    const std::regex pattern("\\s*(" + key + ")\\s*=\\s*(.*\\S)\\s*", std::regex::ECMAScript | std::regex::icase);
    std::smatch match;
    return std::regex_match(line, match, pattern) ? match[2].str() : std::string();
}

std::string regexHeader(const std::string& line)
{
    static const std::regex pattern("\\s*(\\[fltsim\\.)(\\d+)\\]\\s*", std::regex::ECMAScript | std::regex::icase);
    std::smatch match;
    return std::regex_match(line, match, pattern) ? match[2].str() : std::string();
}

} // namespace

TEST(CfgKeys, KeyMatcherAgreesWithTheWholeLinePattern)
{
    const std::string lines[] = {
        "title=Sample Air 737",
        "Title = Sample Air 737 ",
        "  TITLE\t=\tx",
        "title=",
        "title=   ",
        "title",
        "title x=y",
        "ui_title=Boeing",
        "title=a ; comment",
        "title=\x80\xFFz\xA0",
        "title=a\rb",
        "title=ab\r",
        "title=\rab",
        "\vtitle\f=\vv\v",
        "title==x",
        "//title=x",
        "titles=x",
        " title =x=y",
        "title=\t",
        std::string("title=a\0b", 9),
        "simulator=x",
        "sim=B738",
        "model=",
        "atc_model=B738 // comment",
        "ATC_MODEL=b738",
        "atc_id=PH-BXA;x",
        "atc_parking_codes=KLM,KLMX",
        "atc_parking_types = GATE , CARGO",
        "texture=KLM",
    };
    // "sim" must not match "simulator=x", nor "model" match "atc_model=B738 // comment".
    const std::string keys[] = {"title", "sim", "model", "texture", "atc_model", "atc_id", "atc_parking_codes",
                                "atc_parking_types"};
    for (const std::string& line : lines)
        for (const std::string& key : keys)
            EXPECT_EQ(std::string(lf_matchKey(line, key)), regexValue(line, key)) << key << " in \"" << line << "\"";
}

TEST(CfgKeys, HeaderMatcherAgreesWithTheWholeLinePattern)
{
    // The number is compared as text: "01" keeps its zero, and 99999999999, too large for 32 bits,
    // comes back whole.
    const std::string lines[] = {"[fltsim.0]",  "  [FltSim.12]\t", "[fltsim.]",  "[fltsim.x]", "[fltsim.1] // old",
                                 "[fltsim.1]]", "[fltsim 1]",      "x[fltsim.1]", "[fltsim.01]\r", "[FLTSIM.99999999999]",
                                 "",            "[fltsim.-1]"};
    for (const std::string& line : lines)
        EXPECT_EQ(std::string(lf_matchFltSimHeader(line)), regexHeader(line)) << line;
}

// There is no regex reference here, because common std::regex implementations recurse per
// character and could exhaust the stack on 1,048,576 of them.
TEST(CfgKeys, AVeryLongLineIsMatchedWithoutRecursion)
{
    const std::string line = "title=" + std::string(1 << 20, 'x') + " ";
    EXPECT_EQ(lf_matchKey(line, "title").size(), std::size_t{1} << 20);
    EXPECT_TRUE(lf_matchKey(line, "model").empty());
}

TEST(CfgKeys, IvaoTitleAirlineIsThreeWordCharactersFirst)
{
    struct Case {
        const char* title;
        const char* airline;
    };
    // Digits and underscores count as word characters, so "K_1x" gives "K_1"; "KL Boeing" fails on
    // the blank in third place. The last title is written in hex escapes because a plain "AB"
    // after \xA9 would be read as more hex digits.
    const Case cases[] = {{"KLM Boeing 737", "KLM"}, {"  DLH", "DLH"}, {"K_1x", "K_1"},
                          {"KL Boeing", ""},         {"AB", ""},       {"\xC3\xA9\x41\x42 x", ""}};
    for (const Case& c : cases)
        EXPECT_EQ(std::string(lf_matchIvaoTitleAirline(c.title)), c.airline) << c.title;
}

TEST(CfgKeys, IvaoTypeFolderNeedsTheWholePathForm)
{
    struct Case {
        const char* path;
        const char* code;
    };
    // The code is whatever follows IVAO_ in the folder name, suffix included, in the case it was
    // written. The character between "aircraft" and "cfg" need not be a dot.
    const Case cases[] = {
        {"/a/IVAO_MTL/IVAO_B738w/aircraft.cfg", "B738w"},
        {"/a/b/ivao_mtl/Ivao_T154B2/AIRCRAFT.CFG", "T154B2"},
        {"/a/IVAO_MTL/IVAO_GLID_KA6/aircraft_cfg", "GLID_KA6"},
        {"/IVAO_MTL/IVAO_B738/aircraft.cfg", ""},          // nothing before the folder
        {"/a/IVAO_MTL/IVAO_B738/sim.cfg", ""},
        {"/a/IVAO_MTL/x/IVAO_B738/aircraft.cfg", ""},
        {"/a/IVAO_MTL/IVAO_/aircraft.cfg", ""},
        {"/a/IVAO_MTL/IVAO_B7-8/aircraft.cfg", ""},
        {"/a/ivao_x-csl/B738/aircraft.cfg", ""},
        {"/a/IVAO_MTL/IVAO_B738/aircraft.cfg.bak", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lf_matchIvaoTypeFolder(c.path), c.code) << c.path;
}
