/*
 * Turns small tables of liveries into the global catalogue and checks the maps, queries and
 * category lists derived from it. The catalogue owns the titles, filed by airline and type; the
 * passenger, cargo and type-only maps and the title lookup hand out views into it, so a stored
 * title must never move. Processing again adds to what is there, so a test that wants a fresh
 * start resets the index first. The category counts come after the build, since they read its maps
 * and fill the lists of types.
 */
#include "liveries/livery_index.h"

#include "foundation/settings_file.h"
#include "liveries/liveries.h"
#include "liveries/livery_data.h"
#include "shell/ui_controls.h"
#include "tests/liveries/livery_fixture.h"

#include <algorithm>
#include <fmt/format.h>
#include <pugixml.hpp>

namespace {

using tvnk_test::buildLiveryCatalogue;
using tvnk_test::LiveryRow;
using Texts = std::vector<std::string>;

Texts titlesOf(const std::vector<LiveryTitle>& entries)
{
    Texts texts;
    for (const auto& e : entries)
        texts.push_back(e.title);
    return texts;
}

// Copies the views into strings so that they compare with, and print as, plain lists.
Texts textsOf(const TitleViews& views)
{
    return Texts(views.begin(), views.end());
}

// For results whose order a test does not want to prescribe.
Texts sorted(Texts v)
{
    std::sort(v.begin(), v.end());
    return v;
}

class LiveryIndexTest : public LiveryTest {
protected:
    void SetUp() override
    {
        // The base set-up resets the reference database, so the types must be filled in after it.
        // A type in none of these sets, such as C172, counts as light.
        LiveryTest::SetUp();
        g_dbLargeTypes = {"A320", "B738", "B739", "B752"};
        g_dbBuzjetTypes = {"GLF5"};
        g_dbRotorcraftTypes = {"EC35"};
        g_dbHighPerfTypes = {"F16"};
    }
    // The value of the setting in parameters.xml, or "<absent>".
    static std::string savedValue(const std::string& key)
    {
        pugi::xml_document doc;
        if (!doc.load_file(gf_parametersFile().c_str()))
            return "<absent>";
        // A file without the setting gives an empty node and so "<absent>" too, the same as no
        // file at all.
        pugi::xml_node node = doc.select_node(gf_paramXPath(key).c_str()).node();
        return node ? node.attribute("value").value() : "<absent>";
    }
    static Texts logLinesAfter(const std::string& first)
    {
        Texts lines = logLines();
        const auto it = std::find(lines.begin(), lines.end(), first);
        return it == lines.end() ? Texts{} : Texts(it, lines.end());
    }
};

} // namespace

TEST_F(LiveryIndexTest, OneAirlineAndTypeKeepsTheListOrder)
{
    buildLiveryCatalogue({{"KLM", "B738", "c"}, {"KLM", "B738", "a"}, {"KLM", "B738", "b"}}, false);
    ASSERT_EQ(g_liveryCatalogue.size(), 1u);
    ASSERT_EQ(g_liveryCatalogue.at("KLM").size(), 1u);
    // The titles come back as given, c, a, b, and the passenger views follow the same order.
    EXPECT_EQ(titlesOf(g_liveryCatalogue.at("KLM").at("B738")), (Texts{"c", "a", "b"}));
    EXPECT_EQ(textsOf(g_paxLiveries.at("KLM").at("B738")), (Texts{"c", "a", "b"}));
    // Building the catalogue uses up the scan list.
    EXPECT_TRUE(g_liveries.empty());
}

TEST_F(LiveryIndexTest, AirlineAndTypeChangingAtOneLiveryFileUnderTheirOwnKeys)
{
    // Covers the three kinds of boundary: airline and type change together (k2 to t1), only the
    // type changes (t1 to t2), and only the airline changes (t2 to u1). A builder that watched the
    // type alone would file u1 under TUI.
    buildLiveryCatalogue({{"KLM", "B738", "k1"},
                          {"KLM", "B738", "k2"},
                          {"TUI", "B739", "t1"},
                          {"TUI", "B752", "t2"},
                          {"UAL", "B752", "u1"},
                          {"UAL", "B752", "u2", "", true}});
    EXPECT_EQ(g_liveryCatalogue.size(), 3u);
    EXPECT_EQ(titlesOf(g_liveryCatalogue.at("KLM").at("B738")), (Texts{"k1", "k2"}));
    EXPECT_EQ(g_liveryCatalogue.at("KLM").size(), 1u);
    EXPECT_EQ(titlesOf(g_liveryCatalogue.at("TUI").at("B739")), (Texts{"t1"}));
    EXPECT_EQ(titlesOf(g_liveryCatalogue.at("TUI").at("B752")), (Texts{"t2"}));
    EXPECT_EQ(titlesOf(g_liveryCatalogue.at("UAL").at("B752")), (Texts{"u1", "u2"}));
    // The same type under two airlines: one type-only entry over both.
    EXPECT_EQ(sorted(textsOf(g_modelLiveries[0].at("B752"))), (Texts{"t2", "u1"}));
    // Index 0 of the type-only maps holds passenger liveries and index 1 cargo, so u2 is absent
    // from the list above.
    EXPECT_EQ(textsOf(g_modelLiveries[1].at("B752")), (Texts{"u2"}));
    EXPECT_EQ(textsOf(g_cargoLiveries.at("UAL").at("B752")), (Texts{"u2"}));
    EXPECT_EQ(textsOf(g_paxLiveries.at("UAL").at("B752")), (Texts{"u1"}));
    // An airline without cargo liveries gets no key at all, not an empty entry.
    EXPECT_FALSE(g_cargoLiveries.contains("TUI"));
}

TEST_F(LiveryIndexTest, TypeOnlyMapsGroupTypesThatShareTheirFirstEightBytes)
{
    // Long codes are no ICAO types, but the grouping must hold for any text.
    buildLiveryCatalogue({{"KLM", "ABCDEFGHJ", "k1"}, {"KLM", "ABCDEFGH", "k2"}, {"KLM", "ABC", "k3"},
                          {"TUI", "ABCDEFGHI", "t1"}, {"TUI", "ABCDEFGHJ", "t2"}, {"TUI", "ABCDEFGH", "t3"},
                          {"UAL", "ABCDEFGHI", "u1"}, {"UAL", "ABC", "u2"}, {"UAL", "ABCDEFGHJ", "u3", "", true}});
    // Three of the codes agree in their first eight bytes and differ only in the ninth or in
    // length. Comparing eight bytes alone would merge them and leave two keys, not four.
    ASSERT_EQ(g_modelLiveries[0].size(), 4u);
    EXPECT_EQ(sorted(textsOf(g_modelLiveries[0].at("ABCDEFGHJ"))), (Texts{"k1", "t2"}));
    EXPECT_EQ(sorted(textsOf(g_modelLiveries[0].at("ABCDEFGHI"))), (Texts{"t1", "u1"}));
    EXPECT_EQ(sorted(textsOf(g_modelLiveries[0].at("ABCDEFGH"))), (Texts{"k2", "t3"}));
    EXPECT_EQ(sorted(textsOf(g_modelLiveries[0].at("ABC"))), (Texts{"k3", "u2"}));
    // u3 has the same type as k1 and t2 but is cargo, so it is filed apart from them.
    EXPECT_EQ(textsOf(g_modelLiveries[1].at("ABCDEFGHJ")), (Texts{"u3"}));
}

TEST_F(LiveryIndexTest, CargoOnlyAirline)
{
    buildLiveryCatalogue({{"DHL", "B752", "DHL 1", "", true}, {"DHL", "B752", "DHL 2", "", true},
                          {"KLM", "B738", "KLM 1"}});
    EXPECT_TRUE(g_cargoLiveries.contains("DHL"));
    EXPECT_FALSE(g_paxLiveries.contains("DHL"));
    EXPECT_FALSE(g_cargoLiveries.contains("KLM"));
    EXPECT_TRUE(g_modelLiveries[1].contains("B752"));
    EXPECT_FALSE(g_modelLiveries[0].contains("B752"));
    // A type that exists only as cargo still counts as having a livery.
    EXPECT_TRUE(gf_typeHasLivery("B752"));
    EXPECT_TRUE(gf_typeHasLivery("B738"));
    EXPECT_FALSE(gf_typeHasLivery("A320"));
}

TEST_F(LiveryIndexTest, Queries)
{
    buildLiveryCatalogue({{"KLM", "B738", "KLM Boeing"}, {"KLMX", "B739", "KLMX one"}, {"KL", "A320", "KL two"},
                          {"TUI", "B738", "TUI one"}});
    // The codes are cut to three characters and duplicates are kept, so KLM and KLMX both appear
    // as KLM.
    EXPECT_EQ(sorted(gf_liveryAirlines()), (Texts{"KL", "KLM", "KLM", "TUI"}));
    EXPECT_TRUE(gf_airlineHasLiveryType("KLM", "B738"));
    EXPECT_FALSE(gf_airlineHasLiveryType("KLM", "B739"));
    EXPECT_FALSE(gf_airlineHasLiveryType("DLH", "B738"));
    // KL owns only the A320; the B738 of KLM must not be found through the shared first letters.
    EXPECT_FALSE(gf_airlineHasLiveryType("KL", "B738"));

    // The argument is a temporary string that is gone after this statement, so the returned view
    // has to point into the catalogue. The comparison of data pointers below proves that it does.
    const std::string_view found = lf_findLiveryTitle(std::string("KLM Boeing"));
    EXPECT_EQ(found, "KLM Boeing");
    EXPECT_EQ(found.data(), g_liveryCatalogue.at("KLM").at("B738").front().title.data());
    // The lookup is exact: a different case, a title one character short and an empty text find
    // nothing.
    EXPECT_TRUE(lf_findLiveryTitle("klm boeing").empty());
    EXPECT_TRUE(lf_findLiveryTitle("KLM Boein").empty());
    EXPECT_TRUE(lf_findLiveryTitle("").empty());
}

TEST_F(LiveryIndexTest, GenericLiveryLines)
{
    LOG.setValue(true);
    buildLiveryCatalogue({{"KLM", "B738", "k"}});
    // Removes what building the catalogue may have logged, so that only the lines of the call
    // under test are compared.
    clearLog();
    lf_logGenericLiveries();
    EXPECT_EQ(logLines(), (Texts{"No generic liveries"}));

    tvnk_test::resetLiveryIndexAndMatching();
    buildLiveryCatalogue({{"ZZZ", "C172", "generic 1"}, {"ZZZ", "C172", "generic 2"}});
    clearLog();
    lf_logGenericLiveries();
    // The count is of types, not titles: two generic C172 liveries make one model.
    EXPECT_EQ(logLines(), (Texts{"1 model have a generic livery", "  C172"}));
    EXPECT_TRUE(g_lightTypes.empty());  // listed, but added to no category

    tvnk_test::resetLiveryIndexAndMatching();
    buildLiveryCatalogue({{"ZZZ", "C172", "g1"}, {"ZZZ", "B738", "g2"}});
    clearLog();
    lf_logGenericLiveries();
    // The types are listed in sorted order although the C172 row was given first.
    EXPECT_EQ(logLines(), (Texts{"2 models have a generic livery", "  B738,C172"}));

    // With the LOG setting off, the same catalogue produces no lines.
    LOG.setValue(false);
    clearLog();
    lf_logGenericLiveries();
    EXPECT_TRUE(logLines().empty());
}

TEST_F(LiveryIndexTest, CategoryCountLines)
{
    // Only a count of exactly 1 takes the singular form, so 0 has the plural. The cargo part
    // appears only when there is cargo, while the passenger count is written even when it is 0.
    const struct {
        std::vector<LiveryRow> rows;
        std::string line;
    } cases[] = {
        {{{"PVT", "C172", "c1"}}, "Category Light: 1 pax liverie"},
        {{{"PVT", "C172", "c1"}, {"KLM", "C152", "c2"}}, "Category Light: 2 pax liveries"},
        {{{"PVT", "C172", "c1", "", true}, {"PVT", "C172", "c2", "", true}},
         "Category Light: 0 pax liveries and 2 cargo liveries"},
        {{{"PVT", "C172", "c1", "", true}}, "Category Light: 0 pax liveries and 1 cargo liverie"},
        {{{"PVT", "C172", "c1"}, {"PVT", "C172", "c2", "", true}, {"PVT", "C208", "c3", "", true}},
         "Category Light: 1 pax liverie and 2 cargo liveries"},
    };
    for (const auto& c : cases) {
        // The build adds to existing data, so without the reset the counts would include the
        // liveries of earlier cases.
        tvnk_test::resetLiveryIndexAndMatching();
        buildLiveryCatalogue(c.rows);
        clearLog();
        lf_countCategoryLiveries(0);
        const Texts lines = logLines();
        // Calling front() on an empty vector is undefined, so the test stops here if nothing was
        // logged.
        ASSERT_FALSE(lines.empty()) << c.line;
        EXPECT_EQ(lines.front(), c.line);
    }
    // Left by the last case: C208 has only a cargo livery and is listed all the same.
    EXPECT_EQ(g_lightTypes, (Texts{"C172", "C208"}));
}

TEST_F(LiveryIndexTest, CategoryTypesTwentyToALine)
{
    // 20 fills one line exactly and must not start an empty second one; 21 and 23 put one and
    // three types on a second line.
    for (const int count : {20, 21, 23}) {
        tvnk_test::resetLiveryIndexAndMatching();
        std::vector<LiveryRow> rows;
        Texts types;
        // Counts down so that the rows arrive in reverse, while inserting at the front keeps the
        // expected types ascending.
        for (int i = count; i > 0; --i) {
            // The two-digit number makes text order equal to numeric order; without the padding
            // H10 would sort before H2.
            const std::string type = fmt::format("H{:02}", i);
            rows.push_back({"HEL", type, "title " + type});
            types.insert(types.begin(), type);
        }
        // Makes every generated type a rotorcraft; otherwise they would be counted as light and
        // category 5 would stay empty.
        g_dbRotorcraftTypes = std::set<std::string>(types.begin(), types.end());
        buildLiveryCatalogue(rows);
        clearLog();
        lf_countCategoryLiveries(5);
        Texts expected{fmt::format("Category Rotorcraft: {} pax liveries", count)};
        for (int first = 0; first < count; first += 20) {
            std::string line = "  ";
            for (int i = first; i < std::min(count, first + 20); ++i)
                line += (i > first ? "," : "") + types[i];
            expected.push_back(line);
        }
        EXPECT_EQ(logLines(), expected) << count;
        EXPECT_EQ(g_rotorcraftTypes, types);
        EXPECT_TRUE(g_lightTypes.empty());
    }
}

TEST_F(LiveryIndexTest, CategoryWithoutLiveriesSwitchesItsBoxOff)
{
    buildLiveryCatalogue({{"KLM", "B738", "k"}});
    // The box must be on at the start, because the switching off and its log lines happen only
    // then.
    HELICOPTERS.setValue(true);
    HELICOPTERS.showCheck();
    clearLog();
    lf_countCategoryLiveries(5);
    EXPECT_EQ(logLines(), (Texts{"Category Rotorcraft: No livery found", "HELICOPTERS=false",
                                 "HELICOPTERS temporary switched off because you do not have Helicopters installed"}));
    EXPECT_FALSE(HELICOPTERS.value());
    // The new value is written to parameters.xml as well, not just held in memory.
    EXPECT_EQ(savedValue("HELICOPTERS"), "false");
    EXPECT_FALSE(platform::isChecked(HELICOPTERS.controlId));
    EXPECT_FALSE(platform::isEnabled(HELICOPTERS.controlId));

    // Already off: only the box is disabled.
    std::filesystem::remove(gf_parametersFile());
    // Enables the box again so that its disabling can be observed a second time. The parameters
    // file was removed just before, so "<absent>" below proves that nothing was saved.
    gf_enableControl(HELICOPTERS, true);
    clearLog();
    lf_countCategoryLiveries(5);
    EXPECT_EQ(logLines(), (Texts{"Category Rotorcraft: No livery found"}));
    EXPECT_EQ(savedValue("HELICOPTERS"), "<absent>");
    EXPECT_FALSE(platform::isEnabled(HELICOPTERS.controlId));

    // The other boxes and categories.
    lf_countCategoryLiveries(4);
    // Category 4 controls the high performance box and leaves the light aircraft setting alone.
    EXPECT_FALSE(HIGH_PERF_AIRCRAFT.value());
    EXPECT_FALSE(platform::isEnabled(HIGH_PERF_AIRCRAFT.controlId));
    EXPECT_TRUE(LIGHT_AIRCRAFT.value());
    clearLog();
    lf_countCategoryLiveries(1);
    // An empty buzjet category logs its line but has no box, so no setting changes.
    EXPECT_EQ(logLines(), (Texts{"Category Buzjets: No livery found"}));
    EXPECT_TRUE(platform::isEnabled(LIGHT_AIRCRAFT.controlId));

    // A later processing with liveries of the category enables the box; the setting stays off.
    tvnk_test::resetLiveryIndexAndMatching();
    // EC35 is in the rotorcraft set, so category 5 now has a livery.
    buildLiveryCatalogue({{"PVT", "EC35", "heli"}});
    lf_countCategoryLiveries(5);
    EXPECT_TRUE(platform::isEnabled(HELICOPTERS.controlId));
    EXPECT_FALSE(HELICOPTERS.value());
    EXPECT_EQ(g_rotorcraftTypes, (Texts{"EC35"}));
}

TEST_F(LiveryIndexTest, SecondProcessingAddsNewKeysAndKeepsOldEntries)
{
    buildLiveryCatalogue({{"KLM", "B738", "k1"}, {"PVT", "C172", "p1"}, {"PVT", "C182", "p2"}});
    lf_countCategoryLiveries(0);
    // Views handed out by the first processing.
    const std::string_view found = lf_findLiveryTitle("k1");
    const std::string_view pax = g_paxLiveries.at("KLM").at("B738").front();
    const std::string_view model = g_modelLiveries[0].at("C172").front();

    std::vector<LiveryRow> rows{{"KLM", "B738", "k2"}, {"KLM", "A320", "k3"}, {"PVT", "C150", "p3"},
                                {"PVT", "C172", "p4"}};
    // 300 new airlines make the containers grow a good deal, which would expose titles that move.
    // With KLM and PVT that makes the 302 entries expected below.
    for (int i = 0; i < 300; ++i)
        rows.push_back({fmt::format("A{:03}", i), "B738", fmt::format("new {}", i)});
    buildLiveryCatalogue(rows);
    lf_countCategoryLiveries(0);

    // An airline already in the catalogue is left as it is: neither the new title k2 nor the new
    // type A320 is added to KLM.
    EXPECT_EQ(titlesOf(g_liveryCatalogue.at("KLM").at("B738")), (Texts{"k1"}));
    EXPECT_FALSE(g_liveryCatalogue.at("KLM").contains("A320"));
    EXPECT_EQ(titlesOf(g_liveryCatalogue.at("A042").at("B738")), (Texts{"new 42"}));
    EXPECT_EQ(g_liveryCatalogue.size(), 302u);
    EXPECT_EQ(textsOf(g_modelLiveries[0].at("C172")), (Texts{"p1"}));
    // The type-only map already had a B738 entry, so it keeps its single title although 300
    // airlines bring that type.
    EXPECT_EQ(g_modelLiveries[0].at("B738").size(), 1u);
    EXPECT_TRUE(lf_findLiveryTitle("k2").empty());
    EXPECT_EQ(lf_findLiveryTitle("new 7"), "new 7");
    // C150 is missing because PVT was known already and its new type was skipped.
    EXPECT_EQ(g_lightTypes, (Texts{"C172", "C182"}));
    // Everything handed out before still reads its title.
    EXPECT_EQ(found, "k1");
    EXPECT_EQ(pax, "k1");
    EXPECT_EQ(model, "p1");
}

TEST_F(LiveryIndexTest, SecondProcessingAddsOnlyNewTypesToTheCategoryLists)
{
    buildLiveryCatalogue({{"PVT", "C172", "p1"}, {"PVT", "C182", "p2"}});
    lf_countCategoryLiveries(0);
    // Unlike in the test above, the airline is new, so its types do reach the category. C172 is
    // not listed twice, and C150 and C206 are merged in at their sorted places.
    buildLiveryCatalogue({{"ABC", "C150", "a1"}, {"ABC", "C172", "a2"}, {"ABC", "C206", "a3"}});
    lf_countCategoryLiveries(0);
    EXPECT_EQ(g_lightTypes, (Texts{"C150", "C172", "C182", "C206"}));
}

TEST_F(LiveryIndexTest, ViewsOutliveTheScanListAndLongTitlesStayValid)
{
    // Long titles keep their characters on the heap, while "short" normally lies inside the string
    // object itself. Moving the entries would leave the long views valid but break the short one,
    // so both kinds are needed.
    const std::string longTitle(200, 'L');
    std::vector<LiveryRow> rows;
    for (int i = 0; i < 200; ++i)
        rows.push_back({"KLM", "B738", fmt::format("{} {}", longTitle, i)});
    rows.push_back({"KLM", "B738", "short"});
    buildLiveryCatalogue(rows);
    std::vector<std::string_view> views(g_paxLiveries.at("KLM").at("B738").begin(),
                                        g_paxLiveries.at("KLM").at("B738").end());
    views.push_back(lf_findLiveryTitle("short"));
    views.push_back(lf_findLiveryTitle(longTitle + " 3"));
    // 201 views from the passenger map plus the two lookups.
    ASSERT_EQ(views.size(), 203u);
    // Each round is a separate processing with one new airline, so the catalogue grows 400 times
    // while the views are held.
    for (int i = 0; i < 400; ++i)
        buildLiveryCatalogue({{fmt::format("X{:03}", i), "B738", fmt::format("x {}", i)}});
    std::size_t shortSeen = 0;
    for (const std::string_view v : views) {
        EXPECT_TRUE(v == "short" || v.substr(0, 200) == longTitle) << v.size();
        shortSeen += v == "short";
    }
    // Once from the passenger map and once from the lookup; the loop adds each comparison result
    // as 0 or 1.
    EXPECT_EQ(shortSeen, 2u);
}
