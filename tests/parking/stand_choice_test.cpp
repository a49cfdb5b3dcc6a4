// The likely stand of an aircraft: kinds of search and their passes, the ramp draw, the ranking,
// the shuffle among ties and the next-slot fallback of small airports.

#include <map>
#include <set>

#include "tests/parking/stands_fixture.h"

using namespace stands_test;
using parking_test::bits;
using parking_test::makeOpt;

namespace {

const WeekTime kThu20 = gf_makeWeekTime(4, 20);

class StandChoice : public StandsTest {
protected:
    // Someone else is expected at the stand in the half-hour.
    static void busy(const std::string& id, int day = 4, int slot = 20)
    {
        standById(id).opts.push_back(makeOpt("XXX", "B744", "", "", "", bits({slot}), 1, day, 1));
    }
    static void drop(const std::string& id)
    {
        std::vector<Parkpos> table = g_parkposList;
        std::erase_if(table, [&](const Parkpos& p) { return p.id == id; });
        setTable(std::move(table));
    }
    // How often each stand is chosen over seeded runs ("" for none).
    static std::map<std::string, int> choices(const AcRecord& a, int runs, WeekTime at = kThu20)
    {
        std::map<std::string, int> seen;
        for (int i = 0; i < runs; ++i) {
            gf_seedRandom(1000 + i);
            const Parkpos* p = lf_chooseStand(at, a, false);
            ++seen[p ? p->id : ""];
        }
        return seen;
    }
    static std::set<std::string> keys(const std::map<std::string, int>& m)
    {
        std::set<std::string> k;
        for (const auto& [id, n] : m)
            k.insert(id);
        return k;
    }
    const AcRecord m_airliner = aircraft("DLH", "A320", "DLH1", "D-AIZZ", 17);
};

} // namespace

TEST_F(StandChoice, LightAndPrivateAircraftGoToRampStandsOnly)
{
    const AcRecord light = aircraft("", "C172", "DEABC", "D-EABC", 5, 0);
    const AcRecord buzjet = aircraft("", "C25A", "DIABC", "D-IABC", 8, 1);
    const AcRecord privateJet = aircraft("PVT", "GLF5", "NPVT1", "N123", 15, 2);
    for (const AcRecord* a : {&light, &buzjet, &privateJet}) {
        SCOPED_TRACE(a->identity.type);
        EXPECT_EQ(keys(choices(*a, 20)), std::set<std::string>{"R1"});
    }
    drop("R1");
    for (const AcRecord* a : {&light, &buzjet, &privateJet})
        EXPECT_EQ(lf_chooseStand(kThu20, *a, false), nullptr) << a->identity.type;
}

TEST_F(StandChoice, CargoPassesRunInOrder)
{
    AcRecord freighter = aircraft("FDX", "B77L", "FDX1", "N851FD", 17);
    freighter.cargo = 1;
    EXPECT_EQ(keys(choices(freighter, 20)), std::set<std::string>{"C1"});  // 1: a fitting cargo stand
    freighter.radius = 40 * kNmPerMetre;
    EXPECT_EQ(keys(choices(freighter, 20)), std::set<std::string>{"C1"});  // 2: a cargo stand too small
    freighter.radius = 17 * kNmPerMetre;
    busy("C1");
    // 3: fitting free stands of any kind but helipads, best size step first (B1 is a step larger).
    EXPECT_EQ(keys(choices(freighter, 60)), (std::set<std::string>{"A1", "A2", "B2"}));
    freighter.radius = 40 * kNmPerMetre;
    // 4: nothing fits, every free stand but the helipad.
    EXPECT_EQ(keys(choices(freighter, 100)), (std::set<std::string>{"A1", "A2", "B1", "B2", "R1"}));
}

TEST_F(StandChoice, HelicopterPassesRunInOrderAndTheLastTwoIgnoreVisitors)
{
    const AcRecord heli = aircraft("", "EC35", "DHHEL", "D-HHEL", 5, 5);
    EXPECT_EQ(lf_chooseStand(kThu20, heli, false)->id, "H1");
    busy("H1");
    EXPECT_EQ(lf_chooseStand(kThu20, heli, false)->id, "R1");
    busy("R1");
    EXPECT_EQ(lf_chooseStand(kThu20, heli, false)->id, "H1");
    drop("H1");
    EXPECT_EQ(lf_chooseStand(kThu20, heli, false)->id, "R1");
    drop("R1");
    EXPECT_EQ(lf_chooseStand(kThu20, heli, false), nullptr);
}

TEST_F(StandChoice, AirlinersDrawRampOneTimeInTenExceptAtKAirports)
{
    // R1 is too small for the airliner, so it is only reached by the unranked pass of a ramp search.
    setParkAirport("EDDF", kBase);
    const auto seen = choices(m_airliner, 1000);
    EXPECT_EQ(keys(seen), (std::set<std::string>{"A1", "A2", "B2", "R1"}));
    EXPECT_GE(seen.at("R1"), 70);
    EXPECT_LE(seen.at("R1"), 130);

    setParkAirport("KJFK", kBase);
    EXPECT_EQ(keys(choices(m_airliner, 300)), (std::set<std::string>{"A1", "A2", "B2"}));
    for (const char* id : {"A1", "A2", "B1", "B2", "C1"})
        busy(id);
    // Without a free non-ramp stand the ramp search follows.
    EXPECT_EQ(keys(choices(m_airliner, 20)), std::set<std::string>{"R1"});
}

TEST_F(StandChoice, TiesSpreadOverAllCandidatesAndAMatchWinsOnlyWhereTheRunningFilterTakesIt)
{
    setParkAirport("KJFK", kBase);
    const auto seen = choices(m_airliner, 300);
    for (const char* id : {"A1", "A2", "B2"})
        EXPECT_GE(seen.at(id), 60) << id;

    // B2 matches by airline and type with the best size step: always chosen.
    standById("B2").opts.push_back(makeOpt("DLH", "A320", "", "", "", bits({3}), 1, 4, 1));
    EXPECT_EQ(keys(choices(m_airliner, 50)), std::set<std::string>{"B2"});
    // B1 matches too but is a size step larger than A1 and A2 before it, so it is no candidate.
    standById("B2").opts.clear();
    standById("B1").opts.push_back(makeOpt("DLH", "A320", "", "", "", bits({3}), 1, 4, 1));
    const auto withB1 = choices(m_airliner, 50);
    EXPECT_EQ(withB1.count("B1"), 0u);
}

TEST_F(StandChoice, SmallAirportsTryTheNextHalfHourAcrossTheWeek)
{
    setParkAirport("KJFK", kBase);
    const WeekTime sunday47 = gf_makeWeekTime(7, 47);
    for (const Parkpos& p : std::vector<Parkpos>(g_parkposList)) {
        busy(p.id, 7, 47);
        if (p.id != "B2")
            busy(p.id, 1, 0);
    }
    EXPECT_EQ(lf_chooseStand(sunday47, m_airliner, false), nullptr);
    EXPECT_EQ(lf_chooseStand(sunday47, m_airliner, true)->id, "B2");

    // The fallback runs once: with B2 busy on Monday 0 too, slot 1 is not tried.
    busy("B2", 1, 0);
    EXPECT_EQ(lf_chooseStand(sunday47, m_airliner, true), nullptr);

    // From 11 stands on there is no fallback.
    standById("B2").opts.clear();
    busy("B2", 7, 47);
    std::vector<Parkpos> table = g_parkposList;
    for (int i = 0; i < 4; ++i) {
        table.push_back(stand("X" + std::to_string(i), offset(kBase, kNorth, 2000 + 100 * i), 20));
        table.back().opts.push_back(makeOpt("XXX", "B744", "", "", "", bits({47}), 1, 7, 1));
        table.back().opts.push_back(makeOpt("XXX", "B744", "", "", "", bits({0}), 2, 1, 1));
    }
    setTable(std::move(table));
    EXPECT_EQ(lf_chooseStand(sunday47, m_airliner, true), nullptr);
}
