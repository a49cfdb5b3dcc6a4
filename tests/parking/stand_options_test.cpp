/*
 * Tests for the half of the stand code that works on a stand's list of options, each holding a
 * day, a 64-bit mask of time slots and the callsigns seen there. They follow an option from being
 * added, through having slots marked, to being found again by slot, registration, callsign or
 * airline and type. Two exclusions recur: an option numbered 0 is dropped, and a soft or
 * passed-over one counts for some lookups but not for others. The option lists are local to each
 * test, while the registration database and the log are shared state.
 */
#include "parking/stand_options.h"

#include "tests/parking/parking_fixture.h"

namespace {

// Airline and type are fixed to DLH and A320, so tests of the type comparison change them
// afterwards. The argument order differs from makeOpt, which takes the slot mask before number and
// day.
ParkposOpt opt(int number, int day, uint64_t hh, const std::string& callsign = "", const std::string& coupled = "",
               int real = 1, const std::string& reg = "")
{
    return parking_test::makeOpt("DLH", "A320", reg, callsign, coupled, hh, number, day, real);
}

// Valid slots of a day are 0 to 47. The 64-bit one matters, because shifting a plain int by 32 or
// more is undefined.
constexpr uint64_t slot(int s)
{
    return uint64_t{1} << s;
}

using parking_test::identity;

} // namespace

using StandOptionsTest = ParkingTest;

// The offset counts backwards and both ends are tested: start 10 with offset 5 covers the six
// slots 10 to 5. What does not fit in the day is handed back through the last argument.
TEST_F(StandOptionsTest, TestRangeLooksBackAcrossMidnight)
{
    struct Case {
        int start, offset;
        uint64_t hh;
        bool found;
        int remaining;
    };
    // The remainder is offset minus start, so 5 - 3 = 2, and 60 - 2 = 58 is capped at 46. A hit
    // gives -1 even where the range would have crossed midnight.
    const Case cases[]{
        {3, 5, 0, false, 2},            // slots 3..0 tested, 2 left for the previous day
        {3, 5, slot(0), true, -1},
        {10, 5, 0, false, -1},          // slots 10..5, the day is not left
        {10, 5, slot(5), true, -1},
        {10, 5, slot(4), false, -1},
        {2, 60, 0, false, 46},          // at most 46 left
        {47, 0, slot(47), true, -1},
        {48, 2, ~uint64_t{0}, false, -1}, // a corrupted start: logged, false
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.start << "/" << c.offset);
        // A value that no case expects, so a path that forgets to write the remainder fails the
        // test.
        int remaining = 99;
        ParkposOpt o = opt(0, 1, c.hh);  // number and kind are not tested
        EXPECT_EQ(testRange(o, c.start, c.offset, remaining), c.found);
        EXPECT_EQ(remaining, c.remaining);
    }
    EXPECT_TRUE(logHas("===> exception invalid bitset position in testRange, start: 48, offset: 2"));
}

TEST_F(StandOptionsTest, AddOptNumbersTrimsAndLooksUpTheRegistration)
{
    // The key has a hyphen, while the registration passed below is DAIBA without one; the lookup
    // must still match.
    g_dbase["D-AIBA"] = DbaseRecord{"DLH", "A321", "CLH", false};
    std::vector<ParkposOpt> opts;
    lf_addOpt(opts, identity("AFR", "A318"), 1, gf_makeWeekTime(3, 14), "ABC123_", "");
    ASSERT_EQ(opts.size(), 1u);
    EXPECT_EQ(opts[0].number, 1);
    EXPECT_EQ(opts[0].callsign, "ABC123");
    EXPECT_EQ(opts[0].hh, slot(14));
    EXPECT_EQ(opts[0].day, 3);
    EXPECT_EQ(opts[0].fromFile, 0);
    EXPECT_EQ(opts[0].real, 1);
    EXPECT_EQ(opts[0].airline + opts[0].type, "AFRA318");

    // Three kept options are followed by two dropped ones. Once those are cut off, the new option
    // takes number 3 + 1 = 4.
    opts = {opt(1, 1, 0), opt(2, 1, 0), opt(3, 1, 0), opt(0, 1, 0), opt(0, 1, 0)};
    lf_addOpt(opts, identity("AFR", "A318"), 0, gf_makeWeekTime(7, 47), "A__", "DAIBA");
    ASSERT_EQ(opts.size(), 4u);  // dropped options at the end are removed first
    EXPECT_EQ(opts[3].number, 4);
    // Only one trailing underscore is removed.
    EXPECT_EQ(opts[3].callsign, "A_");
    EXPECT_EQ(opts[3].airline + " " + opts[3].type, "CLH A321");  // the operator overrides the identity
    EXPECT_EQ(opts[3].reg, "DAIBA");
    EXPECT_EQ(opts[3].real, 0);
    EXPECT_EQ(opts[3].hh, slot(47));

    // Slot 48 is past the last one. The call throws and the list keeps its length.
    EXPECT_THROW(lf_addOpt(opts, identity("AFR", "A318"), 1, gf_makeWeekTime(1, 48), "", ""), std::out_of_range);
    EXPECT_EQ(opts.size(), 4u);
}

// The option is picked by its number, and the slot is added to those it already has.
TEST_F(StandOptionsTest, MarkOptSlotSetsTheSlotAndRecordsTheCallsign)
{
    struct Case {
        const char* callsign;
        const char* own;
        const char* coupled;
    };
    const Case cases[]{
        {"XYZ1", "ABC1", "XYZ1"},  // neither: replaces the coupled one
        {"ABC1", "ABC1", "DEF1"},  // its own: only the slot
        {"DEF1_", "ABC1", "DEF1"}, // the coupled one, trailing '_' dropped
        {"", "ABC1", "DEF1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.callsign);
        std::vector<ParkposOpt> opts{opt(1, 2, slot(3), "AAA1"), opt(2, 2, slot(3), "ABC1", "DEF1")};
        opts[1].passedOver = true;  // the learning looks at passed-over options too
        EXPECT_TRUE(lf_markOptSlot(opts, gf_makeWeekTime(2, 9), 2, c.callsign));
        EXPECT_EQ(opts[1].hh, slot(3) | slot(9));
        EXPECT_EQ(opts[1].callsign, c.own);
        EXPECT_EQ(opts[1].coupledCallsign, c.coupled);
        // The other option has the same day and slot but another number, so it stays untouched.
        EXPECT_EQ(opts[0].hh, slot(3));
    }
    // Here number 1 sits at index 1, whereas above number 2 did, so a lookup by index would fail
    // one of them.
    std::vector<ParkposOpt> opts{opt(0, 2, 0), opt(1, 2, 0, "")};
    EXPECT_FALSE(lf_markOptSlot(opts, gf_makeWeekTime(2, 9), 0, "X"));  // a dropped option is never marked
    EXPECT_TRUE(lf_markOptSlot(opts, gf_makeWeekTime(2, 9), 1, "NEW1"));
    EXPECT_EQ(opts[1].callsign, "NEW1");  // an empty callsign takes it
    // Unlike lf_addOpt, a bad slot is logged and answered with false instead of throwing.
    EXPECT_FALSE(lf_markOptSlot(opts, gf_makeWeekTime(2, 50), 1, "X"));
    EXPECT_TRUE(logHas("===> Update Option exception day=2 hh=50 invalid bitset position"));
}

TEST_F(StandOptionsTest, FindOptNearSlotAndFreeAtSlot)
{
    std::vector<ParkposOpt> opts{
        opt(1, 4, slot(47), "", "", 0, "D-A"), // soft: never found
        opt(2, 4, slot(47), "", "", 1, "D-B"), // other registration
        opt(3, 3, slot(47), "", "", 1, "D-A"), // other day
        opt(4, 4, slot(47), "", "", 1, "D-A"),
        opt(5, 4, slot(1), "", "", 1, "D-A"),
        opt(6, 4, slot(20), "", "", 1, "D-A"),
    };
    // Being passed over does not hide an option from this search; number 4 is still expected
    // below.
    opts[3].passedOver = true;
    struct Case {
        int slot;
        int number;  // 0: none
    };
    // A neighbour is one slot either side, wrapping within the same day: slot 0 reaches 47. Slot 0
    // also borders slot 1 of option 5, yet option 4 is the answer. Slot 10 has nothing next to it.
    const Case cases[]{{0, 4}, {47, 4}, {46, 4}, {1, 5}, {2, 5}, {20, 6}, {21, 6}, {19, 6}, {10, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot);
        const ParkposOpt* found = lf_findOptNearSlot(opts, 4, c.slot, "D-A");
        EXPECT_EQ(found ? found->number : 0, c.number);
    }
    // The exact slot wins over a neighbour held by an earlier option.
    std::vector<ParkposOpt> two{opt(1, 4, slot(4), "", "", 1, "D-A"), opt(2, 4, slot(5), "", "", 1, "D-A")};
    EXPECT_EQ(lf_findOptNearSlot(two, 4, 5, "D-A")->number, 2);
    EXPECT_THROW(lf_findOptNearSlot(opts, 4, 48, "D-A"), std::out_of_range);

    // Free: no option in use on that day and slot; passed-over and dropped options do not count.
    EXPECT_FALSE(lf_freeAtSlot(opts, gf_makeWeekTime(4, 1)));
    EXPECT_FALSE(lf_freeAtSlot(opts, gf_makeWeekTime(4, 47)));  // the soft option is in use
    // Same slot on another day, so nothing is in the way.
    EXPECT_TRUE(lf_freeAtSlot(opts, gf_makeWeekTime(5, 1)));
    std::vector<ParkposOpt> unused{opt(0, 4, slot(1)), opt(1, 4, slot(1))};
    unused[1].passedOver = true;
    EXPECT_TRUE(lf_freeAtSlot(unused, gf_makeWeekTime(4, 1)));
}

TEST_F(StandOptionsTest, MatchingAndAirlineTypeComparison)
{
    AcRecord aircraft;
    aircraft.identity = identity("DLH", "A320");
    const ParkposOpt byType = opt(1, 1, 0, "OTH1", "OTH2");
    ParkposOpt other = opt(2, 1, 0, "CS1", "CS2");
    // Lower case keeps this option from matching by airline and type, which leaves only its two
    // callsigns.
    other.airline = "dlh";
    struct Case {
        ParkposOpt o;
        const char* callsign;
        bool matches;
    };
    ParkposOpt soft = byType;
    soft.real = 0;
    ParkposOpt passed = byType;
    passed.passedOver = true;
    ParkposOpt dropped = byType;
    dropped.number = 0;
    // The last three share airline and type with the aircraft, so only the soft, passed-over or
    // dropped state can turn them down.
    const Case cases[]{{byType, "X", true},  {other, "CS1", true},  {other, "CS2", true}, {other, "CS3", false},
                       {soft, "OTH1", false}, {passed, "OTH1", false}, {dropped, "OTH1", false}};
    for (const Case& c : cases)
        EXPECT_EQ(lf_matchingRealOpt(c.callsign, aircraft, c.o), c.matches) << c.callsign << " " << c.o.number;
    EXPECT_TRUE(lf_hasMatchingRealOpt({other, byType}, "ZZZ", aircraft));
    // An empty callsign ends the search with false, even though byType would match by airline and
    // type.
    EXPECT_FALSE(lf_hasMatchingRealOpt({other, byType}, "", aircraft));

    LiveryData livery("DLH", "A320", "t", "", 1, false);
    EXPECT_TRUE(gf_sameAirlineAndType(byType, aircraft));
    EXPECT_TRUE(gf_sameAirlineAndType(livery, aircraft.identity));
    EXPECT_FALSE(gf_sameAirlineAndType(other, livery));  // case counts
    EXPECT_EQ(lf_weekTimeText(gf_makeWeekTime(6, 33)), "day=6 hh=33");
}
