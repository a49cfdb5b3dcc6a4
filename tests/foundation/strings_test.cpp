/*
 * Pins down the small text helpers by input and expected output, including the odd edge cases that
 * callers may rely on, such as trailing separators and missing tags. The later tests cover code
 * that keeps state: the seeded random engine, file removal, and the counters that limit parallel
 * scan tasks. The scan test runs in one thread on a FakeClock, whose sleep callback plays the part
 * of the tasks that finish.
 */
#include "foundation/clock.h"
#include "foundation/random.h"
#include "foundation/strings.h"
#include "tests/support/foundation_tempdir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using Tokens = std::vector<std::string>;

TEST(Strings, TrimAndSplit)
{
    EXPECT_EQ(gf_trim(" \ta b\r\n"), "a b");
    EXPECT_EQ(gf_trim("   "), "");
    EXPECT_EQ(gf_trim(""), "");
    // Fields are trimmed, and an empty field between separators is kept, but a separator at the
    // very end opens no further field. So "a, ,b," gives three fields, "," gives one empty field
    // and an empty text gives none.
    EXPECT_EQ(gf_splitComma("a, ,b,"), (Tokens{"a", "", "b"}));
    EXPECT_EQ(gf_splitComma(""), Tokens{});
    EXPECT_EQ(gf_splitComma(","), Tokens{""});
    EXPECT_EQ(gf_splitSemicolon(";x"), (Tokens{"", "x"}));
    EXPECT_EQ(gf_splitSemicolon(" DLH ; BAW;;"), (Tokens{"DLH", "BAW", ""}));
    EXPECT_EQ(gf_splitCommaSortedUnique("b, a, b"), (std::list<std::string>{"a", "b"}));
    // The empty field is kept here too and sorts before the others.
    EXPECT_EQ(gf_splitCommaSortedUnique("b,,a"), (std::list<std::string>{"", "a", "b"}));
}

TEST(Strings, NormalizeCommaList)
{
    struct Case {
        const char* in;
        const char* out;
    };
    // A trailing comma is dropped in "a, b," but stays in "a,b,", where there is no blank to
    // remove. Both results are fixed here on purpose of comparison, so a simpler rewrite that
    // treats them alike will fail.
    for (const Case& c : {Case{"a, b ,c", "a,b,c"}, Case{"a, b,", "a,b"}, Case{"   ", ""}, Case{"a,b,", "a,b,"},
                          Case{"a,\tb", "a,b"}}) {
        std::string text = c.in;
        gf_normalizeCommaList(text);
        EXPECT_EQ(text, c.out) << c.in;
    }
}

TEST(Strings, SplitAtColon)
{
    std::string second = "keep";
    EXPECT_EQ(gf_splitAtColon("BAW12:BAW13", second), "BAW12");
    EXPECT_EQ(second, "BAW13");
    EXPECT_EQ(gf_splitAtColon("X:", second), "X");
    EXPECT_EQ(second, "");
    // With two colons the second text is left as it was, so "keep" survives; with no colon at all
    // it is cleared. A caller that reuses the variable therefore sees the old value only in the
    // first case.
    second = "keep";
    EXPECT_EQ(gf_splitAtColon("A:B:C", second), "A");
    EXPECT_EQ(second, "keep");
    EXPECT_EQ(gf_splitAtColon("ABC", second), "ABC");
    EXPECT_EQ(second, "");
}

TEST(Strings, PathElementText)
{
    EXPECT_EQ(gf_pathElementText("  <Path>C:\\x\\y</Path>"), "C:\\x\\y");
    EXPECT_EQ(gf_pathElementText("<Path>C:\\x"), "");
    EXPECT_EQ(gf_pathElementText("C:\\x</Path>"), "");
    // Both tags must be in the line, but a closing tag that stands before the opening one does not
    // end the text: what follows the opening tag is taken up to the end of the line.
    EXPECT_EQ(gf_pathElementText("</Path><Path>tail"), "tail");
    EXPECT_EQ(gf_pathElementText("<Path></Path>"), "");
}

// The second text is the one upper-cased: a stored upper-case text matches any spelling of it.
TEST(StringsFixes, EqualsUpperCasedUpperCasesTheSecondText)
{
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    };
    // The order of the arguments matters: "abc" against "ABC" is unequal, because the first text
    // is compared as it stands. Even two equal texts, "baw" against "baw", would differ once the
    // second is upper-cased.
    for (const Case& c : {Case{"ABC", "abc", true}, Case{"BAW1A", "baw1a", true}, Case{"BAW", "BaW", true},
                          Case{"BAW", "BAW", true}, Case{"abc", "ABC", false}, Case{"Baw", "baw", false},
                          Case{"BAW", "BAWX", false}, Case{"", "", true}, Case{"1-2", "1-2", true}})
        EXPECT_EQ(gf_equalsUpperCased(c.a, c.b), c.equal) << c.a << " / " << c.b;
}

TEST(Strings, Comparisons)
{
    EXPECT_TRUE(gf_equalsWithStar("DLH4AB", "DLH4AB*"));
    // The star is required, not optional: the second text must be exactly the first with "*"
    // added.
    EXPECT_FALSE(gf_equalsWithStar("DLH4AB", "DLH4AB"));
    EXPECT_FALSE(gf_equalsWithStar("DLH4AB", "DLH4AC*"));
    EXPECT_TRUE(gf_equalsWithStar("", "*"));
}

TEST(Strings, FixedTexts)
{
    EXPECT_EQ(gf_pluralS(0), "s");
    EXPECT_EQ(gf_pluralS(2), "s");
    EXPECT_EQ(gf_pluralS(1), "");
    // Zero takes the plural ending, while negative numbers are treated like one.
    EXPECT_EQ(gf_pluralS(-3), "");
    EXPECT_EQ(g_towPrefix, "TOW ");
    EXPECT_EQ(g_trimSet, " \t\n\r");

    // The third argument puts a line break before the banner and the fourth one after it. A text
    // gets one space on either side, and an empty text gives an unbroken row of stars.
    EXPECT_EQ(gf_starBanner(70, 0, true, false, "parameters"), "\n" + std::string(34, '*') + " parameters " + std::string(34, '*'));
    EXPECT_EQ(gf_starBanner(71, 0, false, false, "x"), std::string(35, '*') + " x " + std::string(35, '*'));
    EXPECT_EQ(gf_starBanner(70, 1, false, true, ""), std::string(72, '*') + "\n");
    EXPECT_EQ(gf_starBanner(80, 0, false, false, ""), std::string(80, '*'));
    EXPECT_EQ(gf_starBanner(6, 0, false, false, "abcd"), "abcd"); // no room for stars

    EXPECT_EQ(gf_floatText(2.0f), "2");
    // The text is the short form for a float. Printed with the precision of a double, 2.4f would
    // show as 2.4000000953674316.
    EXPECT_EQ(gf_floatText(2.4f), "2.4");
    EXPECT_EQ(gf_floatText(-0.5f), "-0.5");
    EXPECT_EQ(gf_floatText(24.0f), "24");
    EXPECT_EQ(gf_floatText(INFINITY), "INF");
    EXPECT_EQ(gf_floatText(NAN), "NAN");
}

TEST(Strings, MatchesIcaseTreatsNamesLiterally)
{
    EXPECT_TRUE(gf_matchesIcase("ORBX_EGLL_Scenery.bgl", "orbx"));
    EXPECT_TRUE(gf_matchesIcase("C:\\Addons\\FlyTampa\\x.bgl", "FLYTAMPA"));
    // As a regular expression "(" would be an invalid pattern, and the dot in "FS.Dreamteam" would
    // match the x below. Names are compared as plain text, so neither happens.
    EXPECT_FALSE(gf_matchesIcase("ORBX_EGLL_Scenery.bgl", "("));
    EXPECT_TRUE(gf_matchesIcase("Aerosoft (Old)", "(old)"));
    EXPECT_FALSE(gf_matchesIcase("FSxDreamteam", "FS.Dreamteam"));
    EXPECT_TRUE(gf_matchesIcase("anything", ""));
    EXPECT_FALSE(gf_matchesIcase("ab", "abc"));
}

TEST(Strings, RandomPercent)
{
    gf_seedRandom(12345);
    std::set<double> seen;
    // The result is one of the two ends, 100 - 10 or 100 + 10, with nothing in between. The fixed
    // seed makes the draws the same in each run, so 64 of them either meet both values or never
    // do.
    for (int i = 0; i < 64; ++i) {
        const double v = gf_randomPercent(100, 10);
        EXPECT_TRUE(v == 90 || v == 110) << v;
        seen.insert(v);
    }
    EXPECT_EQ(seen.size(), 2u);
    // A percentage of zero or less leaves the value unchanged.
    EXPECT_EQ(gf_randomPercent(100, 0), 100);
    EXPECT_EQ(gf_randomPercent(100, -5), 100);

    gf_seedRandom(7);
    const auto first = g_randomEngine();
    gf_seedRandom(7);
    EXPECT_EQ(g_randomEngine(), first);
}

TEST(Strings, RemoveFileIfExists)
{
    tvnk_test::TempDir dir;
    // A file that is already gone counts as success. Only a removal that really fails, here
    // because the folder is not empty, is reported, and then by an exception.
    EXPECT_TRUE(gf_removeFileIfExists(dir / "missing"));
    tvnk_test::writeBytes(dir / "f", "x");
    EXPECT_TRUE(gf_removeFileIfExists(dir / "f"));
    EXPECT_FALSE(std::filesystem::exists(dir / "f"));
    std::filesystem::create_directories(dir / "full" / "inner");
    EXPECT_THROW(gf_removeFileIfExists(dir / "full"), std::filesystem::filesystem_error);
}

TEST(Strings, ScanSlots)
{
    gf_initScanTasks();
    EXPECT_EQ(g_scanTaskCount.load(), 0);
    EXPECT_GE(g_scanTaskLimit.load(), 1);

    // Nothing else runs beside this test, so without the callback on the fake clock the wait below
    // would never end.
    zor::FakeClock clock;
    zor::ScopedClock use(clock);
    g_scanTaskLimit = 2;
    g_scanTaskCount = 3;
    // Each poll sleeps 10 us of virtual time; a task finishes on every second poll.
    clock.setOnSleep([&] {
        if (clock.sleepCount() % 2 == 0)
            gf_scanTaskDone();
    });
    // The wait goes on until the count is below the limit of 2. It falls from 3 to 2 on the second
    // sleep, which is not enough, and to 1 on the fourth, so four sleeps of 10 us make 40 us.
    const auto start = clock.steadyNow();
    gf_waitForScanSlot();
    EXPECT_EQ(g_scanTaskCount.load(), 1);
    EXPECT_EQ(clock.sleepCount(), 4);
    EXPECT_EQ(clock.steadyNow() - start, std::chrono::microseconds(40));

    g_scanTaskCount = 0;
    gf_waitForScanSlot(); // free slot: no sleep
    EXPECT_EQ(clock.sleepCount(), 4);
    // The counters are global, so the limit of 2 set above must not stay behind for later tests.
    gf_initScanTasks();
}
