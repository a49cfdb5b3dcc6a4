/*
 * Writes archives with writeArchive and reads them back with Archive, including empty, damaged and
 * non-zip files. An entry is taken from entries() of an open archive and handed back to one of two
 * readers. readAsText returns the whole content and throws on damaged data, while readContent
 * writes to a stream in chunks and reports failure by a result other than 0.
 */
#include "platform/zip/zip_archive.h"
#include "platform/zip/zip_writer.h"
#include "tests/support/temp_work_folder.h"

#include <random>
#include <sstream>

using tvnk::zip::Archive;
using tvnk::zip::WriteEntry;
using tvnk::zip::writeArchive;

class ZipArchiveTest : public TempWorkFolder {};

TEST_F(ZipArchiveTest, ListsEntriesInOrderAndReadsTheirBytes)
{
    // The length is given because the text holds a zero byte; without it the string would end
    // after "a".
    const std::string binary("a\0b\r\nc", 6);
    ASSERT_TRUE(writeArchive("a.zip", {{"folder/", ""}, {"folder/one.txt", "first"}, {"two.bin", binary}}));
    Archive zip;
    ASSERT_TRUE(zip.open("a.zip"));
    const auto entries = zip.entries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].name, "folder/");
    EXPECT_TRUE(entries[0].isDirectory());
    EXPECT_EQ(entries[1].name, "folder/one.txt");
    EXPECT_FALSE(entries[1].isDirectory());
    EXPECT_EQ(zip.readAsText(entries[1]), "first");
    EXPECT_EQ(zip.readAsText(entries[2]), binary);
    EXPECT_EQ(entries[2].size, 6u);

    std::ostringstream out;
    // A chunk size of 2 splits the 6 bytes into three pieces.
    EXPECT_EQ(zip.readContent(entries[2], out, 2), 0);   // several small chunks
    EXPECT_EQ(out.str(), binary);
}

TEST_F(ZipArchiveTest, LargeEntryReadsWhole)
{
    // The 17 extra bytes leave a last chunk that is not full for the usual chunk sizes. The
    // letters set at steps of 997 ('a', 'j', 's' and so on) would show a chunk that is lost or out
    // of place.
    std::string big(3 * 1024 * 1024 + 17, 'x');
    for (std::size_t i = 0; i < big.size(); i += 997)
        big[i] = static_cast<char>('a' + i % 26);
    ASSERT_TRUE(writeArchive("big.zip", {{"big.txt", big}}));
    Archive zip("big.zip");
    ASSERT_TRUE(zip.isOpen());
    const auto e = zip.entries().at(0);
    EXPECT_EQ(zip.readAsText(e), big);
    std::ostringstream out;
    EXPECT_EQ(zip.readContent(e, out), 0);
    EXPECT_EQ(out.str(), big);
}

TEST_F(ZipArchiveTest, EmptyArchiveOpensWithoutEntries)
{
    // An archive without entries is valid, so opening it succeeds, unlike the files in the next
    // test.
    ASSERT_TRUE(writeArchive("empty.zip", {}));
    Archive zip;
    ASSERT_TRUE(zip.open("empty.zip"));
    EXPECT_TRUE(zip.entries().empty());
}

TEST_F(ZipArchiveTest, NonZipAndMissingFilesDoNotOpen)
{
    spit("page.zip", "<html>not found</html>");
    Archive zip;
    EXPECT_FALSE(zip.open("page.zip"));
    EXPECT_FALSE(zip.isOpen());
    EXPECT_FALSE(zip.errorText().empty());
    // The same object is used again after a failed open, and listing it while closed gives an
    // empty list.
    EXPECT_FALSE(zip.open("missing.zip"));
    EXPECT_TRUE(zip.entries().empty());
}

TEST_F(ZipArchiveTest, CorruptEntryDataIsReportedNotReturned)
{
    // The fixed seed gives the same text on each run. Random letters need about 4.7 bits each, so
    // 20000 of them still take more than 11000 bytes compressed, and bytes 200 to 399 lie inside
    // the entry's data.
    std::mt19937 rng(3);
    std::string text;
    for (int i = 0; i < 20000; ++i)
        text += static_cast<char>('a' + rng() % 26);
    ASSERT_TRUE(writeArchive("c.zip", {{"c.txt", text}}));
    // Damage the compressed bytes well inside the entry; the listing still works.
    std::string bytes = slurp("c.zip");
    ASSERT_GT(bytes.size(), 5000u);
    // XOR with a value other than zero changes each byte in this range.
    for (std::size_t i = 200; i < 400; ++i)
        bytes[i] = static_cast<char>(bytes[i] ^ 0x5a);
    spit("c.zip", bytes);
    Archive zip;
    ASSERT_TRUE(zip.open("c.zip"));
    const auto e = zip.entries().at(0);
    EXPECT_THROW(zip.readAsText(e), std::runtime_error);
    std::ostringstream out;
    EXPECT_NE(zip.readContent(e, out), 0);
}
