/*
 * Checks how a substitute is found for an aircraft type. lf_buildSimilarModels turns the groups of
 * similar types into two tables of installed ones, one overall and one per airline, and the
 * queries read them; where the overall table has no entry, a random installed type of the same
 * category is picked. The queries return references to shared vectors that they shuffle or refill,
 * so the tests compare addresses as well as contents. Groups and liveries have to be set before
 * the build.
 */
#include "refdata/dbase.h"
#include "refdata/similar_types.h"

#include "foundation/identity.h"
#include "foundation/random.h"
#include "liveries/liveries.h"
#include "tests/support/temp_work_folder.h"

#include <algorithm>
#include <map>
#include <set>

using Types = std::vector<std::string>;

// The installed liveries, as the catalogue would answer about them.
class SimilarTypesTest : public TempWorkFolder {
protected:
    void SetUp() override
    {
        TempWorkFolder::SetUp();
        gf_resetDbase();
        gf_resetSimilarModels();
        // The fixed seed makes shuffles and picks repeat from run to run, so the checks for more
        // than one order or pick do not fail by chance.
        gf_seedRandom(1234);
    }
    void TearDown() override
    {
        gf_resetDbase();
        gf_resetSimilarModels();
        // The category tests fill these three lists directly. Left in place, they would turn an
        // expected empty answer in a later test into a pick.
        g_lightTypes.clear();
        g_bizjetTypes.clear();
        g_rotorcraftTypes.clear();
        TempWorkFolder::TearDown();
    }
    void build()
    {
        // The three callbacks answer whether a type is installed at all, whether a given airline
        // has it, and which airlines exist. They stand in for the livery catalogue, so the builder
        // needs no real liveries.
        lf_buildSimilarModels({[this](const std::string& t) { return m_installed.contains(t); },
                               [this](const std::string& a, const std::string& t) {
                                   const auto it = m_byAirline.find(a);
                                   return it != m_byAirline.end() && it->second.contains(t);
                               },
                               [this] { return m_airlines; }});
    }
    // Records the livery for all three answers. An airline is listed once however often it is
    // installed, so a test that wants a repeat adds it to m_airlines itself.
    void install(const std::string& airline, const std::string& type)
    {
        m_installed.insert(type);
        m_byAirline[airline].insert(type);
        if (std::find(m_airlines.begin(), m_airlines.end(), airline) == m_airlines.end())
            m_airlines.push_back(airline);
    }
    // Works on a copy, so the stored vector keeps its shuffled order while the contents are
    // compared.
    static Types sorted(Types v)
    {
        std::sort(v.begin(), v.end());
        return v;
    }

    std::set<std::string> m_installed;
    std::map<std::string, std::set<std::string>> m_byAirline;
    std::vector<std::string> m_airlines;
};

TEST_F(SimilarTypesTest, InstalledSimilarTypesPerGroup)
{
    g_dbSimilarGroups = {{"A", "B", "C"}, {"P", "Q", "R"}};
    install("KLM", "B");
    install("KLM", "C");
    install("DLH", "P");
    build();
    // A type is never listed as similar to itself. With B and C installed, A gets both, while B
    // and C get each other.
    EXPECT_EQ(g_similarInstalled.at("A"), (Types{"B", "C"}));
    EXPECT_EQ(g_similarInstalled.at("B"), (Types{"C"}));
    EXPECT_EQ(g_similarInstalled.at("C"), (Types{"B"}));
    EXPECT_EQ(g_similarInstalled.at("Q"), (Types{"P"}));
    EXPECT_EQ(g_similarInstalled.at("R"), (Types{"P"}));
    // P is the only installed type of its group, so it has nothing to offer for itself and gets no
    // entry rather than an empty one. Three entries from the first group and two from the second
    // make five.
    EXPECT_FALSE(g_similarInstalled.contains("P"));
    EXPECT_EQ(g_similarInstalled.size(), 5u);
    EXPECT_TRUE(logHas("5 similar model definitions"));
}

TEST_F(SimilarTypesTest, TypeInTwoGroupsKeepsTheLineThatSortsFirst)
{
    g_dbSimilarGroups = {{"B", "X"}, {"A", "X"}};
    install("KLM", "A");
    install("KLM", "B");
    build();
    // The group with B is given first, yet X gets A: sorted order decides, not the order of the
    // groups, and the two lists are not merged.
    EXPECT_EQ(g_similarInstalled.at("X"), (Types{"A"}));
}

TEST_F(SimilarTypesTest, AirlineTablesOnlyForTypesTheAirlineLacks)
{
    g_dbSimilarGroups = {{"A320", "A321", "B738"}};
    install("KLM", "B738");
    install("KLM", "A321");
    install("EZY", "A320");
    install("EZY", "A320");
    m_airlines.push_back("KLM");  // listed twice: the first map stays
    build();
    // KLM has A321 and B738, so only A320 needs substitutes and gets both. EZY has just A320,
    // which then serves for the other two.
    const auto& klm = g_similarByAirline.at("KLM");
    EXPECT_EQ(klm.at("A320"), (Types{"A321", "B738"}));
    EXPECT_FALSE(klm.contains("B738"));   // KLM has B738 itself
    EXPECT_FALSE(klm.contains("A321"));
    const auto& ezy = g_similarByAirline.at("EZY");
    EXPECT_EQ(ezy.at("A321"), (Types{"A320"}));
    EXPECT_EQ(ezy.at("B738"), (Types{"A320"}));
    EXPECT_FALSE(ezy.contains("A320"));
}

TEST_F(SimilarTypesTest, QueriesShuffleInPlaceAndReturnTheStoredVector)
{
    g_dbSimilarGroups = {{"A", "B", "C", "D"}, {"E", "F"}};
    for (const char* t : {"A", "B", "C", "D", "F"})
        install("KLM", t);
    build();
    // The reference leads into the table itself, so a caller that changes the vector changes the
    // answer for later queries.
    std::vector<std::string>& one = gf_similarModels("E");
    EXPECT_EQ(&one, &g_similarInstalled.at("E"));
    EXPECT_EQ(one, (Types{"F"}));
    std::set<Types> orders;
    // Three types can stand in six orders, and forty calls must show at least two of them. The
    // contents stay the same, since the shuffle only moves them.
    for (int i = 0; i < 40; ++i) {
        std::vector<std::string>& three = gf_similarModels("A");
        EXPECT_EQ(&three, &g_similarInstalled.at("A"));
        EXPECT_EQ(sorted(three), (Types{"B", "C", "D"}));
        orders.insert(three);
    }
    EXPECT_GT(orders.size(), 1u);

    AcIdentity id;
    id.airline = "KLM";
    id.type = "E";
    std::vector<std::string>& klm = gf_similarModelsOfAirline(id);  // KLM has no E, but F
    EXPECT_EQ(&klm, &g_similarByAirline.at("KLM").at("E"));
    EXPECT_EQ(klm, (Types{"F"}));
    // This vector is the shared answer for "nothing found", so no query may ever put anything into
    // it.
    EXPECT_TRUE(g_noSimilarModels.empty());
}

TEST_F(SimilarTypesTest, AirlineQueryFindsTheAirlinesSimilarTypes)
{
    g_dbSimilarGroups = {{"A320", "A321", "B738"}};
    install("KLM", "A321");
    install("KLM", "B738");
    build();
    AcIdentity id;
    id.airline = "KLM";
    id.type = "A320";
    auto& v = gf_similarModelsOfAirline(id);
    EXPECT_EQ(&v, &g_similarByAirline.at("KLM").at("A320"));
    EXPECT_EQ(sorted(v), (Types{"A321", "B738"}));
    id.type = "B738";
    // KLM has B738 itself, so its table holds no entry for it. DLH has no livery at all and
    // therefore no table, and both cases end in the same shared empty vector.
    EXPECT_EQ(&gf_similarModelsOfAirline(id), &g_noSimilarModels);
    id.airline = "DLH";
    id.type = "A320";
    EXPECT_EQ(&gf_similarModelsOfAirline(id), &g_noSimilarModels);
}

TEST_F(SimilarTypesTest, CategoryPickWhenNoSimilarTypeIsInstalled)
{
    g_dbHeavyTypes = {"B744"};
    g_dbBuzjetTypes = {"GLF5"};
    g_dbRotorcraftTypes = {"EC35"};
    g_dbHighPerfTypes = {"F16"};
    build();
    // No groups are set, so the category decides, but the lists of installed types are still empty
    // and there is nothing to pick from.
    EXPECT_EQ(&gf_similarModels("B744"), &g_noSimilarModels);
    EXPECT_EQ(&gf_similarModels("F16"), &g_noSimilarModels);
    EXPECT_EQ(&gf_similarModels("C172"), &g_noSimilarModels);  // Light, but no light type installed

    g_lightTypes = {"C152", "C172", "PA28"};
    g_bizjetTypes = {"C25A"};
    g_rotorcraftTypes = {"R44"};
    // C150 is in no category set and so counts as Light. The pick is written into one shared
    // vector, so the result lasts only until the next pick, and a caller that needs it longer has
    // to copy it.
    std::vector<std::string>& first = gf_similarModels("C150");
    ASSERT_EQ(&first, &g_pickedSimilarModel);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_NE(std::find(g_lightTypes.begin(), g_lightTypes.end(), first[0]), g_lightTypes.end());
    std::vector<std::string>& bizjet = gf_similarModels("GLF5");
    EXPECT_EQ(&bizjet, &first);  // the same vector, now holding the second pick
    EXPECT_EQ(first, (Types{"C25A"}));
    EXPECT_EQ(gf_similarModels("EC35"), (Types{"R44"}));
    std::set<std::string> picks;
    // at(0) is read right away, before the next call overwrites the pick.
    for (int i = 0; i < 40; ++i)
        picks.insert(gf_similarModels("C150").at(0));
    EXPECT_GT(picks.size(), 1u);
}

TEST_F(SimilarTypesTest, BeforeTheBuildOnlyCategoryPicks)
{
    AcIdentity id;
    id.airline = "KLM";
    id.type = "A320";
    // Without a build there is no table for KLM, and the query has to answer with the empty vector
    // instead of failing on the missing airline.
    EXPECT_EQ(&gf_similarModelsOfAirline(id), &g_noSimilarModels);
    g_lightTypes = {"C172"};
    EXPECT_EQ(gf_similarModels("A320"), (Types{"C172"}));  // no category set: Light
}
