/*
 * Checks the order and equality of livery records, then the XML file that stores a scan. Writer
 * and reader both work on the global g_liveries: the writer saves that list, and the reader
 * replaces its contents with the records of the file. Most reader tests write the XML by hand to
 * control exactly what is parsed. A file that yields no records ends in a UserErrorException whose
 * text starts with the error code.
 */
#include "liveries/livery_data.h"
#include "liveries/livery_file.h"

#include "foundation/errors.h"
#include "tests/liveries/livery_fixture.h"

#include <iterator>

namespace {

using tvnk_test::readBytes;
using tvnk_test::writeBytes;

class LiveryFileTest : public LiveryTest {
protected:
    static std::string scannedFile() { return g_liveriesScannedFile.string(); }
    static void writeFile(const std::string& text) { writeBytes(g_liveriesScannedFile, text); }
    // Meta data with author, version and date, put in front of hand-written sections so that a
    // test varies only the part it is about.
    static const std::string& meta()
    {
        static const std::string text = "<meta><info name=\"author\" value=\"a\"/><info name=\"version\" value=\"1\"/>"
                                        "<info name=\"date\" value=\"d\"/></meta>\n";
        return text;
    }
    // The error code and text the reader throws, or 0 and "".
    static std::pair<int, std::string> readError()
    {
        try {
            lf_readLiveriesScanned();
        } catch (const zor::UserErrorException& e) {
            // std::stoi stops at the first non-digit, so "533: ..." gives 533. A text without a
            // leading number would make it throw and fail the test.
            return {std::stoi(e.what()), e.what()};
        }
        return {0, ""};
    }
};

} // namespace

TEST(LiveryData, OrderAndEquality)
{
    // Takes its arguments in the order in which they are compared, registration before title; the
    // constructor has them the other way round.
    const auto make = [](const char* airl, const char* type, const char* atcid, const char* title, int prio = 1,
                         bool cargo = false) { return LiveryData(airl, type, title, atcid, prio, cargo); };
    // Each row sorts strictly before the next one.
    const LiveryData ordered[] = {make("KLM", "B738", "", "Z title"),  make("KLM", "B738", "PH-AAA", "B"),
                                  make("KLM", "B738", "PH-AAA", "C"),   make("KLM", "B738", "PH-AAB", "A"),
                                  make("KLM", "B739", "", "A"),         make("KLMX", "A320", "", "A"),
                                  make("KLM\xE9", "A320", "", "A"),     make("TUI", "", "", "")};
    // Neighbours are compared in both directions. Airline comes first, so KLM with B739 precedes
    // KLMX with A320; an equal airline and type leave it to the registration, then the title. KLMX
    // before KLM\xE9 shows that bytes compare as unsigned, since 0xE9 would be negative in a
    // signed char.
    for (std::size_t i = 0; i + 1 < std::size(ordered); ++i) {
        EXPECT_TRUE(ordered[i] < ordered[i + 1]) << i;
        EXPECT_FALSE(ordered[i + 1] < ordered[i]) << i;
        EXPECT_FALSE(ordered[i] == ordered[i + 1]) << i;
    }
    // prio takes no part in either; cargo only in equality.
    EXPECT_TRUE(make("KLM", "B738", "", "T", 1) == make("KLM", "B738", "", "T", 7));
    EXPECT_FALSE(make("KLM", "B738", "", "T", 1) < make("KLM", "B738", "", "T", 7));
    // Two records that differ only in cargo are unequal, yet neither sorts before the other, so
    // equality cannot be derived from the order.
    EXPECT_FALSE(make("KLM", "B738", "", "T", 1, false) == make("KLM", "B738", "", "T", 1, true));
    EXPECT_FALSE(make("KLM", "B738", "", "T", 1, false) < make("KLM", "B738", "", "T", 1, true));
}

TEST_F(LiveryFileTest, RoundTripKeepsEveryRecordAndZeroesPrio)
{
    // The lone byte 0xE9 is not valid UTF-8, and the next title holds a four-byte sequence; both
    // must come back byte for byte.
    const std::string ansi = "Caf\xE9 Air";
    const std::string nonBmp = "Smile \xF0\x9F\x98\x80 Air";
    // The title holds the characters that XML has to escape in text or attributes.
    g_liveries.emplace_back("AAL", "A321", "American & <Friends> \"quoted\" 'single'", "", 3, false);
    g_liveries.emplace_back("DHL", "B752", "DHL cargo", "D-ALEA", 2, true);
    g_liveries.emplace_back("KLM", "B738", ansi, "PH-BXA", 1, false);
    g_liveries.emplace_back("ZZZ", "C172", nonBmp, "", 10, true);
    lf_writeLiveriesScanned();
    EXPECT_TRUE(logHas("\"" + scannedFile() + "\" saved"));
    EXPECT_TRUE(logHas("4 liveries in " + scannedFile()));

    std::list<LiveryData> written;
    // Moves the records out without copying, which leaves g_liveries empty for the reader and
    // keeps the originals for the comparison.
    written.splice(written.end(), g_liveries);
    lf_readLiveriesScanned();
    ASSERT_EQ(g_liveries.size(), written.size());
    auto w = written.begin();
    for (const LiveryData& r : g_liveries) {
        EXPECT_TRUE(r == *w) << r.title;
        EXPECT_EQ(r.title, w->title);
        // The priority is not stored in the file, so 3, 2, 1 and 10 all come back as 0. The
        // equality above ignores it, hence the separate check.
        EXPECT_EQ(r.prio, 0);
        ++w;
    }
    EXPECT_TRUE(logHas("No scan done, 4 liveries read from " + scannedFile()));
    EXPECT_FALSE(logText().find("meta data incorrect?") != std::string::npos);
}

TEST_F(LiveryFileTest, WrittenTextHoldsMetaThenLiveriesWithAttributesInOrder)
{
    g_liveries.emplace_back("DHL", "B752", "Cargo one", "D-ALEA", 2, true);
    g_liveries.emplace_back("KLM", "B738", "Plain", "", 1, false);
    lf_writeLiveriesScanned();
    const std::string text = readBytes(g_liveriesScannedFile);
    const auto meta = text.find("<meta>");
    const auto liveries = text.find("<liveries>");
    // npos is the largest value of its type, so a missing <liveries> would pass the less-than
    // checks below; both positions are therefore asserted first.
    ASSERT_NE(meta, std::string::npos);
    ASSERT_NE(liveries, std::string::npos);
    EXPECT_LT(meta, liveries);
    EXPECT_LT(text.find("</meta>"), liveries);  // two top-level elements, no common root
    // cargo is written only when true and atcid only when not empty, as the two lines show.
    EXPECT_NE(text.find("<liv airl=\"DHL\" type=\"B752\" cargo=\"true\" title=\"Cargo one\" atcid=\"D-ALEA\" />"),
              std::string::npos);
    EXPECT_NE(text.find("<liv airl=\"KLM\" type=\"B738\" title=\"Plain\" />"), std::string::npos);
}

TEST_F(LiveryFileTest, EmptyListWritesAndLogsNothing)
{
    // Drops the lines logged during set-up, so that an empty log proves the writer added none.
    clearLog();
    lf_writeLiveriesScanned();
    EXPECT_FALSE(std::filesystem::exists(g_liveriesScannedFile));
    EXPECT_TRUE(logLines().empty());
}

TEST_F(LiveryFileTest, FailedSaveStillLogsTheCount)
{
    // With its folder gone the file cannot be created. The count line must follow all the same,
    // and it has no singular form: "1 liveries".
    std::filesystem::remove_all("output");
    g_liveries.emplace_back("KLM", "B738", "Plain", "", 1, false);
    lf_writeLiveriesScanned();
    EXPECT_TRUE(logHas("could not save to \"" + scannedFile() + "\""));
    EXPECT_TRUE(logHas("1 liveries in " + scannedFile()));
}

TEST_F(LiveryFileTest, CargoAttributeValues)
{
    // The first character decides: 1, t, T, y and Y mean true. A leading blank, as in " true",
    // therefore gives false, as do an empty value and a missing attribute.
    const std::pair<const char*, bool> cases[] = {
        {" cargo=\"1\"", true},    {" cargo=\"true\"", true}, {" cargo=\"T\"", true},   {" cargo=\"yes\"", true},
        {" cargo=\"Y\"", true},    {" cargo=\"0\"", false},   {" cargo=\"false\"", false}, {" cargo=\"\"", false},
        {" cargo=\" true\"", false}, {"", false}};
    for (const auto& [attribute, cargo] : cases) {
        writeFile(meta() + "<liveries><liv airl=\"A\" type=\"T\"" + std::string(attribute) + " title=\"x\"/></liveries>");
        lf_readLiveriesScanned();
        // The list is not cleared between rounds, so a size of 1 also shows that a read discards
        // the records of the one before.
        ASSERT_EQ(g_liveries.size(), 1u);
        EXPECT_EQ(g_liveries.front().cargo, cargo) << attribute;
    }
}

TEST_F(LiveryFileTest, ReaderTakesLivChildrenInFileOrderAndIgnoresTheRest)
{
    // Mixes in an unknown attribute, a foreign element and a second <liveries> section, none of
    // which may add a record or stop the reading.
    writeFile(meta() + "<liveries><liv airl=\"ZZZ\" type=\"C172\" title=\"b\" extra=\"x\"/><other/>"
                       "<liv title=\"only title\"/><liv airl=\"AAL\" type=\"A321\" title=\"a\" atcid=\"N1\"/>"
                       "</liveries><liveries><liv title=\"second section\"/></liveries>");
    lf_readLiveriesScanned();
    ASSERT_EQ(g_liveries.size(), 3u);
    auto it = g_liveries.begin();
    EXPECT_TRUE(*it++ == LiveryData("ZZZ", "C172", "b", "", 0, false));
    // Missing attributes become empty texts; a record with nothing but a title is still accepted.
    EXPECT_TRUE(*it++ == LiveryData("", "", "only title", "", 0, false));
    EXPECT_TRUE(*it++ == LiveryData("AAL", "A321", "a", "N1", 0, false));
}

TEST_F(LiveryFileTest, BrokenFilesThrowAndLeaveTheListEmpty)
{
    const std::string path = scannedFile();
    // Malformed XML gives the same code 51 and "not found" text as a missing file. Code 52 needs
    // the section to be absent at top level, so one nested under <root> does not count. Code 533
    // means a section without <liv> children; <live> does not pass for one.
    const struct {
        const char* name;
        std::string text;  // "<none>": no file
        int code;
        std::string message;
    } cases[] = {
        {"missing", "<none>", 51, "51: File " + path + " not found"},
        {"malformed", meta() + "<liveries><liv title=\"x\"></liveries>", 51, "51: File " + path + " not found"},
        {"nested", meta() + "<root><liveries><liv title=\"x\"/></liveries></root>", 52,
         "52: " + path + " does not contain a <liveries> section"},
        {"empty", meta() + "<liveries></liveries>", 533, "533: " + path + " does not contain liveries"},
        {"no liv", meta() + "<liveries><live title=\"x\"/></liveries>", 533,
         "533: " + path + " does not contain liveries"},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(g_liveriesScannedFile);
        if (c.text != "<none>")
            writeFile(c.text);
        // A leftover record shows that the list is emptied even when the read fails.
        g_liveries.emplace_back("OLD", "B738", "left over", "", 1, false);
        const auto [code, message] = readError();
        EXPECT_EQ(code, c.code) << c.name;
        EXPECT_EQ(message, c.message) << c.name;
        EXPECT_TRUE(g_liveries.empty()) << c.name;
    }
}

TEST_F(LiveryFileTest, IncompleteMetaIsLoggedAndTheRecordsAreRead)
{
    writeFile("<meta><info name=\"author\" value=\"a\"/></meta>\n<liveries><liv airl=\"A\" type=\"T\" title=\"x\"/>"
              "</liveries>");
    lf_readLiveriesScanned();
    EXPECT_EQ(g_liveries.size(), 1u);
    // Searches the raw log, because logHas would need the text to run up to the end of a line.
    EXPECT_NE(logText().find("meta data incorrect?"), std::string::npos);
}
