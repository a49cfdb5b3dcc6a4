// Identity changes of live acts: record merge, routes, re-creation and ghosts.

#include <algorithm>
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "foundation/settings_catalogue.h"
#include "parking/parking.h"
#include "realtraffic/live_records.h"
#include "traffic/identity_changes.h"
#include "traffic/sim_messages.h"
#include "traffic/traffic.h"
#include "traffic_fixture.h"

namespace {

// Checks how a live act takes over a new callsign, registration or route from a record.
// updateFromRtRecord is the main entry: it merges the record and returns whether it was appended.
// A change that needs a new simulator object sets the act to Recreating and puts its object in
// g_removeQueue; lf_onObjectRemoved later returns it to WaitingForCreation. Ghosts, whose callsign
// is another one plus an underscore, are removed through the same queue and noted in
// g_ghostCallsigns. Acts, queue and settings are globals, so cases that loop clear them between
// rounds.
constexpr double kDeg = 0.017453292519943295;

class Identity : public TrafficTest {
protected:
    void SetUp() override
    {
        TrafficTest::SetUp();
        // Entries due at 4100 and 4200 lie ahead of this cycle, and a recreated front entry is due
        // one cycle after it, at 4001.
        g_cycleCount = 4000;
        LOG.setValue(true);
        // The default lets identity changes recreate an act; tests for the other behaviour switch
        // it off.
        GUID_CHANGES.resetToDefault();
        // The lock ends with SetUp, so the code under test can take the mutex itself.
        std::lock_guard lock(g_parkAirportMutex);
        g_parkAirport = Airport{"EHAM", "AMS", 52.3, 4.76, -11};
    }
    void TearDown() override
    {
        // The settings are global and would otherwise carry over into later tests.
        LOG.resetToDefault();
        GUID_CHANGES.resetToDefault();
        TrafficTest::TearDown();
    }

    // A flying act KLM12 / PH-ABC on AMS->LHR with two entries ahead.
    LiveAct& flying(int32_t id = 0x4A0001, const std::string& callsign = "KLM12")
    {
        LiveAct& act = addLive(id, InSim, "A320", entryAt(52.0, 4.0, 4100, 250, true));
        act.buffer.push_back(entryAt(52.01, 4.0, 4200, 250, true));
        act.phase = Airborne;
        act.identity.callsign = callsign;
        act.identity.registration = "PH-ABC";
        act.identity.route = AcRoute{"AMS", "LHR"};
        // The act is 0.01 degrees short of its front entry at 52.0, so a recreation that starts
        // from the act can be told from one that starts from the buffer.
        act.lat = 51.99;
        act.lon = 4.0;
        act.altitude = 3000;
        act.heading = 1.25;
        act.bank = 0.1;
        return act;
    }
    static RtLiveRecord record(const std::string& callsign, const std::string& origin = "AMS",
                               const std::string& destination = "LHR", const std::string& registration = "PH-ABC")
    {
        RtLiveRecord r;
        r.identity.callsign = callsign;
        r.identity.registration = registration;
        r.identity.route = AcRoute{origin, destination};
        r.hexId = 0x4A0001;
        return r;
    }
    // Counts rather than searches, so a second request for the same object shows up as 2.
    static size_t queued(int32_t objectId)
    {
        return static_cast<size_t>(std::count(g_removeQueue.begin(), g_removeQueue.end(), objectId));
    }
};

// The act keeps its phase and heading but needs a new object under the new callsign. The record
// itself is not appended. previousCallsign also takes the new name, and the coupling to another
// callsign is dropped.
TEST_F(Identity, ACallsignChangeRecreatesTheActWhereItIs)
{
    LiveAct& act = flying();
    act.identity.coupledCallsign = "KLM99";
    const int32_t object = act.objectId;
    EXPECT_FALSE(updateFromRtRecord(act, record("KLM34")));
    EXPECT_EQ(act.identity.callsign, "KLM34");
    EXPECT_EQ(act.identity.previousCallsign, "KLM34");
    EXPECT_EQ(act.identity.coupledCallsign, "");
    EXPECT_EQ(act.status, Recreating);
    ASSERT_TRUE(act.keptHeading.has_value());
    EXPECT_DOUBLE_EQ(*act.keptHeading, 1.25);
    EXPECT_EQ(queued(object), 1u);
    EXPECT_EQ(act.phase, Airborne);
    EXPECT_TRUE(logHas("          KLM34    PH-ABC   AMS->LHR"));

    // A removal request meanwhile queues nothing more.
    LiveAct copy = act;
    // The request runs on a copy, so the act under test keeps its Recreating state for the removal
    // report.
    gf_removeAct(copy);
    EXPECT_EQ(queued(object), 1u);

    // The removal report takes it back to the gate; its new creation is not
    // given up for the time its first one went out long ago.
    act.createSentCycle = 100;
    // The creation cycle of 100 is 3900 cycles old by now. If it still counted after the removal,
    // the renewed request below would look overdue and the act would be deleted.
    lf_onObjectRemoved(object);
    EXPECT_EQ(act.status, WaitingForCreation);
    EXPECT_EQ(act.objectId, 0);
    act.status = CreationRequested;
    lf_giveUpUnreportedCreations();
    EXPECT_FALSE(act.deleteFlag);
}

// A new callsign is refused during a take-off roll, an approach or a push, and while the object is
// being created or removed; the record is then appended under the old name. Otherwise it leads to
// a recreation, or with GUID_CHANGES off to a plain renaming. The act's own registration or an
// empty string sent as callsign is no change.
TEST_F(Identity, RecordMergeByStatusAndPhase)
{
    struct Case {
        const char* name;
        int32_t status;
        int32_t phase;
        bool takeOffRoll, onApproach;
        bool guidChanges;
        const char* reported;
        bool appended;
        const char* callsignAfter;
        int32_t statusAfter;
    } cases[] = {
        {"take-off roll", InSim, TakeOff, true, false, true, "KLM34", true, "KLM12", InSim},
        {"approach", InSim, Airborne, false, true, true, "KLM34", true, "KLM12", InSim},
        {"push-back", InSim, PushBack, false, false, true, "KLM34", true, "KLM12", InSim},
        {"pushed back", InSim, PushedBack, false, false, true, "KLM34", true, "KLM12", InSim},
        {"creation requested", CreationRequested, Airborne, false, false, true, "KLM34", true, "KLM12",
         CreationRequested},
        {"being removed", Removing, Airborne, false, false, true, "KLM34", true, "KLM12", Removing},
        {"taxiing", InSim, Taxi, false, false, true, "KLM34", false, "KLM34", Recreating},
        {"new", InSim, New, false, false, true, "KLM34", false, "KLM34", Recreating},
        {"GUID_CHANGES off", InSim, Airborne, false, false, false, "KLM34", true, "KLM34", InSim},
        {"the same callsign", InSim, Airborne, false, false, true, "KLM12", true, "KLM12", InSim},
        {"the registration as callsign", InSim, Airborne, false, false, true, "PH-ABC", true, "KLM12", InSim},
        {"no callsign", InSim, Airborne, false, false, true, "", true, "KLM12", InSim},
    };
    for (const Case& c : cases) {
        g_liveActs.clear();
        g_removeQueue.clear();
        GUID_CHANGES.setValue(c.guidChanges);
        LiveAct& act = flying();
        act.status = c.status;
        act.phase = c.phase;
        act.takeOffRoll = c.takeOffRoll;
        act.onApproach = c.onApproach;
        EXPECT_EQ(updateFromRtRecord(act, record(c.reported)), c.appended) << c.name;
        EXPECT_EQ(act.identity.callsign, c.callsignAfter) << c.name;
        EXPECT_EQ(act.status, c.statusAfter) << c.name;
        // One removal is queued for a recreation and none otherwise; the Removing case sets its
        // status by hand, so its queue stays empty too.
        EXPECT_EQ(g_removeQueue.size(), c.statusAfter == Recreating ? 1u : 0u) << c.name;
    }
}

// Before its object exists an act can change without a recreation. Callsign and registration are
// taken once, while empty, but the route keeps following: LHR becomes CDG and then BRU. An empty
// origin in the record leaves AMS in place.
TEST_F(Identity, AWaitingActTakesWhatItLacks)
{
    LiveAct& act = flying();
    act.status = WaitingForCreation;
    act.identity.callsign = "";
    act.identity.registration = "";
    act.identity.route = AcRoute{"", "LHR"};
    EXPECT_TRUE(updateFromRtRecord(act, record("KLM34", "AMS", "CDG", "PH-XYZ")));
    EXPECT_EQ(act.identity.callsign, "KLM34");
    EXPECT_EQ(act.identity.registration, "PH-XYZ");
    EXPECT_EQ(act.identity.route.origin, "AMS");
    EXPECT_EQ(act.identity.route.destination, "CDG");

    // Once it has them, only the route follows the records.
    EXPECT_TRUE(updateFromRtRecord(act, record("KLM56", "", "BRU", "PH-QQQ")));
    EXPECT_EQ(act.identity.callsign, "KLM34");
    EXPECT_EQ(act.identity.registration, "PH-XYZ");
    EXPECT_EQ(act.identity.route.origin, "AMS");
    EXPECT_EQ(act.identity.route.destination, "BRU");
    EXPECT_TRUE(g_removeQueue.empty());
    EXPECT_EQ(act.status, WaitingForCreation);
}

// mergeRoute returns true when the act's route stays as it was. One differing end is not enough to
// replace it; both must differ. A reversed route is also ignored if it leads to the park airport,
// AMS here, but LHR to BRU replaces BRU to LHR. A missing end is filled in by itself, so an empty
// origin with LHR, given BRU to CDG, becomes BRU to LHR.
TEST_F(Identity, RouteMerge)
{
    struct Case {
        const char* name;
        AcRoute own;
        AcRoute reported;
        bool kept;
        AcRoute after;
    } cases[] = {
        {"only the destination differs", {"AMS", "LHR"}, {"AMS", "CDG"}, true, {"AMS", "LHR"}},
        {"only the origin differs", {"AMS", "LHR"}, {"BRU", "LHR"}, true, {"AMS", "LHR"}},
        {"both differ", {"AMS", "LHR"}, {"BRU", "CDG"}, false, {"BRU", "CDG"}},
        {"a return to the park airport", {"AMS", "LHR"}, {"LHR", "AMS"}, true, {"AMS", "LHR"}},
        {"back to an airport that is not the park airport", {"BRU", "LHR"}, {"LHR", "BRU"}, false, {"LHR", "BRU"}},
        {"a missing destination taken", {"AMS", ""}, {"AMS", "CDG"}, false, {"AMS", "CDG"}},
        {"a missing origin taken, the destination differing", {"", "LHR"}, {"BRU", "CDG"}, false, {"BRU", "LHR"}},
        {"the record names none", {"AMS", "LHR"}, {"", ""}, true, {"AMS", "LHR"}},
    };
    for (const Case& c : cases) {
        g_liveActs.clear();
        LiveAct& act = flying();
        act.identity.route = c.own;
        RtLiveRecord r = record("KLM12");
        r.identity.route = c.reported;
        EXPECT_EQ(mergeRoute(act, r), c.kept) << c.name;
        EXPECT_EQ(act.identity.route.origin, c.after.origin) << c.name;
        EXPECT_EQ(act.identity.route.destination, c.after.destination) << c.name;
        // In the air a new route leaves the phase alone; the next test has the ground cases.
        EXPECT_EQ(act.phase, Airborne) << c.name;
    }
}

// A new route ends a push and sends the act taxiing, with its leg track reset to the current
// heading. An act already taxiing has its track reset but keeps its previousPhase, since no phase
// change took place. On the way to a stand or parked, the route is replaced and the movement left
// alone.
TEST_F(Identity, ANewRouteOnTheGroundSendsTheActTaxiing)
{
    struct Case {
        int32_t phase;
        int32_t previousPhase;
        int32_t phaseAfter;
        int32_t previousAfter;
        bool legTrackSet;
    } cases[] = {
        {PushBack, Parked, Taxi, PushBack, true},
        {PushedBack, PushBack, Taxi, PushedBack, true},
        {Taxi, PushedBack, Taxi, PushedBack, true},
        {TaxiToStand, Taxi, TaxiToStand, Taxi, false},
        {Parked, TaxiToStand, Parked, TaxiToStand, false},
    };
    for (const Case& c : cases) {
        g_liveActs.clear();
        LiveAct& act = flying();
        act.onGround = 1;
        act.phase = c.phase;
        act.previousPhase = c.previousPhase;
        act.legTrack = 0.3;
        EXPECT_FALSE(mergeRoute(act, record("KLM12", "BRU", "CDG"))) << c.phase;
        EXPECT_EQ(act.phase, c.phaseAfter) << c.phase;
        EXPECT_EQ(act.previousPhase, c.previousAfter) << c.phase;
        // 1.25 is the heading set by flying; 0.3 is the track from before the merge.
        EXPECT_DOUBLE_EQ(act.legTrack, c.legTrackSet ? 1.25 : 0.3) << c.phase;
    }
}

TEST_F(Identity, ARouteChangeAloneRecreatesOnlyWithGuidChanges)
{
    LiveAct& act = flying();
    act.identity.route = AcRoute{"AMS", ""};
    // Filling in a missing destination counts as a route change, so the act is recreated although
    // its callsign is the same.
    EXPECT_FALSE(updateFromRtRecord(act, record("KLM12", "AMS", "CDG")));
    EXPECT_EQ(act.status, Recreating);
    EXPECT_EQ(act.identity.route.destination, "CDG");

    g_liveActs.clear();
    g_removeQueue.clear();
    GUID_CHANGES.setValue(false);
    LiveAct& other = flying();
    // With the setting off the new route is still taken, but the object stays and the record is
    // appended.
    EXPECT_TRUE(updateFromRtRecord(other, record("KLM12", "BRU", "CDG")));
    EXPECT_EQ(other.status, InSim);
    EXPECT_EQ(other.identity.route.origin, "BRU");
    EXPECT_TRUE(g_removeQueue.empty());
}

TEST_F(Identity, RecreationOfAMovingActStartsWhereItIs)
{
    LiveAct& act = flying();
    // A copy, because the recreation puts a new entry in front of this one.
    const PosEntry oldFront = act.buffer.front();
    recreateForNewLivery(act);
    EXPECT_EQ(act.status, Recreating);
    // The act's own position goes in front of the two old entries, so the new object appears there
    // and flies on to 52.0. Speed comes from the old front; position, altitude and bank come from
    // the act.
    ASSERT_EQ(act.buffer.size(), 3u);
    const PosEntry& f = act.buffer.front();
    EXPECT_EQ(f.lat, 51.99);
    EXPECT_EQ(f.lon, 4.0);
    EXPECT_EQ(f.altitude, 3000);
    EXPECT_EQ(f.bank, 0.1);
    EXPECT_EQ(f.bankValid, 1);
    EXPECT_EQ(f.dueCycle, 4001);
    EXPECT_EQ(f.groundSpeed, oldFront.groundSpeed);
    EXPECT_EQ(act.buffer[1].stationary, 0);
    EXPECT_EQ(act.buffer[1].dueCycle, oldFront.dueCycle);

    // A front entry exactly at the act's position stands still.
    g_liveActs.clear();
    LiveAct& standing = flying();
    // The position is copied, not recalculated, so that the comparison for standing still finds
    // exactly equal values.
    standing.lat = standing.buffer.front().lat;
    standing.lon = standing.buffer.front().lon;
    recreateForNewLivery(standing);
    EXPECT_EQ(standing.buffer[1].stationary, 1);
}

// A parked act must not move while it is recreated, so later entries are discarded. The old front
// is used twice: once due at 4001, for the new object to appear, and once at its own 4100, with
// the act's heading as its track in degrees.
TEST_F(Identity, RecreationOfAParkedActCutsItsBufferToTheFront)
{
    addStand(7, 52.3, 4.76);
    g_parkposList.back().id = "D7";
    LiveAct& act = flying();
    act.phase = Parked;
    act.standId = 7;
    act.buffer.push_back(entryAt(52.02, 4.0, 4300));
    act.heading = 90 * kDeg;
    recreateForNewLivery(act);
    ASSERT_EQ(act.buffer.size(), 2u);
    EXPECT_EQ(act.buffer[0].stationary, 1);
    EXPECT_EQ(act.buffer[0].dueCycle, 4001);
    EXPECT_EQ(act.buffer[0].lat, 52.0);  // where the stand entry was, not the act's payload
    EXPECT_EQ(act.buffer[1].stationary, 1);
    EXPECT_NEAR(act.buffer[1].track, 90, 1e-9);
    EXPECT_EQ(act.buffer[1].dueCycle, 4100);
    EXPECT_EQ(act.status, Recreating);
    EXPECT_TRUE(logHas("D7      : KLM12 "));
    // The logged size is the one before the cut: two entries from flying and one added here.
    EXPECT_TRUE(logHas(" livery change stream.size: 3 !"));

    // A single entry: nothing cut, nothing logged.
    g_liveActs.clear();
    // Another callsign, because the log already holds lines for KLM12 that would match the check
    // below.
    LiveAct& single = flying(0x4A0002, "KLM77");
    single.phase = Parked;
    single.buffer.resize(1);
    recreateForNewLivery(single);
    EXPECT_EQ(single.buffer.size(), 2u);
    EXPECT_FALSE(logHas("KLM77 "));
}

// Without an entry there is nothing to start a new object from, so the act is removed for good
// instead of recreated.
TEST_F(Identity, AnEmptyBufferHurriesTheActOut)
{
    LiveAct& act = flying();
    act.buffer.clear();
    // Kept aside because the removal report erases the act, and the reference must not be used
    // after that.
    const int32_t object = act.objectId;
    EXPECT_FALSE(updateFromRtRecord(act, record("KLM34")));
    EXPECT_TRUE(logHas("===> hurry up"));
    EXPECT_EQ(act.status, Removing);
    EXPECT_EQ(queued(object), 1u);
    gf_removeAct(act);
    // The act is already Removing, so a second request does not queue its object again.
    EXPECT_EQ(queued(object), 1u);
    lf_onObjectRemoved(object);
    EXPECT_TRUE(g_liveActs.empty());
}

// KLM12 is alive, so a record for KLM12_ tells nothing new. It neither renames the act it reached
// nor counts as a removed ghost.
TEST_F(Identity, AGhostRecordOfAnAircraftThatLivesIsNotAppended)
{
    flying(0x4A0002, "KLM12");
    LiveAct& act = flying(0x4A0001, "KLM77");
    EXPECT_FALSE(updateFromRtRecord(act, record("KLM12_")));
    EXPECT_EQ(act.status, InSim);
    EXPECT_TRUE(g_removeQueue.empty());
    EXPECT_TRUE(g_ghostCallsigns.empty());
}

TEST_F(Identity, TakingACallsignRemovesItsGhost)
{
    flying(0x4A0002, "KLM34_");
    LiveAct& act = flying(0x4A0001, "KLM12");
    EXPECT_FALSE(updateFromRtRecord(act, record("KLM34")));
    // The ghost was added first and is reached by index.
    EXPECT_EQ(g_liveActs[0].status, Removing);
    EXPECT_EQ(g_ghostCallsigns, std::vector<std::string>{"KLM34_"});
}

// A call removes one ghost: it passes over the act already being removed, takes the next match and
// leaves the third for another call.
TEST_F(Identity, GhostRemoval)
{
    addStand(3, 52.3, 4.76);
    g_parkposList.back().id = "B12";
    flying(0x4A0001, "KLM12_").status = Removing;
    for (int32_t id : {0x4A0002, 0x4A0003}) {
        LiveAct& ghost = flying(id, "KLM12_");
        ghost.phase = Parked;
        ghost.standId = 3;
    }

    lf_removeGhost("KLM12");
    EXPECT_EQ(g_liveActs[1].status, Removing);
    EXPECT_EQ(g_liveActs[2].status, InSim);
    // The list holds the ghost's name with its underscore, and a second removal adds the same name
    // again.
    EXPECT_EQ(g_ghostCallsigns, std::vector<std::string>{"KLM12_"});
    EXPECT_TRUE(logHas("B12     : KLM12_   is a ghost and will be removed, continue with KLM12"));

    g_liveActs[2].phase = Airborne;
    lf_removeGhost("KLM12");
    EXPECT_EQ(g_liveActs[2].status, Removing);
    // The line break before the ten blanks shows that no stand is named for a ghost in the air,
    // although its standId is still 3.
    EXPECT_TRUE(logHas("\n          KLM12_   is a ghost and will be removed, continue with KLM12\r\n"));
    EXPECT_EQ(g_ghostCallsigns.size(), 2u);

    lf_removeGhost("DLH1");  // none: nothing
    EXPECT_EQ(g_ghostCallsigns.size(), 2u);
}

// The name without its underscore is compared whole, so KLM1_ does not match KLM12. An original
// still waiting for its object counts, one being removed does not, and an empty name has no
// original.
TEST_F(Identity, AGhostHasItsOriginalWhileThatIsNotBeingRemoved)
{
    EXPECT_FALSE(lf_ghostHasOriginal("KLM12_"));
    LiveAct& original = flying(0x4A0001, "KLM12");
    original.status = WaitingForCreation;
    EXPECT_TRUE(lf_ghostHasOriginal("KLM12_"));
    EXPECT_FALSE(lf_ghostHasOriginal("KLM1_"));
    original.status = Removing;
    EXPECT_FALSE(lf_ghostHasOriginal("KLM12_"));
    EXPECT_FALSE(lf_ghostHasOriginal(""));
}

}  // namespace
