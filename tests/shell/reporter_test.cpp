/*
 * Checks how a caught exception becomes an error text, a log line and, for some kinds, a request
 * to exit, and how a stopped reader leads to a restart or an error flag. Table rows throw through
 * one catch-all handler that calls the reporter, and the fixture queues the requested exits, so a
 * test can count them before any runs.
 */
#include <filesystem>
#include <new>
#include <stdexcept>

#include <fmt/format.h>

#include "foundation/errors.h"
#include "shell/app_exit.h"
#include "shell/app_reporter.h"
#include "tests/shell/shell_fixture.h"

namespace {

// An empty `shown` means that only the "mainLoop: " prefix is compared; otherwise the whole text
// must match.
struct ReportCase {
    const char* name;
    std::function<void()> raise;
    std::string shown;
    bool exits;
};

} // namespace

class ReporterTest : public ShellTest {};

TEST_F(ReporterTest, EachKindIsShownAndActedOn)
{
    const std::vector<ReportCase> cases = {
        {"user error", [] { throw zor::UserErrorException(41, "TVNK_P3D must be run from the TVNK_P3D folder!"); },
         "41: TVNK_P3D must be run from the TVNK_P3D folder!", false},
        {"format error", [] { throw fmt::format_error("invalid format string"); },
         "std::format error: invalid format string", false},
        {"bad_alloc", [] { throw std::bad_alloc(); }, "mainLoop: std::bad_alloc", true},
        {"out_of_range", [] { throw std::out_of_range("vector index"); }, "mainLoop: vector index", true},
        {"system error", [] { throw zor::SysErrorException(23, "data base could not be read from on-line?"); },
         "mainLoop: sys error 23: data base could not be read from on-line?", true},
        {"filesystem error",
         [] {
             // The wording of this exception's what() is left to the standard library, so the row
             // gives no exact text.
             throw std::filesystem::filesystem_error("create_directory", std::filesystem::path("output"),
                                                     std::make_error_code(std::errc::permission_denied));
         },
         "", true},
        {"other std::exception", [] { throw std::logic_error("broken invariant"); }, "mainLoop: broken invariant",
         true},
        {"no standard exception", [] { throw 42; }, "Unknown exception", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row starts with no exit under way, whatever the row before it requested.
        g_exiting = 0;
        try {
            c.raise();
        } catch (...) {
            lf_reportException("mainLoop");
        }
        if (!c.shown.empty()) {
            EXPECT_EQ(errorText(), c.shown);
        }
        else {
            // rfind from position 0 can match only at the start, so this is a prefix test.
            EXPECT_EQ(errorText().rfind("mainLoop: ", 0), 0u) << errorText();
        }
        EXPECT_TRUE(logHas("Error " + errorText()));
        EXPECT_EQ(pendingExits(), c.exits ? 1u : 0u);
        if (c.exits) {
            EXPECT_EQ(g_exitReason.load(), static_cast<int>(ExitReason::SYSTEM_ERROR));
        }
        // Empties the queue; otherwise the exits of earlier rows would add up and the next count
        // would be wrong.
        runExits();
    }
}

TEST_F(ReporterTest, OutsideAHandlerDoesNothing)
{
    // No exception is being handled here, so there is nothing to rethrow or show.
    lf_reportException("mainLoop");
    EXPECT_EQ(errorText(), "");
    EXPECT_EQ(pendingExits(), 0u);
}

TEST_F(ReporterTest, ReaderStoppedRestartsOrFlagsTheError)
{
    gf_readerStopped(true, "TrafficReader");
    EXPECT_TRUE(logHas("The TrafficReader has stopped with an error"));
    EXPECT_EQ(pendingExits(), 1u);
    EXPECT_EQ(g_exitReason.load(), static_cast<int>(ExitReason::RESTART));
    // The first exit stays queued and only the flag is cleared, so a count still at 1 below shows
    // that the second call requested no exit.
    g_exiting = 0;
    gf_readerStopped(false);
    EXPECT_EQ(g_readerError.load(), 1);
    EXPECT_EQ(pendingExits(), 1u);
}
