/*
 * Checks how text and XML files are read and written. Reading goes in two steps: the first two
 * bytes of the file choose the encoding, and the lines are then converted to UTF-8 with their line
 * ends removed. Writing replaces the whole file and leaves no temporary behind. Each test builds
 * its input byte by byte in its own temporary folder, and conversion errors are caught through
 * g_statusLineHook.
 */
#include "foundation/hooks.h"
#include "foundation/text_file.h"
#include "tests/support/foundation_tempdir.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using tvnk_test::readBytes;
using tvnk_test::TempDir;
using tvnk_test::writeBytes;
using Lines = std::vector<std::string>;

namespace {

// UTF-16 bytes of a text of code units, with the mark of the byte order first.
std::string utf16(const std::u16string& text, bool littleEndian)
{
    std::string bytes = littleEndian ? std::string("\xFF\xFE") : std::string("\xFE\xFF");
    for (char16_t u : text) {
        // 'A' is 0x0041, so it becomes 41 00 in little-endian order and 00 41 in big-endian order.
        // A character outside the basic plane arrives as two units, and each is split in the same
        // way.
        const char lo = static_cast<char>(u & 0xFF), hi = static_cast<char>(u >> 8);
        bytes += littleEndian ? lo : hi;
        bytes += littleEndian ? hi : lo;
    }
    return bytes;
}

} // namespace

TEST(TextFile, DetectsEncodingFromTheFirstTwoBytes)
{
    TempDir dir;
    struct Case {
        const char* bytes;
        std::size_t size;
        FileEncoding expected;
    };
    // Two bytes decide: EF BB counts as UTF-8 with a mark although the third byte here is 'q' and
    // not BF. A file shorter than two bytes cannot carry a mark and is ANSI.
    const Case cases[] = {
        {"", 0, FileEncoding::ANSI},
        {"\xFF", 1, FileEncoding::ANSI},
        {"\xFF\xFE", 2, FileEncoding::Unicode},
        {"\xFE\xFFxx", 4, FileEncoding::Unicode_big_endian},
        {"\xEF\xBBq", 3, FileEncoding::UTF8_with_BOM},
        {"ab", 2, FileEncoding::ANSI},
    };
    for (const Case& c : cases) {
        writeBytes(dir / "f", std::string(c.bytes, c.size));
        EXPECT_EQ(gf_detectEncoding(dir / "f"), c.expected) << c.size;
    }
    // A missing file has its own value, so it can be told from an empty one, which is ANSI.
    EXPECT_EQ(gf_detectEncoding(dir / "missing"), FileEncoding::none_found);
}

TEST(TextFile, ReadsEveryEncodingToTheSameLines)
{
    TempDir dir;
    // "é" and a character outside the basic plane, so both UTF-8 lengths are exercised.
    const std::u16string crlf = u"[fltsim.0]\r\ntitle=Caf\u00e9 \U0001F600\r\n\r\nlast";
    // Unlike the text above, this one ends with a line break. That break closes "last" and must
    // not add a fifth, empty line.
    const std::u16string lf = u"[fltsim.0]\ntitle=Caf\u00e9 \U0001F600\n\nlast\n";
    // The é takes two UTF-8 bytes, C3 A9. The other character is a surrogate pair in UTF-16 and
    // four bytes here, F0 9F 98 80, so a reader that converts unit by unit would fail on it.
    const Lines expected = {"[fltsim.0]", "title=Caf\xC3\xA9 \xF0\x9F\x98\x80", "", "last"};
    const std::string utf8Crlf = "[fltsim.0]\r\ntitle=Caf\xC3\xA9 \xF0\x9F\x98\x80\r\n\r\nlast";
    struct Case {
        const char* name;
        std::string bytes;
    };
    // The ANSI case holds UTF-8 bytes without a mark and expects them back unchanged, so no code
    // page conversion may take place there.
    const Case cases[] = {
        {"utf16le crlf", utf16(crlf, true)},
        {"utf16le lf", utf16(lf, true)},
        {"utf16be crlf", utf16(crlf, false)},
        {"utf8 bom", "\xEF\xBB\xBF" + utf8Crlf},
        {"utf8 lf", "[fltsim.0]\ntitle=Caf\xC3\xA9 \xF0\x9F\x98\x80\n\nlast\n"},
        {"ansi crlf", utf8Crlf + "\r\n"},
    };
    for (const Case& c : cases) {
        writeBytes(dir / "aircraft.cfg", c.bytes);
        Lines lines;
        EXPECT_TRUE(gf_readExtTextFileToStringVector(dir / "aircraft.cfg", lines)) << c.name;
        EXPECT_EQ(lines, expected) << c.name;
    }
}

TEST(TextFile, EmptyAndMissingFiles)
{
    TempDir dir;
    writeBytes(dir / "empty", "");
    Lines lines;
    // An empty file is read with success and gives no lines, while a missing one is a failure.
    // TextFile::readLines below does not make that difference: it returns null for both.
    EXPECT_TRUE(gf_readExtTextFileToStringVector(dir / "empty", lines));
    EXPECT_TRUE(lines.empty());
    EXPECT_FALSE(gf_readExtTextFileToStringVector(dir / "missing", lines));
    EXPECT_FALSE(gf_readLinesByEncoding(FileEncoding::Unicode, dir / "missing", lines));
    EXPECT_FALSE(gf_readLinesByEncoding(FileEncoding::ANSI, dir / "missing", lines));

    EXPECT_EQ(TextFile(dir / "missing").readLines(1), nullptr);
    EXPECT_EQ(TextFile(dir / "empty").readLines(1), nullptr);
    writeBytes(dir / "codes.txt", "A;B\r\nC\r\n");
    TextFile file(dir / "codes.txt");
    const Lines* read = file.readLines(512);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(*read, (Lines{"A;B", "C"}));
    // The argument is the number of lines to make room for: two lines are read, yet the capacity
    // is at least 512.
    EXPECT_GE(file.lines.capacity(), 512u);
}

TEST(TextFile, InvalidUtf16StopsWithFailureAndStatusLine)
{
    TempDir dir;
    std::u16string text = u"good\nbad ";
    // The lone surrogate is appended as a number because C++ does not allow it as an escape in a
    // literal. The line break after it is not a low surrogate, so the pair stays incomplete.
    text += static_cast<char16_t>(0xD800); // unpaired surrogate
    text += u"\nnever";
    writeBytes(dir / "bad.cfg", utf16(text, true));
    std::vector<std::string> statuses;
    zor::ScopedHook status(g_statusLineHook, [&](const std::string& s, bool) { statuses.push_back(s); });

    Lines lines;
    EXPECT_FALSE(gf_readExtTextFileToStringVector(dir / "bad.cfg", lines));
    // Lines before the bad one are kept although the call fails, and reading stops there: "never"
    // is not reached. A caller that ignores the result works with a shortened file.
    EXPECT_EQ(lines, Lines{"good"});
    ASSERT_EQ(statuses.size(), 1u);
    EXPECT_EQ(statuses[0], "conversion from error from utf16 to utf8, code: 1113");
}

TEST(TextFile, NonAsciiPathIsOpened)
{
    TempDir dir;
    // u8path takes the bytes as UTF-8 whatever the locale is.
    const fs::path file = dir / fs::u8path("Zürich ÆØÅ.txt");
    writeBytes(file, "x\n");
    Lines lines;
    EXPECT_TRUE(gf_readExtTextFileToStringVector(file, lines));
    EXPECT_EQ(lines, Lines{"x"});
}

TEST(TextFile, WriteTextFileUsesCrlfAndReplacesWhole)
{
    TempDir dir;
    writeBytes(dir / "out.txt", "old content that is longer");
    // The single "\n" inside the text is written as CRLF, and the last argument adds one more CRLF
    // at the end.
    EXPECT_TRUE(gf_writeTextFile("a\nb", dir / "out.txt", true));
    EXPECT_EQ(readBytes(dir / "out.txt"), "a\r\nb\r\n");
    EXPECT_TRUE(gf_writeTextFile("c", dir / "out.txt", false));
    // The new text is shorter than what was there, so any leftover tail would show up here.
    EXPECT_EQ(readBytes(dir / "out.txt"), "c");
    EXPECT_FALSE(fs::exists(dir / "out.txt.tmp"));
    EXPECT_FALSE(gf_writeTextFile("c", dir / "no" / "such" / "out.txt", false));
}

TEST(TextFile, SaveXmlAndCountFiles)
{
    TempDir dir;
    pugi::xml_document doc;
    doc.append_child("parameters").append_child("parameter").append_attribute("name").set_value("LOG");
    EXPECT_TRUE(gf_saveXml(doc, dir / "p.xml"));
    pugi::xml_document back;
    ASSERT_TRUE(back.load_file((dir / "p.xml").c_str()));
    EXPECT_STREQ(back.child("parameters").child("parameter").attribute("name").value(), "LOG");
    // A missing parent folder is not created; saving just fails.
    EXPECT_FALSE(gf_saveXml(doc, dir / "no" / "p.xml"));

    EXPECT_EQ(gf_countFiles(dir / "missing"), 0);
    fs::create_directory(dir / "sub");
    writeBytes(dir / "sub" / "inner", "");
    fs::create_symlink(dir / "p.xml", dir / "link.xml");
    fs::create_symlink(dir / "gone", dir / "dangling");
    // The folder itself and the file inside it are not counted, so the count does not go down into
    // subfolders. A link counts when its target is a file, which leaves out the dangling one.
    EXPECT_EQ(gf_countFiles(dir.path()), 2); // p.xml and the link to it
}

TEST(TextFile, XmlAttributeReaders)
{
    pugi::xml_document doc;
    // pugixml accepts the doubled attribute s, and the lookup then returns the first one.
    ASSERT_TRUE(doc.load_string("<r a='Yes' b='true' c='1' d='no' e='0' f='' s='text' s='second'/>"));
    const pugi::xml_node r = doc.child("r");
    for (const char* name : {"a", "b", "c"})
        EXPECT_TRUE(gf_attributeBool(r, name)) << name;
    for (const char* name : {"d", "e", "f", "missing"})
        EXPECT_FALSE(gf_attributeBool(r, name)) << name;
    EXPECT_EQ(gf_attributeString(r, "s"), "text");
    EXPECT_EQ(gf_attributeString(r, "S"), "");
    // An empty node behaves like a missing attribute, so callers need no check of their own before
    // they read.
    EXPECT_EQ(gf_attributeString(pugi::xml_node(), "s"), "");
    EXPECT_FALSE(gf_attributeBool(pugi::xml_node(), "a"));
}
