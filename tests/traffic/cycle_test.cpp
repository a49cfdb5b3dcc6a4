// The traffic cycle against the stand-in simulator, cycle by cycle on the test's thread.

#include <atomic>
#include <map>
#include <thread>

#include "parking/parking.h"
#include "platform/simconnect/sim_control.h"
#include "realtraffic/live_records.h"
#include "realtraffic/query_box.h"
#include "simlink/sim_client.h"
#include "simlink/user_aircraft.h"
#include "tests/support/simlink_session.h"
#include "traffic/cycle.h"
#include "traffic/traffic.h"
#include "traffic_fixture.h"

namespace {

using simstandin::Call;

class Cycle : public TrafficTest {
protected:
    void SetUp() override
    {
        TrafficTest::SetUp();
        tvnk_test::simLinkSetUp();
        tvnk_test::simConnect();
        g_cycleCount = 5000;
    }
    void TearDown() override
    {
        tvnk_test::simLinkTearDown();
        TrafficTest::TearDown();
    }
};

// Fills in just the id and a callsign made from it, such as R30001; the other fields keep their
// defaults.
CreateRequest requestFor(int32_t actId)
{
    CreateRequest r;
    r.actId = actId;
    r.callsign = "R" + std::to_string(actId);
    return r;
}

// Both ends count: every(100) gives 0, 100 and 200, and every(10, 0, 180) gives 19 values, one for
// each id queued for removal.
std::vector<int> every(int step, int from = 0, int to = 200)
{
    std::vector<int> out;
    for (int n = from; n <= to; n += step)
        out.push_back(n);
    return out;
}

// Notes, over 201 cycles, the relative cycle at which a queue size or call count changed, and
// compares the whole map. An action on an unexpected cycle fails the case just as a missing one
// does.
TEST_F(Cycle, PacesWhatGoesToTheSimulator)
{
    struct Case {
        const char* name;
        bool flare;
        bool failed;
        std::map<std::string, std::vector<int>> expected;  // what -> relative cycles
    };
    // Removals while the 19 queued ids last; creations live first, then static,
    // with the statics placed in the two slots no live creation used.
    const std::map<std::string, std::vector<int>> sent = {
        {"remove", every(10, 0, 180)}, {"create 30001", {0}}, {"create 30002", {50}}, {"create 30003", {100}},
        {"create 11", {150}},          {"create 12", {200}},  {"place static", {150, 200}}};
    // An empty list must leave its key out: the loop below adds a key when something happens, so a
    // key with an empty vector would make the maps differ.
    auto with = [&](std::vector<int> groundData, std::vector<int> user) {
        std::map<std::string, std::vector<int>> m = sent;
        if (!groundData.empty())
            m["ground data"] = groundData;
        if (!user.empty())
            m["user"] = user;
        return m;
    };
    // A flare shortens the ground data interval from 100 cycles to 20 and leaves the user request
    // at 100. In the error state neither request goes out, yet removals and creations are still
    // passed on at the same pace.
    const Case cases[] = {
        {"steady", false, false, with(every(100), every(100))},
        {"flare", true, false, with(every(20), every(100))},
        {"error state", false, true, with({}, {})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gf_resetTraffic();
        gf_resetSimQueues();
        simstandin::clearRecords();
        addStand(1, 50, 8);
        // Ids 101 to 119, removed 10 cycles apart, so the last goes at 180 and cycles 190 and 200
        // find nothing to remove.
        for (int i = 1; i <= 19; ++i)
            g_removeQueue.push_back(100 + i);
        g_liveCreateQueue = {requestFor(30001), requestFor(30002), requestFor(30003)};
        // Creations are 50 cycles apart, so five fit into the run: the live ones at 0, 50 and 100,
        // then 11 and 12 at 150 and 200. Request 13 is still waiting when the run ends.
        g_staticCreateQueue = {requestFor(11), requestFor(12), requestFor(13)};
        g_staticCandidates.resize(5);
        g_simConnectFailed = c.failed;
        const int32_t base = g_cycleCount;
        if (c.flare)  // an act flaring in the air, its next entry far ahead
            addLive(40000, InSim, "A320", entryAt(50, 8, base + 100000, 140, true)).flareStage = 1;

        std::map<std::string, std::vector<int>> seen;
        for (int n = 0; n <= 200; ++n) {
            // Sizes and counts are read before the cycle and compared after it, so a cycle is
            // noted once however many calls it makes. Asking for ground data, for one, takes two
            // calls.
            const size_t removals = g_simRemoveRequests.size();
            const size_t creations = g_simCreateRequests.size();
            const size_t candidates = g_staticCandidates.size();
            const unsigned byType = simstandin::callCount(Call::RequestDataOnSimObjectType);
            const unsigned byObject = simstandin::callCount(Call::RequestDataOnSimObject);
            gf_trafficCycle();
            // The cycle moves the counter on itself, by one. If it did not, the relative cycles
            // noted below would no longer match the counter.
            ASSERT_EQ(g_cycleCount, base + n + 1);
            if (g_simRemoveRequests.size() != removals)
                seen["remove"].push_back(n);
            if (g_simCreateRequests.size() != creations)
                seen["create " + std::to_string(g_simCreateRequests.back().actId)].push_back(n);
            if (g_staticCandidates.size() != candidates)
                seen["place static"].push_back(n);
            if (simstandin::callCount(Call::RequestDataOnSimObjectType) != byType)
                seen["ground data"].push_back(n);
            if (simstandin::callCount(Call::RequestDataOnSimObject) != byObject)
                seen["user"].push_back(n);
        }
        EXPECT_EQ(seen, c.expected);
        // Ids leave from the front of the queue: 101 was queued first and is asked for first.
        EXPECT_EQ(g_simRemoveRequests.front(), 101);
        // The last case would otherwise leave the failure flag set for later code. The counter
        // goes forward to the next round start, 6000 and then 7000, so that relative and absolute
        // cycles keep in step.
        g_simConnectFailed = false;
        g_flareActive = false;
        g_cycleCount = base + 1000;
    }
}

// Ground data are due at cycle 5000, so one cycle is enough to meet the prepared failure. The
// error count is compared with its earlier value, as it need not start at zero.
TEST_F(Cycle, FailedGroundDataRequestIsWarnedAndCounted)
{
    const int errors = g_simConnectErrorCount;
    simstandin::failCall(Call::RequestDataOnSimObjectType, 1);
    gf_trafficCycle();
    EXPECT_TRUE(logHas("===> SimConnect request ac within range fails"));
    EXPECT_EQ(g_simConnectErrorCount, errors + 1);
}

TEST_F(Cycle, GroundDataOfAWideRadiusIsAskedWithinTheSimulatorsLimit)
{
    const int32_t saved = g_trafficRangeMetres.load();
    // 200 nm is 370400 m; with 10000 added the range is 380400 m, which has to be cut down before
    // it can be asked for.
    g_trafficRangeMetres = 200 * 1852 + 10000;  // a radius of 200 nm, beyond the simulator's 200 km
    const unsigned byType = simstandin::callCount(Call::RequestDataOnSimObjectType);
    gf_trafficCycle();
    // The simulator reports a rejected request as an exception message, which arrives with a
    // dispatch. Without this call the log check below could pass even for a radius that was
    // refused.
    tvnk_test::simDispatch();
    g_trafficRangeMetres = saved;
    EXPECT_EQ(simstandin::callCount(Call::RequestDataOnSimObjectType), byType + 2);  // airplanes, helicopters
    EXPECT_FALSE(logHas("SIMCON EXCEP"));
}

TEST_F(Cycle, SnapshotTakesTheUserAircraftReply)
{
    simstandin::UserAircraft user = simstandin::userAircraft();
    user.lat = 51.5;
    user.lon = -0.1;
    simstandin::setUserAircraft(user);
    gf_trafficCycle();  // asks; the reply arrives with the next dispatch
    tvnk_test::simDispatch();
    // The counts run here are 5001 to 5100, so they take in the next cycle on the 100-cycle pace,
    // by which time the snapshot must hold the reply.
    for (int i = 0; i < 100; ++i)
        gf_trafficCycle();
    EXPECT_NEAR(gf_userSnapshotCopy().lat, 51.5, 1e-9);
}

// Ids are taken from the back of the list, one a cycle: 0x4840D6 first, then 77777, which has no
// act, then 0x4840D7.
TEST_F(Cycle, PendingIdBecomesACreateRequestInDegrees)
{
    LiveAct& act = addLive(0x4840D6, WaitingForCreation, "A320", entryAt(52.3, 4.76, 1 << 30, 0, false));
    act.status = CreationRequested;  // as the gate leaves it
    // The altitude differs from the entry's 0, so the check for -3 shows that the request is built
    // from the act and not from its buffer.
    act.altitude = -3;
    act.pitch = -0.05;
    act.bank = 0.1;
    act.heading = 3.14159265358979323846;
    static const std::string title = "Test Airliner Blue";
    act.liveryTitle = title;
    addLive(0x4840D7, CreationRequested, "A320", entryAt(50, 8, 1 << 30, 250, true));
    g_pendingCreateIds = {0x4840D7, 77777, 0x4840D6};

    gf_trafficCycle();
    ASSERT_EQ(g_liveCreateQueue.size(), 1u);
    const CreateRequest& r = g_liveCreateQueue.back();
    EXPECT_EQ(r.actId, 0x4840D6);
    EXPECT_EQ(r.callsign, "CS" + std::to_string(0x4840D6));
    // Equal addresses show that the title is passed on without copying its characters. The text
    // must therefore outlive the request, which the static string does.
    EXPECT_EQ(r.liveryTitle.data(), title.data());
    EXPECT_DOUBLE_EQ(r.initPos.Latitude, 52.3);
    EXPECT_DOUBLE_EQ(r.initPos.Longitude, 4.76);
    EXPECT_DOUBLE_EQ(r.initPos.Altitude, -3);
    // The act keeps its angles in radians and the request holds degrees: -0.05 times 180 / pi is
    // about -2.8648, 0.1 becomes 5.7296 and pi becomes 180.
    EXPECT_NEAR(r.initPos.Pitch, -2.8647889756541161, 1e-12);
    EXPECT_NEAR(r.initPos.Bank, 5.729577951308232, 1e-12);
    EXPECT_NEAR(r.initPos.Heading, 180, 1e-12);
    EXPECT_EQ(r.initPos.OnGround, 1u);
    EXPECT_EQ(r.initPos.Airspeed, 0u);

    gf_trafficCycle();  // an id without an act is dropped
    EXPECT_EQ(g_liveCreateQueue.size(), 1u);
    gf_trafficCycle();
    ASSERT_EQ(g_liveCreateQueue.size(), 2u);
    EXPECT_EQ(g_liveCreateQueue.back().initPos.OnGround, 0u);
    EXPECT_TRUE(g_pendingCreateIds.empty());
}

TEST_F(Cycle, OnlyActsInTheSimulatorMoveAndAreSent)
{
    const int32_t now = g_cycleCount;
    // Four acts alike but for their status, with ids of 20000 plus the status. Their first entry
    // is due now and the second 500 cycles later.
    for (int32_t status : {CreationRequested, InSim, Recreating, Removing}) {
        LiveAct& act = addLive(20000 + status, status, "A320", entryAt(50, 8, now, 140, true));
        PosEntry next = entryAt(50.01, 8, now + 500, 140, true);
        next.verticalSpeed = 600;
        next.airspeed = 140;
        act.buffer.push_back(next);
        // Cleared so that a speed other than zero after the cycle must come from the new leg.
        act.legSpeed = 0;
        act.legVerticalSpeed = 0;
    }
    // Its first entry is due one cycle later, so it keeps both entries, yet its position is still
    // sent.
    LiveAct& notDue = addLive(20009, InSim, "A320", entryAt(50, 8, now + 1));
    notDue.buffer.push_back(entryAt(50.01, 8, now + 500));
    gf_trafficCycle();

    std::vector<uint32_t> sent;
    for (const PosUpdate& p : *g_positionFront)
        sent.push_back(p.objectId);
    EXPECT_EQ(sent, (std::vector<uint32_t>{20000 + InSim + 1, 20009 + 1}));
    // Reaching an entry drops it from the buffer, so the act in the simulator whose entry was due
    // is left with one.
    for (const LiveAct& act : g_liveActs)
        EXPECT_EQ(act.buffer.size(), act.id == 20000 + InSim ? 1u : 2u) << act.id;
    // The new leg's speeds are sent: vertical speed in feet per second.
    const LiveAct& moved = g_liveActs[1];
    EXPECT_NE(moved.legSpeed, 0);
    EXPECT_EQ(moved.verticalSpeed, moved.legVerticalSpeed / 60);
    EXPECT_EQ(moved.airspeed, moved.legSpeed);
    for (const LiveAct& act : g_liveActs)
        if (act.status != InSim) {
            EXPECT_EQ(act.lat, 50) << act.id;  // not moved
        }
    // The hand-over has passed this cycle's positions to the front buffer and left the back one
    // empty for the next cycle.
    EXPECT_TRUE(g_positionBack->empty());
}

// Flags 20002 and 20004, which are not neighbours, and expects a single cycle to erase both while
// the rest keep their order.
TEST_F(Cycle, DroppedActsAreErasedInOrder)
{
    for (int32_t id : {20001, 20002, 20003, 20004, 20005})
        addLive(id, CreationRequested);
    g_liveActs[1].deleteFlag = 1;
    g_liveActs[3].deleteFlag = 1;
    gf_trafficCycle();
    std::vector<int32_t> ids;
    for (const LiveAct& act : g_liveActs)
        ids.push_back(act.id);
    EXPECT_EQ(ids, (std::vector<int32_t>{20001, 20003, 20005}));
}

TEST_F(Cycle, ResetEmptiesEveryContainer)
{
    addLive(20001, InSim);
    addStatic(1, InSim);
    addStand(1, 50, 8);
    g_liveCreateQueue.push_back(requestFor(20001));
    g_staticCreateQueue.push_back(requestFor(1));
    g_removeQueue.push_back(5);
    g_pendingCreateIds.push_back(20001);
    g_ghostCallsigns.push_back("GHOST");
    g_noMatchCodes.insert("X");
    g_liveryMemory[20001] = "t";
    g_staticCandidates.resize(3);
    g_softLearnGuard.push_back({20001, 4});
    g_flareActive = true;
    gf_postSimMsg(SimMsg{});
    {
        // The block ends the lock early, so that the reset runs with the mutex free.
        std::lock_guard lock(g_liveBatchMutex);
        g_liveBatch.resize(2);
        g_bufferedBatches.resize(2);
    }

    gf_resetTraffic();
    EXPECT_TRUE(g_liveActs.empty());
    EXPECT_TRUE(g_staticActs.empty());
    EXPECT_TRUE(g_parkposList.empty());
    EXPECT_TRUE(g_liveCreateQueue.empty());
    EXPECT_TRUE(g_staticCreateQueue.empty());
    EXPECT_TRUE(g_removeQueue.empty());
    EXPECT_TRUE(g_pendingCreateIds.empty());
    EXPECT_TRUE(g_ghostCallsigns.empty());
    EXPECT_TRUE(g_noMatchCodes.empty());
    EXPECT_TRUE(g_liveryMemory.empty());
    EXPECT_TRUE(g_staticCandidates.empty());
    EXPECT_TRUE(g_softLearnGuard.empty());
    EXPECT_FALSE(g_flareActive);
    EXPECT_TRUE(g_simMsgs.empty());
    std::lock_guard lock(g_liveBatchMutex);
    EXPECT_TRUE(g_liveBatch.empty());
    EXPECT_TRUE(g_bufferedBatches.empty());
}

// The simulator link holds its mutex while the cycle hands the positions over.
class CycleHandoverThreads : public Cycle {};

// A hand-over that gets the mutex swaps the two buffers. With the link busy at 50 frames a second
// it clears the back buffer instead and gives up that cycle's positions; at 60 it waits for the
// mutex and then swaps.
TEST_F(CycleHandoverThreads, BusyLinkDropsAtFiftyFramesAndWaitsAbove)
{
    struct Case {
        bool busy;
        float frameRate;
        bool swapped;
    };
    for (const Case c : {Case{false, 30, true}, Case{true, 50, false}, Case{true, 60, true}}) {
        SCOPED_TRACE(testing::Message() << "busy " << c.busy << " fps " << c.frameRate);
        g_positionBack->clear();
        g_positionFront->clear();
        g_frameRate = c.frameRate;
        g_positionBack->push_back(PosUpdate{1, 2, 0, 0, 0, 0, 0, 0, 42});
        // Kept to tell a swap of the buffer pointers from a copy of the contents.
        std::vector<PosUpdate>* const before = g_positionBack;
        // held tells the test that the link has the mutex, handing tells the link that the
        // hand-over is starting, and done that it has returned.
        std::atomic<bool> held{false}, handing{false}, done{false};
        std::thread link;
        if (c.busy) {
            // Without waiting the cycle must find the mutex busy: it is held until
            // the hand-over returns. A waiting cycle gets it soon after it asks.
            const bool waits = c.frameRate > 50;
            // waits is captured by value because it goes out of scope with this block while the
            // thread still runs.
            link = std::thread([&, waits] {
                std::lock_guard lock(g_simConnectMutex);
                held = true;
                // Holding on until done while the hand-over itself waits for the mutex would
                // deadlock both threads. Letting go at handing in the other case could free the
                // mutex before the hand-over has tried it.
                while (!(waits ? handing.load() : done.load()))
                    std::this_thread::yield();
                // handing is set just before the call, so these yields give the hand-over time to
                // reach the mutex while it is still held.
                for (int i = 0; i < 1000; ++i)
                    std::this_thread::yield();
            });
            ASSERT_TRUE(tvnk_test::waitFor([&] { return held.load(); }));
        }
        handing = true;
        lf_handOverPositions();
        done = true;
        if (link.joinable())
            link.join();

        std::lock_guard lock(g_simConnectMutex);
        EXPECT_TRUE(g_positionBack->empty());
        EXPECT_EQ(g_positionBack != before, c.swapped);
        ASSERT_EQ(g_positionFront->size(), c.swapped ? 1u : 0u);
        if (c.swapped) {
            EXPECT_EQ(g_positionFront->front().objectId, 42u);
        }
    }
    // The frame rate is global and would otherwise carry over into later tests.
    g_frameRate = 0;
}

}  // namespace
