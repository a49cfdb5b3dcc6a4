// The park-airport list: the file's line forms, the my_thirdparty additions, the rewrite of the
// front airport's line and its serialisation between the three threads that change it.
#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include <fmt/format.h>

#include "parking/park_airport_list.h"
#include "refdata/airports.h"
#include "shell/ui_status_lines.h"
#include "tests/parking/parking_fixture.h"

namespace fs = std::filesystem;

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// Copies code and stand of each entry, in list order, while the lock is held, so that a test
// compares a snapshot and the lock is free again on return. Coordinates and distance are left out.
Entries entries()
{
    std::lock_guard lock(g_parkAirportMutex);
    Entries result;
    for (const ParkAirport& p : g_parkAirports)
        result.emplace_back(p.icao, p.reservedStand);
    return result;
}

// Replaces the known airports. The codes are sorted first, so g_airports ends up in code order
// whatever order the caller used: D000, appended after KJFK in the thread test, still comes before
// EDDF. Latitudes step by 0.01, which gives each airport its own position (the third lies at
// 50.02).
void setAirports(std::vector<std::string> codes)
{
    std::sort(codes.begin(), codes.end());
    g_airports.clear();
    for (std::size_t i = 0; i < codes.size(); ++i)
        g_airports.push_back(Airport{codes[i], "", 50.0 + 0.01 * double(i), 8.0, 300});
}

// The search resumes one character after the last hit, so overlapping hits count too: "aa" occurs
// twice in "aaa".
int occurrences(const std::string& text, const std::string& part)
{
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

} // namespace

class ParkAirportListTest : public ParkingTest {
protected:
    void SetUp() override
    {
        ParkingTest::SetUp();
        gf_clearError();
        // These are the codes a reading accepts unless a test sets its own list; ZZZZ and XXXX
        // below are unknown because they are missing here.
        setAirports({"EDDF", "EGLL", "KJFK"});
        std::lock_guard lock(g_parkAirportMutex);
        g_parkAirports.clear();
    }
    void TearDown() override
    {
        {
            // The inner block gives the lock back before the resets that follow.
            std::lock_guard lock(g_parkAirportMutex);
            g_parkAirports.clear();
        }
        gf_resetAirports();
        ParkingTest::TearDown();
    }
    // Pushes a new entry without looking for an older one of the same airport, and does not touch
    // the file. The front matters because gf_writeMyParkAirports writes the line of whichever
    // airport stands there.
    static void setFront(const std::string& icao, const std::string& stand)
    {
        std::lock_guard lock(g_parkAirportMutex);
        g_parkAirports.push_front(ParkAirport{icao, stand, 0, 0, 0});
    }
};

// A line with a wrong form or a repeated airport is logged and skipped but the reading still
// succeeds, whereas an unknown code makes it return false. In both cases the good lines are kept,
// as with EGLL,B2 between eddf and XXXX.
TEST_F(ParkAirportListTest, LineFormsOfTheFile)
{
    struct Case {
        const char* name;
        const char* file; // nullptr: no file
        Entries expected;
        bool ok;
        // Lines that must occur, not the whole log: an empty list checks nothing.
        std::vector<std::string> logLines;
    };
    const std::vector<Case> cases = {
        {"blanks around code and stand", " EDDF , A12 \n", {{"EDDF", "A12"}}, true,
         {"1 park airport read from \"my_park_airports.txt\""}},
        {"trailing comma is one token", "EDDF,\n\tEGLL\t\n", {{"EDDF", ""}, {"EGLL", ""}}, true,
         {"2 park airports read from \"my_park_airports.txt\""}},
        {"three tokens", "a,b,c\nEDDF\n", {{"EDDF", ""}}, true,
         {"===> my_park_airports.txt:a,b,c wrong syntax, skipped"}},
        {"other letter case is unknown", "eddf\nEGLL,B2\nXXXX\n", {{"EGLL", "B2"}}, false,
         {"airport eddf is unknown", "airport XXXX is unknown"}},
        {"double keeps the first", "EDDF,A1\nEDDF,B2\n", {{"EDDF", "A1"}}, true,
         {"===> my_park_airports.txt:EDDF double, skipped"}},
        {"CRLF and empty lines", "EDDF,A12\r\n\r\n , \r\nKJFK\r\n", {{"EDDF", "A12"}, {"KJFK", ""}}, true, {}},
        {"no file", nullptr, {}, true, {(g_myParkAirportsFile.string() + " not found")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the row that has no file would read the one left by the row before it.
        fs::remove(g_myParkAirportsFile);
        if (c.file)
            spit(g_myParkAirportsFile, c.file);
        gf_clearError();
        // The log grows over all rows, so only the text added from here on is searched; an earlier
        // row's message cannot satisfy a later one.
        const std::size_t logStart = logText().size();
        EXPECT_EQ(lf_readMyParkAirports(), c.ok);
        EXPECT_EQ(entries(), c.expected);
        const std::string log = logText().substr(logStart);
        for (const std::string& line : c.logLines)
            EXPECT_NE(log.find(line + "\r\n"), std::string::npos) << line << "\n" << log;
    }
}

// Of the files made here only EDDF leads to an addition, and to one, although it has both an xml
// and a txt file. EGLL is already listed and keeps its stand C3, and ZZZZ is no known airport,
// which here does not make the reading fail.
TEST_F(ParkAirportListTest, ThirdpartyFilesAddEachListedAirportOnce)
{
    spit(g_myParkAirportsFile, "EGLL,C3\n");
    for (const char* name : {"EDDF.xml", "EDDF.txt", "EGLL.xml", "ZZZZ.xml", "KJFK.cache.xml"})
        spit(g_myThirdpartyFolder / name, "x");
    fs::create_directory(g_myThirdpartyFolder / "KJFK");

    EXPECT_TRUE(lf_readMyParkAirports());
    // Only the last extension goes: "KJFK.cache" is no airport, nor is the folder KJFK.
    EXPECT_EQ(entries(), (Entries{{"EGLL", "C3"}, {"EDDF", ""}}));
    EXPECT_TRUE(logHas("1 park airport added from my_thirdparty folder(-s) "));
    EXPECT_TRUE(lf_isParkAirportListed("EDDF"));
    EXPECT_FALSE(lf_isParkAirportListed("eddf"));

    // A missing folder stops the reading; what was read stays.
    fs::remove_all(g_myThirdpartyFolder);
    EXPECT_FALSE(lf_readMyParkAirports());
    // EDDF, which came from the folder in the first reading, is gone: the list was built anew from
    // the file.
    EXPECT_EQ(entries(), (Entries{{"EGLL", "C3"}}));
    EXPECT_NE(logText().find("===> lf_readMyParkAirports "), std::string::npos);
}

TEST_F(ParkAirportListTest, ManyAirportsWarnOnce)
{
    std::vector<std::string> codes;
    std::string file;
    // The padding makes each code five characters long, Q0000 to Q3000, so each line of the file
    // takes six with its line feed.
    for (int i = 0; i < 3001; ++i) {
        codes.push_back(fmt::format("Q{:04}", i));
        file += codes.back() + "\n";
    }
    setAirports(codes);
    spit(g_myParkAirportsFile, file);
    EXPECT_TRUE(lf_readMyParkAirports());
    EXPECT_EQ(entries().size(), 3001u);
    const std::string log = logText();
    EXPECT_EQ(occurrences(log, "Warning: There are (3001)"), 1) << log;
    EXPECT_NE(log.find("3001 park airports read from"), std::string::npos);

    codes.pop_back();
    // Cuts the last line, "Q3000" and its line feed, which leaves 3000 airports.
    file = file.substr(0, file.size() - 6);
    setAirports(codes);
    spit(g_myParkAirportsFile, file);
    EXPECT_TRUE(lf_readMyParkAirports());
    // The whole log is counted, so the total stays at 1 only if the reading of 3000 airports adds
    // no warning to that of 3001.
    EXPECT_EQ(occurrences(logText(), "Warning: There are ("), 1);
}

// An airport already in the file has its first line replaced in place, and the other lines keep
// their order. A new one causes sorting and drops repeats. Line ends become CRLF either way. An
// emptied stand leaves its comma ("EDDF,"), while a new entry without a stand has none ("EDDF").
TEST_F(ParkAirportListTest, WritingRewritesTheFrontAirportsLine)
{
    struct Case {
        const char* name;
        const char* before; // nullptr: no file
        std::pair<std::string, std::string> front;
        std::string after;
        std::string logLine;
    };
    const std::vector<Case> cases = {
        {"stand added", "EDDF\nEGLL\n", {"EDDF", "A12"}, "EDDF,A12\r\nEGLL\r\n",
         "my_park_airports.txt:EDDF,A12 updated stand"},
        {"stand emptied", " EDDF , A12 \r\n", {"EDDF", ""}, "EDDF,\r\n", "my_park_airports.txt:EDDF, updated stand"},
        {"only the first line of the airport", "EDDF,B1\nEDDF,B2\n", {"EDDF", "A12"}, "EDDF,A12\r\nEDDF,B2\r\n",
         "my_park_airports.txt:EDDF,A12 updated stand"},
        {"new entry sorted, repeats gone", "KJFK\r\nEGLL\r\nEGLL\r\n", {"EDDF", ""}, "EDDF\r\nEGLL\r\nKJFK\r\n",
         "my_park_airports.txt:EDDF new entry"},
        {"missing file created", nullptr, {"EDDF", "A12"}, "EDDF,A12\r\n", "my_park_airports.txt created with EDDF,A12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(g_myParkAirportsFile);
        if (c.before)
            spit(g_myParkAirportsFile, c.before);
        // The list is not cleared between rows; the entries of earlier rows stay behind this one
        // and must not influence the written line.
        setFront(c.front.first, c.front.second);
        gf_writeMyParkAirports();
        EXPECT_EQ(slurp(g_myParkAirportsFile), c.after);
        EXPECT_TRUE(logHas(c.logLine)) << logText();
    }
}

TEST_F(ParkAirportListTest, RefusedWriteLeavesTheOldFileWhole)
{
    spit(g_myParkAirportsFile, "EDDF\nEGLL\n");
    // The rewrite's temporary file cannot be made where a folder of its name stands.
    fs::create_directory(g_myParkAirportsFile.string() + ".tmp");
    setFront("EDDF", "A12");
    gf_writeMyParkAirports();
    // The bare line feeds are part of the check, as a rewrite would have turned them into CRLF.
    EXPECT_EQ(slurp(g_myParkAirportsFile), "EDDF\nEGLL\n");
    EXPECT_TRUE(logHas("===> " + g_myParkAirportsFile.string() + " could not be written")) << logText();
}

TEST_F(ParkAirportListTest, NewDestinationWritesOnlyWhenItInserts)
{
    spit(g_myParkAirportsFile, "EGLL,C3\nKJFK\n");
    ASSERT_TRUE(lf_readMyParkAirports());

    gf_newDestination("KJFK", 40.6, -73.8);
    EXPECT_EQ(entries(), (Entries{{"KJFK", ""}, {"EGLL", "C3"}}));
    // KJFK was already listed, so it only moved to the front. The file still has its bare line
    // feeds, which shows that it was not written.
    EXPECT_EQ(slurp(g_myParkAirportsFile), "EGLL,C3\nKJFK\n");

    gf_newDestination("EDDF", 50.03, 8.57);
    EXPECT_EQ(entries(), (Entries{{"EDDF", ""}, {"KJFK", ""}, {"EGLL", "C3"}}));
    ParkAirport front;
    ASSERT_TRUE(gf_frontParkAirport(front));
    EXPECT_DOUBLE_EQ(front.latitude, 50.03);
    EXPECT_DOUBLE_EQ(front.longitude, 8.57);
    // The list has the newest destination first, but the file is sorted by code.
    EXPECT_EQ(slurp(g_myParkAirportsFile), "EDDF\r\nEGLL,C3\r\nKJFK\r\n");
}

// The window thread inserting destinations, a simulator-link-like thread recording stands of the
// front airport, and the main loop measuring, sorting and re-reading, all at once.
class ParkAirportListThreads : public ParkAirportListTest {};

// Each thread changes the list or the file in its own way. Once they have ended, the file is read
// again and must hold each inserted airport and, for each airport given a stand, the last one
// recorded.
TEST_F(ParkAirportListThreads, ConcurrentWritersLoseNoUpdate)
{
    constexpr int kRounds = 25;
    std::vector<std::string> codes = {"EDDF", "EGLL", "KJFK"};
    for (int i = 0; i < kRounds; ++i)
        codes.push_back(fmt::format("D{:03}", i));
    // The D codes must be known before the threads start, since an unknown code in the file would
    // make a reading return false.
    setAirports(codes);
    spit(g_myParkAirportsFile, "EDDF,A1\nEGLL\n");
    ASSERT_TRUE(lf_readMyParkAirports());

    std::map<std::string, std::string> lastStand; // written by the link thread under the lock
    std::vector<bool> readOk;

    std::thread window([&] {
        for (int i = 0; i < kRounds; ++i)
            gf_newDestination(fmt::format("D{:03}", i), 1.0, 2.0);
    });
    std::thread link([&] {
        for (int i = 0; i < kRounds; ++i) {
            // The lock covers the change and the writing together. If it were released in between,
            // another thread could put a different airport in front, and the stand just recorded
            // would not reach the file.
            std::lock_guard lock(g_parkAirportMutex);
            ParkAirport& front = g_parkAirports.front();
            front.reservedStand = fmt::format("S{}", i);
            lastStand[front.icao] = front.reservedStand;
            gf_writeMyParkAirports();
        }
    });
    for (int round = 0; round < kRounds; ++round) {
        {
            std::lock_guard lock(g_parkAirportMutex);
            int k = 0;
            // Shuffles the list so that the front airport changes between rounds: in round 0 the
            // first entry gets 0 and stays in front, in round 4 it gets 4 while the second gets (7
            // + 4) % 11 = 0 and overtakes it.
            for (ParkAirport& p : g_parkAirports)
                p.distanceNm = double((k++ * 7 + round) % 11);
            g_parkAirports.sort([](const ParkAirport& a, const ParkAirport& b) { return a.distanceNm < b.distanceNm; });
        }
        // Results are only collected here and checked after the joins. A fatal assertion returning
        // while a thread is still joinable would end the whole process through std::terminate.
        readOk.push_back(lf_readMyParkAirports());
    }
    window.join();
    link.join();

    for (std::size_t i = 0; i < readOk.size(); ++i)
        EXPECT_TRUE(readOk[i]) << "round " << i;
    // With the threads gone, this last reading shows what the file holds, not what the list in
    // memory had gathered.
    ASSERT_TRUE(lf_readMyParkAirports());
    std::map<std::string, std::string> inFile;
    for (const auto& [icao, stand] : entries())
        inFile[icao] = stand;
    for (int i = 0; i < kRounds; ++i)
        EXPECT_TRUE(inFile.count(fmt::format("D{:03}", i))) << i;
    for (const auto& [icao, stand] : lastStand)
        EXPECT_EQ(inFile[icao], stand) << icao;
    EXPECT_TRUE(inFile.count("EDDF") && inFile.count("EGLL"));
}
