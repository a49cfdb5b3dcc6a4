/*
 * Checks the meta block that stands at the top of the program's XML files, once by writing it and
 * once by testing documents that carry it in part. The writer takes its date from the clock, so a
 * FakeClock makes the output fixed and comparable as text. The check reports a failure both by its
 * result and by a line in the log, and the second test counts those lines.
 */
#include "foundation/clock.h"
#include "foundation/log.h"
#include "foundation/settings_catalogue.h"
#include "foundation/xml_meta.h"
#include "tests/support/foundation_tempdir.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

pugi::xml_document parse(const char* text)
{
    pugi::xml_document doc;
    // EXPECT and not ASSERT, because ASSERT returns without a value and so cannot be used in a
    // function that returns one.
    EXPECT_TRUE(doc.load_string(text)) << text;
    return doc;
}

} // namespace

TEST(XmlMeta, WrittenBlockPassesTheCheck)
{
    zor::FakeClock clock(1764849600); // Dec 4, 2025
    zor::ScopedClock use(clock);
    pugi::xml_document doc;
    // The document is itself the root node, so through this handle the block lands at the top
    // level, where the check looks for it.
    pugi::xml_node root = doc;
    ASSERT_TRUE(gf_writeMetaBlock(root));
    doc.append_child("liveries");
    EXPECT_TRUE(gf_checkMetaBlock(doc));

    std::ostringstream out;
    doc.save(out, "", pugi::format_raw);
    // format_raw leaves out indents and line breaks. The day is padded to two places, hence the
    // two spaces in "Dec  4".
    EXPECT_EQ(out.str(), "<?xml version=\"1.0\"?><meta><info name=\"author\" value=\"TVNK_P3D\"/>"
                         "<info name=\"version\" value=\"10.9.3\"/><info name=\"date\" value=\"Dec  4, 2025\"/>"
                         "<info name=\"copyright\" value=\"" + g_metaCopyright.value() + "\"/></meta><liveries/>");

    // A text node cannot have children, so adding the block to it fails and the writer has to say
    // so.
    pugi::xml_node text = doc.append_child(pugi::node_pcdata);
    EXPECT_FALSE(gf_writeMetaBlock(text));
}

TEST(XmlMeta, CheckNeedsAuthorDateAndVersionAtTopLevel)
{
    tvnk_test::TempDir dir;
    tvnk_test::ScopedCwd cwd(dir.path());
    gf_openLog();
    struct Case {
        const char* xml;
        bool ok;
    };
    // Only the presence of the three names counts, not their values, and they may be spread over
    // two meta blocks. The names are case-sensitive, and a block below another element is not
    // found.
    const Case cases[] = {
        {"<meta><info name='author' value=''/><info name='date'/><info name='version' value='x'/></meta>", true},
        {"<meta><info name='author'/><info name='version'/></meta>", false},
        {"<parkpositions/>", false},
        {"<meta><info name='Author'/><info name='date'/><info name='version'/></meta>", false},
        {"<a><meta><info name='author'/><info name='date'/><info name='version'/></meta></a>", false},
        {"<meta><info name='author'/></meta><meta><info name='date'/><info name='version'/></meta>", true},
    };
    int failures = 0;
    for (const Case& c : cases) {
        const pugi::xml_document doc = parse(c.xml);
        EXPECT_EQ(gf_checkMetaBlock(doc), c.ok) << c.xml;
        failures += c.ok ? 0 : 1;
    }
    gf_closeLog();
    const std::string log = tvnk_test::readBytes("Log.txt");
    std::size_t count = 0;
    // Each failed check has to log exactly once, so the number of matches must equal the four
    // failing cases above.
    for (std::size_t p = log.find("===> meta data incorrect?\r\n"); p != std::string::npos;
         p = log.find("===> meta data incorrect?\r\n", p + 1))
        ++count;
    EXPECT_EQ(count, static_cast<std::size_t>(failures));
}
