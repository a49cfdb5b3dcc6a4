#include "liveries/livery_matching.h"

#include "foundation/random.h"
#include "liveries/liveries.h"
#include "tests/liveries/livery_fixture.h"
#include "traffic/acts.h"

#include <random>

namespace {

using tvnk_test::buildLiveryCatalogue;

class LiveryPickTest : public LiveryTest {
protected:
    void SetUp() override
    {
        LiveryTest::SetUp();
        buildLiveryCatalogue({{"KLM", "B738", "s1"}, {"KLM", "B738", "s2"}, {"KLM", "B738", "plain"},
                              {"ZZZ", "B738", "generic"}, {"DLH", "A320", "only"}});
        m_candidates = g_paxLiveries.at("KLM").at("B738");
    }
    void makeSpecial(std::initializer_list<const char*> titles)
    {
        for (const char* t : titles)
            g_specialLiveries.push_back(lf_findLiveryTitle(t));
    }
    // The engine's state after the given number of draws from a copy of it.
    static std::mt19937 after(std::mt19937 engine, int draws)
    {
        for (int i = 0; i < draws; ++i)
            engine();
        return engine;
    }

    TitleViews m_candidates;
};

} // namespace

TEST_F(LiveryPickTest, AllSpecialFailsAfterSixDraws)
{
    makeSpecial({"s1", "s2", "plain"});
    gf_seedRandom(99);
    const std::mt19937 start = g_randomEngine;
    AcRecord r;
    lf_pickLivery(r, m_candidates);
    EXPECT_TRUE(r.liveryTitle.empty());
    EXPECT_TRUE(g_randomEngine == after(start, 6));

    // The ladder goes on past the failed try.
    gf_seedRandom(99);
    AcRecord live;
    live.identity.airline = "KLM";
    live.identity.type = "B738";
    live.category = 0;
    gf_matchLiveLivery(live);
    EXPECT_EQ(live.liveryTitle, "generic");
    EXPECT_EQ(g_matchStepCounts[3], 1);
}

TEST_F(LiveryPickTest, OneNonSpecialOfThreeIsChosenAtTheLatestByTheFallback)
{
    makeSpecial({"s1", "s2"});
    int byFallback = 0;
    for (std::uint32_t seed = 1; seed <= 60; ++seed) {
        gf_seedRandom(seed);
        std::mt19937 predict = g_randomEngine;
        // Predicted draws: the first non-special of the six, else all six and no further draw
        // (one gathered candidate).
        int draws = 6;
        for (int i = 0; i < 6; ++i)
            if (m_candidates[static_cast<std::uint32_t>(predict()) % 3] == "plain") {
                draws = i + 1;
                break;
            }
        const std::mt19937 start = g_randomEngine;
        AcRecord r;
        lf_pickLivery(r, m_candidates);
        EXPECT_EQ(r.liveryTitle, "plain") << seed;
        EXPECT_TRUE(g_randomEngine == after(start, draws)) << seed;
        byFallback += draws == 6;
    }
    EXPECT_GT(byFallback, 0);  // the seeds reach the fallback too
}

TEST_F(LiveryPickTest, OneCandidateTakesNoDraw)
{
    gf_seedRandom(5);
    const std::mt19937 start = g_randomEngine;
    AcRecord r;
    lf_pickLivery(r, g_paxLiveries.at("DLH").at("A320"));
    EXPECT_EQ(r.liveryTitle, "only");
    makeSpecial({"only"});
    lf_pickLivery(r, g_paxLiveries.at("DLH").at("A320"));
    EXPECT_TRUE(r.liveryTitle.empty());
    EXPECT_TRUE(g_randomEngine == start);
}

TEST_F(LiveryPickTest, NoSpecialTitlesTakesTheFirstDraw)
{
    gf_seedRandom(11);
    std::mt19937 predict = g_randomEngine;
    const std::string_view expected = m_candidates[static_cast<std::uint32_t>(predict()) % 3];
    AcRecord r;
    lf_pickLivery(r, m_candidates);
    EXPECT_EQ(r.liveryTitle, expected);
    EXPECT_TRUE(g_randomEngine == predict);
    lf_pickLivery(r, {});
    EXPECT_EQ(r.liveryTitle, expected);  // no candidate: nothing changes
}
