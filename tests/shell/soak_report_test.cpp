// The soak run's figures: written only under TVNK_SOAK_STATUS, one line a minute of main-loop time
// with the cycle times of that minute.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <vector>
#include <filesystem>
#include <string>

#include "foundation/clock.h"
#include "platform/simconnect/sim_control.h"
#include "shell/soak_report.h"
#include "tests/support/foundation_tempdir.h"
#include "traffic/traffic.h"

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

// Creations go out twice a second and each object waits a moment for its act, so objects and
// acts nearly always differ by one or two: only one object without its act (or one act without
// its object) for 5 s counts, once a second from its fifth second on.
TEST(SoakReport, ADifferenceCountsOnlyWhileOneObjectLastsWithoutItsActOrTheOtherWayRound)
{
    struct Case {
        int strayFor;    // seconds an object stays without an act
        int missingFor;  // seconds an act keeps an object the simulator no longer has
        int lasting;     // lasting_difference_seconds of the minute
    } cases[] = {{0, 0, 0}, {4, 4, 0}, {7, 0, 3}, {0, 6, 2}, {7, 8, 7}};
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << "stray " << k.strayFor << " s, missing " << k.missingFor << " s");
        simstandin::reset();
        g_liveActs.clear();
        tvnk_test::TempDir dir;
        const std::filesystem::path file = dir / "status.txt";
        zor::FakeClock clock;
        zor::ScopedClock scoped(clock);
        ::setenv("TVNK_SOAK_STATUS", file.c_str(), 1);
        gf_resetSoakReport();

        auto addObject = [] {
            simstandin::ForeignAircraft a;
            a.atcId = "OBJ";
            return simstandin::addAircraft(a);
        };
        auto addAct = [](uint32_t object) {
            LiveAct act;
            act.id = 0x500000 + static_cast<int32_t>(object);
            act.objectId = static_cast<int32_t>(object);
            g_liveActs.push_back(act);
        };
        std::map<int, std::vector<uint32_t>> matchAt;  // second -> objects that get their act then
        uint32_t missing = 0;
        for (int second = 0; second < 61; ++second) {
            matchAt[second + 2].push_back(addObject());  // the stream: matched 2 s later
            if (second == 10 && k.strayFor > 0)
                matchAt[10 + k.strayFor].push_back(addObject());
            if (second == 30 && k.missingFor > 0) {
                missing = addObject();
                addAct(missing);
                simstandin::removeObjectBySimulator(missing);
            }
            if (missing != 0 && second == 30 + k.missingFor)
                std::erase_if(g_liveActs, [&](const LiveAct& a) { return a.objectId == static_cast<int32_t>(missing); });
            for (uint32_t object : matchAt[second])
                addAct(object);
            runCycles(clock, 1ms, 1s);
        }
        ::unsetenv("TVNK_SOAK_STATUS");
        gf_resetSoakReport();
        g_liveActs.clear();
        const std::string text = tvnk_test::readBytes(file);
        EXPECT_NE(text.find(fmt::format("lasting_difference_seconds={}\n", k.lasting)), std::string::npos) << text;
    }
}

} // namespace
