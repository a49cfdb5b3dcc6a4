/*
 * Scrambles plain airline and type codes by table lookups that depend on the character's position,
 * rejecting input the tables cannot take.
 */
#include "tests/support/dbase_encoder.h"

#include "refdata/scrambling_tables.h"

#include <stdexcept>

using namespace scramble_tables;

std::string dbaseEncodeAirline(const std::string& plain)
{
    if (plain.size() != 3)
        throw std::invalid_argument("airline code must have 3 characters: " + plain);
    std::string out;
    for (std::size_t j = 0; j < 3; ++j) {
        const int i = plainIndex(plain[j]);
        if (i < 0)
            throw std::invalid_argument("airline character outside the tables: " + plain);
        // The index is split into a group of eight and a place in it, each with its own table for
        // position j: index 19 gives entries 2 and 3.
        out += kAirlHigh[j][static_cast<std::size_t>(i / 8)];
        out += kAirlLow[j][static_cast<std::size_t>(i % 8)];
    }
    return out;
}

std::string dbaseEncodeType(const std::string& plain)
{
    if (plain.size() < 2 || plain.size() > 4)
        throw std::invalid_argument("type code must have 2 to 4 characters: " + plain);
    std::string out;
    for (std::size_t i = 0; i < plain.size(); ++i) {
        if (plainIndex(plain[i]) < 0)
            throw std::invalid_argument("type character outside the tables: " + plain);
        out += encodeAt(plain[i], kTypeShift[i]);
    }
    return out;
}
