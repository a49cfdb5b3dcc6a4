// Removal of acts, withdrawal of queued creations and the maximum of live aircraft.

#include "foundation/settings_catalogue.h"
#include "parking/parking.h"
#include "traffic/removal.h"
#include "traffic/traffic.h"
#include "traffic_fixture.h"

namespace {

using Removal = TrafficTest;

// Calls gf_removeAct on a fresh act per row. An act not yet created is merely marked, with
// deleteFlag while it waits and removeWhenCreated once it is requested, and its stand stays taken.
// From InSim or Recreating it goes to Removing and frees the stand; an act already Removing is
// left as it is.
TEST_F(Removal, EachStatusQueuesItsObjectAtMostOnce)
{
    struct Case {
        int32_t status;
        int32_t objectId;
        int calls;
        int32_t status2;
        uint8_t deleteFlag;
        uint8_t removeWhenCreated;
        size_t queued;
        bool standFreed;
    };
    const Case cases[] = {
        {WaitingForCreation, 0, 1, WaitingForCreation, 1, 0, 0, false},
        {CreationRequested, 0, 1, CreationRequested, 0, 1, 0, false},
        {CreationRequested, 77, 2, CreationRequested, 0, 1, 0, false},
        {InSim, 77, 1, Removing, 0, 0, 1, true},
        {InSim, 77, 2, Removing, 0, 0, 1, true},  // a second removal queues nothing more
        {InSim, 0, 1, Removing, 0, 0, 0, true},   // no object: logged
        {Recreating, 77, 1, Removing, 0, 0, 0, true},
        {Removing, 77, 1, Removing, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        // The queue and the stands are globals that outlive a row; an entry left by an earlier row
        // would count in queued.
        g_removeQueue.clear();
        g_parkposList.clear();
        addStand(5, 50, 8, true);
        Act act;
        act.id = 20001;
        act.status = c.status;
        act.objectId = c.objectId;
        act.standId = 5;
        for (int i = 0; i < c.calls; ++i)
            gf_removeAct(act);
        SCOPED_TRACE(testing::Message() << "status " << c.status << " object " << c.objectId << " calls " << c.calls);
        EXPECT_EQ(act.status, c.status2);
        EXPECT_EQ(act.deleteFlag, c.deleteFlag);
        EXPECT_EQ(act.removeWhenCreated, c.removeWhenCreated);
        EXPECT_EQ(g_removeQueue.size(), c.queued);
        if (c.queued == 1) {
            EXPECT_EQ(g_removeQueue.front(), c.objectId);
        }
        EXPECT_EQ(standOccupied(5), !c.standFreed);
    }
    EXPECT_TRUE(logHas("===> gf_removeAct: act 20001 has no object id"));
}

// Stand 6 is not in the list and 0 means no stand, so neither removal may free stand 5.
TEST_F(Removal, UnknownOrNoStandChangesNoStand)
{
    addStand(5, 50, 8, true);
    Act act;
    act.status = InSim;
    act.objectId = 9;
    act.standId = 6;
    gf_removeAct(act);
    // The first call left the act Removing, where a further call does nothing, so the status is
    // set back to reach the stand handling again.
    act.status = InSim;
    act.standId = 0;
    gf_removeAct(act);
    EXPECT_TRUE(standOccupied(5));
}

CreateRequest requestFor(int32_t actId, const std::string& callsign)
{
    CreateRequest r;
    r.actId = actId;
    r.callsign = callsign;
    return r;
}

// The act is found through the request's actId, not through the callsign: 30002 and 30003 share
// ABC123, yet it is 30003 that goes, and its stand is freed with it.
TEST_F(Removal, WithdrawalErasesOnlyTheActOfTheWithdrawnRequest)
{
    addLive(30001, CreationRequested).identity.callsign = "XYZ1";
    // An act of the same callsign whose request was sent already keeps its object.
    addLive(30002, CreationRequested).identity.callsign = "ABC123";
    LiveAct& queued = addLive(30003, CreationRequested);
    queued.identity.callsign = "ABC123";
    addStand(9, 50, 8, true);
    queued.standId = 9;
    addLive(30004, CreationRequested).identity.callsign = "XYZ2";
    g_liveCreateQueue = {requestFor(30001, "XYZ1"), requestFor(30003, "ABC123"), requestFor(30004, "XYZ2")};

    EXPECT_TRUE(gf_cancelQueuedLiveCreation("ABC123"));
    ASSERT_EQ(g_liveCreateQueue.size(), 2u);
    EXPECT_EQ(g_liveCreateQueue[0].callsign, "XYZ1");
    EXPECT_EQ(g_liveCreateQueue[1].callsign, "XYZ2");
    ASSERT_EQ(g_liveActs.size(), 3u);
    // The last act moved into the hole.
    EXPECT_EQ(g_liveActs[0].id, 30001);
    EXPECT_EQ(g_liveActs[1].id, 30002);
    EXPECT_EQ(g_liveActs[2].id, 30004);
    EXPECT_FALSE(standOccupied(9));

    // 30002 still bears the callsign, but with no such request left in the queue the call returns
    // false and keeps the act.
    EXPECT_FALSE(gf_cancelQueuedLiveCreation("ABC123"));
    EXPECT_EQ(g_liveActs.size(), 3u);
}

TEST_F(Removal, StaticWithdrawalWorksOnTheStaticQueue)
{
    addStatic(12, CreationRequested).identity.callsign = "KLM1*";
    addStatic(13, CreationRequested).identity.callsign = "KLM2*";
    g_staticCreateQueue = {requestFor(12, "KLM1*"), requestFor(13, "KLM2*")};
    // A live request with the same callsign shows that the static withdrawal leaves the other
    // queue alone.
    g_liveCreateQueue = {requestFor(30001, "KLM1*")};

    EXPECT_TRUE(gf_cancelQueuedStaticCreation("KLM1*"));
    ASSERT_EQ(g_staticActs.size(), 1u);
    EXPECT_EQ(g_staticActs[0].id, 13);
    EXPECT_EQ(g_staticCreateQueue.size(), 1u);
    EXPECT_EQ(g_liveCreateQueue.size(), 1u);
}

TEST_F(Removal, FarthestLiveNeedsMoreThanATenthOfAMileMore)
{
    struct Case {
        std::vector<double> distances;  // nm north of the user, in vector order
        double beyond;
        int removed;                    // index, -1 for none
    };
    // A later act replaces the candidate when it is more than 0.1 nm farther: 10.05 fails against
    // 10.0, while 10.2 wins by 0.2. The same margin applies to beyond, so 10.0 does not pass 9.95
    // + 0.1 = 10.05.
    const Case cases[] = {
        {{10.0, 10.05, 10.2}, 5, 2},
        {{10.0, 10.05}, 5, 0},   // 10.05 is not far enough beyond 10.0
        {{10.0, 9.0}, 5, 0},
        {{10.0}, 9.95, -1},
        {{}, -1, -1},
    };
    for (const Case& c : cases) {
        g_liveActs.clear();
        g_removeQueue.clear();
        placeUser(50, 8);
        for (size_t i = 0; i < c.distances.size(); ++i)
            addLive(static_cast<int32_t>(20001 + i), InSim, "A320", entryAt(latNorth(50, c.distances[i]), 8));
        // At 40 nm this act would win if its status were ignored. Being added last, it leaves the
        // row's indices intact.
        addLive(29999, CreationRequested, "A320", entryAt(latNorth(50, 40), 8));  // not in the simulator

        // The function returns true when it found nothing to remove.
        EXPECT_EQ(lf_removeFarthestLive(c.beyond), c.removed == -1);
        for (size_t i = 0; i < c.distances.size(); ++i)
            EXPECT_EQ(g_liveActs[i].status == Removing, static_cast<int>(i) == c.removed) << "act " << i;
        EXPECT_EQ(g_liveActs.back().removeWhenCreated, 0);
    }
}

TEST_F(Removal, MaxLiveRemovesTheFarthestBeyondTheLimit)
{
    placeUser(50, 8);
    const double distances[] = {3, 12, 1, 20, 7};
    for (int i = 0; i < 5; ++i)
        addLive(20001 + i, InSim, "A320", entryAt(latNorth(50, distances[i]), 8));
    addLive(20010, WaitingForCreation, "A320", entryAt(latNorth(50, 50), 8));

    gf_applyMaxLive();  // -1: no limit
    EXPECT_TRUE(g_removeQueue.empty());

    MAX_LIVE.setValue(3);
    gf_applyMaxLive();
    // Five acts are in the simulator and three may stay, so two go, the farthest first: act 20004
    // at 20 nm, then 20002 at 12 nm. The queue holds object ids, here the act id plus one. The
    // waiting act at 50 nm neither counts towards the limit nor goes.
    EXPECT_EQ(g_removeQueue, (std::deque<int32_t>{20004 + 1, 20002 + 1}));
    int inSim = 0;
    for (const LiveAct& act : g_liveActs)
        inSim += act.status == InSim;
    EXPECT_EQ(inSim, 3);
    gf_applyMaxLive();
    EXPECT_EQ(g_removeQueue.size(), 2u);
}

}  // namespace
