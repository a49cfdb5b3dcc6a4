// The 20-minute renewal against live and parked traffic, and the maximum park between renewals.
#include <chrono>

#include "tests/parking/static_parking_fixture.h"

namespace {

using namespace std::chrono_literals;

// The tests build stands, options, statics and live acts, then run the live-stayer step, the whole
// renewal or the maximum-park check. A live act that has to go is recognised by its Removing
// status, while the renewal's statics are looked up by object id in the removal queue. Callsigns
// and hex ids collected from live traffic are shared with the reader under a mutex and are emptied
// before each test, since a leftover one could remove a static.
class ParkingAdjustmentsTest : public StaticParkingTest {
protected:
    void SetUp() override
    {
        StaticParkingTest::SetUp();
        std::lock_guard lock(g_rtTrafficClient.collectMutex);
        g_rtTrafficClient.callsigns.clear();
        g_rtTrafficClient.hexIds.clear();
    }
    // A live callsign that the reader collected between the renewal's two steps.
    static void collected(const std::string& callsign)
    {
        std::lock_guard lock(g_rtTrafficClient.collectMutex);
        g_rtTrafficClient.callsigns.insert(callsign);
    }
    // A live act parked that many minutes ago.
    LiveAct& parkedLive(int stand, const std::string& callsign, int minutes, int category = 2)
    {
        LiveAct& a = addLive(stand, callsign);
        // A minute is 600000000 ticks of 100 ns. The multiplication is done in 64 bits because 4
        // minutes, 2400000000 ticks, already exceed a 32-bit int.
        a.parkedSince = gf_wallTicks() - int64_t{minutes} * 600000000;
        a.category = category;
        return a;
    }
    static bool queuedForRemoval(const Act& act)
    {
        return std::find(g_removeQueue.begin(), g_removeQueue.end(), act.objectId) != g_removeQueue.end();
    }
};

TEST_F(ParkingAdjustmentsTest, LiveAircraftStayFor90MinutesHeavyOnesFor180)
{
    // The limits are inclusive: 90 minutes stay and 91 go, and for category 3 it is 180 and 181.
    // INITIAL_LOAD_ONLY or having been seen at the stand keeps an aircraft even after 500 minutes.
    struct Case {
        int minutes, category;
        bool initialLoadOnly, seenAtStand, removed;
    } cases[] = {
        {90, 2, false, false, false}, {91, 2, false, false, true},  {180, 3, false, false, false},
        {181, 3, false, false, true}, {500, 2, true, false, false}, {500, 2, false, true, false},
    };
    for (const Case& c : cases) {
        gf_resetTraffic();
        stands(10);
        INITIAL_LOAD_ONLY.setValue(c.initialLoadOnly);
        LiveAct& a = parkedLive(1, "KLM1", c.minutes, c.category);
        a.seenAtStand = c.seenAtStand;
        lf_liveStayers();
        EXPECT_EQ(g_liveActs[0].status == Removing, c.removed) << c.minutes << " " << c.category;
        ASSERT_EQ(g_liveStayers.size(), c.removed ? 0U : 1U) << c.minutes;
        if (!c.removed) {
            // An aircraft seen at its stand counts as parked for 0 minutes, whatever its parked
            // time says.
            EXPECT_EQ(g_liveStayers[0].minutesParked, c.seenAtStand ? 0 : c.minutes);
        }
    }
}

TEST_F(ParkingAdjustmentsTest, MoreLiveStayersThanWantedRemovesTheLongestParked)
{
    stands(10);
    parking_percentage.setValue(50);  // 5 wanted
    // The times run from 10 to 40 minutes, all below the 90-minute limit, so only the count of 5
    // can remove anything. KLM6 with 40 and KLM5 with 35 minutes are the two too many.
    for (int i = 0; i < 7; ++i)
        parkedLive(i + 1, fmt::format("KLM{}", i), 10 + i * 5);  // KLM6 longest, then KLM5
    gf_parkingAdjustments(false);
    EXPECT_TRUE(logHas("live parked " + g_liveActs[6].identity.logText() + " at S7 removed")) << logText();
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(g_liveActs[static_cast<size_t>(i)].status == Removing, i >= 5) << i;
    EXPECT_EQ(g_liveStayers.size(), 5U);
    EXPECT_TRUE(logHas("Parking adjustments: 2 more live ac than wanted")) << logText();
    // The summary's removal figure does not include the two live aircraft, which have their own
    // line above.
    EXPECT_TRUE(logHas("Parking adjustments: 0 to be removed, 0 to be added\r\n"));
}

TEST_F(ParkingAdjustmentsTest, OptionStaticsAreJudgedAgainstLiveTrafficAndTheirOptions)
{
    stands(6);
    parking_percentage.setValue(100);
    // Day 1, slot 20 is Monday 10:00, as a slot is a half-hour counted from midnight.
    g_weekTime = gf_makeWeekTime(1, 20);
    // 1: its coupled callsign flies live.  2: its option holds now.  3: no option of today.
    // 4: shows its arrival, the option ends with this half-hour: shown again as the departure.
    option(1, "KLM1", "KLM2", 1, {18, 19, 20, 21});
    option(2, "KLM3", "", 1, {20});
    option(3, "KLM5", "", 3, {20});
    option(4, "KLM7", "KLM8", 1, {19, 20});
    {
        StaticAct& liveCoupled = addStatic(1, "KLM1*");
        liveCoupled.identity.previousCallsign = "KLM1";
        liveCoupled.identity.coupledCallsign = "KLM2";
    }
    addStatic(2, "KLM3*").identity.previousCallsign = "KLM3";
    addStatic(3, "KLM5*").identity.previousCallsign = "KLM5";
    // It has stood since slot 19 and the option covers 19 and 20, so the current half-hour is the
    // option's last.
    StaticAct& arrival = addStatic(4, "KLM7*");
    arrival.identity.previousCallsign = "KLM7";
    arrival.identity.coupledCallsign = "KLM8";
    arrival.parkedSlot = static_cast<uint64_t>(gf_makeWeekTime(1, 19));
    // The callsign is collected both with and without the trailing underscore.
    collected("KLM2_");
    collected("KLM2");
    // The ids are noted before the renewal, which may change the list of statics.
    const std::vector<int32_t> objects{g_staticActs[0].objectId, g_staticActs[1].objectId, g_staticActs[2].objectId,
                                       g_staticActs[3].objectId};

    gf_parkingAdjustments(false);
    auto queued = [](int32_t object) {
        return std::find(g_removeQueue.begin(), g_removeQueue.end(), object) != g_removeQueue.end();
    };
    EXPECT_TRUE(queued(objects[0]));
    EXPECT_FALSE(queued(objects[1]));
    EXPECT_TRUE(queued(objects[2]));
    // The arrival's object is removed although its option still holds, because the same stand is
    // to show the departure as a new static.
    EXPECT_TRUE(queued(objects[3]));
    // The departure comes back, placed first; stand 2 keeps its static; the stands of 1 and 3 have
    // no other fitting option.
    ASSERT_FALSE(g_staticCandidates.empty());
    // The back of the candidate list is placed first, so the departure has to be the last element.
    const StaticCandidate& again = g_staticCandidates.back();
    EXPECT_EQ(again.standNumber, 4);
    EXPECT_EQ(again.callsign, "KLM7");
    EXPECT_EQ(again.coupledCallsign, "KLM8");
    EXPECT_FALSE(again.nextSlot);
    EXPECT_EQ(again.slotOffset, 1);
    EXPECT_TRUE(std::none_of(g_staticCandidates.begin(), g_staticCandidates.end(),
                             [](const StaticCandidate& c) { return c.standNumber == 2; }));
    EXPECT_TRUE(g_staticParkingActive.load());
}

TEST_F(ParkingAdjustmentsTest, SwitchingToParkedTrafficOnlyRemovesEveryOptionStatic)
{
    stands(4);
    RT_PARKTRAFFIC_ONLY.setValue(true);
    // Stand 1 has an option and its static is still removed: in this mode options no longer count.
    option(1, "KLM1", "", 1, {20});
    const int32_t aObject = addStatic(1, "KLM1*").objectId;
    const int32_t bObject = addStatic(2, "KLM2*").objectId;
    const int32_t ptObject = addStatic(3, "PT1*", InSim, 0).objectId;
    gf_parkingAdjustments(true);  // the parked-traffic request fails: no session
    // The queue holds the option statics from the last to the first. The parked-traffic static
    // stays, since without a reply there is nothing to judge it against.
    EXPECT_EQ(std::vector<int32_t>(g_removeQueue.begin(), g_removeQueue.end()), (std::vector<int32_t>{bObject, aObject}));
    EXPECT_EQ(std::find(g_removeQueue.begin(), g_removeQueue.end(), ptObject), g_removeQueue.end());
}

TEST_F(ParkingAdjustmentsTest, WantedZeroKeepsLiveStayersAndRemovesStaticStayers)
{
    stands(10);
    CUSTOM_PARKING_PERCENTAGE.setValue(0);
    // The static has an option on its stand, so its removal comes from the wanted count of 0.
    option(2, "KLM2", "", 1, {20});
    const int32_t staticObject = addStatic(2, "KLM2*").objectId;
    LiveAct& live = parkedLive(1, "KLM1", 10);
    gf_parkingAdjustments(false);
    EXPECT_EQ(live.status, InSim);
    EXPECT_NE(std::find(g_removeQueue.begin(), g_removeQueue.end(), staticObject), g_removeQueue.end());
    EXPECT_TRUE(g_staticCandidates.empty());
}

TEST_F(ParkingAdjustmentsTest, MaximumParkRemovesTheEarliestStaticOrTheLongestParkedLive)
{
    // Each case starts with two live aircraft and three statics, five in all. With 5 wanted
    // nothing goes, with 3 a single static goes, and with 1 the two live aircraft alone exceed the
    // count, so the longest parked live one leaves as well.
    struct Case {
        const char* name;
        int wanted;
        bool parkingNow, initialLoadOnly;
        bool liveRemoved;
        int staticRemoved;  // index by parking order (0 earliest), -1 none
    } cases[] = {
        {"live plus statics below the wanted count", 5, false, false, false, -1},
        {"reaching it removes the earliest static", 3, false, false, false, 0},
        {"a creation counts itself", 4, true, false, false, 0},
        {"more live than wanted removes the longest parked live", 1, false, false, true, 0},
        {"with INITIAL_LOAD_ONLY no live aircraft goes", 1, false, true, false, 0},
        {"wanted 0 removes a static and no live aircraft", 0, false, false, false, 0},
    };
    for (const Case& c : cases) {
        gf_resetTraffic();
        stands(6);
        INITIAL_LOAD_ONLY.setValue(c.initialLoadOnly);
        // The wanted count is set directly, so the percentage and the number of stands play no
        // part.
        g_mainWindow.wantedStatics = c.wanted;
        g_weekTime = gf_makeWeekTime(1, 4);
        addStatic(3, "LATE*").parkedSlot = static_cast<uint64_t>(gf_makeWeekTime(1, 2));
        // Sunday slot 46 is six half-hours before Monday slot 4, against four for MID and two for
        // LATE. EARLY is therefore the earliest although its day number is the highest, which
        // checks the order across the week's end.
        addStatic(4, "EARLY*").parkedSlot = static_cast<uint64_t>(gf_makeWeekTime(7, 46));
        addStatic(5, "MID*").parkedSlot = static_cast<uint64_t>(gf_makeWeekTime(1, 0));
        parkedLive(1, "KLM1", 30);
        parkedLive(2, "KLM2", 5);
        gf_enforceMaxPark(c.parkingNow);
        EXPECT_EQ(g_liveActs[0].status == Removing, c.liveRemoved) << c.name;
        // KLM2, parked for only 5 minutes, stays in every case: at most one live aircraft goes per
        // call.
        EXPECT_EQ(g_liveActs[1].status, InSim) << c.name;
        for (const StaticAct& s : g_staticActs)
            EXPECT_EQ(s.status == Removing, c.staticRemoved == 0 && s.identity.callsign == "EARLY*")
                << c.name << " " << s.identity.callsign;
    }
    RT_PARKTRAFFIC_ONLY.setValue(true);
    g_mainWindow.wantedStatics = 0;
    // The last case left EARLY as Removing, so the statuses are set back before checking that
    // parked traffic only switches the maximum off, even with 0 wanted.
    for (StaticAct& s : g_staticActs)
        s.status = InSim;
    gf_enforceMaxPark(false);
    for (const StaticAct& s : g_staticActs)
        EXPECT_EQ(s.status, InSim);
}

}  // namespace
