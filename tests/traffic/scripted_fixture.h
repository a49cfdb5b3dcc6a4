#pragma once
// The world of the scripted RealTraffic flights: the stand-in simulator with one
// installed KLM B738 livery, flat terrain at the airport's elevation, the user
// 18 nm north (no collision rule applies) and a 60-nm traffic range.

#include <optional>
#include <string>

#include "engine_fixture.h"
#include "tests/support/scripted_world.h"

namespace scripted {
inline constexpr double kLat = 52.3;
inline constexpr double kLon = 4.76;
inline constexpr double kElevation = -11;
inline constexpr double kT0 = 1797000000;
inline const std::string kTitle = "KLM Boeing 737-800 Scripted";
}  // namespace scripted

class ScriptedTest : public EngineTest {
protected:
    void SetUp() override;
    void TearDown() override;

    std::optional<tvnk_test::ScriptedWorld> m_world;
};
