#pragma once
// Scripted flights through the parser, the engine and the link into the stand-in
// simulator, around a park airport with one stand facing east at the airport's
// reference point: the act's phases cycle by cycle, the object's events and its trace.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/replay_driver.h"
#include "tools/rtserver/rt_scripted.h"
#include "scripted_fixture.h"

namespace phase_scenario {

using scripted::kElevation;
using scripted::kLat;
using scripted::kLon;
using scripted::kT0;
constexpr double kStandHeadingDeg = 90;
constexpr double kStandRadiusNm = 0.02;
constexpr double kStaticCg = 8;

}  // namespace phase_scenario

class PhaseScenario : public ScriptedTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Plays the flights from the start time on.
    void start(std::vector<rtsim::ScriptedFlight> flights);
    // Runs until the RealTraffic time (seconds after the start), calling `each` after every cycle.
    void runTo(double rtSeconds, const std::function<void()>& each = {});
    // The act of a flight in the simulator, or null.
    const LiveAct* act(const rtsim::ScriptedFlight& flight) const;
    // What the run saw of the act of one flight, cycle by cycle.
    struct Seen {
        struct Event {
            int32_t cycle, phase;
            std::string word;  // "FLAPS_SET 16383"
        };
        std::vector<std::pair<int32_t, int32_t>> phases;  // (cycle, phase) at each change
        std::vector<Event> events;
        std::vector<std::pair<int32_t, std::vector<double>>> controls;  // definition 401 at each change
        std::vector<int32_t> phaseList() const;
        // The words of the events of these names (a light set is "LIGHTS" with its seven
        // states: "LIGHTS 1111110"), from a cycle on.
        std::vector<std::string> words(const std::vector<std::string>& names, int32_t fromCycle = 0) const;
        int32_t firstCycle(int32_t phase) const;  // -1 when never
    };
    // Runs on, recording what the act of the flight does; `each` sees it after every cycle.
    void runWatching(const rtsim::ScriptedFlight& flight, double rtSeconds, Seen& seen,
                     const std::function<void(const LiveAct&)>& each = {});
    // The object made for a callsign.
    std::optional<DWORD> objectOf(const std::string& callsign) const;
    // "FLAPS_SET 16383" … of the object, only of the given names when some are given.
    std::vector<std::string> eventsOf(DWORD objectId, const std::vector<std::string>& names = {}) const;
    // No NaN, no step beyond the speed, never below the ground.
    void checkTrace(DWORD objectId, double maxKnots) const;

    rtsim::ScriptedTraffic m_traffic;
    std::optional<tvnk_test::ReplayDriver> m_driver;
};
