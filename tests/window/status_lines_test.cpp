/*
 * Checks the lifetime of the status line and the precedence of errors over it. A status remembers
 * the second at which it was set and is cleared by gf_ageStatusLine once 25 seconds have been
 * counted; an error stays until cleared and drops statuses set meanwhile.
 */
#include "shell/ui_display_model.h"
#include "shell/ui_status_lines.h"
#include "tests/window/window_fixture.h"

namespace {

void lf_countSeconds(int n)
{
    for (int i = 0; i < n; ++i) {
        gf_ageStatusLine();
    }
}

}  // namespace

using StatusLine = WindowBaseTest;

TEST_F(StatusLine, StatusLivesTwentyFiveCountedSeconds)
{
    g_mainWindow.displaySeconds = 10;
    gf_setStatus("hello", true);
    EXPECT_EQ(g_mainWindow.statusSecond, 10);
    // Set at 10, the status is still there at 34 and goes at 35, when 35 - 10 reaches 25.
    lf_countSeconds(24);
    EXPECT_EQ(statusText(), "hello");
    lf_countSeconds(1);
    EXPECT_EQ(statusText(), "");
    EXPECT_EQ(g_mainWindow.statusSecond, 0);
    EXPECT_TRUE(logHasLine("hello"));
}

TEST_F(StatusLine, StatusSetBeforeAnySecondCountsFromOne)
{
    gf_setStatus("early", false);
    // statusSecond is 0 when no status shows, so a status set at second 0 is stamped 1 and goes at
    // 26.
    EXPECT_EQ(g_mainWindow.statusSecond, 1);
    lf_countSeconds(25);
    EXPECT_EQ(statusText(), "early");
    lf_countSeconds(1);  // displaySeconds 26
    EXPECT_EQ(statusText(), "");
    EXPECT_FALSE(logHasLine("early"));
}

TEST_F(StatusLine, NewerStatusRestartsTheLifetime)
{
    gf_setStatus("first", false);
    lf_countSeconds(20);
    gf_setStatus("second", false);
    // By now 40 seconds have been counted, well past the end of "first".
    lf_countSeconds(20);
    EXPECT_EQ(statusText(), "second");
    lf_countSeconds(5);
    EXPECT_EQ(statusText(), "");
}

TEST_F(StatusLine, ErrorDropsLaterStatusesAndTheirLogLines)
{
    gf_setStatus("before", false);
    gf_setError("x went wrong");
    EXPECT_EQ(statusText(), "");
    EXPECT_EQ(g_mainWindow.statusSecond, 0);
    gf_setStatus("y", true);
    EXPECT_EQ(statusText(), "");
    EXPECT_EQ(errorText(), "x went wrong");
    lf_countSeconds(60);
    EXPECT_EQ(errorText(), "x went wrong");
    EXPECT_TRUE(logHasLine("Error x went wrong"));
    EXPECT_FALSE(logHasLine("y"));

    gf_setError("z");
    EXPECT_EQ(errorText(), "z");
    gf_clearError();
    EXPECT_EQ(errorText(), "");
    gf_setStatus("after", false);
    EXPECT_EQ(statusText(), "after");
}

TEST_F(StatusLine, ClearingWritesNoLogLineAndClearErrorClearsStatus)
{
    const std::string before = logText();
    gf_setStatus("", true);
    gf_clearStatus();
    EXPECT_EQ(logText(), before);

    gf_setStatus("shown", false);
    gf_clearError();
    EXPECT_EQ(statusText(), "");
}

TEST_F(StatusLine, WritersInvalidateTheStatusLine)
{
    // Discards earlier regions, so the two counted below come from the two writers.
    platform::headless::takeInvalidations();
    gf_setStatus("a", false);
    gf_setError("b");
    const auto regions = platform::headless::takeInvalidations();
    ASSERT_EQ(regions.size(), 2U);
    EXPECT_EQ(regions[0], statusLineRect);
    EXPECT_EQ(regions[1], statusLineRect);
}
