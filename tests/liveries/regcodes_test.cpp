/*
 * Checks how registration codes are read from user text files, from the AIG file and from the
 * scanned liveries, and how they are merged into g_regcodeMap. The fixture runs a local DistServer
 * and points the download base at it, so the AIG file can be fetched only when a test has called
 * serve(). User files go into g_myRegcodesFolder through userFile(). The first tests call the
 * single readers; the later ones run the whole chain, in which a later source replaces the codes
 * of an earlier one.
 */
#include "liveries/regcodes.h"

#include "foundation/folders.h"
#include "liveries/liveries.h"
#include "refdata/downloads.h"
#include "tests/liveries/scan_fixture.h"
#include "tests/support/aig_regcodes_builder.h"
#include "tests/support/livery_catalogue_builder.h"
#include "tools/distserver/dist_server.h"

namespace fs = std::filesystem;
using namespace tvnk_test;

namespace {

// Flattens entries for comparison: title, colon, each code with a comma, then "#" if special, and
// a semicolon. A special "Title A" with PH-BXA becomes "Title A:PH-BXA,#;", and no entries give an
// empty string.
std::string describe(const RegcodeEntries& entries)
{
    std::string out;
    for (const RegcodeEntry& e : entries) {
        out += e.title + ":";
        for (const std::string& reg : e.regs)
            out += reg + ",";
        out += e.special ? "#;" : ";";
    }
    return out;
}

// Expects CRLF after each line, the last one included, since the position moves on from the line
// break just found.
std::vector<std::string> lines(const fs::path& file)
{
    std::vector<std::string> out;
    std::string text = readBytes(file), line;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find("\r\n", at);
        out.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return out;
}

} // namespace

class RegcodesTest : public LiveryScanTest {
protected:
    void SetUp() override
    {
        LiveryScanTest::SetUp();
        resetLiveryIndexAndMatching();
        g_offlineRegcodeLines.clear();
        // Lands below dir() because the base SetUp has already changed the working folder.
        fs::create_directories("served");
        m_server = std::make_unique<distserver::DistServer>(dir() / "served");
        ASSERT_GT(m_server->start(), 0);
        gf_setDownloadBase(m_server->baseUrl());
    }
    void TearDown() override
    {
        // Undone in reverse order: the download base is dropped while the server still exists, and
        // the base class comes last because it leaves the working folder.
        gf_setDownloadBase("");
        m_server.reset();
        g_offlineRegcodeLines.clear();
        resetLiveryIndexAndMatching();
        LiveryScanTest::TearDown();
    }
    // The assertion ends only this helper, not the calling test, but it still marks the test as
    // failed.
    static void serve(const std::vector<AigLivery>& liveries)
    {
        ASSERT_TRUE(writeAigRegcodesZip("served/AIG-regcodes.zip", aigRegcodesXml(liveries)));
    }
    static void userFile(const std::string& name, const std::string& text)
    {
        fs::create_directories(g_myRegcodesFolder);
        writeBytes(g_myRegcodesFolder / name, text);
    }

    std::unique_ptr<distserver::DistServer> m_server;
};

TEST_F(RegcodesTest, LinesOfAUserFile)
{
    // entries is the result in the form describe() gives; ok is the flag the reader leaves, which
    // starts as true.
    struct Case {
        const char* line;
        const char* entries;
        bool ok;
    };
    // A single code makes the entry special by itself, whereas several need "#" as third field;
    // other text there changes nothing. Codes come out sorted. In a list, a code that is too short
    // is dropped and clears ok, so "AB, ABC" keeps ABC, while "AB" alone is accepted.
    const Case cases[] = {
        {"", "", true},
        {"   ", "", true},
        {"Title A", "Title A:;", true},
        {"Title A ;", "Title A:;", true},
        {"Title A ; PH-BXA", "Title A:PH-BXA,#;", true},
        {"Title A ; PH-BXB , PH-BXA", "Title A:PH-BXA,PH-BXB,;", true},
        {"Title A ; PH-BXB,PH-BXA ; #", "Title A:PH-BXA,PH-BXB,#;", true},
        {"Title A ; PH-BXB,PH-BXA ; x", "Title A:PH-BXA,PH-BXB,;", true},
        {"Title A ; PH-BXA ; anything", "Title A:PH-BXA,#;", true},
        {"Title A ; AB", "Title A:AB,#;", true},
        {"Title A ; ABCDEFGHIJKLM", "", false},
        {"Title A ; AB, ABC", "Title A:ABC,;", false},
        {"Title A ; AB, C", "", false},
        {"Title A ; ; x", "", true},
        {"a;b;c;d", "", false},
        {"Title A ; PH-BXA, PH-BXA", "", false}, // one code, but the field is longer than 12
    };
    for (const Case& c : cases) {
        // Fresh for each row, so neither entries nor a cleared flag carry over into the next.
        RegcodeEntries entries;
        bool ok = true;
        lf_readRegcodeLine("my.txt", entries, ok, c.line);
        EXPECT_EQ(describe(entries), c.entries) << c.line;
        EXPECT_EQ(ok, c.ok) << c.line;
    }
    EXPECT_TRUE(logHas("===> wrong regcode length \"ABCDEFGHIJKLM\" in my.txt"));
    EXPECT_TRUE(logHas("===> wrong regcode length \"AB\" in my.txt"));
    // The row with an empty code field logs this but keeps ok true, so it does not count as an
    // error.
    EXPECT_TRUE(logHas("===> my.txt ; regs empty? "));
    EXPECT_TRUE(logHas("===> my.txt: wrong format \"a;b;c;d\""));
}

TEST_F(RegcodesTest, OnlyTextFilesDirectlyInTheFolderAreRead)
{
    // One file ends its line with CRLF and the other with LF; neither may leave a trace in the
    // title.
    userFile("a.txt", "Title A\r\n");
    userFile("b.TXT", "Title B ; PH-BXA\n");
    userFile("c.csv", "Title C\n");
    userFile("sub/d.txt", "Title D\n");
    RegcodeEntries entries;
    EXPECT_TRUE(lf_readRegcodeFolder(g_myRegcodesFolder, entries));
    std::vector<std::string> titles;
    for (const RegcodeEntry& e : entries)
        titles.push_back(e.title);
    // The order in which a folder lists its files is not fixed.
    std::sort(titles.begin(), titles.end());
    EXPECT_EQ(titles, (std::vector<std::string>{"Title A", "Title B"}));
    EXPECT_TRUE(logHas("2 liveries read"));
    EXPECT_FALSE(logHas("1 liverie read")) << "one count after the last file";
    EXPECT_FALSE(lf_readRegcodeFolder("input/none", entries));
    // Only the start of the message is compared, because the rest is the text of the system error.
    EXPECT_EQ(logCount("===> Error in reading regcode file input/none, what: "), 1u);
}

TEST_F(RegcodesTest, AigFileIsUnscrambledAndKeptAsCopies)
{
    const std::string tooLong(25, 'A');
    std::string xml = aigRegcodesXml({{"Special", {"PH-BXA"}, "Yes"},
                                      {"Plain", {"PH-BXC", "PH-BXB"}, "no"},
                                      {"", {"PH-BXD"}, "1"},
                                      {"Unused", {}, ""},
                                      {"Long", {tooLong}, "", true}});
    writeBytes(g_aigRegcodesFile, xml);
    RegcodeEntries entries;
    ASSERT_TRUE(lf_readAigRegcodes(g_aigRegcodesFile, entries));
    // Five liveries go in and four come out: the one without a title is dropped. "Long" loses its
    // 25-character code but stays, and "no" does not make "Plain" special.
    EXPECT_EQ(describe(entries), "Special:PH-BXA,#;Plain:PH-BXB,PH-BXC,;Unused:;Long:;");
    EXPECT_TRUE(logHas("===> regcode " + tooLong + " of \"Long\" skipped: too long"));
    EXPECT_TRUE(logHas("4 liveries read"));
    EXPECT_TRUE(fs::exists("input/AIG-regcodes0.xml"));
    writeBytes(g_aigRegcodesFile, "not xml <");
    EXPECT_FALSE(lf_readAigRegcodes(g_aigRegcodesFile, entries));
    EXPECT_TRUE(logHas("===> Failed to load " + g_aigRegcodesFile.string()));
}

TEST_F(RegcodesTest, DontUseTitlesComeFromBothSources)
{
    // A title without codes is one not to use; a title with a code must stay off the list,
    // whichever source it comes from.
    serve({{"AIG unwanted", {}, ""}, {"AIG coded", {"PH-BXA"}, ""}});
    userFile("mine.txt", "Mine unwanted\nMine coded ; PH-BXB\nbad;line;with;four\n");
    lf_readDontUseTitles();
    EXPECT_EQ(g_dontUseTitles, (std::vector<std::string>{"AIG unwanted", "Mine unwanted"}));
    EXPECT_TRUE(lf_isDontUseTitle("Mine unwanted"));
    // The downloaded file is removed once it has been read.
    EXPECT_FALSE(fs::exists(g_aigRegcodesFile));
    EXPECT_TRUE(logHas("1 don't use title read"));
    EXPECT_TRUE(logHas("1 don't use title read from files in " + g_myRegcodesFolder.string()));
    // The line with four fields causes this message, but the good lines of the same file still
    // count.
    EXPECT_EQ(g_offlineRegcodeLines,
              std::vector<std::string>{"There were errors in processing the regcode files in folder \"" +
                                       g_myRegcodesFolder.string() + "\", see the Log.txt"});
}

TEST_F(RegcodesTest, ANotServedFileLeavesTheTitlesAlone)
{
    lf_readDontUseTitles();
    EXPECT_TRUE(g_dontUseTitles.empty());
    EXPECT_TRUE(logHas("===> reading " + g_aigRegcodesFile.string() + " failed?"));
}

TEST_F(RegcodesTest, InlineThenAigThenUserFilesWithTheLaterWinning)
{
    // KLM A and KLM B claim the same code, and among in-line codes the first keeps it. KLM D has
    // none and gets one from the user file.
    buildLiveryCatalogue({{"KLM", "B738", "KLM A", "PH-BXA"},
                          {"KLM", "B738", "KLM B", "PH-BXA"},
                          {"KLM", "B738", "KLM C", "PH-BXC"},
                          {"KLM", "B738", "KLM D"}});
    for (const char* title : {"KLM A", "KLM B", "KLM C"})
        g_liveries.emplace_back("KLM", "B738", title, std::string(title) == "KLM C" ? "PH-BXC" : "PH-BXA", 1, false);
    // Absent from the catalogue, so its code is reported as not available instead of being used.
    g_liveries.emplace_back("DLH", "A320", "Not installed", "D-AIZZ", 1, false);
    lf_checkInlineRegcodes();
    EXPECT_EQ(lines(g_inlineRegcodesFile), (std::vector<std::string>{"PH-BXA \"KLM B\" => already in use by \"KLM A\"",
                                                                      "==> [DLH A320] D-AIZZ \"Not installed\" not available?"}));
    EXPECT_TRUE(logHas("2 in-line regcode clashes, see \"" + g_inlineRegcodesFile.string() + "\""));
    // The scan list is empty from here on, and PH-BXA must still lead to KLM A at the end.
    g_liveries.clear();

    // The AIG file takes PH-BXC from KLM C and adds PH-BXD, both for KLM B; the user file then
    // moves PH-BXD to KLM D. "Unknown" is not in the catalogue, so PH-BXE never enters the map.
    serve({{"KLM B", {"PH-BXC", "PH-BXD"}, "1"}, {"Unknown", {"PH-BXE"}, ""}});
    userFile("mine.txt", "KLM D ; PH-BXD\n");
    lf_processRegcodeFiles();
    EXPECT_EQ(g_regcodeMap.at("PH-BXA"), "KLM A");
    EXPECT_EQ(g_regcodeMap.at("PH-BXC"), "KLM B");
    EXPECT_EQ(g_regcodeMap.at("PH-BXD"), "KLM D");
    EXPECT_EQ(g_regcodeMap.count("PH-BXE"), 0u);
    EXPECT_EQ(lines(g_offlineRegcodesFile),
              (std::vector<std::string>{"Processing file " + g_aigRegcodesFile.string(),
                                        "   regcode PH-BXC for \"KLM B\", instead of the same for \"KLM C\"",
                                        "1 new regcode added, 1 regcode replaced, 1 regcode defined as special",
                                        "Processing files in " + g_myRegcodesFolder.string(),
                                        "   regcode PH-BXD for \"KLM D\", instead of the same for \"KLM B\"",
                                        "0 new regcodes added, 1 regcode replaced, 1 regcode defined as special"}));
    // KLM B is special by its "1", KLM D because it has a single code. The list holds views, so
    // the titles must outlive it.
    EXPECT_EQ(g_specialLiveries, (std::vector<std::string_view>{"KLM B", "KLM D"}));
    EXPECT_TRUE(logHas("2 special liveries"));
    EXPECT_FALSE(fs::exists(g_aigRegcodesFile));
    EXPECT_TRUE(g_offlineRegcodeLines.empty());
}

TEST_F(RegcodesTest, WithoutSourcesThereIsNoResultFile)
{
    // An old result must disappear even when there is nothing new to write.
    writeBytes("output/info/OfflineRegcodes.txt", "old\r\n");
    m_server->setFault("AIG-regcodes.zip", distserver::Fault::Missing);
    lf_processRegcodeFiles();
    EXPECT_FALSE(fs::exists(g_offlineRegcodesFile));
    EXPECT_TRUE(logHas("===> reading AIG-regcodes failed?"));
    lf_checkInlineRegcodes();
    EXPECT_FALSE(fs::exists(g_inlineRegcodesFile));
}

TEST_F(RegcodesTest, AFailingUserFileShowsOnTheStatusLine)
{
    buildLiveryCatalogue({{"KLM", "B738", "KLM A"}});
    // AB is too short for a list and raises the error, while PH-BXA from the same line is still
    // used.
    userFile("mine.txt", "KLM A ; AB, PH-BXA\n");
    lf_processRegcodeFolder();
    EXPECT_EQ(g_regcodeMap.at("PH-BXA"), "KLM A");
    EXPECT_EQ(statusText(), std::string{"There were errors in processing the regcode files in folder \"" +
                                                 g_myRegcodesFolder.string() + "\", see the Log.txt"});
}
