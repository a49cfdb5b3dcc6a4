// Static candidates become static acts with a livery and a creation request, one per call; and
// every static leaves at once.
#include "tests/parking/static_parking_fixture.h"

namespace {

// Prepares a small livery catalogue on top of the parking fixture, because a candidate becomes a
// static only if a livery is found for its airline and type. The index is finished after the
// catalogue is built. The tests fill the candidate list by hand and skip the search.
class StaticPlacementTest : public StaticParkingTest {
protected:
    void SetUp() override
    {
        StaticParkingTest::SetUp();
        tvnk_test::buildLiveryCatalogue({{"KLM", "B738", "KLM 738"}, {"BAW", "A320", "BAW 320"}});
        tvnk_test::finishLiveryIndex();
    }
    static StaticCandidate candidate(int stand, const std::string& callsign, const std::string& coupled = "",
                                     bool nextSlot = true, int32_t offset = 0, const std::string& airline = "KLM",
                                     const std::string& type = "B738")
    {
        // Source 1 marks the candidate as coming from a stand's option, not from parked traffic.
        return StaticCandidate{0, 1, stand, offset, airline, type, callsign, coupled, "PH-BXA", nextSlot};
    }
};

// The shown name is the callsign while the aircraft stays into the next half-hour, otherwise the
// coupled one. Trailing underscores go and a single star is appended. An empty callsign is
// replaced by airline and id, but an empty coupled callsign leaves just the star.
TEST_F(StaticPlacementTest, TheShownCallsignAndTheCreationRequest)
{
    struct Case {
        StaticCandidate c;
        std::string shown;
    } cases[] = {
        {candidate(1, "KLM1", "KLM2", true), "KLM1*"},
        {candidate(1, "KLM1", "KLM2", false), "KLM2*"},
        {candidate(1, "KLM1__", "", true), "KLM1*"},
        {candidate(1, "KLM1*", "", true), "KLM1*"},
        {candidate(1, "KLM1", "", false), "*"},
        {candidate(1, "", "", true), "KLM17*"},
    };
    stands(2);
    g_parkposList[0].heading = 1.0;
    for (const Case& c : cases) {
        gf_resetTraffic();
        stands(2);
        g_parkposList[0].heading = 1.0;
        // The next id is the counter plus one, so 16 gives id 17 and the made-up name KLM17*.
        g_staticIdCounter = 16;
        g_staticCandidates = {c.c};
        gf_placeNextStatic();
        ASSERT_EQ(g_staticActs.size(), 1U) << c.shown;
        const StaticAct& act = g_staticActs[0];
        EXPECT_EQ(act.identity.callsign, c.shown);
        // The identity keeps the candidate's callsign unaltered, underscores and star included,
        // next to the shown form.
        EXPECT_EQ(act.identity.previousCallsign, c.c.callsign);
        EXPECT_EQ(act.identity.coupledCallsign, c.c.coupledCallsign);
        EXPECT_EQ(act.id, 17);
        EXPECT_EQ(act.status, CreationRequested);
        EXPECT_EQ(act.standId, 1);
        ASSERT_EQ(g_staticCreateQueue.size(), 1U);
        const CreateRequest& r = g_staticCreateQueue.front();
        EXPECT_EQ(r.callsign, c.shown);
        EXPECT_EQ(r.liveryTitle, "KLM 738");
        EXPECT_EQ(r.actId, 17);
        EXPECT_DOUBLE_EQ(r.initPos.Latitude, g_parkposList[0].latitude);
        // Stands store their heading in radians and the request carries degrees: 1 radian is
        // 57.2958 degrees.
        EXPECT_DOUBLE_EQ(r.initPos.Heading, 57.29577951308232);
        EXPECT_EQ(r.initPos.OnGround, 1U);
        EXPECT_TRUE(g_staticCandidates.empty());
    }
}

// The parked slot is the current week time less the candidate's offset, so the static's later age
// equals the offset with which it was found.
TEST_F(StaticPlacementTest, ParkedSlotCountsBackTheOffset)
{
    struct Case {
        WeekTime now;
        int32_t offset;
        WeekTime parked;
    } cases[] = {
        {gf_makeWeekTime(1, 1), 3, gf_makeWeekTime(7, 46)},
        {gf_makeWeekTime(3, 10), 100, gf_makeWeekTime(1, 6)},
        {gf_makeWeekTime(3, 10), 0, gf_makeWeekTime(3, 10)},
    };
    for (const Case& c : cases) {
        gf_resetTraffic();
        stands(1);
        g_weekTime = c.now;
        g_staticCandidates = {candidate(1, "KLM1", "", true, c.offset)};
        gf_placeNextStatic();
        ASSERT_EQ(g_staticActs.size(), 1U);
        EXPECT_EQ(static_cast<WeekTime>(g_staticActs[0].parkedSlot), c.parked) << c.offset;
    }
}

TEST_F(StaticPlacementTest, ALiveAircraftOnOrNextToTheStandOrNoLiveryDropsTheCandidate)
{
    // Neighbours are 30 m apart and the radii add up to 40 m, while stands 1 and 3 are 60 m apart
    // and stay clear of each other.
    stands(3, 30, 20);  // stand 2 overlaps 1 and 3
    addLive(1, "KLM9", TaxiToStand);
    // The last entry is placed first, so stand 1 is tried before stand 2.
    g_staticCandidates = {candidate(2, "KLM2"), candidate(1, "KLM1")};
    gf_placeNextStatic();
    EXPECT_TRUE(g_staticActs.empty());
    // A live aircraft still taxiing to its stand already holds it. The candidate is dropped, not
    // put back for a later try.
    EXPECT_TRUE(logHas("S1      : no static parking for KLM1, live aircraft KLM9 standing here")) << logText();
    gf_placeNextStatic();
    EXPECT_TRUE(g_staticActs.empty());
    EXPECT_TRUE(logHas("S2      : no static parking for KLM2, live aircraft KLM9 is adjacent at S1, possibly colliding"));
    EXPECT_TRUE(g_staticCandidates.empty());

    // No livery: nothing stays, but the id is used up.
    g_liveActs.clear();
    tvnk_test::resetLiveryIndexAndMatching();
    g_staticCandidates = {candidate(3, "XYZ1", "", true, 0, "XYZ", "A388")};
    gf_placeNextStatic();
    EXPECT_TRUE(g_staticActs.empty());
    EXPECT_TRUE(g_staticCreateQueue.empty());
    // The count of 1 also shows that the two candidates dropped for a live aircraft took no id:
    // that check comes before the id is drawn.
    EXPECT_EQ(g_staticIdCounter, 1);

    // A stand that does not exist.
    g_staticCandidates = {candidate(0, "KLM1"), candidate(99, "KLM1")};
    gf_placeNextStatic();
    gf_placeNextStatic();
    EXPECT_TRUE(logHas("===> stand with id unknown not found"));
    EXPECT_TRUE(logHas("===> stand with id sid==0? not found"));
    EXPECT_TRUE(g_staticActs.empty());
}

// The highest id is 9999. KLM2 gets it, then the counter wraps to 1, which OLD* holds, so KLM3
// gets 2.
TEST_F(StaticPlacementTest, IdsWrapToOneAndSkipHeldIds)
{
    stands(3);
    addStatic(1, "OLD*").id = 1;
    g_staticIdCounter = 9998;
    g_staticCandidates = {candidate(3, "KLM3"), candidate(2, "KLM2")};
    gf_placeNextStatic();
    gf_placeNextStatic();
    ASSERT_EQ(g_staticActs.size(), 3U);
    EXPECT_EQ(g_staticActs[1].id, 9999);
    EXPECT_EQ(g_staticActs[2].id, 2);
}

// What happens to a static depends on how far its creation has come. KLM2 still waits in the
// queue, so its request and its act both vanish at once. KLM1 has no object to remove yet and is
// flagged to go on arrival. KLM3 is queued for removal.
TEST_F(StaticPlacementTest, RemoveAllWithdrawsQueuedCreationsAndFlagsSentOnes)
{
    stands(4);
    g_staticCandidates = {candidate(2, "KLM2"), candidate(1, "KLM1")};
    gf_placeNextStatic();
    gf_placeNextStatic();
    // KLM1's request went to the simulator already; KLM2's still waits.
    g_staticCreateQueue.pop_front();
    const int32_t inSimObject = addStatic(3, "KLM3*").objectId;
    addStatic(4, "KLM4*", Removing);
    gf_removeAllStatics();
    EXPECT_TRUE(g_staticCreateQueue.empty());
    ASSERT_EQ(g_staticActs.size(), 3U);
    for (const StaticAct& act : g_staticActs) {
        if (act.identity.callsign == "KLM1*")
            EXPECT_EQ(act.removeWhenCreated, 1);
        else if (act.identity.callsign == "KLM3*")
            EXPECT_EQ(act.status, Removing);
        else
            EXPECT_EQ(act.identity.callsign, "KLM4*");
    }
    // KLM4 was already being removed, so its object must not be queued a second time.
    EXPECT_EQ(std::vector<int32_t>(g_removeQueue.begin(), g_removeQueue.end()), (std::vector<int32_t>{inSimObject}));
}

}  // namespace
