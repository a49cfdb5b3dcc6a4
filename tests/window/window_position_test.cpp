/*
 * Checks how the window position travels between parameters.xml and the window: read and checked
 * when the window opens, written back on saving. A test writes the file first if it needs one,
 * then opens the window and compares its position with the values saved on disk.
 */
#include <fstream>

#include "foundation/clock.h"
#include "foundation/folders.h"
#include "shell/ui_display_model.h"
#include "tests/window/window_fixture.h"

namespace {

// Replaces the whole file, so it then holds just these two settings. Call it before openWindow,
// which reads the position.
void lf_writeParameters(int x, int y)
{
    std::ofstream out(g_parametersPath);
    out << "<?xml version=\"1.0\"?>\n<parameters>\n"
        << "  <parameter name=\"MAIN_WINDOW_X\" value=\"" << x << "\" />\n"
        << "  <parameter name=\"MAIN_WINDOW_Y\" value=\"" << y << "\" />\n"
        << "</parameters>\n";
}

}  // namespace

using WindowPosition = WindowTest;

TEST_F(WindowPosition, NoParametersFileOpensAtTheDefaultAndWritesNothing)
{
    openWindow();
    EXPECT_EQ(platform::windowPosition(), (platform::Point{400, 20}));
    EXPECT_EQ(platform::headless::title(), "TVNK_P3D");
    EXPECT_TRUE(platform::headless::shown());
    EXPECT_TRUE(g_mainWindow.hwnd);
    EXPECT_FALSE(parametersFileExists());
}

// The bounds themselves are out of range: 30000 and -30000 are refused, while 29999 in the next
// test is kept. Here the default is also written to the file, unlike in the test without one.
TEST_F(WindowPosition, StoredPositionOnABoundIsReplacedByTheDefault)
{
    lf_writeParameters(30000, -30000);
    openWindow();
    EXPECT_EQ(platform::windowPosition(), (platform::Point{400, 20}));
    EXPECT_EQ(savedValue("MAIN_WINDOW_X"), "400");
    EXPECT_EQ(savedValue("MAIN_WINDOW_Y"), "20");
}

TEST_F(WindowPosition, StoredPositionInsideTheBoundsIsKept)
{
    lf_writeParameters(29999, 300);
    openWindow();
    EXPECT_EQ(platform::windowPosition(), (platform::Point{29999, 300}));
    EXPECT_EQ(savedValue("MAIN_WINDOW_X"), "29999");
}

// The first save puts 150 and 250 into both the file and the model, which is what the second save
// falls back on.
TEST_F(WindowPosition, SavingAMovedWindowAndAMinimisedOne)
{
    lf_writeParameters(100, 200);
    openWindow();
    platform::headless::moveWindow(150, 250);
    saveWindowPosition();
    EXPECT_EQ(savedValue("MAIN_WINDOW_X"), "150");
    EXPECT_EQ(savedValue("MAIN_WINDOW_Y"), "250");

    // Minimised: the far-off position clamps to the bound and is replaced by the one in memory.
    platform::headless::setIconified(true);
    saveWindowPosition();
    EXPECT_EQ(savedValue("MAIN_WINDOW_X"), "150");
    EXPECT_EQ(savedValue("MAIN_WINDOW_Y"), "250");
    EXPECT_EQ(g_mainWindow.MAIN_WINDOW_X.value(), 150);
}

// initInstance waits for the constructed flag. The sleeps go to the fake clock, which counts 18 of
// them before the call fails without creating a window.
TEST_F(WindowPosition, GivesUpWhenTheModelIsNotReadyInTime)
{
    zor::FakeClock clock;
    zor::ScopedClock useIt(clock);
    g_mainWindow.constructed = false;
    EXPECT_FALSE(initInstance("TVNK_P3D"));
    // A later openWindow in this process needs the flag to be true again.
    g_mainWindow.constructed = true;
    EXPECT_EQ(clock.sleepCount(), 18);
    EXPECT_FALSE(platform::windowExists());
}
