#pragma once
// Per-category behaviour of an aircraft, indexed by AcCategory (0 Light .. 5
// Rotorcraft). Read with .at(): a category outside 0..5 throws std::out_of_range,
// which the motion logic catches and turns into a removal.

#include <array>
#include <cstdint>

using CategoryInts = std::array<int32_t, 6>;
using CategoryValues = std::array<double, 6>;

// Given to every act.
inline constexpr CategoryInts k_flareSteps{250, 300, 400, 450, 150, 100};
inline constexpr CategoryInts k_deRotationSteps{250, 300, 350, 450, 150, 100};
inline constexpr CategoryInts k_rotationSteps{100, 200, 200, 250, 100, 100};
inline constexpr CategoryInts k_climbSteps{200, 250, 300, 400, 200, 100};
inline constexpr CategoryValues k_rotationPitchDeg{-9, -8, -6, -5, -6, -20};   // negative is nose up
inline constexpr CategoryValues k_climbPitchDeg{-15, -18, -16.5, -12.5, -20, -30};

// Given to live acts only.
inline constexpr CategoryValues k_turnRateDeg{0.15, 0.10, 0.07, 0.05, 0.10, 0.20};  // per cycle
inline constexpr CategoryValues k_climbCapFeet{0.5, 0.75, 0.6, 0.5, 1.0, 0.75};   // per cycle
inline constexpr CategoryValues k_pushSpeedKnots{5, 4.5, 4, 3, 4.5, 5};

inline constexpr int32_t k_catLight = 0;
inline constexpr int32_t k_catBuzjets = 1;
inline constexpr int32_t k_catLarge = 2;
inline constexpr int32_t k_catHeavy = 3;
inline constexpr int32_t k_catHighPerf = 4;
inline constexpr int32_t k_catRotorcraft = 5;
