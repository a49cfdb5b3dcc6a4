/*
 * Gives each thread its own engine, whose first seed comes from a shared fixed value if one is
 * set, else from the random device.
 */
#include "foundation/random.h"

#include <atomic>

namespace {

std::atomic<bool> g_hasNewThreadSeed{false};
std::atomic<std::uint32_t> g_newThreadSeed{0};

std::uint32_t lf_firstSeed()
{
    if (g_hasNewThreadSeed.load())
        return g_newThreadSeed.load();
    std::random_device device;
    return device();
}

} // namespace

thread_local std::mt19937 g_randomEngine{lf_firstSeed()};

void gf_seedRandom(std::uint32_t seed) { g_randomEngine.seed(seed); }

void gf_setNewThreadSeed(std::optional<std::uint32_t> seed)
{
    if (seed) {
        // The value is stored before the flag, so a thread that sees the flag set also sees this
        // seed.
        g_newThreadSeed.store(*seed);
        g_hasNewThreadSeed.store(true);
    } else {
        g_hasNewThreadSeed.store(false);
    }
}

double gf_randomPercent(double value, double percent)
{
    // Written negated so that NaN also returns here, without using up a draw.
    if (!(percent > 0))
        return value;
    const double sign = (g_randomEngine() & 1u) ? 1.0 : -1.0;
    return value + sign * value * percent / 100;
}
