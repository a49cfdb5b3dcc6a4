// The soak run's figures: written only under TVNK_SOAK_STATUS, one line a minute of main-loop time
// with the cycle times of that minute.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "foundation/clock.h"
#include "platform/simconnect/sim_control.h"
#include "shell/soak_report.h"
#include "tests/support/foundation_tempdir.h"

using namespace std::chrono_literals;

namespace {

// Cycles of the given work every 10 ms of the fake clock, for the given time.
void runCycles(zor::FakeClock& clock, std::chrono::milliseconds work, std::chrono::seconds span)
{
    for (auto t = 0ms; t < span; t += 10ms) {
        gf_soakCycleDone(work);
        clock.advance(10ms);
    }
}

TEST(SoakReport, AMinuteOfCyclesGivesOneLineWithItsTimesAndOverruns)
{
    simstandin::reset();
    tvnk_test::TempDir dir;
    const std::filesystem::path file = dir / "status.txt";
    zor::FakeClock clock;
    zor::ScopedClock scoped(clock);

    ::unsetenv("TVNK_SOAK_STATUS");
    gf_resetSoakReport();
    runCycles(clock, 2ms, 61s);
    EXPECT_FALSE(std::filesystem::exists(file)) << "written without the variable";

    ::setenv("TVNK_SOAK_STATUS", file.c_str(), 1);
    gf_resetSoakReport();
    runCycles(clock, 2ms, 30s);
    gf_soakCycleDone(25ms);  // one overrun
    clock.advance(10ms);
    runCycles(clock, 2ms, 29s);
    EXPECT_FALSE(std::filesystem::exists(file));  // 60 s not yet full
    runCycles(clock, 2ms, 2s);
    ::unsetenv("TVNK_SOAK_STATUS");
    gf_resetSoakReport();

    const std::string text = tvnk_test::readBytes(file);
    EXPECT_NE(text.find("minute=1 live=0 static=0 acts_in_sim=0 objects=0 cycles=6001 mean_share=0.2004 "
                        "max_share=2.5000 overruns=1 lasting_difference_seconds=0\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find('\n'), text.size() - 1) << "one line expected: " << text;
}

} // namespace
