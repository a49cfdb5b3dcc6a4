/*
 * Checks the scrambling of registrations, airline codes and aircraft types in the reference
 * document. Random registrations are encoded and decoded again; for airline and type codes the
 * stored form comes from the encoder in the test support. The decoders go by position and by
 * length, so the tests also walk through the positions and the lengths at the edges.
 */
#include "refdata/scrambling.h"
#include "tests/support/dbase_encoder.h"

#include "foundation/log.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

namespace {

// Stored codes stand in comma-separated lists whose tokens are trimmed, so a comma or blank inside
// a code would split or shorten it. Registrations get a separate check below, since a plus sign is
// allowed in them.
bool hasForbidden(const std::string& s)
{
    return s.find_first_of(", \t\r\n+") != std::string::npos;
}

} // namespace

TEST(Scrambling, EmptyTextsStayEmpty)
{
    EXPECT_EQ(gf_encryptRegcode(""), "");
    EXPECT_EQ(gf_decryptRegcode(""), "");
    EXPECT_EQ(gf_decryptAirl(""), "");
    EXPECT_EQ(gf_decryptType(""), "");
}

TEST(Scrambling, RegistrationRoundTripKeepsLengthAndPlus)
{
    // The fixed seed gives the same 2000 registrations in each run, so a failure can be repeated.
    std::mt19937 rng(7);
    const std::string chars = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-+";
    for (int n = 0; n < 2000; ++n) {
        std::string reg;
        // Lengths run from 2 to 24: a single character logs a warning, and 24 is the last position
        // that can be scrambled.
        const std::size_t len = 2 + rng() % 23;
        for (std::size_t i = 0; i < len; ++i)
            reg += chars[rng() % chars.size()];
        const std::string stored = gf_encryptRegcode(reg);
        ASSERT_EQ(stored.size(), reg.size());
        ASSERT_FALSE(stored.find_first_of(", \t\r\n") != std::string::npos) << reg;
        // A plus sign passes through unchanged, and no other character may turn into one.
        for (std::size_t i = 0; i < reg.size(); ++i)
            ASSERT_EQ(stored[i] == '+', reg[i] == '+') << reg;
        ASSERT_EQ(gf_decryptRegcode(stored), reg);
    }
    // The stored form really is scrambled, and differs by position.
    EXPECT_NE(gf_encryptRegcode("AAAA"), "AAAA");
    const std::string s = gf_encryptRegcode("AAAA");
    EXPECT_FALSE(s[0] == s[1] && s[1] == s[2] && s[2] == s[3]);
}

TEST(Scrambling, RegistrationDecoderIsABijectionPerPosition)
{
    const std::string alphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz-_";
    for (std::size_t pos = 0; pos < 24; ++pos) {
        std::set<char> seen;
        for (char c : alphabet) {
            // Leading plus signs decode to themselves and only move the character to the wanted
            // position, so each of the 24 positions is tested alone.
            const std::string stored = std::string(pos, '+') + c;
            const char plain = gf_decryptRegcode(stored).back();
            EXPECT_NE(alphabet.find(plain), std::string::npos);
            seen.insert(plain);
        }
        // All 64 results lie inside the alphabet and differ, so at this position no two stored
        // characters share a plain one.
        EXPECT_EQ(seen.size(), alphabet.size()) << "position " << pos;
    }
}

TEST(Scrambling, RegistrationLimitsAndLowerCase)
{
    EXPECT_NO_THROW(gf_decryptRegcode(std::string(24, 'A')));
    EXPECT_THROW(gf_decryptRegcode(std::string(25, 'A')), std::out_of_range);
    // The limit applies to scrambled characters only: a plus sign at the 25th place needs no
    // decoding and is accepted, while an A there throws.
    EXPECT_EQ(gf_decryptRegcode(std::string(24, 'A') + "+").size(), 25u);
    EXPECT_THROW(gf_encryptRegcode(std::string(25, 'A')), std::out_of_range);
    EXPECT_EQ(gf_encryptRegcode(std::string(24, 'B') + "++").substr(24), "++");
    EXPECT_THROW(gf_encryptRegcode("D-ABCd"), std::runtime_error);
    EXPECT_THROW(gf_encryptRegcode("aBCD"), std::runtime_error);
    EXPECT_EQ(gf_decryptRegcode(gf_encryptRegcode("X")), "X");  // one character: a warning only
}

TEST(Scrambling, AirlineDecoderByLength)
{
    for (const std::string code : {"KLM", "DLH", "PVT", "ZZZ", "A1B", "9XZ"}) {
        const std::string stored = dbaseEncodeAirline(code);
        EXPECT_EQ(stored.size(), 6u);
        EXPECT_FALSE(hasForbidden(stored));
        EXPECT_EQ(gf_decryptAirl(stored), code);
    }
    EXPECT_EQ(gf_decryptAirl("KLM"), "KLM");  // unscrambled: taken with a warning
    // The length alone decides: 0 gives an empty text, 3 is taken as plain, 6 is decoded, and the
    // other lengths tried here throw with the code in the message.
    for (const std::string bad : {"A", "AB", "ABCD", "ABCDE", "ABCDEFG"}) {
        try {
            gf_decryptAirl(bad);
            ADD_FAILURE() << bad;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "decrypt airl \"" + bad + "\" error");
        }
    }
}

TEST(Scrambling, TypeDecoderByLength)
{
    for (const std::string type : {"B738", "A320", "C172", "EC35", "DH8D", "F16", "A3", "B77W"}) {
        const std::string stored = dbaseEncodeType(type);
        EXPECT_EQ(stored.size(), type.size());
        EXPECT_FALSE(hasForbidden(stored));
        EXPECT_EQ(gf_decryptType(stored), type);
    }
    // 2, 5 and more give the first two characters decoded; the rest is not read.
    const std::string two = dbaseEncodeType("A3");
    EXPECT_EQ(gf_decryptType(two + "xyz"), "A3");
    EXPECT_EQ(gf_decryptType(two + "+++++++"), "A3");
    EXPECT_EQ(gf_decryptType("Q").size(), 1u);
    // The encoder refuses five characters, because the decoder would give back only the first two.
    EXPECT_THROW(dbaseEncodeType("B7378"), std::invalid_argument);
}
