// Who makes way for a live act at a stand: live and static acts at the stand
// and at overlapping stands when it stops there, and when it is created parked.

#include <algorithm>

#include <gtest/gtest.h>

#include "foundation/settings_catalogue.h"
#include "simlink/sim_ids.h"
#include "traffic/creation_gate.h"
#include "traffic/stand_arrival.h"
#include "stand_fixture.h"

namespace {

// ---- Conflicts at a stop ----

TEST_F(StandArrival, AStopRemovesTheFirstLiveActParkedAtTheStand)
{
    LOG.setValue(true);
    parkedAt(20002, 1);
    parkedAt(20003, 1);
    parkedAt(20004, 1).status = CreationRequested;
    LiveAct& act = live(20001, offset(kA1, 270, 30));
    stopsAt(act, offset(kA1, 270, 10));
    ASSERT_TRUE(lf_assignStandOnStop(act, false));
    EXPECT_EQ(g_liveActs[0].status, Removing);
    EXPECT_EQ(g_liveActs[1].status, InSim);  // the search stopped at the first
    EXPECT_EQ(g_liveActs[2].status, CreationRequested);
    EXPECT_TRUE(logHas("A1      : CS20002  removed, CS20001 wants to park there"));
}

TEST_F(StandArrival, AStopRemovesNeighboursTooCloseAtOverlappingStands)
{
    LOG.setValue(true);
    struct Case {
        // Just below and just above the limit: at 0.99 the neighbour is too close and at 1.01 it
        // may stay.
        double factor;  // A2's distance as a part of the spacing
        int32_t phase;
        bool removed;
    };
    // An act in PushBack still counts as being at its stand, but one in PushedBack is spared even
    // at 0.99 of the spacing.
    for (const Case c : {Case{0.99, Parked, true}, Case{0.99, PushBack, true}, Case{0.99, PushedBack, false},
                         Case{1.01, Parked, false}}) {
        g_liveActs.clear();
        // The stands have to be rebuilt before acts are placed, since an act parked earlier would
        // stand at the old position of A2.
        buildStands(c.factor * m_spacingMetres);
        parkedAt(20002, 2).phase = c.phase;
        LiveAct& act = live(20001, offset(kA1, 270, 30));
        stopsAt(act, offset(kA1, 270, 10));
        ASSERT_TRUE(lf_assignStandOnStop(act, false));
        EXPECT_EQ(g_liveActs[0].status == Removing, c.removed) << c.factor << " phase " << c.phase;
    }
    EXPECT_TRUE(
        logHas("A2      : CS20002  removed by parking CS20001 at adjacent and possibly colliding stand A1"));
}

// What happens depends on how far the static has come. In the simulator it is set to Removing;
// with its request still queued, act and request are both withdrawn; with the request already
// sent, it is only marked for removal once created. One that is already going is left alone.
TEST_F(StandArrival, StaticsMakeWayForALiveAct)
{
    LOG.setValue(true);
    struct Case {
        const char* name;
        int32_t status;
        std::string previousCallsign, registration;
        bool queued;
        // Null where no line is expected; the log is then not checked at all.
        const char* line;
    };
    const Case cases[] = {
        {"in the simulator", InSim, "", "D-ABCD", false, "A1      : ST1*     D-ABCD makes way for CS20001 PH-20001"},
        {"its live version by callsign", InSim, "CS20001", "D-ABCD", false,
         "A1      : ST1*     D-ABCD makes way for the same live version CS20001 PH-20001"},
        {"its live version by registration", InSim, "", "PH-20001", false,
         "A1      : ST1*     PH-20001 makes way for the same live version CS20001 PH-20001"},
        {"queued creation", CreationRequested, "", "D-ABCD", true,
         "queued A1      : ST1*     D-ABCD makes way for CS20001 PH-20001"},
        {"creation sent", CreationRequested, "", "D-ABCD", false, nullptr},
        {"already going", Removing, "", "D-ABCD", false, nullptr},
    };
    for (const Case& c : cases) {
        g_liveActs.clear();
        g_staticActs.clear();
        g_staticCreateQueue.clear();
        g_removeQueue.clear();
        StaticAct& s = staticAt(1, c.status, 1);
        s.identity.previousCallsign = c.previousCallsign;
        s.identity.registration = c.registration;
        staticAt(2, InSim, 1);  // only the first static at the stand is asked
        // The status is CreationRequested in both creation rows. Only an entry in the queue tells
        // a request that can still be taken back from one already sent.
        if (c.queued) {
            CreateRequest request;
            request.callsign = s.identity.callsign;
            request.actId = 1;
            g_staticCreateQueue.push_back(request);
        }
        const LiveAct& act = live(20001, kA1);
        clearStandForLive(act, stand(1));
        if (c.line) {
            EXPECT_TRUE(logHas(c.line)) << c.name;
        }
        // The second static is last in the list whether or not the first was withdrawn, so this
        // check holds for every row.
        EXPECT_EQ(g_staticActs.back().status, InSim) << c.name;
        if (c.queued) {
            EXPECT_EQ(g_staticActs.size(), 1u) << c.name << ": withdrawn with its request";
            EXPECT_TRUE(g_staticCreateQueue.empty()) << c.name;
        } else {
            ASSERT_EQ(g_staticActs.size(), 2u) << c.name;
            // Only InSim turns into Removing. The other states must stay as they were, including a
            // sent creation, for which the mark checked next does the work.
            const int32_t want = c.status == InSim ? Removing : c.status;
            EXPECT_EQ(g_staticActs[0].status, want) << c.name;
            EXPECT_EQ(g_staticActs[0].removeWhenCreated, c.status == CreationRequested) << c.name;
        }
    }
    // Two empty registrations count as the same aircraft.
    g_staticActs.clear();
    staticAt(1, InSim, 1);
    LiveAct& act = live(20005, kA1);
    // The static was placed without a registration, so clearing this one makes the two equal.
    // Callsigns cannot be the reason for the match here.
    act.identity.registration.clear();
    clearStandForLive(act, stand(1));
    EXPECT_TRUE(logHas("A1      : ST1*      makes way for the same live version CS20005 "));
}

TEST_F(StandArrival, StaticsTooCloseAtOverlappingStandsAreRemoved)
{
    LOG.setValue(true);
    for (const double factor : {0.99, 1.01}) {
        g_liveActs.clear();
        g_staticActs.clear();
        buildStands(factor * m_spacingMetres);
        // Stands first in line but is already going, so the search has to pass over it. The second
        // static is then removed and the third stays, as one removal ends the search.
        staticAt(1, Removing, 2);
        staticAt(2, InSim, 2);
        staticAt(3, InSim, 2);
        const LiveAct& act = live(20001, kA1);
        clearStandForLive(act, stand(1));
        EXPECT_EQ(g_staticActs[1].status == Removing, factor < 1) << factor;
        EXPECT_EQ(g_staticActs[2].status, InSim) << factor << ": the first only";
    }
    EXPECT_TRUE(logHas("A2      : ST2*     removed by CS20001 parking at adjacent stand A1"));
    // A small aircraft fits beside at 0.99 of the A320 spacing.
    g_liveActs.clear();
    g_staticActs.clear();
    buildStands(0.99 * m_spacingMetres);
    // Same distance as the removal above, but a smaller type: the spacing depends on the aircraft
    // and is not fixed for the stand.
    staticAt(1, InSim, 2, "C172");
    clearStandForLive(live(20001, kA1), stand(1));
    EXPECT_EQ(g_staticActs[0].status, InSim);
}

// ---- Conflicts at creation ----

TEST_F(StandArrival, ACreationAtAHeldStandFollowsTheCallsignRules)
{
    LOG.setValue(true);
    struct Case {
        const char* parked;
        const char* newcomer;
        bool seen;
        bool refused, removed;
        const char* line;
    };
    const Case cases[] = {
        {"ABC", "ABC", false, false, true, "A1      : ABC      ac with same callsign ABC wants it, remove existing ... "},
        {"ABC", "ABC_", false, true, false, nullptr},
        {"ABC_", "ABC", false, false, true, "A1      : ABC_     ghost, replace by ABC"},
        {"XYZ_", "ABC", true, false, true, "A1      : XYZ_     ghost, replace by ABC"},
        {"XYZ", "ABC_", false, true, false, nullptr},
        {"XYZ", "ABC", true, true, false, nullptr},
        {"XYZ", "ABC", false, false, true, "A1      : XYZ      removed because another live ABC wants the stand ..."},
    };
    for (const Case& c : cases) {
        g_liveActs.clear();
        LiveAct& held = parkedAt(20002, 1);
        held.identity.callsign = c.parked;
        held.seenAtStand = c.seen;
        LiveAct& newcomer = live(20001, kA1);
        newcomer.identity.callsign = c.newcomer;
        newcomer.status = WaitingForCreation;
        // A true result means that the newcomer is refused. When the parked act is set to Removing
        // the result is false, so in none of these rows do both happen.
        EXPECT_EQ(standWantedByLive(stand(1), newcomer), c.refused) << c.parked << " / " << c.newcomer;
        EXPECT_EQ(g_liveActs[0].status == Removing, c.removed) << c.parked << " / " << c.newcomer;
        if (c.line) {
            EXPECT_TRUE(logHas(c.line)) << c.line;
        }
    }
}

TEST_F(StandArrival, TheWantedStandIsDecidedByTheFirstActHoldingIt)
{
    // A taxiing act with the stand number and one not in the simulator do not count.
    live(20003, kA1).standId = 1;
    parkedAt(20004, 1).status = Removing;
    // PushedBack still holds its own stand here, although the same phase no longer blocks an
    // overlapping one. As it was seen there, the newcomer is refused.
    LiveAct& first = parkedAt(20002, 1);
    first.phase = PushedBack;
    first.seenAtStand = 1;
    parkedAt(20005, 1).identity.callsign = "ZZZ1";  // second in line: never asked
    LiveAct& newcomer = live(20001, kA1);
    newcomer.status = WaitingForCreation;
    EXPECT_TRUE(standWantedByLive(stand(1), newcomer));
    // Index 3 is the act ZZZ1, the last one parked. Had the search gone on to it, its state could
    // have changed.
    EXPECT_EQ(g_liveActs[3].status, InSim);
}

TEST_F(StandArrival, AnOverlappingStandBlocksACreationOnlyWithinTheSpacing)
{
    struct Case {
        double factor;
        int32_t phase;
        // A neighbour with the callsign of the newcomer does not block it, even parked at 0.99 of
        // the spacing.
        bool sameCallsign;
        bool blocked;
    };
    for (const Case c : {Case{0.99, Parked, false, true}, Case{0.99, PushBack, false, true},
                         Case{0.99, PushedBack, false, false}, Case{0.99, Parked, true, false},
                         Case{1.01, Parked, false, false}}) {
        g_liveActs.clear();
        buildStands(c.factor * m_spacingMetres);
        LiveAct& neighbour = parkedAt(20002, 2);
        neighbour.phase = c.phase;
        LiveAct& newcomer = live(20001, kA1);
        newcomer.status = WaitingForCreation;
        if (c.sameCallsign)
            newcomer.identity.callsign = neighbour.identity.callsign;
        EXPECT_EQ(adjacentLiveBlocks(2, stand(1), newcomer), c.blocked) << c.factor << " phase " << c.phase;
        // The neighbour is only asked about and keeps its status in every row, unlike at a stop,
        // where one that is too close is removed.
        EXPECT_EQ(g_liveActs[0].status, InSim);
    }
}

TEST_F(StandArrival, AParkedCreationAtAHeldStandIsDroppedOrTakesTheStand)
{
    LOG.setValue(true);
    // The seen act comes first and keeps the stand, so the newcomer is dropped; the unseen one
    // gives way and the creation goes through.
    for (const bool seen : {true, false}) {
        g_liveActs.clear();
        g_staticActs.clear();
        g_pendingCreateIds.clear();
        stand(1).occupied = 0;
        parkedAt(20002, 1).seenAtStand = seen;
        staticAt(1, InSim, 1);
        // Two stationary entries on A1, 100 cycles apart, describe an aircraft that does not move,
        // and the gate turns the new act into a parked one at stand 1.
        PosEntry still = posAt(kA1.lat, kA1.lon, 1050);
        still.stationary = 1;
        PosEntry later = still;
        later.dueCycle = 1150;
        LiveAct& newcomer = live(20001, kA1);
        newcomer.status = WaitingForCreation;
        newcomer.phase = New;
        newcomer.liveryTitle = "Test Airliner Blue";
        newcomer.buffer = {still, later};
        lf_creationGate(newcomer);
        // The refusal has to come before the statics are cleared. Otherwise a static would vanish
        // for an act that is never created.
        if (seen) {
            EXPECT_TRUE(newcomer.deleteFlag);
            EXPECT_EQ(g_liveActs[0].status, InSim);
            EXPECT_EQ(g_staticActs[0].status, InSim);  // nobody made way
            continue;
        }
        EXPECT_FALSE(newcomer.deleteFlag);
        EXPECT_EQ(newcomer.status, CreationRequested);
        EXPECT_EQ(newcomer.phase, Parked);
        EXPECT_EQ(newcomer.standId, 1);
        EXPECT_TRUE(stand(1).occupied);
        EXPECT_EQ(g_liveActs[0].status, Removing);
        EXPECT_EQ(g_staticActs[0].status, Removing);
    }
    EXPECT_TRUE(logHas("A1      : CS20002  removed because another live CS20001 wants the stand ..."));
}

}  // namespace
