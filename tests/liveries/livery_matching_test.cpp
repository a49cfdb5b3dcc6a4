#include "liveries/livery_matching.h"

#include "foundation/random.h"
#include "liveries/liveries.h"
#include "parking/parking.h"
#include "refdata/dbase.h"
#include "tests/liveries/livery_fixture.h"
#include "tests/support/dbase_builder.h"
#include "traffic/acts.h"

#include <fmt/format.h>

namespace {

using tvnk_test::buildLiveryCatalogue;
using tvnk_test::LiveryRow;

struct Aircraft {
    std::string airline, type, registration;
    int category = 2;
    bool cargo = false;

    Aircraft(std::string airlineCode, std::string typeCode, std::string reg = "", int cat = 2, bool isCargo = false)
        : airline(std::move(airlineCode)), type(std::move(typeCode)), registration(std::move(reg)), category(cat),
          cargo(isCargo) {}
};

AcRecord makeRecord(const Aircraft& a)
{
    AcRecord r;
    r.identity.airline = a.airline;
    r.identity.type = a.type;
    r.identity.registration = a.registration;
    r.identity.callsign = "TST123";
    r.category = a.category;
    r.cargo = a.cargo;
    return r;
}

// The index of one case: catalogue rows, extra dbase records (over the sample table),
// registration codes and special titles, then the rest of the processing.
struct IndexSetup {
    std::vector<LiveryRow> catalogue;
    std::vector<DbaseRow> dbase;
    std::vector<std::pair<std::string, std::string>> regcodes;
    std::vector<std::string> specials;

    IndexSetup(std::vector<LiveryRow> rows, std::vector<DbaseRow> dbaseRows = {},
               std::vector<std::pair<std::string, std::string>> codes = {}, std::vector<std::string> special = {})
        : catalogue(std::move(rows)), dbase(std::move(dbaseRows)), regcodes(std::move(codes)),
          specials(std::move(special)) {}
};

class LiveryMatchingTest : public LiveryTest {
protected:
    void SetUp() override
    {
        LiveryTest::SetUp();
        LOG.setValue(true);
        gf_seedRandom(7);
    }
    void TearDown() override
    {
        MATCHING_DEPTH.resetToDefault();
        LiveryTest::TearDown();
    }
    static void setUp(const IndexSetup& s)
    {
        tvnk_test::resetLiveryIndexAndMatching();
        gf_resetDbase();
        DbaseTable table = DbaseTable::sample();
        table.records.insert(table.records.end(), s.dbase.begin(), s.dbase.end());
        std::filesystem::create_directories("input");
        tvnk_test::writeBytes("input/dbase.xml", dbaseXml(table));
        gf_readDbaseFile("input/dbase.xml");
        buildLiveryCatalogue(s.catalogue);
        for (const auto& [reg, title] : s.regcodes)
            g_regcodeMap[reg] = lf_findLiveryTitle(title);
        for (const auto& title : s.specials)
            g_specialLiveries.push_back(lf_findLiveryTitle(title));
        tvnk_test::finishLiveryIndex();
    }
    static int countedStep(const std::array<std::int32_t, 6>& before)
    {
        for (int i = 0; i < 6; ++i)
            if (g_matchStepCounts[i] != before[i])
                return i + 1;
        return 0;
    }
    // The step of the "={}=" line logged for the record since the log was cleared, 0 when none.
    static int loggedStep(const AcRecord& r)
    {
        for (const std::string& line : logLines())
            for (int step = 1; step <= 6; ++step)
                if (line == fmt::format("          {} ={}= {}", r.identity.logText(), step, r.liveryTitle))
                    return step;
        return 0;
    }
};

Parkpos makeStand(bool cargo)
{
    Parkpos stand;
    stand.id = "A12";
    stand.cargo = cargo;
    return stand;
}

const IndexSetup kAirlines{
    {{"KLM", "B738", "KLM 738"},
     {"ZZZ", "C172", "generic 172"},
     {"PVT", "C172", "private 172"},
     {"PVT", "PA28", "private 28"},
     {"PVT", "C208", "pax 208"},
     {"DLH", "A320", "DLH 320"},
     {"CFG", "A320", "CFG 320"},
     {"ZZZ", "A320", "generic 320"},
     {"GEC", "B744", "GEC cargo 744", "", true},
     {"GEC", "B744", "GEC pax 744"}},
    {{"D-AIZB", "DLH", "A320", "CFG", ""}, {"D-AIZC", "DLH", "A320", "", ""}},
    {{"PH-BXA", "KLM 738"}, {"N12345", "private 28"}},
    {"CFG 320"}};

} // namespace

TEST_F(LiveryMatchingTest, LiveLadder)
{
    const struct {
        const char* name;
        IndexSetup index;
        Aircraft aircraft;
        int depth;
        std::string title;
        int step;
    } cases[] = {
        {"depth 1 without a regcode", kAirlines, {"KLM", "B738", "PH-BXB"}, 1, "", 0},
        {"depth 1 regcode", kAirlines, {"KLM", "B738", "PH-BXA"}, 1, "KLM 738", 1},
        {"regcode by written form", kAirlines, {"KLM", "B744", "PHBXA", 3}, 1, "KLM 738", 1},
        {"regcode before everything", kAirlines, {"PVT", "C172", "N12345", 0}, 4, "private 28", 1},
        {"private gets generic", kAirlines, {"PVT", "C172", "", 0}, 2, "generic 172", 4},
        {"private gets own", IndexSetup({{"PVT", "C172", "private 172"}}), {"PVT", "C172", "", 0}, 2, "private 172", 2},
        {"airline and type", kAirlines, {"KLM", "B738", "PH-BXB"}, 2, "KLM 738", 2},
        {"cargo prefers cargo", kAirlines, {"GEC", "B744", "", 3, true}, 2, "GEC cargo 744", 2},
        {"cargo falls back to pax", kAirlines, {"KLM", "B738", "", 2, true}, 2, "KLM 738", 2},
        {"database airline", kAirlines, {"XYZ", "A320", "D-AIZB"}, 2, "DLH 320", 2},
        {"no operator, no database airline", kAirlines, {"XYZ", "A320", "D-AIZC"}, 3, "", 0},
        {"empty airline skips the airline steps", kAirlines, {"", "A320", "D-AIZB"}, 3, "", 0},
        {"similar type of the airline", kAirlines, {"KLM", "B739"}, 3, "KLM 738", 3},
        {"similar type needs depth 3", kAirlines, {"KLM", "B739"}, 2, "", 0},
        // CFG's own A320 is special: the second round tries the database airline.
        {"similar type of the database airline", kAirlines, {"CFG", "B739", "D-AIZB"}, 3, "DLH 320", 3},
        {"large at depth 3", kAirlines, {"XYZ", "A320"}, 3, "", 0},
        {"large at depth 4", kAirlines, {"XYZ", "A320"}, 4, "generic 320", 4},
        {"large never type only", IndexSetup({{"DLH", "A320", "DLH 320"}}), {"XYZ", "A320"}, 4, "", 0},
        {"light generic", kAirlines, {"XYZ", "C172", "", 0}, 3, "generic 172", 4},
        {"light type only", kAirlines, {"XYZ", "PA28", "", 0}, 3, "private 28", 5},
        {"light similar type only", IndexSetup({{"PVT", "PA28", "private 28"}}), {"XYZ", "C172", "", 0}, 3, "private 28", 6},
        {"light at depth 2", kAirlines, {"XYZ", "PA28", "", 0}, 2, "", 0},
        {"cargo gets no pax type only", kAirlines, {"XYZ", "C208", "", 0, true}, 3, "", 0},
        {"pax type only", kAirlines, {"XYZ", "C208", "", 0}, 3, "pax 208", 5},
    };
    for (const auto& c : cases) {
        setUp(c.index);
        MATCHING_DEPTH.setValue(c.depth);
        clearLog();
        AcRecord r = makeRecord(c.aircraft);
        const auto before = g_matchStepCounts;
        gf_matchLiveLivery(r);
        EXPECT_EQ(r.liveryTitle, c.title) << c.name;
        EXPECT_EQ(countedStep(before), c.step) << c.name;
        EXPECT_EQ(loggedStep(r), c.step) << c.name;
        if (!c.title.empty()) {
            EXPECT_EQ(r.liveryTitle.data(), lf_findLiveryTitle(c.title).data()) << c.name;
        }
    }
}

TEST_F(LiveryMatchingTest, ParkedLadder)
{
    const struct {
        const char* name;
        Aircraft aircraft;
        bool standCargo;
        int depth;
        std::string title;
        int step;
        bool cargoAfter;
    } cases[] = {
        {"regcode keeps the record's cargo flag", {"GEC", "B744", "PH-BXA", 3}, true, 4, "KLM 738", 1, false},
        {"stand's cargo flag after the regcode", {"GEC", "B744", "", 3}, true, 4, "GEC cargo 744", 2, true},
        {"pax stand", {"GEC", "B744", "", 3, true}, false, 4, "GEC pax 744", 2, false},
        {"empty airline tries the database airline", {"", "A320", "D-AIZB"}, false, 2, "DLH 320", 2, false},
        {"depth 1", {"KLM", "B738"}, false, 1, "", 0, false},
        {"cargo light without cargo liveries", {"", "C152", "", 0}, true, 3, "", 0, true},
    };
    setUp(kAirlines);
    for (const auto& c : cases) {
        MATCHING_DEPTH.setValue(c.depth);
        clearLog();
        AcRecord r = makeRecord(c.aircraft);
        const auto before = g_matchStepCounts;
        EXPECT_EQ(gf_matchStaticLivery(r, makeStand(c.standCargo)), !c.title.empty()) << c.name;
        EXPECT_EQ(r.liveryTitle, c.title) << c.name;
        EXPECT_EQ(loggedStep(r), c.step) << c.name;
        EXPECT_EQ(r.cargo != 0, c.cargoAfter) << c.name;
        EXPECT_EQ(g_matchStepCounts, before) << c.name;
        if (c.title.empty()) {
            EXPECT_EQ(logLines(), (std::vector<std::string>{"A12     : " + r.identity.idText() + " no livery match ..."}))
                << c.name;
        }
    }
}

TEST_F(LiveryMatchingTest, ParkedRecordWithATitleKeepsIt)
{
    setUp(kAirlines);
    AcRecord r = makeRecord({"KLM", "B738"});
    r.liveryTitle = lf_findLiveryTitle("DLH 320");
    clearLog();
    EXPECT_TRUE(gf_matchStaticLivery(r, makeStand(true)));
    EXPECT_EQ(r.liveryTitle, "DLH 320");
    EXPECT_EQ(r.cargo, 0);
    EXPECT_EQ(logLines(), (std::vector<std::string>{"          " + r.identity.logText() + " =s= DLH 320"}));

    LOG.setValue(false);
    clearLog();
    AcRecord unmatched = makeRecord({"XYZ", "A388"});
    EXPECT_FALSE(gf_matchStaticLivery(unmatched, makeStand(false)));
    EXPECT_TRUE(gf_matchStaticLivery(r, makeStand(false)));
    EXPECT_TRUE(logLines().empty());
}

TEST_F(LiveryMatchingTest, RefusedTitleIsNeverHandedOutAgain)
{
    setUp(kAirlines);
    AcRecord refused = makeRecord({"KLM", "B738"});
    refused.liveryTitle = lf_findLiveryTitle("KLM 738");
    gf_noteLiveryNotCreated(refused);
    clearLog();

    AcRecord live = makeRecord({"KLM", "B738", "PH-BXA"});
    gf_matchLiveLivery(live);
    EXPECT_TRUE(live.liveryTitle.empty());
    EXPECT_EQ(g_matchStepCounts, (std::array<std::int32_t, 6>{}));

    AcRecord parked = makeRecord({"KLM", "B738"});
    EXPECT_FALSE(gf_matchStaticLivery(parked, makeStand(false)));
    EXPECT_TRUE(parked.liveryTitle.empty());
    EXPECT_TRUE(logLines().empty());
    // Compared by content, not by the view's address.
    const std::string copy = "KLM 738";
    EXPECT_TRUE(gf_isNotCreatedLivery(copy));
    EXPECT_FALSE(gf_isNotCreatedLivery("KLM 73"));
}

TEST_F(LiveryMatchingTest, ReversersFollowTheTitle)
{
    setUp(IndexSetup({{"KLM", "B738", "FSLTL_B738 KLM"}, {"KLM", "A320", "KLM 320"}}));
    AcRecord r = makeRecord({"KLM", "B738"});
    gf_matchLiveLivery(r);
    EXPECT_EQ(r.liveryTitle, "FSLTL_B738 KLM");
    EXPECT_EQ(r.reversers, 1);
    r.liveryTitle = {};
    r.identity.type = "A320";
    gf_matchLiveLivery(r);
    EXPECT_EQ(r.liveryTitle, "KLM 320");
    EXPECT_EQ(r.reversers, 0);
}

TEST_F(LiveryMatchingTest, TitlesStayValidAfterTheListIsEmptiedAndASecondProcessing)
{
    setUp(kAirlines);
    AcRecord live = makeRecord({"KLM", "B738"});
    gf_matchLiveLivery(live);
    AcRecord byRegcode = makeRecord({"PVT", "PA28", "N12345", 0});
    gf_matchLiveLivery(byRegcode);
    std::vector<LiveryRow> rows;
    for (int i = 0; i < 500; ++i)
        rows.push_back({fmt::format("N{:03}", i), "B738", fmt::format("second scan {}", i)});
    buildLiveryCatalogue(rows);
    EXPECT_EQ(live.liveryTitle, "KLM 738");
    EXPECT_EQ(byRegcode.liveryTitle, "private 28");
    AcRecord again = makeRecord({"N042", "B738"});
    gf_matchLiveLivery(again);
    EXPECT_EQ(again.liveryTitle, "second scan 42");
}
