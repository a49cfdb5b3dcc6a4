/*
 * Fixes how gf_parseVersion reads a version, how versions compare and print, and what the program
 * version hook returns. Plain text must match as a whole: three runs of digits with one character,
 * not a line break, between them. Text that does not match gives 0.0.0, which never counts as
 * newer than the program.
 */
#include "refdata/version.h"

#include "foundation/hooks.h"

#include <gtest/gtest.h>

TEST(VersionParse, TextAndJsonForms)
{
    struct Case {
        std::string text;
        Version expected;
    };
    // Parts are read in order, and the first one that is unusable or too large leaves itself and
    // the rest at 0: 3, -3e9, 2 gives 3.0.0. Fractions are cut off, so 11.7 gives 11. Digit runs
    // take as much as they can: "1234567" splits into 123, 4, 5, 6, 7, where 4 and 6 are the
    // separators.
    const Case cases[] = {
        {"10.9.3", {10, 9, 3}},
        {"10-9-3", {10, 9, 3}},   // any character between the numbers
        {"12345", {1, 3, 5}},
        {"10.9", {0, 0, 0}},
        {"1.2.3.4", {0, 0, 0}},
        {"", {0, 0, 0}},
        {"garbage", {0, 0, 0}},
        {R"({"major":11,"minor":0,"patch":2})", {11, 0, 2}},
        {R"({"major":11})", {11, 0, 0}},
        {R"({"major":"11","minor":1,"patch":1})", {0, 0, 0}},
        {R"({"major":11.7,"minor":1,"patch":"x"})", {11, 1, 0}},
        {R"({"major":1e300,"minor":1,"patch":2})", {0, 0, 0}},
        {R"({"major":3,"minor":-3e9,"patch":2})", {3, 0, 0}},
        {R"({"major":2147483647.4,"minor":1,"patch":2})", {2147483647, 1, 2}},
        {"[1,2,3]", {0, 0, 0}},
        {"99999999999.1.1", {0, 0, 0}},
        {"1.99999999999.1", {1, 0, 0}},
        {"1234567", {123, 5, 7}},
        {"1a22b333", {1, 22, 333}},
        {"1.2.3x", {0, 0, 0}},
        {"1..2.3", {0, 0, 0}},
        {"1.2\n3", {0, 0, 0}},
        {"7.7.", {0, 0, 0}},
        {std::string(600, '5'), {0, 0, 0}},  // a long line of digits reads at once
    };
    for (const auto& c : cases)
        EXPECT_EQ(gf_parseVersion(c.text), c.expected) << c.text;
}

TEST(VersionParse, OrderIsNumericAndTextHasNoLeadingZeros)
{
    // As text "10.10.0" would sort before "10.9.3"; as numbers 10 is greater than 9.
    EXPECT_GT(gf_parseVersion("10.10.0"), g_programVersion);
    EXPECT_FALSE(gf_parseVersion("10.9.3") > g_programVersion);
    EXPECT_LT(gf_parseVersion("9.99.99"), g_programVersion);
    EXPECT_LT((Version{-1, 5, 5}), (Version{0, 0, 0}));
    EXPECT_EQ(g_programVersion.toString(), "10.9.3");
    // Leading zeros do not make a number octal, in which 09 would be invalid.
    EXPECT_EQ(gf_parseVersion("010.09.003").text(), "10.9.3");
}

TEST(VersionParse, FoundationHookAnswersWithTheProgramVersion)
{
    gf_registerProgramVersion();
    EXPECT_EQ(g_programVersionHook(), g_programVersion.toString());
    // Emptied again, since the hook outlives this test.
    g_programVersionHook.reset();
}
