// Which stands get a static aircraft: the wanted count, the option search of one offset and the
// whole computation.
#include <algorithm>
#include <set>

#include "platform/window/headless.h"
#include "shell/ui_controls.h"
#include "tests/parking/static_parking_fixture.h"
#include "traffic/position_buffer.h"

namespace {

// The stand count times the percentage is rounded half up: 3 stands at 50 give 1.5 and so 2, 10 at
// 35 give 3.5 and so 4. A result below one still wants one aircraft (1 stand at 30), even with no
// stands, but a custom percentage of 0 wants none.
TEST_F(StaticParkingTest, WantedCountFollowsThePercentageAndTheMaximum)
{
    struct Case {
        // A custom value of -1 leaves the ordinary setting in force. Otherwise customPercentage
        // replaces percentage, and customMax caps the result.
        int stands, percentage, customPercentage, customMax;
        int64_t wanted;
        // The percentage shown is recomputed when the maximum is set: 2 of 10 stands shows 20
        // rather than the 50 asked for, and with no stands it shows 0.
        int shownPercent;
    } cases[] = {
        {1, 30, -1, -1, 1, 30},  {3, 40, -1, -1, 1, 40},  {3, 50, -1, -1, 2, 50}, {10, 30, -1, -1, 3, 30},
        {10, 30, 0, -1, 0, 0},   {10, 50, -1, 2, 2, 20},  {0, 30, -1, -1, 1, 30}, {0, 30, -1, 2, 1, 0},
        {10, 35, -1, -1, 4, 35}, {10, 30, 100, -1, 10, 100},
    };
    for (const Case& c : cases) {
        stands(c.stands);
        parking_percentage.setValue(c.percentage);
        CUSTOM_PARKING_PERCENTAGE.setValue(c.customPercentage);
        CUSTOM_MAX_PARK.setValue(c.customMax);
        EXPECT_EQ(lf_wantedStatics(), c.wanted) << c.stands << " " << c.percentage;
        EXPECT_EQ(g_mainWindow.wantedStatics.load(), c.wanted) << c.stands;
        EXPECT_EQ(g_mainWindow.wantedPercent.load(), c.shownPercent) << c.stands << " " << c.percentage;
    }
}

// Week time is a ring of 7 days of 48 half-hours, 336 in all, so an age lies between 0 and 335.
// From day 7 slot 46 to day 1 slot 4 is 2 + 4 = 6. A slot one ahead of now counts as 335 old, not
// as -1.
TEST_F(StaticParkingTest, AgeAndCountingBackCrossTheWeek)
{
    struct Case {
        WeekTime t, now;
        int32_t age;
    } ages[] = {
        {gf_makeWeekTime(7, 46), gf_makeWeekTime(1, 4), 6},
        {gf_makeWeekTime(1, 2), gf_makeWeekTime(1, 4), 2},
        {gf_makeWeekTime(1, 4), gf_makeWeekTime(1, 4), 0},
        {gf_makeWeekTime(1, 5), gf_makeWeekTime(1, 4), 335},
        {gf_makeWeekTime(3, 10), gf_makeWeekTime(2, 10), 288},
    };
    for (const Case& c : ages)
        EXPECT_EQ(lf_weekTimeAge(c.t, c.now), c.age) << gf_weekTimeDay(c.t) << "/" << gf_weekTimeSlot(c.t);
    EXPECT_EQ(lf_weekTimeBefore(gf_makeWeekTime(1, 1), 3), gf_makeWeekTime(7, 46));
    // Day 3 slot 10 is half-hour 2 * 48 + 10 = 106 of the week; 100 back leaves 6, which is day 1
    // slot 6.
    EXPECT_EQ(lf_weekTimeBefore(gf_makeWeekTime(3, 10), 100), gf_makeWeekTime(1, 6));
    // A full 336 half-hours back comes round to the same slot.
    EXPECT_EQ(lf_weekTimeBefore(gf_makeWeekTime(1, 0), 336), gf_makeWeekTime(1, 0));
}

// One stand with a single one-slot option makes the result yes or no. The offset is subtracted
// from the current week time before the option's day and slot are compared, so the weekday must
// follow when the count crosses midnight.
TEST_F(StaticParkingTest, SearchedHalfHourWeekHelipadsAndBlockedStands)
{
    struct Case {
        const char* name;
        int nowDay, nowSlot, offset, optDay, optSlot;
        bool week, heli, helicopters, blocked, found;
    } cases[] = {
        {"offset 1 from slot 0 of day 1 is slot 47 of day 7", 1, 0, 1, 7, 47, false, false, true, false, true},
        {"not slot 47 of day 1", 1, 0, 1, 1, 47, false, false, true, false, false},
        {"offset 0 is the current half-hour", 2, 10, 0, 2, 10, false, false, true, false, true},
        {"offset 3 back within the day", 2, 10, 3, 2, 7, false, false, true, false, true},
        {"another weekday does not count", 5, 10, 0, 3, 10, false, false, true, false, false},
        {"with WEEK any weekday counts", 5, 10, 0, 3, 10, true, false, true, false, true},
        {"helipad with HELICOPTERS", 2, 10, 0, 2, 10, false, true, true, false, true},
        {"helipad without HELICOPTERS", 2, 10, 0, 2, 10, false, true, false, false, false},
        {"blocked stand", 2, 10, 0, 2, 10, false, false, true, true, false},
    };
    for (const Case& c : cases) {
        tvnk_test::SyntheticAirport a;
        a.stands = 1;
        a.heli = [&](int) { return c.heli; };
        tvnk_test::buildSyntheticAirport(a);
        option(1, "KLM1", "", c.optDay, {c.optSlot});
        // The mark is set after the airport is rebuilt and before the search. The option itself
        // fits, so an empty result can come from the blocked stand alone.
        g_parkposList[0].blocked = c.blocked;
        WEEK.setValue(c.week);
        HELICOPTERS.setValue(c.helicopters);
        g_weekTime = gf_makeWeekTime(c.nowDay, c.nowSlot);
        const std::vector<StaticCandidate> found = search(c.offset);
        ASSERT_EQ(found.size(), c.found ? 1U : 0U) << c.name;
        if (c.found) {
            EXPECT_EQ(found[0].slotOffset, c.offset) << c.name;
            EXPECT_EQ(found[0].source, 1) << c.name;
            EXPECT_EQ(found[0].callsign, "KLM1") << c.name;
            // A hit also marks the stand as used, which keeps later offsets from choosing it
            // again.
            EXPECT_TRUE(g_parkposList[0].usedByStatic) << c.name;
        }
    }
}

// An option is refused when its callsign, its coupled callsign or its registration already belongs
// to another candidate, a live aircraft or a static from parked traffic. Live callsigns are
// compared with and without a trailing underscore, and a static's name without its closing star.
TEST_F(StaticParkingTest, AnOptionIsPassedOverWhenItsAircraftIsElsewhere)
{
    struct Case {
        const char* name;
        std::string callsign, coupled, reg;
        std::function<void()> arrange;
        bool passedOver;
    } cases[] = {
        {"registration of a candidate", "KLM1", "", "PH-A", [] { g_staticCandidates.push_back({0, 1, 9, 0, "", "", "X", "", "PH-A", true}); }, true},
        {"callsign live", "KLM1", "", "", [] { g_candidateCallsigns.insert("KLM1"); }, true},
        {"callsign live only with _", "KLM1", "", "", [] { g_candidateCallsigns.insert("KLM1_"); }, true},
        {"coupled callsign live", "KLM1", "KLM2", "", [] { g_candidateCallsigns.insert("KLM2_"); }, true},
        {"callsign of a candidate", "KLM1", "", "", [] { g_staticCandidates.push_back({0, 1, 9, 0, "", "", "KLM1", "", "", true}); }, true},
        {"coupled callsign is a candidate's callsign", "KLM1", "KLM2", "", [] { g_staticCandidates.push_back({0, 1, 9, 0, "", "", "KLM2", "", "", true}); }, true},
        {"live stayer", "KLM1", "KLM2", "", [] { g_liveStayers.push_back({"KLM2", 9, 0}); }, true},
        {"parked-traffic static", "KLM1", "", "", [] { addStatic(2, "KLM1*", InSim, 0); }, true},
        {"parked-traffic static by registration", "KLM1", "", "PH-B", [] { addStatic(2, "OTHER*", InSim, 0).identity.registration = "PH-B"; }, true},
        {"a parked-traffic static not yet in the simulator", "KLM1", "", "", [] { addStatic(2, "KLM1*", CreationRequested, 0); }, false},
        {"empty coupled callsign against candidates and stayers without callsign", "KLM1", "", "",
         [] {
             // These entries hold empty names and a bare underscore. The option's coupled callsign
             // is empty too, so a comparison that did not skip empty names would match them and
             // wrongly pass the option over.
             g_staticCandidates.push_back({0, 1, 9, 0, "", "", "", "", "", true});
             g_liveStayers.push_back({"", 9, 0});
             g_candidateCallsigns.insert("_");
         },
         false},
    };
    for (const Case& c : cases) {
        gf_resetTraffic();
        stands(2);
        // The callsign set is emptied for each case, so that a name inserted by one arrange step
        // cannot make a later option look live.
        g_candidateCallsigns.clear();
        option(1, c.callsign, c.coupled, 1, {20}, true, c.reg);
        // This runs after the option exists and before the search, because the search reads these
        // lists while it judges the option.
        c.arrange();
        const std::vector<StaticCandidate> found = search(0);
        EXPECT_EQ(found.empty(), c.passedOver) << c.name;
        // The refusal is stored on the option itself, while the stand stays unused and open to its
        // other options.
        EXPECT_EQ(g_parkposList[0].opts[0].passedOver, c.passedOver) << c.name;
        EXPECT_EQ(g_parkposList[0].usedByStatic != 0, !c.passedOver) << c.name;
        // A passed-over option is never taken again in the same computation.
        if (c.passedOver) {
            EXPECT_TRUE(search(0).empty()) << c.name;
        }
    }
}

// nextSlot tells whether the aircraft is still on the stand in the following half-hour. Without a
// coupled callsign it is true regardless of the slots. With one, the next slot must be held, and
// after slot 47 that means slot 0 of the next weekday, where day 7 is followed by day 1.
TEST_F(StaticParkingTest, NextSlotLooksAtTheHalfHourAfterNow)
{
    struct Case {
        const char* name;
        int nowDay, nowSlot;
        std::string coupled;
        std::initializer_list<int> slots;
        int nextDayOptionDay;  // 0 = none; an option of that weekday holding slot 0
        bool nextSlot;
    } cases[] = {
        {"no coupled callsign", 1, 20, "", {20}, 0, true},
        {"holds the next half-hour", 1, 20, "KLM2", {20, 21}, 0, true},
        {"ends with this half-hour", 1, 20, "KLM2", {20}, 0, false},
        {"after slot 47 the next weekday's slot 0", 1, 47, "KLM2", {47}, 2, true},
        {"after slot 47 another weekday does not count", 1, 47, "KLM2", {47}, 3, false},
        {"weekday 7 is followed by 1", 7, 47, "KLM2", {47}, 1, true},
    };
    for (const Case& c : cases) {
        stands(1);
        g_weekTime = gf_makeWeekTime(c.nowDay, c.nowSlot);
        tvnk_test::addSyntheticOption(1, tvnk_test::syntheticOption("KLM", "B738", "KLM1", c.coupled, "", c.nowDay, c.slots));
        // The second option holds slot 0 alone, so the search at slot 47 cannot pick it and one
        // candidate remains. It serves as evidence for the next half-hour if its weekday is the
        // one that follows.
        if (c.nextDayOptionDay != 0)
            option(1, "KLM1", c.coupled, c.nextDayOptionDay, {0});
        const std::vector<StaticCandidate> found = search(0);
        ASSERT_EQ(found.size(), 1U) << c.name;
        EXPECT_EQ(found[0].nextSlot, c.nextSlot) << c.name;
    }
}

// When several options fit one stand the choice is random, except that an aircraft already
// standing there wins. This keeps a renewed computation from swapping a parked aircraft for an
// equally good one.
TEST_F(StaticParkingTest, TwoOptionsAreShuffledUnlessOneStandsThereAlready)
{
    std::set<std::string> picked;
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        stands(1);
        option(1, "KLM1", "", 1, {20});
        option(1, "BAW2", "", 1, {20}, true, "", "BAW");
        // Seeding directly before the search makes the pick depend on the seed alone, so the loop
        // gives the same result in every run.
        gf_seedRandom(seed);
        const std::vector<StaticCandidate> found = search(0);
        ASSERT_EQ(found.size(), 1U);
        picked.insert(found[0].callsign);
    }
    EXPECT_EQ(picked, (std::set<std::string>{"BAW2", "KLM1"}));

    for (uint32_t seed = 1; seed <= 20; ++seed) {
        gf_resetTraffic();
        stands(1);
        option(1, "KLM1", "", 1, {20});
        option(1, "BAW2", "", 1, {20}, true, "", "BAW");
        // The fourth argument is 1, a static that came from an option. With 0, parked traffic, the
        // same callsign would cause the option to be passed over instead of preferred.
        addStatic(1, "BAW2*", InSim, 1, "BAW");
        gf_seedRandom(seed);
        const std::vector<StaticCandidate> found = search(0);
        ASSERT_EQ(found.size(), 1U);
        EXPECT_EQ(found[0].callsign, "BAW2") << seed;
    }
}

// Choosing stand 1 blocks stand 2, so one candidate results although both options fit. An aircraft
// already in the simulator on a neighbouring stand is weighed by its type instead of ruling the
// stand out in every case.
TEST_F(StaticParkingTest, ACandidateBlocksItsOverlapsAndNeighboursInTheSimulatorDropOptions)
{
    stands(2, 30, 20);  // 30 m apart with 20 m radii: they overlap
    ASSERT_EQ(g_parkposList[0].overlaps, (std::vector<int32_t>{2}));
    option(1, "KLM1", "", 1, {20});
    option(2, "KLM2", "", 1, {20});
    const std::vector<StaticCandidate> found = search(0);
    ASSERT_EQ(found.size(), 1U);
    EXPECT_EQ(found[0].standNumber, 1);
    EXPECT_TRUE(g_parkposList[1].blocked);

    // A wide aircraft already standing next door keeps the stand free.
    lf_clearStandMarks();
    // Stand 2 loses its options so that stand 1 is the one stand that can be found.
    g_parkposList[1].opts.clear();
    addStatic(2, "XXX*", InSim, 1, "XXX", "B77W");
    EXPECT_TRUE(search(0).empty());
    g_staticActs.back().identity.type = "C172";  // a small one leaves room
    // Nothing clears the marks between the two searches. The refusal because of the wide neighbour
    // must therefore leave both the stand and its option open for another try.
    EXPECT_EQ(search(0).size(), 1U);
}

// Offsets are searched from 0 upwards until the wanted count is reached, and the offset that
// reaches it is searched to its end before the surplus is cut. With 3 of 10 already taken, offsets
// 0 and 1 bring the total to 9, and offset 2 adds 5 where 1 is needed.
TEST_F(StaticParkingTest, TheSearchStopsAtTheOffsetThatReachesTheWantedCount)
{
    stands(20);
    // Three stands already taken by parked traffic.
    for (int s = 1; s <= 3; ++s) {
        g_staticCandidates.push_back({0x400000 + s, 0, s, 0, "KLM", "B738", fmt::format("PT{}", s), "", "", true});
        // Adding the candidate does not mark its stand, so the stand is taken separately, as the
        // search expects for places filled beforehand.
        lf_takeStand(g_parkposList[static_cast<size_t>(s - 1)]);
    }
    // Offsets: 4 stands fit at 0, 2 at 1, 5 at 2 (one more than needed), 6 at 3.
    int stand = 4;
    // The counts add up to 17, which fills stands 4 to 20 exactly. An option at slot 20 - offset
    // fits at that offset and at no smaller one.
    for (auto [offset, count] : {std::pair{0, 4}, {1, 2}, {2, 5}, {3, 6}})
        for (int k = 0; k < count && stand <= 20; ++k, ++stand)
            option(stand, fmt::format("KLM{}", stand), "", 1, {20 - offset});
    lf_searchStaticCandidates(g_weekTime.load(), 10, 0);
    ASSERT_EQ(g_staticCandidates.size(), 10U);
    EXPECT_EQ(g_lastRealFitOffset, 2);
    // The value -1 means that no soft options were searched.
    EXPECT_EQ(g_lastSoftFitOffset, -1);
    std::map<int32_t, int> perOffset;
    for (const StaticCandidate& c : g_staticCandidates)
        if (c.source == 1)
            ++perOffset[c.slotOffset];
    // Four of the five finds at offset 2 are dropped, leaving 4 + 2 + 1 from options beside the 3
    // from parked traffic.
    EXPECT_EQ(perOffset, (std::map<int32_t, int>{{0, 4}, {1, 2}, {2, 1}}));
    // The log counts the finds before the cut: 4 + 2 + 5 = 11. The fit it reports is (2 + 1)
    // half-hours, 1.5 hours.
    EXPECT_TRUE(logHas("11 real positions found, Max fit=24 hours, day 1, hh:20 or 10.5 hrs fit: 1.5 hour"))
        << logText();
}

TEST_F(StaticParkingTest, TheComputationPlacesTheBestFitsFirstAndLocks)
{
    stands(10);
    parking_percentage.setValue(50);
    // Stands 1 to 8 get offsets 1, 2, 3, 0, 1, 2, 3, 0, two stands for each. Half of 10 stands is
    // 5, so both at 0, both at 1 and one at 2 are kept.
    for (int s = 1; s <= 8; ++s)
        option(s, fmt::format("KLM{}", s), "", 1, {20 - (s % 4)});
    lf_computeStaticParking();
    ASSERT_EQ(g_staticCandidates.size(), 5U);
    // Taken from the back: increasing offsets.
    std::vector<int32_t> order;
    // Placement takes candidates from the back of the list, so the list has to be stored with the
    // best fit last.
    for (auto it = g_staticCandidates.rbegin(); it != g_staticCandidates.rend(); ++it)
        order.push_back(it->slotOffset);
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
    EXPECT_EQ(order.front(), 0);
    EXPECT_TRUE(g_staticParkingActive.load());
    EXPECT_TRUE(logHas("\n00:00:00 (utc) It is day 1 (Monday), 10.5 hours") || logText().find("It is day 1 (Monday), 10.5 hours") != std::string::npos);
    EXPECT_TRUE(logHas("0 parking positions from PT"));
    EXPECT_NE(logText().find("5 positions (50% vs wanted 50%, with Max fit=24 hours)"), std::string::npos) << logText();
}

TEST_F(StaticParkingTest, MaxFitZeroSearchesTheCurrentHalfHourOnly)
{
    stands(4);
    // The value is the highest offset searched, so 0 still covers one half-hour and the log shows
    // 0.5 hours. Stand 2's option at slot 19 would need offset 1.
    MAX_FIT.setValue(0);
    option(1, "KLM1", "", 1, {20});
    option(2, "KLM2", "", 1, {19});
    lf_computeStaticParking();
    ASSERT_EQ(g_staticCandidates.size(), 1U);
    EXPECT_EQ(g_staticCandidates[0].callsign, "KLM1");
    EXPECT_TRUE(logHas("1 real position found, Max fit=0.5 hours, day 1, hh:20 or 10.5 hrs fit: 0.5 hour")) << logText();
}

TEST_F(StaticParkingTest, NoStandFoundUnlocksAtOnce)
{
    stands(4);
    // The lock and the renewal time start with values that differ from the expected ones, so the
    // checks below prove that the computation itself changed them.
    g_staticParkingActive = true;
    g_mainWindow.renewalMinutes = 3;
    lf_computeStaticParking();
    EXPECT_TRUE(g_staticCandidates.empty());
    EXPECT_TRUE(logHas("no parking positions found"));
    EXPECT_FALSE(g_staticParkingActive.load());
    EXPECT_EQ(g_mainWindow.renewalMinutes.load(), 19);
}

// Two aircraft are wanted. Stand 2 has a soft option, which is used when either PARK_SOFT or
// PARK_FAKE is set and the real options leave a gap. In the last case stands 1 and 3 fill the
// count, so the soft option stays out even though it is allowed.
TEST_F(StaticParkingTest, SoftOptionsOnlyWhenRealOnesFallShortAndAllowed)
{
    struct Case {
        bool parkSoft, parkFake, enoughReal;
        size_t candidates;
        bool softFlag;
    } cases[] = {
        {false, false, false, 1, false}, {true, false, false, 2, true}, {false, true, false, 2, true},
        {true, false, true, 2, false},
    };
    for (const Case& c : cases) {
        stands(4);
        CUSTOM_MAX_PARK.setValue(2);
        parking_percentage.setValue(50);
        PARK_SOFT.setValue(c.parkSoft);
        PARK_FAKE.setValue(c.parkFake);
        option(1, "KLM1", "", 1, {20});
        option(2, "KLM2", "", 1, {20}, false);
        if (c.enoughReal)
            option(3, "KLM3", "", 1, {20});
        lf_computeStaticParking();
        EXPECT_EQ(g_staticCandidates.size(), c.candidates) << c.parkSoft << c.parkFake << c.enoughReal;
        EXPECT_EQ(g_mainWindow.staticParkingBusy.load(), c.softFlag) << c.parkSoft << c.parkFake << c.enoughReal;
    }
}

// Ages are averaged in hours with half an hour added, since a slot counts as a whole. A static
// being removed still counts, while one whose creation is merely requested does not: ages 6 and 2
// make 8 half-hours over two aircraft, 2 hours, shown as 2.5.
TEST_F(StaticParkingTest, AverageFitsCountTheParkedAircraft)
{
    stands(3);
    g_weekTime = gf_makeWeekTime(1, 4);
    addStatic(1, "A*").parkedSlot = static_cast<uint64_t>(gf_makeWeekTime(7, 46));  // age 6
    addStatic(2, "B*", Removing).parkedSlot = static_cast<uint64_t>(gf_makeWeekTime(1, 2));  // age 2
    addStatic(3, "C*", CreationRequested);
    EXPECT_EQ(gf_averageFitStatic(true), 2);
    EXPECT_FLOAT_EQ(g_mainWindow.staticAverageFit.load(), 2.5F);  // 8 / 4 + 0.5
    WEEK.setValue(true);
    // No average can be -1, so finding it unchanged shows that with WEEK on the count is still
    // returned but the static average is not written.
    g_mainWindow.staticAverageFit = -1;
    EXPECT_EQ(gf_averageFitStatic(true), 2);
    EXPECT_FLOAT_EQ(g_mainWindow.staticAverageFit.load(), -1.0F);

    EXPECT_EQ(gf_averageFitLive(true), 0);
    // With no parked live aircraft the average is plain 0, without the added half-hour and without
    // a division by zero.
    EXPECT_FLOAT_EQ(g_mainWindow.liveAverageFit.load(), 0.0F);
    addLive(1, "KLM9").parkedSlot = static_cast<uint64_t>(gf_makeWeekTime(1, 3));
    // An aircraft still taxiing to its stand is left out, so one aircraft of age 1 gives 0.5 + 0.5
    // = 1.
    addLive(2, "KLM8", TaxiToStand);
    EXPECT_EQ(gf_averageFitLive(true), 1);
    EXPECT_FLOAT_EQ(g_mainWindow.liveAverageFit.load(), 1.0F);
}

}  // namespace

namespace {

// Adds real controls on a headless main window to the parking fixture, so that locking can be read
// back from the enabled state of each control. The window must exist before the controls are
// created, and the platform is reset before the base fixture is taken down.
class ParkingControlsTest : public StaticParkingTest {
protected:
    void SetUp() override
    {
        StaticParkingTest::SetUp();
        platform::headless::reset();
        ASSERT_TRUE(platform::createMainWindow("TVNK_P3D", 400, 20, {}));
        lf_createControls();
    }
    void TearDown() override
    {
        platform::headless::reset();
        StaticParkingTest::TearDown();
    }
    static std::vector<bool> enabledStates()
    {
        std::vector<bool> states;
        for (const ParamControl* c : controls())
            states.push_back(platform::isEnabled(c->controlId));
        return states;
    }
    static std::vector<const ParamControl*> controls()
    {
        // The order is part of the tests: the expected lists are compared by position. HELICOPTERS
        // stands last as the control that the lock leaves alone.
        return {&parking_percentage, &INITIAL_LOAD_ONLY, &PARK_FAKE,           &PARK_SOFT,
                &CUSTOM_MAX_PARK,    &RT_PARKTRAFFIC_ONLY, &MAX_FIT_FL,        &WEEK,
                &g_flushStaticButton, &g_reReadButton,     &HELICOPTERS};
    }
};

TEST_F(ParkingControlsTest, TheLockDisablesTheParkingControlsAndTheUnlockFollowsParkedTrafficOnly)
{
    gf_lockParkingControls();
    EXPECT_TRUE(g_staticParkingActive.load());
    EXPECT_EQ(enabledStates(), (std::vector<bool>{false, false, false, false, false, false, false, false, false, false,
                                                   true}));
    lf_unlockParkingControls();
    EXPECT_FALSE(g_staticParkingActive.load());
    EXPECT_EQ(g_mainWindow.renewalMinutes.load(), 19);
    EXPECT_EQ(enabledStates(), std::vector<bool>(11, true));

    // Locking again first disables the controls, so whatever is enabled afterwards was enabled by
    // the second unlock.
    gf_lockParkingControls();
    RT_PARKTRAFFIC_ONLY.setValue(true);
    lf_unlockParkingControls();
    // With parked traffic only, the settings that steer the option search stay disabled: the
    // percentage, INITIAL_LOAD_ONLY, PARK_FAKE, PARK_SOFT, MAX_FIT_FL and WEEK. The maximum, the
    // switch itself and both buttons come back.
    EXPECT_EQ(enabledStates(),
              (std::vector<bool>{false, false, false, false, true, true, false, false, true, true, true}));
}

}  // namespace
