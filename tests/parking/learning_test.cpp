// Learning of stand options: real options and their visits and gaps, soft options at departure
// and their guard, and the coupled-callsign search.

#include "tests/parking/stands_fixture.h"
#include "traffic/motion.h"

using namespace stands_test;
using parking_test::bits;
using parking_test::makeOpt;

namespace {

WeekTime at(int day, int slot) { return gf_makeWeekTime(day, slot); }

// m_plane is const, so tests that need a variant copy it and change the copy. Its last argument,
// 4711, is the aircraft id, and realVisits of a stand is keyed by that id.
class RealLearning : public StandsTest {
protected:
    // Looked up on each call instead of kept as a reference, so it still gives the current stand
    // after a test has called setTable again.
    Parkpos& b1() { return standById("B1"); }
    int32_t b1Number() { return b1().number; }
    const AcRecord m_plane = aircraft("DLH", "A320", "DLH1", "D-AIZZ", 17, 2, 4711);
};

class SoftLearning : public StandsTest {
protected:
    // Opens every condition for soft learning after the base set-up, so a test closes only the one
    // it is about. m_act carries the identity and id of m_plane, which lets options made for
    // "D-AIZZ" match it.
    void SetUp() override
    {
        StandsTest::SetUp();
        LEARN_SOFT.setValue(true);
        g_learnSoftAllowed = true;
        setParkAirport("KJFK", kBase);
        m_act.identity = m_plane.identity;
        m_act.radius = m_plane.radius;
        m_act.category = 2;
        m_act.id = 4711;
        // 0.01 degrees of latitude is 0.6 nm, well inside the 5 nm limit around the park airport.
        m_act.lat = kBase.lat + 0.01;
        m_act.lon = kBase.lon;
        m_act.heightAgl = 0;
    }
    // Every soft option of the table, with its stand id.
    static std::vector<std::pair<std::string, ParkposOpt>> softOptions()
    {
        // The pairs hold copies, so a result taken earlier does not show later learning; the tests
        // call this again after each step.
        std::vector<std::pair<std::string, ParkposOpt>> found;
        for (const Parkpos& p : g_parkposList)
            for (const ParkposOpt& o : p.opts)
                if (o.real == 0)
                    found.emplace_back(p.id, o);
        return found;
    }
    // gf_learnSoftOption takes no time and goes by the clock, so one step of 30 minutes moves it
    // one slot. The tests start on day 4 in slot 20; halfHoursLater(1) gives slot 21.
    void halfHoursLater(int n) { m_clock.advance(std::chrono::minutes(30 * n)); }
    const AcRecord m_plane = aircraft("DLH", "A320", "DLH1", "D-AIZZ", 17, 2, 4711);
    LiveAct m_act;
};

} // namespace

TEST_F(RealLearning, WithoutRegistrationOrCallsignNothingIsLearned)
{
    AcRecord noReg = m_plane;
    noReg.identity.registration.clear();
    AcRecord noCallsign = m_plane;
    noCallsign.identity.callsign.clear();
    EXPECT_FALSE(gf_addRealOption(b1Number(), noReg, false, at(4, 20), false));
    EXPECT_FALSE(gf_addRealOption(b1Number(), noCallsign, false, at(4, 20), false));
    // The aircraft is complete here, so only the stand number can be the reason for the refusal.
    EXPECT_FALSE(gf_addRealOption(999, m_plane, false, at(4, 20), false));
    EXPECT_TRUE(b1().opts.empty());
    EXPECT_EQ(g_apfUpdates, 0);
}

TEST_F(RealLearning, AFirstSightingMakesAnOptionAndTheSameHalfHourAgainChangesNothing)
{
    ASSERT_TRUE(gf_addRealOption(b1Number(), m_plane, false, at(4, 20), false));
    ASSERT_EQ(b1().opts.size(), 1u);
    const ParkposOpt& o = b1().opts[0];
    EXPECT_EQ(o.hh, bits({20}));
    EXPECT_EQ(o.day, 4);
    EXPECT_EQ(o.real, 1);
    EXPECT_EQ(o.reg, "D-AIZZ");
    EXPECT_EQ(o.callsign, "DLH1");
    // The visit remembers the last half-hour learned for this aircraft; the next sighting measures
    // its gap from there.
    EXPECT_EQ(b1().realVisits.at(4711).slot, 20);
    EXPECT_EQ(g_apfUpdates, 1);
    EXPECT_EQ(g_mainWindow.apfUpdatesShown.load(), 1);

    // Bit 20 is already set, so the result is false and the update count stays at 1: a true result
    // means that the table changed.
    EXPECT_FALSE(gf_addRealOption(b1Number(), m_plane, true, at(4, 20), false));
    EXPECT_EQ(b1().opts.size(), 1u);
    EXPECT_EQ(g_apfUpdates, 1);
}

// The gap is the difference of the slots: 25 - 20 = 5 is still filled, 26 - 20 = 6 is not. In the
// second case the new half-hour is still learned, but as a lone bit in the same option, and the
// visit keeps slot 20.
TEST_F(RealLearning, GapsOfUpToFiveHalfHoursAreFilledIn)
{
    struct Case {
        const char* name;
        int firstDay, firstSlot, day, slot;
        std::vector<std::pair<int, uint64_t>> options;  // day, hh of each option in order
        int visitSlot;
    };
    const Case cases[] = {
        {"20 then 23", 4, 20, 4, 23, {{4, bits({20, 21, 22, 23})}}, 23},
        {"20 then 25", 4, 20, 4, 25, {{4, bits({20, 21, 22, 23, 24, 25})}}, 25},
        {"a gap of 6", 4, 20, 4, 26, {{4, bits({20, 26})}}, 20},
        // No option for Monday yet: a new one, and the Sunday visit stays.
        {"Sunday 47 then Monday 0", 7, 47, 1, 0, {{7, bits({47})}, {1, bits({0})}}, 47},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh table for each case; otherwise the options and the visit of the case before
        // would still be there for the same aircraft.
        setTable(smallTable());
        ASSERT_TRUE(gf_addRealOption(b1Number(), m_plane, false, at(c.firstDay, c.firstSlot), false));
        // True is expected even where the gap is too long or the day changes, since a new
        // half-hour is learned in each case.
        ASSERT_TRUE(gf_addRealOption(b1Number(), m_plane, true, at(c.day, c.slot), false));
        ASSERT_EQ(b1().opts.size(), c.options.size());
        for (size_t i = 0; i < c.options.size(); ++i) {
            EXPECT_EQ(b1().opts[i].day, c.options[i].first);
            EXPECT_EQ(b1().opts[i].hh, c.options[i].second) << i;
        }
        EXPECT_EQ(b1().realVisits.at(4711).slot, c.visitSlot);
    }
}

// From Sunday slot 46 to Monday slot 1 is a gap of 1 + 48 - 46 = 3, short enough to fill. The bits
// are split by day: 47 goes to Sunday's option, and 1 joins the 0 that Monday's option already
// holds.
TEST_F(RealLearning, AGapAcrossMidnightMarksBothDaysAndMakesNoSecondOptionForToday)
{
    ASSERT_TRUE(gf_addRealOption(b1Number(), m_plane, false, at(7, 46), false));
    // Today's option is already there, e.g. from the learned file.
    b1().opts.push_back(makeOpt("DLH", "A320", "D-AIZZ", "DLH7", "", bits({0}), 2, 1, 1));
    ASSERT_TRUE(gf_addRealOption(b1Number(), m_plane, true, at(1, 1), false));
    ASSERT_EQ(b1().opts.size(), 2u);
    EXPECT_EQ(b1().opts[0].hh, bits({46, 47}));
    EXPECT_EQ(b1().opts[0].coupledCallsign, "");  // marked without a callsign
    EXPECT_EQ(b1().opts[1].hh, bits({0, 1}));
    // Monday's option was made with callsign DLH7, so the aircraft's differing callsign DLH1 is
    // entered as the coupled one.
    EXPECT_EQ(b1().opts[1].coupledCallsign, "DLH1");
    const StandVisit& v = b1().realVisits.at(4711);
    EXPECT_EQ(v.weekday, 1);
    EXPECT_EQ(v.slot, 1);
    // With an option for the new day at hand the visit moves over to it, here to option number 2.
    // Without one it stays on the old day, as in the Sunday case of the gap table.
    EXPECT_EQ(v.optNumber, 2);
}

TEST_F(RealLearning, FileOptionsStayMergedOnesGrowAndPassedOverOnesAreStillFound)
{
    ParkposOpt fromFile = makeOpt("DLH", "A320", "D-AIZZ", "DLH1", "", bits({19}), 1, 4, 1);
    fromFile.fromFile = 1;
    b1().opts = {fromFile};
    // An option from the file that fits the aircraft is left as it is, and no second one is made
    // beside it, even though slot 20 is new.
    EXPECT_FALSE(gf_addRealOption(b1Number(), m_plane, false, at(4, 20), false));
    EXPECT_EQ(b1().opts[0].hh, bits({19}));
    EXPECT_EQ(b1().opts.size(), 1u);

    // The same option with the file mark removed may grow, which shows that the mark alone held it
    // back.
    b1().opts[0].fromFile = 0;
    EXPECT_TRUE(gf_addRealOption(b1Number(), m_plane, false, at(4, 20), false));
    EXPECT_EQ(b1().opts[0].hh, bits({19, 20}));

    // A passed-over option must still be found by learning, or the same aircraft would get a
    // duplicate option at this stand.
    b1().opts[0].passedOver = true;
    EXPECT_TRUE(gf_addRealOption(b1Number(), m_plane, false, at(4, 21), false));
    EXPECT_EQ(b1().opts.size(), 1u);
    EXPECT_EQ(b1().opts[0].hh, bits({19, 20, 21}));
    // Only the two calls that changed bits count; the refused one does not.
    EXPECT_EQ(g_apfUpdates, 2);
}

TEST_F(RealLearning, LeavingErasesTheVisit)
{
    ASSERT_TRUE(gf_addRealOption(b1Number(), m_plane, false, at(4, 20), false));
    ASSERT_TRUE(gf_addRealOption(b1Number(), m_plane, true, at(4, 22), true));
    // The leaving call learns before it erases: slot 21 can be filled only because the visit still
    // holds slot 20 at that moment.
    EXPECT_EQ(b1().opts[0].hh, bits({20, 21, 22}));
    EXPECT_FALSE(b1().realVisits.contains(4711));

    // Leaving in a half-hour already held: nothing learned, the visit goes all the same.
    ASSERT_TRUE(gf_addRealOption(b1Number(), m_plane, true, at(4, 23), false));
    ASSERT_TRUE(b1().realVisits.contains(4711));
    EXPECT_FALSE(gf_addRealOption(b1Number(), m_plane, true, at(4, 23), true));
    EXPECT_FALSE(b1().realVisits.contains(4711));
}

// The slots of a day run from 0 to 47, so 48 is the first bad one. Both learning functions turn it
// into a log line and a false result; no exception reaches the caller.
TEST_F(RealLearning, ABadHalfHourIsLoggedAndLearnsNothing)
{
    EXPECT_FALSE(gf_addRealOption(b1Number(), m_plane, false, at(4, 48), false));
    EXPECT_TRUE(logHas("===> Add real option exception, hh_now: 48, invalid bitset position"));
    EXPECT_TRUE(b1().opts.empty());
    EXPECT_EQ(g_apfUpdates, 0);
    EXPECT_FALSE(lf_addSoftOption(b1Number(), m_plane, false, at(4, 49)));
    EXPECT_TRUE(logHas("===> Add soft option exception, hh_now: 49, invalid bitset position"));
}

// Each case changes one condition of an otherwise fitting departure. The height bound is
// exclusive, 2400 ft teaches and 2500 ft does not, and it matters without take-off only. The
// distance case works in degrees: 5.1 / 60 of latitude is 5.1 nm.
TEST_F(SoftLearning, OnlyADepartureNearTheParkAirportWithoutStandTeaches)
{
    struct Case {
        const char* name;
        // Gets the case's own copy of the aircraft, but may also change global settings, which is
        // why the loop sets those again each time.
        std::function<void(LiveAct&)> change;
        bool takeOff;
        bool learns;
    };
    const Case cases[] = {
        {"all gates open", [](LiveAct&) {}, true, true},
        {"below 2500 ft without take-off", [](LiveAct& a) { a.heightAgl = 2400; }, false, true},
        {"2500 ft without take-off", [](LiveAct& a) { a.heightAgl = 2500; }, false, false},
        {"LEARN_SOFT off", [](LiveAct&) { LEARN_SOFT.setValue(false); }, true, false},
        {"not allowed at this airport", [](LiveAct&) { g_learnSoftAllowed = false; }, true, false},
        {"no park airport", [](LiveAct&) { setParkAirport("", LatLon{}); }, true, false},
        {"more than 5 nm away", [](LiveAct& a) { a.lat = kBase.lat + 5.1 / 60; }, true, false},
        {"has a stand", [](LiveAct& a) { a.standId = 2; }, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setTable(smallTable());
        // Each case uses the same aircraft id in the same half-hour, so an entry left by an
        // earlier case would refuse this one.
        g_softLearnGuard.clear();
        LEARN_SOFT.setValue(true);
        g_learnSoftAllowed = true;
        setParkAirport("KJFK", kBase);
        LiveAct act = m_act;
        c.change(act);
        gf_learnSoftOption(act, c.takeOff);
        const auto soft = softOptions();
        ASSERT_EQ(soft.size(), c.learns ? 1u : 0u);
        // A guard entry remains exactly where something was learned.
        EXPECT_EQ(g_softLearnGuard.size(), c.learns ? 1u : 0u);
        if (c.learns) {
            // The stand came from the choice: a fitting non-ramp gate at a "K" airport.
            EXPECT_TRUE(soft[0].first == "A1" || soft[0].first == "A2" || soft[0].first == "B2") << soft[0].first;
            EXPECT_EQ(soft[0].second.hh, bits({20}));
            EXPECT_EQ(soft[0].second.day, 4);
        }
    }
}

TEST_F(SoftLearning, ATakeOffRollTeachesTheStandLeftOnlyForAnAirline)
{
    LiveAct privateAct = m_act;
    privateAct.identity.airline.clear();
    beginTakeOffRoll(privateAct);
    EXPECT_TRUE(softOptions().empty());
    beginTakeOffRoll(m_act);
    EXPECT_EQ(softOptions().size(), 1u);
}

// Slots 20, 21 and 23 are learned in turn, and 22 is filled in as a gap. The later calls fall
// within the guard's two half-hours, yet pass because they continue the visit at the same stand.
TEST_F(SoftLearning, AContinuingVisitGrowsItsOptionAndTheGuardHoldsOthersBack)
{
    gf_learnSoftOption(m_act, true);
    ASSERT_EQ(softOptions().size(), 1u);
    const std::string standId = softOptions()[0].first;
    halfHoursLater(1);
    gf_learnSoftOption(m_act, true);
    halfHoursLater(2);
    gf_learnSoftOption(m_act, true);
    ASSERT_EQ(softOptions().size(), 1u);
    EXPECT_EQ(softOptions()[0].first, standId);
    EXPECT_EQ(softOptions()[0].second.hh, bits({20, 21, 22, 23}));
    // The guard entry is moved on to slot 23, not added to, so the aircraft has one entry however
    // long it stays.
    ASSERT_EQ(g_softLearnGuard.size(), 1u);
    EXPECT_EQ(g_softLearnGuard[0].slot, 23);
    EXPECT_EQ(g_apfUpdates, 3);
}

// Starting at 46, slots 46, 47 and 0 are refused, and (46 + 4) % 48 = 2 is free again. The day
// stays 4 after the wrap, so the distance has to come from the slots alone.
TEST_F(SoftLearning, TheGuardRefusesTheNextTwoHalfHoursAlsoAcrossMidnight)
{
    for (int start : {20, 46}) {
        SCOPED_TRACE(start);
        g_softLearnGuard.clear();
        ASSERT_TRUE(lf_softLearnGuard(at(4, start), 7, false));
        for (int later : {0, 1, 2})
            EXPECT_FALSE(lf_softLearnGuard(at(4, (start + later) % 48), 7, false)) << later;
        // The last argument overrides the refusal, as a continuing visit needs.
        EXPECT_TRUE(lf_softLearnGuard(at(4, (start + 1) % 48), 7, true));  // forced
        EXPECT_TRUE(lf_softLearnGuard(at(4, (start + 4) % 48), 7, false));
        EXPECT_EQ(g_softLearnGuard.size(), 1u);
        EXPECT_EQ(g_softLearnGuard[0].slot, (start + 4) % 48);
    }
}

TEST_F(SoftLearning, AnAircraftKnownFromRealLearningNearTheHalfHourTeachesNothing)
{
    // The real option is at another stand than any the choice could give, so the match goes by the
    // aircraft across the table. Bit 21 is one slot from the current 20 and blocks; bit 22, two
    // away, does not.
    standById("C1").opts.push_back(makeOpt("DLH", "A320", "D-AIZZ", "DLH1", "", bits({21}), 1, 4, 1));
    gf_learnSoftOption(m_act, true);
    EXPECT_TRUE(softOptions().empty());
    standById("C1").opts[0].hh = bits({22});
    // Cleared so that the changed option alone decides the second call.
    g_softLearnGuard.clear();
    gf_learnSoftOption(m_act, true);
    EXPECT_EQ(softOptions().size(), 1u);
}

TEST_F(SoftLearning, AFailedLearningDropsTheGuardEntry)
{
    // The only stand the choice can give holds a soft option of the file for the aircraft.
    setTable({stand("G1", kBase, 20)});
    ParkposOpt fromFile = makeOpt("DLH", "A320", "D-AIZZ", "DLH1", "", bits({3}), 1, 4, 0);
    fromFile.fromFile = 1;
    standById("G1").opts = {fromFile};
    // An entry of another aircraft, which must survive: the failed learning may take back only the
    // entry for 4711.
    g_softLearnGuard = {{99, 5}};
    gf_learnSoftOption(m_act, true);
    EXPECT_EQ(standById("G1").opts.size(), 1u);
    ASSERT_EQ(g_softLearnGuard.size(), 1u);
    EXPECT_EQ(g_softLearnGuard[0].id, 99);
}

// The option's callsign becomes the aircraft's previous one when its coupled callsign or its own
// fits. From slot 20 a medium aircraft reaches 30 but not 31; a heavy one reaches 33 but not 35.
TEST_F(RealLearning, CoupledCallsignSearchTable)
{
    struct Case {
        const char* name;
        int category;
        std::string callsign;
        int nowSlot;
        ParkposOpt option;
        bool found;
    };
    const auto opt = [](int slot, const std::string& airline, const std::string& coupled) {
        return makeOpt(airline, "A320", "D-AIZZ", "DLH400", coupled, bits({slot}), 1, 4, 1);
    };
    // The window ends at the edges of the day: slots 45 and 1 are only 4 apart across midnight,
    // yet do not match.
    const Case cases[] = {
        {"heavy, 13 away", 3, "DLH401", 20, opt(33, "DLH", "DLH401"), true},
        {"heavy, 15 away", 3, "DLH401", 20, opt(35, "DLH", "DLH401"), false},
        {"medium, 10 away", 2, "DLH401", 20, opt(30, "DLH", "DLH401"), true},
        {"medium, 11 away", 2, "DLH401", 20, opt(31, "DLH", "DLH401"), false},
        {"by its own callsign, trailing _", 2, "DLH400_", 20, opt(20, "DLH", "DLH401"), true},
        {"no coupled callsign", 2, "DLH400", 20, opt(20, "DLH", ""), false},
        {"another airline", 2, "DLH401", 20, opt(20, "EWG", "DLH401"), false},
        {"no wrap below slot 0", 3, "DLH401", 2, opt(47, "DLH", "DLH401"), false},
        {"clipped at slot 0", 3, "DLH401", 2, opt(0, "DLH", "DLH401"), true},
        {"no wrap above slot 47", 2, "DLH401", 45, opt(1, "DLH", "DLH401"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setTable(smallTable());
        standById("B2").opts = {c.option};
        // Built anew for each case because the search writes its result into the aircraft; without
        // a match both fields stay empty.
        AcRecord a = aircraft("DLH", "A320", c.callsign, "D-AIZZ", 17, c.category);
        lf_searchForCoupledCsAroundThisTime(at(4, c.nowSlot), a);
        EXPECT_EQ(a.identity.previousCallsign, c.found ? "DLH400" : "");
        EXPECT_EQ(a.identity.coupledCallsign, c.found ? c.option.coupledCallsign : "");
    }
}
