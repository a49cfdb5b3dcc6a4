/*
 * Runs gf_rewriteFile and gf_saveXml against real files in a temporary folder. New content goes
 * through a RewriteSink into a neighbour file with ".tmp" added to the name, and a rename then
 * puts it in place of the target. The tests watch that path from inside through g_rewriteChunkHook
 * and afterwards through the bytes, the mode and the absence of the temporary.
 */
#include "foundation/safe_rewrite.h"

#include <sys/stat.h>

#include <stdexcept>

#include <gtest/gtest.h>

#include "foundation/text_file.h"
#include "tests/support/foundation_tempdir.h"

namespace fs = std::filesystem;
using tvnk_test::readBytes;
using tvnk_test::TempDir;
using tvnk_test::writeBytes;

TEST(SafeRewrite, ReplacesTheFileKeepingItsModeAndReportsEachChunk)
{
    TempDir dir;
    const fs::path file = dir / "data.xml";
    writeBytes(file, "old");
    ::chmod(file.c_str(), 0600);
    std::vector<std::size_t> seen;
    // The second argument is the running total, not the size of the chunk: writes of 2 and 3 bytes
    // report 2 and then 5.
    zor::ScopedHook<decltype(g_rewriteChunkHook)> seam(g_rewriteChunkHook, [&](const fs::path& p, std::size_t n) {
        EXPECT_EQ(p, dir / "data.xml.tmp");
        EXPECT_EQ(readBytes(file), "old");  // the old file stays until the rename
        seen.push_back(n);
    });
    EXPECT_TRUE(gf_rewriteFile(file, [](RewriteSink& sink) { return sink.write("ab", 2) && sink.write("cde", 3); }));
    EXPECT_EQ(readBytes(file), "abcde");
    EXPECT_EQ(seen, (std::vector<std::size_t>{2, 5}));
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_FALSE(fs::exists(dir / "data.xml.tmp"));
}

TEST(SafeRewrite, FailureLeavesTheOldFileAndNoTemporary)
{
    TempDir dir;
    const fs::path file = dir / "data.txt";
    writeBytes(file, "old");
    // A stale temporary must neither block the next run nor survive it, even when that run fails.
    writeBytes(dir / "data.txt.tmp", "left over from a killed run");
    // The producer gives up half-way.
    EXPECT_FALSE(gf_rewriteFile(file, [](RewriteSink& sink) { return sink.write("new", 3) && false; }));
    EXPECT_EQ(readBytes(file), "old");
    EXPECT_FALSE(fs::exists(dir / "data.txt.tmp"));
    // The producer throws: the error goes on to the caller, the half-written copy does not stay.
    EXPECT_THROW(gf_rewriteFile(file,
                                [](RewriteSink& sink) -> bool {
                                    sink.write("new", 3);
                                    throw std::runtime_error("no more");
                                }),
                 std::runtime_error);
    EXPECT_EQ(readBytes(file), "old");
    EXPECT_FALSE(fs::exists(dir / "data.txt.tmp"));
    // A folder that does not exist, and a target that is a folder (the rename fails).
    EXPECT_FALSE(gf_rewriteFile(dir / "none" / "x", [](RewriteSink&) { return true; }));
    fs::create_directory(dir / "folder");
    writeBytes(dir / "folder" / "inside", "x");
    // A plain file cannot be renamed over a directory, so this failure comes after the temporary
    // has been written in full and still has to remove it.
    EXPECT_FALSE(gf_rewriteFile(dir / "folder", [](RewriteSink& sink) { return sink.write("y", 1); }));
    EXPECT_FALSE(fs::exists(dir / "folder.tmp"));
    EXPECT_TRUE(fs::is_directory(dir / "folder"));
}

TEST(SafeRewrite, XmlSavesAsPugixmlDoesAndNewFilesGetTheDefaultMode)
{
    TempDir dir;
    pugi::xml_document doc;
    doc.append_child("a").append_attribute("b").set_value("c");
    // pugixml's own save is the reference for both bytes and mode. Comparing with it, not with a
    // fixed mode, keeps the test independent of the umask it runs under.
    ASSERT_TRUE(doc.save_file((dir / "plain.xml").c_str()));
    ASSERT_TRUE(gf_saveXml(doc, dir / "safe.xml"));
    EXPECT_EQ(readBytes(dir / "safe.xml"), readBytes(dir / "plain.xml"));
    struct stat a {}, b {};
    ASSERT_EQ(::stat((dir / "safe.xml").c_str(), &a), 0);
    ASSERT_EQ(::stat((dir / "plain.xml").c_str(), &b), 0);
    EXPECT_EQ(a.st_mode, b.st_mode);
}
