// The stand table: the user's stand, the free stand at a position, reserving and clearing.

#include "tests/parking/stands_fixture.h"

using namespace stands_test;

namespace {

class StandTable : public StandsTest {};

} // namespace

TEST_F(StandTable, UserStandWithin55MetresFirstOfEqualsAndNoneInTheAirOrWithoutTable)
{
    // Only the ground flag matters here: the position asked about is the argument, which is why
    // B1, 300 m from the user, can be the answer.
    setUserAircraft(kBase, true);
    const LatLon b1 = positionOf("B1");
    EXPECT_EQ(gf_nearestStandName(offset(b1, kNorth, 55.0)), "B1");
    EXPECT_EQ(gf_nearestStandName(offset(b1, kNorth, 55.1)), "");
    // A1 and A2 are as far from the base point.
    EXPECT_EQ(gf_nearestStandName(kBase), "A1");
    // One metre east makes A2 the nearer of the two, about 16 m against 18 m.
    EXPECT_EQ(gf_nearestStandName(offset(kBase, kEast, 1)), "A2");

    g_userOnGround = false;
    EXPECT_EQ(gf_nearestStandName(kBase), "");
    g_userOnGround = true;
    setTable({});
    EXPECT_EQ(gf_nearestStandName(kBase), "");
}

// The first question is asked before the table changes, so an answer remembered for the position
// alone would show up as A1 in the second.
TEST_F(StandTable, ANewTableAtAnUnchangedPositionAnswersFromTheNewTable)
{
    setUserAircraft(kBase, true);
    ASSERT_EQ(gf_nearestStandName(kBase), "A1");
    std::vector<Parkpos> other = smallTable();
    other[0].id = "Z9";
    setTable(other);
    EXPECT_EQ(gf_nearestStandName(kBase), "Z9");
    // Changing the live table without publishing does not reach other threads' view.
    g_parkposList[0].id = "Q1";
    EXPECT_EQ(gf_nearestStandName(kBase), "Z9");
}

// Size and distance decide together. An aircraft slightly larger than the stand fits as it is; one
// 3 m larger gets it only within 20 m, and the stand is then widened; the search range limits
// both.
TEST_F(StandTable, FreeStandAtAPositionTable)
{
    // B2 has an 18 m radius.
    const LatLon b2 = positionOf("B2");
    struct Case {
        const char* name;
        double halfSpan;
        double metresFromB2;
        double rangeMetres;
        const char* expected;
        bool resized;
    };
    // Against the 18 m radius, a half span of 19.7 m is still accepted unchanged and 21 m is not.
    // The 19.9 m and 20.1 m cases sit on either side of the distance limit for widening.
    const Case cases[] = {
        {"3 m larger, 15 m away: resized", 21, 15, 55, "B2", true},
        {"3 m larger, 19.9 m away: resized", 21, 19.9, 55, "B2", true},
        {"3 m larger, 20.1 m away: passed over", 21, 20.1, 55, "", false},
        {"3 m larger, 25 m away: passed over", 21, 25, 55, "", false},
        {"1.7 m larger, 25 m away: fits as it is", 19.7, 25, 55, "B2", false},
        {"fits, outside the range", 17, 20.5, 20, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A widened stand stays widened in the live table, so each case starts from a new one with
        // the counters at zero.
        setTable(smallTable());
        g_apfUpdates = 0;
        g_mainWindow.apfUpdatesShown = 0;
        const AcRecord plane = aircraft("DLH", "A320", "DLH1", "D-AIZZ", c.halfSpan);
        // The range is in nautical miles, as are the radii, hence the conversion from metres.
        Parkpos* got = gf_findStandAt(offset(b2, kEast, c.metresFromB2), plane, c.rangeMetres * kNmPerMetre, false);
        EXPECT_EQ(got ? got->id : std::string(), c.expected);
        const Parkpos& p = standById("B2");
        EXPECT_EQ(p.radiusChanged, c.resized ? 1 : 0);
        // Widening sets the radius to 20 m, not to the 21 m half span of the aircraft.
        EXPECT_NEAR(p.radius, (c.resized ? 20 : 18) * kNmPerMetre, 1e-12);
        EXPECT_EQ(g_apfUpdates, c.resized ? 1 : 0);
        EXPECT_EQ(g_mainWindow.apfUpdatesShown.load(), c.resized ? 1 : 0);
    }
}

// A1 and A2 are equally far from the base point, so table order decides until the first one is
// occupied.
TEST_F(StandTable, FreeStandSkipsOccupiedKeepsHelipadsApartAndTakesTheFirstOfEquals)
{
    const AcRecord plane = aircraft("DLH", "A320", "DLH1", "D-AIZZ", 17);
    const LatLon between = kBase;
    EXPECT_EQ(gf_findStandAt(between, plane, 55 * kNmPerMetre, false)->id, "A1");
    standById("A1").occupied = 1;
    EXPECT_EQ(gf_findStandAt(between, plane, 55 * kNmPerMetre, false)->id, "A2");
    standById("A1").reserved = 1;  // only occupied counts
    standById("A1").occupied = 0;
    EXPECT_EQ(gf_findStandAt(between, plane, 55 * kNmPerMetre, false)->id, "A1");

    // A helicopter near a gate and an aeroplane near a helipad get none; a helicopter gets the pad.
    const AcRecord heli = aircraft("", "EC35", "DHHEL", "D-HHEL", 5, 5);
    // With a 5 m half span the helicopter would fit A1 easily; its category 5 is what rules the
    // gate out.
    EXPECT_EQ(gf_findStandAt(kBase, heli, 55 * kNmPerMetre, false), nullptr);
    EXPECT_EQ(gf_findStandAt(positionOf("H1"), plane, 55 * kNmPerMetre, false), nullptr);
    EXPECT_EQ(gf_findStandAt(positionOf("H1"), heli, 55 * kNmPerMetre, false)->id, "H1");
    // None of these searches may have widened a stand.
    EXPECT_EQ(g_apfUpdates, 0);
}

// B1 is 70 m away in most cases, outside the normal range of 55 m. With the fallback switched on,
// a stand with a matching real option is still taken up to 85 m.
TEST_F(StandTable, OptionFallbackTable)
{
    const LatLon b1 = positionOf("B1");
    const uint64_t now = parking_test::bits({20});
    struct Case {
        const char* name;
        ParkposOpt option;
        double metres;
        bool optionFallback;
        const char* expected;
    };
    // XXX and B744 fit nothing about the aircraft, so in those rows only a callsign can match. The
    // third row turns this round: a foreign callsign with the right airline and type.
    const Case cases[] = {
        {"by callsign", parking_test::makeOpt("XXX", "B744", "", "DLH1", "", now, 1, 4, 1), 70, true, "B1"},
        {"by coupled callsign", parking_test::makeOpt("XXX", "B744", "", "DLH9", "DLH1", now, 1, 4, 1), 70, true, "B1"},
        {"by airline and type", parking_test::makeOpt("DLH", "A320", "", "OTHER", "", now, 1, 4, 1), 70, true, "B1"},
        {"beyond 85 m", parking_test::makeOpt("XXX", "B744", "", "DLH1", "", now, 1, 4, 1), 86, true, ""},
        {"soft option", parking_test::makeOpt("XXX", "B744", "", "DLH1", "", now, 1, 4, 0), 70, true, ""},
        {"without fallback", parking_test::makeOpt("XXX", "B744", "", "DLH1", "", now, 1, 4, 1), 70, false, ""},
    };
    const AcRecord plane = aircraft("DLH", "A320", "DLH1", "D-AIZZ", 17);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setTable(smallTable());
        // Set after the table is installed and not published again; the search must read the live
        // table to see it.
        standById("B1").opts = {c.option};
        Parkpos* got = gf_findStandAt(offset(b1, kEast, c.metres), plane, 55 * kNmPerMetre, c.optionFallback);
        EXPECT_EQ(got ? got->id : std::string(), c.expected);
    }
    // Without a callsign no option is looked at.
    AcRecord noCallsign = plane;
    noCallsign.identity.callsign.clear();
    setTable(smallTable());
    // Airline and type would match here, so the missing callsign alone is the reason for finding
    // nothing.
    standById("B1").opts = {parking_test::makeOpt("DLH", "A320", "", "", "", now, 1, 4, 1)};
    EXPECT_EQ(gf_findStandAt(offset(b1, kEast, 70), noCallsign, 55 * kNmPerMetre, true), nullptr);
}

TEST_F(StandTable, ReserveMarksTheReservedAndTheUserStand)
{
    setParkAirport("EDDF", kBase, "B2");
    setUserAircraft(positionOf("R1"), true);
    lf_reserveStands();
    // Every stand is checked, so a flag set on a wrong one fails too.
    for (const Parkpos& p : g_parkposList)
        EXPECT_EQ(p.reserved, (p.id == "B2" || p.id == "R1") ? 1 : 0) << p.id;

    // New stands carry no reservation, which clears the flags of the first half.
    setTable(smallTable());
    setParkAirport("EDDF", kBase, "NOPE");
    setUserAircraft(positionOf("R1"), false);  // in the air: no user stand
    lf_reserveStands();
    for (const Parkpos& p : g_parkposList)
        EXPECT_EQ(p.reserved, 0) << p.id;
}

// Each call removes one aircraft. A static one in the simulator goes first, and a parked live one
// only when no such static is left.
TEST_F(StandTable, ClearingTheReservedStandRemovesAStaticFirstElseAParkedLiveAct)
{
    const int32_t b1 = standById("B1").number;
    // All live aircraft are put on B1, so phase and status are what tell them apart.
    auto live = [&](int32_t id, int32_t phase, int32_t objectId) {
        LiveAct a;
        a.id = id;
        a.phase = static_cast<LivePhase>(phase);
        a.status = InSim;
        a.standId = b1;
        a.objectId = objectId;
        return a;
    };
    g_liveActs = {live(20001, Taxi, 301), live(20002, Parked, 302)};
    StaticAct waiting(AcRecord{}, b1, 0, 0, 0, false);
    waiting.status = WaitingForCreation;
    StaticAct inSim(AcRecord{}, b1, 0, 0, 0, false);
    inSim.status = InSim;
    inSim.objectId = 201;
    // The waiting static comes first in the list and has to be skipped, as the queue below starts
    // with object 201 of the second one.
    g_staticActs = {waiting, inSim};

    setParkAirport("EDDF", kBase, "UNKNOWN");
    // A reserved name that is not in the table removes nothing, although B1 is full.
    gf_clearReservedStand();
    EXPECT_TRUE(g_removeQueue.empty());

    setParkAirport("EDDF", kBase, "B1");
    gf_clearReservedStand();
    EXPECT_EQ(g_staticActs[1].status, Removing);
    EXPECT_EQ(g_liveActs[1].status, InSim);
    // The static is already Removing and no longer counts, so the choice falls to the live
    // aircraft.
    gf_clearReservedStand();
    EXPECT_EQ(g_liveActs[0].status, InSim);  // taxiing: not parked
    EXPECT_EQ(g_liveActs[1].status, Removing);
    // The queue holds object ids, not aircraft ids, in the order of the calls.
    EXPECT_EQ(g_removeQueue, (std::deque<int32_t>{201, 302}));
}

// Reading the file must publish the stands itself. Without that, the name would still come from
// the old snapshot and be A1.
TEST_F(StandTable, ReadingAnAirportFilePublishesItsStands)
{
    setParkAirport("EDDF", kBase);
    setUserAircraft(kBase, true);
    ASSERT_EQ(gf_nearestStandName(kBase), "A1");
    tvnk_test::ApfLayout layout(dir(), dir() / "server");
    // One stand exactly at the base point, where A1 was the answer before.
    layout.myThirdpartyXml("EDDF", tvnk_test::apfText(tvnk_test::stockApf(
                                       "Frankfurt", 364, {tvnk_test::ApfStand::full("G7", kBase.lat, kBase.lon)})));
    uint64_t quality = 0;
    g_parkposList.clear();  // as the loading of a park airport does, not yet published
    gf_readApf("airports/my_thirdparty/EDDF.xml", g_parkAirportFile, quality);
    ASSERT_EQ(g_parkposList.size(), 1u);
    EXPECT_EQ(gf_nearestStandName(kBase), "G7");
}
