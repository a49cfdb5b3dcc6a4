#pragma once
// The program's random numbers: one Mersenne Twister per thread, seeded on the thread's first
// use from the random device, or from a fixed seed that tests set.
#include <cstdint>
#include <optional>
#include <random>

// The calling thread's engine. Every random choice and shuffle draws from it.
extern thread_local std::mt19937 g_randomEngine;

// Reseeds the calling thread's engine.
void gf_seedRandom(std::uint32_t seed);

// Threads that use their engine for the first time after this call seed it with the given
// value instead of the random device (nullopt: the random device again).
void gf_setNewThreadSeed(std::optional<std::uint32_t> seed);

// value + s * value * percent / 100 with s = -1 or +1 from one draw; value when percent <= 0.
double gf_randomPercent(double value, double percent);
