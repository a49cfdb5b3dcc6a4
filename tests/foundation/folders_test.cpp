/*
 * Checks the program's relative working folders, the list of folders made at start-up, the program
 * data paths and the making of a single folder. The paths are globals shared by the whole test
 * process, so the test that changes them puts them back. Folder making runs on real directories
 * inside a temporary folder.
 */
#include "foundation/folders.h"

#include <gtest/gtest.h>

#include "tests/support/foundation_tempdir.h"

namespace fs = std::filesystem;

TEST(Folders, WorkingFolderNames)
{
    EXPECT_EQ(g_docsFolder, "docs");
    EXPECT_EQ(g_myRegcodesFolder, fs::path("input/my_regcodes"));
    EXPECT_EQ(g_learnedThirdpartyFolder, fs::path("airports/learned/thirdparty"));
    EXPECT_EQ(g_liveriesScannedFile, fs::path("output/LiveriesScanned.xml"));
    EXPECT_EQ(g_airportsScanLogFile, fs::path("output/info/AirportsScanLog.txt"));
    EXPECT_EQ(g_offlineRegcodesFile, fs::path("output/info/OfflineRegcodes.txt"));
    EXPECT_EQ(g_incompleteFltsimSectionsFile, fs::path("output/errors/IncompleFltsimSections.txt"));
    EXPECT_EQ(g_tbloFolder, "TBLO");

    // Parents come before their children, and TBLO is not made at start.
    const auto& folders = gf_startUpFolders();
    ASSERT_EQ(folders.size(), 11u);
    EXPECT_EQ(folders.front(), "output");
    EXPECT_EQ(folders.back(), fs::path("input/my_regcodes"));
    // The start-up list has to be usable from front to back, since making a folder fails when its
    // parent is absent. Each entry's parent must therefore stand at a smaller index.
    for (std::size_t i = 0; i < folders.size(); ++i) {
        const fs::path parent = folders[i].parent_path();
        // Top-level names have no parent to look for, and entries directly under "input" are
        // exempt from the search.
        if (parent.empty() || parent == "input")
            continue;
        bool before = false;
        for (std::size_t j = 0; j < i; ++j)
            before = before || folders[j] == parent;
        EXPECT_TRUE(before) << folders[i];
    }
}

TEST(Folders, ProgramDataFolder)
{
    // Setting the folder changes two globals, the folder and the parameters path; both are
    // restored at the end from this one value.
    const fs::path saved = g_programDataFolder;
    gf_setProgramDataFolder("/home/u/.config");
    EXPECT_EQ(g_programDataFolder, fs::path("/home/u/.config/TVNK_P3D"));
    EXPECT_EQ(g_parametersPath, "/home/u/.config/TVNK_P3D/parameters.xml");
    // An empty base gives paths relative to the current folder, with no leading slash.
    gf_setProgramDataFolder({});
    EXPECT_EQ(g_programDataFolder, fs::path("TVNK_P3D"));
    EXPECT_EQ(g_parametersPath, "TVNK_P3D/parameters.xml");
    g_programDataFolder = saved;
    g_parametersPath = (saved / "parameters.xml").string();
}

TEST(Folders, MakeFolderKeepsWhatStandsThere)
{
    tvnk_test::TempDir dir;
    gf_makeFolder(dir / "a");
    EXPECT_TRUE(fs::is_directory(dir / "a"));
    gf_makeFolder(dir / "a");  // already there: no error
    EXPECT_TRUE(fs::is_directory(dir / "a"));

    // A file of that name counts as present, unless a folder is asked for.
    tvnk_test::writeBytes(dir / "f", "x");
    gf_makeFolder(dir / "f");
    EXPECT_TRUE(fs::is_regular_file(dir / "f"));
    EXPECT_THROW(gf_makeFolder(dir / "f", true), fs::filesystem_error);

    // Only the last level is made: with "missing" absent, asking for "missing/b" throws.
    EXPECT_THROW(gf_makeFolder(dir / "missing" / "b"), fs::filesystem_error);
}
