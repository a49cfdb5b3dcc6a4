#pragma once
// The fixed tables of the code scrambling. Every reader and every writer of the
// program's data files uses these, so the stored forms agree.
#include <array>
#include <string_view>

namespace scramble_tables {

// Plain characters; 64, none of them ',', '+' or white space.
inline constexpr std::string_view kPlain = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz-_";
// Stored characters: a fixed permutation of the plain ones.
inline constexpr std::string_view kStored = "Q7mZ-c2HwLr9TfK0xGb_VnE4sJyA1dUoP8hMiX3tRzW6kCgF5aYlNpejSvOuBqDI";
// Per-position offsets of the registration table, one per character position.
inline constexpr std::array<int, 24> kRegShift = {17, 41, 5, 58, 29, 12, 47, 3, 36, 22, 61, 8,
                                                  50, 27, 14, 39, 2, 55, 31, 19, 44, 10, 63, 25};
// Per-position offsets of the type table (type codes have at most 4 characters).
inline constexpr std::array<int, 4> kTypeShift = {33, 7, 52, 21};
// Airline codes: each plain character becomes two stored ones, the high and the
// low three bits of its plain index, each through its own table per position.
inline constexpr std::array<std::string_view, 3> kAirlHigh = {"KD4pWq9s", "b7RzGx2M", "hT5vNc8J"};
inline constexpr std::array<std::string_view, 3> kAirlLow = {"fY3uLa6E", "P1gXk0Hw", "n4SdQ7mB"};

// Position of a plain character, -1 outside the alphabet.
constexpr int plainIndex(char c)
{
    const auto p = kPlain.find(c);
    return p == std::string_view::npos ? -1 : static_cast<int>(p);
}
constexpr int storedIndex(char c)
{
    const auto p = kStored.find(c);
    return p == std::string_view::npos ? -1 : static_cast<int>(p);
}
// One character through a position's offset; characters outside the alphabet stay.
constexpr char encodeAt(char c, int shift)
{
    const int i = plainIndex(c);
    return i < 0 ? c : kStored[static_cast<std::size_t>((i + shift) % 64)];
}
constexpr char decodeAt(char c, int shift)
{
    const int i = storedIndex(c);
    return i < 0 ? c : kPlain[static_cast<std::size_t>((i + 64 - shift) % 64)];
}

constexpr bool isPermutationOfPlain(std::string_view s)
{
    if (s.size() != kPlain.size())
        return false;
    for (char c : kPlain)
        if (s.find(c) == std::string_view::npos)
            return false;
    return true;
}
static_assert(kPlain.size() == 64 && isPermutationOfPlain(kStored), "stored alphabet must permute the plain one");

} // namespace scramble_tables
