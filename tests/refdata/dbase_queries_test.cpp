/*
 * Checks the queries over the reference tables: category, half span, registration spelling
 * variants and record lookup. The fixture fills the global tables by hand instead of reading a
 * document, so the expected values follow from a handful of rows. The tables are process-wide, so
 * they are reset before and after each test, and a test may change them freely.
 */
#include "refdata/dbase.h"
#include "refdata/dbase_queries.h"

#include <gtest/gtest.h>

class DbaseQueriesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gf_resetDbase();
        g_validModels = {"A320", "B744", "GLF5", "EC35", "F16", "C172", "A388"};
        g_dbLargeTypes = {"A320", "A388"};
        g_dbHeavyTypes = {"B744", "A388"};  // A388 in two sets: the earlier test decides
        g_dbBuzjetTypes = {"GLF5"};
        g_dbRotorcraftTypes = {"EC35"};
        g_dbHighPerfTypes = {"F16"};
        g_dbIcaoAirlines = {"KLM", "DLH"};
        g_dbHalfSpans = {{"A320", 0.0096}};
        g_avgHalfSpanByCategory[2] = 0.01;
        g_avgHalfSpanByCategory[3] = 0.02;
        // DA-BCE and D-ABCE are both hyphenated spellings of DABCE but name different airlines, so
        // the answer for DABCE shows which variant was tried first. N123AB carries B738, which is
        // missing from g_validModels: a lookup returns the stored type without checking it.
        g_dbase = {{"D-ABCD", {"DLH", "A320", "", false}},
                   {"DA-BCE", {"KLM", "B744", "MPH", true}},
                   {"D-ABCE", {"DLH", "A320", "", false}},
                   {"N123AB", {"AAL", "B738", "", false}},
                   {"PH1", {"PVT", "C172", "", false}},
                   {"PH-ABC", {"PVT", "C172", "", false}},
                   {"EMPT", {"KLM", "", "", false}}};
    }
    void TearDown() override { gf_resetDbase(); }
};

TEST_F(DbaseQueriesTest, CategoryOrderAndValidity)
{
    // C172 is a valid model in no category set and gets 0, the same as the unknown XXXX and the
    // empty type. A result of 0 therefore does not prove that the type is known.
    const std::pair<const char*, int> cases[] = {{"A320", 2}, {"A388", 2}, {"B744", 3}, {"GLF5", 1}, {"EC35", 5},
                                                 {"F16", 4},  {"C172", 0}, {"XXXX", 0}, {"", 0}};
    for (const auto& [type, category] : cases)
        EXPECT_EQ(gf_acCategory(type), category) << type;
    EXPECT_TRUE(gf_isValidModel("C172"));
    EXPECT_FALSE(gf_isValidModel("B738"));
    EXPECT_FALSE(gf_isValidModel(""));
    EXPECT_TRUE(gf_isIcaoAirline("KLM"));
    EXPECT_FALSE(gf_isIcaoAirline("klm"));
    EXPECT_FALSE(gf_isIcaoAirline(""));
}

TEST_F(DbaseQueriesTest, HalfSpanFallsBackToTheCategoryMean)
{
    EXPECT_DOUBLE_EQ(gf_halfSpan("A320"), 0.0096);
    // A388 has no span of its own and counts as category 2, so it gets that mean, 0.01, and not
    // the 0.02 of category 3.
    EXPECT_DOUBLE_EQ(gf_halfSpan("A388"), 0.01);
    EXPECT_DOUBLE_EQ(gf_halfSpan("B744"), 0.02);
    EXPECT_EQ(gf_halfSpan("C172"), 0.0);
    EXPECT_EQ(gf_halfSpan(""), 0.0);
}

TEST_F(DbaseQueriesTest, RegistrationVariants)
{
    using V = std::vector<std::string>;
    // The hyphen is tried after the second character, then after the first, and the bare text
    // comes last. A text that has a hyphen already stays alone, and even the empty text yields one
    // variant, itself.
    const std::pair<const char*, V> cases[] = {
        {"DABCD", {"DA-BCD", "D-ABCD", "DABCD"}},
        {"PHABCD", {"PH-ABCD", "P-HABCD", "PHABCD"}},
        {"N123AB", {"N123AB"}},
        {"D-ABCD", {"D-ABCD"}},
        {"DAB-CD", {"DAB-CD"}},
        {"1234", {"1234"}},
        {"", {""}},
    };
    for (const auto& [reg, variants] : cases)
        EXPECT_EQ(gf_regcodeVariants(reg), variants) << reg;
}

TEST_F(DbaseQueriesTest, LookupTriesTheVariantsInOrder)
{
    EXPECT_EQ(gf_dbaseAirline("DABCD"), "DLH");     // second variant
    EXPECT_EQ(gf_dbaseAirline("D-ABCD"), "DLH");    // itself
    EXPECT_EQ(gf_dbaseAirline("DABCE"), "KLM");     // DA-BCE before D-ABCE
    EXPECT_EQ(gf_dbaseOperator("DABCE"), "MPH");
    EXPECT_EQ(gf_dbaseType("N123AB"), "B738");
    EXPECT_EQ(gf_dbaseType("EMPT"), "");             // found, but without a type
    EXPECT_EQ(gf_dbaseType("ZZZZZ"), "");
    EXPECT_EQ(gf_dbaseAirline(""), "");
    EXPECT_FALSE(gf_dbaseRecord("").has_value());
    EXPECT_FALSE(gf_dbaseRecord("dabcd").has_value());  // case-sensitive
    const auto r = gf_dbaseRecord("DABCE");
    ASSERT_TRUE(r.has_value());
    EXPECT_TRUE(r->cargo);

    std::optional<DbaseRecord> record = DbaseRecord{"X", "Y", "Z", false};
    // A filled record does not prove a hit, since a miss leaves the old content in place. Callers
    // have to go by the returned flag.
    EXPECT_FALSE(gf_dbaseLookup(record, "DABCD"));   // exact form only; the record stays
    EXPECT_EQ(record->airl, "X");
    EXPECT_TRUE(gf_dbaseLookup(record, "D-ABCD"));
    EXPECT_EQ(*record, (DbaseRecord{"DLH", "A320", "", false}));
    std::optional<DbaseRecord> empty;
    EXPECT_TRUE(gf_dbaseLookup(empty, "PH1"));
    EXPECT_EQ(empty->airl, "PVT");
}

TEST_F(DbaseQueriesTest, PrivateRegistrationInsideAText)
{
    EXPECT_EQ(gf_findPrivateRegcode("Cessna 172 PH1 Skyhawk"), "PH1");
    EXPECT_EQ(gf_findPrivateRegcode("Cessna PH-ABC"), "");  // only up to 4 characters count
    EXPECT_EQ(gf_findPrivateRegcode("ph1"), "");
    EXPECT_EQ(gf_findPrivateRegcode("PH"), "");
    // With PH1 gone, the empty key added next is the only PVT row of at most four characters; EMPT
    // is as short but belongs to KLM.
    g_dbase.erase("PH1");
    g_dbase[""] = {"PVT", "", "", false};  // an empty registration occurs in every text
    EXPECT_EQ(gf_findPrivateRegcode("anything"), "");
    EXPECT_EQ(gf_findPrivateRegcode(""), "");
}
