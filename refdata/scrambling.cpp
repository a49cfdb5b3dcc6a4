/*
 * Turns registrations into their stored form and back, and reads stored airline and type codes.
 * Registrations and types go through one shifted alphabet whose offset depends on the character's
 * position, so decoding needs the whole code from its first character. Airline codes take two
 * stored characters for each plain one.
 */
#include "refdata/scrambling.h"
#include "refdata/scrambling_tables.h"

#include "foundation/log.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <stdexcept>

using namespace scramble_tables;

namespace {

int indexIn(std::string_view table, char c)
{
    const auto p = table.find(c);
    return p == std::string_view::npos ? -1 : static_cast<int>(p);
}

} // namespace

// Lower case is refused with an exception, though the alphabet holds it. Example: 'N' at position
// 0 has plain index 23, plus offset 17 gives 40, stored as 'R'.
std::string gf_encryptRegcode(const std::string& registration)
{
    if (registration.empty())
        return {};
    if (registration.size() == 1 || registration.size() > kRegShift.size())
        gf_logWarning(registration);
    std::string out;
    out.reserve(registration.size());
    for (std::size_t i = 0; i < registration.size(); ++i) {
        const char c = registration[i];
        if (c >= 'a' && c <= 'z') {
            gf_logLine(fmt::format("lower case in regcode encryp {}", registration));
            throw std::runtime_error("regcode encrypt error");
        }
        if (c == '+') {
            out += c;
            continue;
        }
        // at() throws for position 24 and beyond. A '+' does not get here but still uses up its
        // position.
        out += encodeAt(c, kRegShift.at(i));
    }
    return out;
}

std::string gf_decryptRegcode(const std::string& stored)
{
    std::string out;
    out.reserve(stored.size());
    for (std::size_t i = 0; i < stored.size(); ++i) {
        const char c = stored[i];
        if (c == '+') {
            out += c;
            continue;
        }
        out += decodeAt(c, kRegShift.at(i));
    }
    return out;
}

std::string gf_decryptAirl(const std::string& stored)
{
    if (stored.empty())
        return {};
    if (stored.size() == 3) {
        gf_logWarning(fmt::format("Unencrypted airline {} in decrypt airl?", stored));
        return stored;
    }
    if (stored.size() != 6)
        throw std::runtime_error(fmt::format("decrypt airl \"{}\" error", stored));
    std::string out(3, '?');
    for (std::size_t j = 0; j < 3; ++j) {
        const int hi = indexIn(kAirlHigh[j], stored[2 * j]);
        const int lo = indexIn(kAirlLow[j], stored[2 * j + 1]);
        // Two three-bit halves rebuild the plain index: "D3" at the front gives 1 * 8 + 2 = 10, so
        // 'A'. A pair with an unknown character leaves '?'.
        if (hi >= 0 && lo >= 0)
            out[j] = kPlain[static_cast<std::size_t>(hi * 8 + lo)];
    }
    return out;
}

std::string gf_decryptType(const std::string& stored)
{
    // 3 and 4 characters decode whole; any other length gives the first two.
    const std::size_t n = (stored.size() == 3 || stored.size() == 4) ? stored.size()
                                                                     : std::min<std::size_t>(stored.size(), 2);
    std::string out;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
        out += decodeAt(stored[i], kTypeShift[i]);
    return out;
}
