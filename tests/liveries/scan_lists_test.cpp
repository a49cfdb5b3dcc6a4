/*
 * Checks the lists in which a scan collects its problems, the files and log summary written from
 * them, the removal of earlier output and the correction of liveries from the dbase. The lists are
 * globals: the lf_add functions fill them, lf_writeScanSummary writes them out and
 * lf_clearScanLists empties them, which has to happen between two scans.
 */
#include "liveries/scan_lists.h"

#include "foundation/folders.h"
#include "tests/liveries/scan_fixture.h"

namespace fs = std::filesystem;
using namespace tvnk_test;

class ScanListsTest : public LiveryScanTest {};

TEST_F(ScanListsTest, ASummaryWithoutProblemsWritesNoErrorFile)
{
    lf_writeScanSummary();
    // The block is searched as a whole, so "No errors" must stand directly before the information
    // part.
    EXPECT_NE(logText().find("\r\nNo errors\r\n\r\nInformation:\r\n"), std::string::npos);
    EXPECT_FALSE(fs::exists(g_errorsFolder));
}

TEST_F(ScanListsTest, EveryListGoesSortedToItsFileWithItsCount)
{
    lf_addInvalidAirlineCode("XYZ", "b/aircraft.cfg", "[fltsim.1]");
    // The entries are added in reverse order, so that a list written unsorted shows up below.
    lf_addInvalidModelCode("Q1", "b/aircraft.cfg");
    lf_addInvalidModelCode("A1", "a/aircraft.cfg");
    lf_addCodeFix("second fix");
    lf_addCodeFix("first fix");
    lf_addInvalidCfgFile("z");
    lf_addIncompleteSection("b section");
    lf_addIncompleteSection("a section");
    lf_addEmptyCfgFile("y");
    lf_addEmptyCfgFile("x");
    g_conversionLines = {"conv 2", "conv 1"};
    lf_writeScanSummary();
    EXPECT_EQ(readBytes(g_invalidAirlineCodesFile), "XYZ          in b/aircraft.cfg [fltsim.1]\r\n");
    EXPECT_EQ(readBytes(g_invalidAircraftCodesFile), "A1               in a/aircraft.cfg\r\nQ1               in b/aircraft.cfg\r\n");
    // Fixes and conversion lines keep the order in which they were added, unlike the model codes,
    // incomplete sections and empty files, which are sorted.
    EXPECT_EQ(readBytes(g_fixesFile), "second fix\r\nfirst fix\r\n");
    EXPECT_EQ(readBytes(g_invalidAircraftCfgFilesFile), "z\r\n");
    EXPECT_EQ(readBytes(g_incompleteFltsimSectionsFile), "a section\r\nb section\r\n");
    EXPECT_EQ(readBytes(g_aircraftCfgWithNoFltsimSectionFile), "x\r\ny\r\n");
    EXPECT_EQ(readBytes(g_airlineModelConversionsFile), "conv 2\r\nconv 1\r\n");
    const std::string expected = "\r\nErrors:\r\n"
                                 "1 invalid airline code, see output/errors/InvalidAirlineCodes.txt\r\n"
                                 "2 invalid model codes, see output/errors/InvalidAircraftCodes.txt\r\n"
                                 "2 code fixes, see output/errors/Fixes.txt\r\n"
                                 "1 invalid aircraft.cfg files, see output/errors/InvalidAircraftCfgFiles.txt\r\n"
                                 "2 incomplete [fltsim.x] sections, see output/errors/IncompleFltsimSections.txt\r\n"
                                 "\r\nInformation:\r\n"
                                 "2 empty aircraft.cfg files, see output/info/AircraftCfgWithNoFltsimSection.txt\r\n"
                                 "2 liveries updated with real live data from dbase, see output/info/AirlineModelConversions.txt\r\n";
    EXPECT_NE(logText().find(expected), std::string::npos) << logText();
    // The second summary must replace the file: the XYZ line is gone and only the two new codes
    // are in it. Two entries also turn the wording into the plural.
    lf_clearScanLists();
    lf_addInvalidAirlineCode("ABC", "c", "[fltsim.0]");
    lf_addInvalidAirlineCode("ABD", "c", "[fltsim.0]");
    lf_writeScanSummary();
    EXPECT_EQ(readBytes(g_invalidAirlineCodesFile), "ABC          in c [fltsim.0]\r\nABD          in c [fltsim.0]\r\n")
        << "a second scan repeats no line";
    EXPECT_TRUE(logHas("2 invalid airline codes, see output/errors/InvalidAirlineCodes.txt"));
}

TEST_F(ScanListsTest, RemovingThePreviousOutputStopsAtAStrayFile)
{
    fs::create_directories(g_errorsFolder);
    // Pointers, so that the list does not copy the paths.
    for (const fs::path* file : {&g_invalidAirlineCodesFile, &g_fixesFile, &g_inlineRegcodesFile,
                                 &g_liveriesScannedFile, &g_aircraftCfgWithNoFltsimSectionFile,
                                 &g_airlineModelConversionsFile})
        writeBytes(*file, "old");
    lf_removeScanOutputFiles();
    EXPECT_FALSE(fs::exists(g_errorsFolder));
    EXPECT_FALSE(fs::exists(g_liveriesScannedFile));
    // The conversions file is not among those removed, although the other information files listed
    // here are old output too.
    EXPECT_TRUE(fs::exists(g_airlineModelConversionsFile));

    fs::create_directories(g_errorsFolder);
    // The folder is no longer empty after the known files are gone, so removing it fails. That is
    // logged, and the stray file stays.
    writeBytes(g_errorsFolder / "notes.txt", "mine");
    writeBytes(g_fixesFile, "old");
    lf_removeScanOutputFiles();
    EXPECT_EQ(logCount("===> problems with removing previous files: "), 1u);
    EXPECT_FALSE(fs::exists(g_fixesFile));
    EXPECT_TRUE(fs::exists(g_errorsFolder / "notes.txt"));
}

TEST_F(ScanListsTest, DbaseCorrectionTakesCargoOperatorAndType)
{
    DbaseTable table = DbaseTable::sample();
    // A record that differs from the livery in each respect: operator TRA instead of airline KLM,
    // type B739 instead of B738, and cargo set.
    table.records.push_back({"PH-BXB", "KLM", "B739", "TRA", "1"});
    readDbase(table);
    // The code is written without its hyphen and must still find the record PH-BXB.
    LiveryData changed("KLM", "B738", "Changed", "PHBXB", 1, false);
    // Three liveries that must stay as they are: one already agrees with the dbase, one has a code
    // the dbase does not know, and one has no code.
    LiveryData same("KLM", "B738", "Same", "PH-BXA", 1, false);
    LiveryData unknown("KLM", "B738", "Unknown", "PH-QQQ", 1, false);
    LiveryData none("KLM", "B738", "None", "", 1, false);
    for (LiveryData* l : {&changed, &same, &unknown, &none})
        lf_applyDbaseToLivery(*l);
    EXPECT_EQ(changed, LiveryData("TRA", "B739", "Changed", "PHBXB", 1, true));
    EXPECT_EQ(same, LiveryData("KLM", "B738", "Same", "PH-BXA", 1, false));
    // The title is padded to 80 characters: 7 for "Changed" and 73 spaces.
    const std::string title = "Changed" + std::string(73, ' ');
    // One line per changed value, in the order cargo, airline, model. The unchanged liveries add
    // none.
    EXPECT_EQ(g_conversionLines, (std::vector<std::string>{title + " PHBXB cargo false => true",
                                                           title + " PHBXB airl KLM => TRA",
                                                           title + " PHBXB model B738 => B739"}));
}
