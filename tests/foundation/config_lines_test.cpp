/*
 * Checks two helpers for line-based configuration files: one raises a flag when a line reads as
 * active, the other writes a list of lines to a file. The write test works in a temporary folder
 * and compares raw bytes, so that line ends count too.
 */
#include "foundation/config_lines.h"
#include "tests/support/foundation_tempdir.h"

#include <gtest/gtest.h>

using tvnk_test::readBytes;
using tvnk_test::TempDir;
using tvnk_test::writeBytes;

TEST(ConfigLines, ActiveTrueNeedsBothWordsInOneOfTheirSpellings)
{
    struct Case {
        const char* line;
        bool active;
    };
    const Case cases[] = {
        {"Active=true", true},
        {"ACTIVE=TRUE", true},
        {"active = True", true},
        {"True is Active", true},         // any order
        {"Inactive=untrue", true},        // substrings anywhere
        {"Active=False", false},
        {"AcTiVe=true", false},           // only the three spellings count
        {"active=tRUE", false},
        {"Path=C:\\True Active\\x", true},
        {"", false},
    };
    for (const Case& c : cases) {
        // Starts at false for each line because the check only ever raises the flag; a shared
        // variable would carry over the first hit.
        bool active = false;
        gf_checkActiveTrue(active, c.line);
        EXPECT_EQ(active, c.active) << c.line;
    }
    bool active = true;
    gf_checkActiveTrue(active, "Active=false");
    EXPECT_TRUE(active) << "a later line never clears the flag";
}

TEST(ConfigLines, WritesEveryLineWithCrlfReplacingTheFile)
{
    TempDir dir;
    const auto file = dir / "out.txt";
    writeBytes(file, "an older and longer content\r\n");
    ASSERT_TRUE(gf_writeLinesToFile({"first", "", "third"}, file));
    EXPECT_EQ(readBytes(file), "first\r\n\r\nthird\r\n");
    // An empty list is a successful write that leaves an empty file, not the earlier three lines.
    ASSERT_TRUE(gf_writeLinesToFile({}, file));
    EXPECT_EQ(readBytes(file), "");
    // A missing parent folder is reported by the result and is not created along the way.
    EXPECT_FALSE(gf_writeLinesToFile({"x"}, dir / "missing" / "out.txt"));
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}
