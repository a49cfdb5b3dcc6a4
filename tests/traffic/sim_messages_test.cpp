// Simulator messages through the engine's drain: creation reports, the light
// checks and the start of new acts, removal reports, failures, blocked
// callsigns, ground data, flight plans.

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "foundation/settings_catalogue.h"
#include "foundation/week_time.h"
#include "liveries/liveries.h"
#include "liveries/livery_matching.h"
#include "parking/parking.h"
#include "simlink/flight_plans.h"
#include "simlink/sim_ids.h"
#include "traffic/sim_messages.h"
#include "traffic/traffic.h"
#include "engine_fixture.h"

namespace {

constexpr double kDeg = 0.017453292519943295;
// Live acts here have ids from 0x400000 up and static acts small numbers such as 42, so a message
// that carries just an id, like a failed creation, finds its act in the right list.
constexpr int32_t kHex = 0x4000AB;

// "event:data" of each event, blank-separated.
std::string eventText(const std::vector<SimClientEvent>& events)
{
    // The blank goes in front of an entry when something is already there, so two events give
    // "221:0 219:0" and none gives an empty string.
    std::string out;
    for (const SimClientEvent& e : events)
        out += (out.empty() ? "" : " ") + std::to_string(e.eventId) + ":" + std::to_string(e.data);
    return out;
}

int toggleCount(DWORD objectId)
{
    int n = 0;
    for (const simstandin::ClientEventRecord& e : simstandin::clientEvents())
        n += e.objectId == objectId && e.eventId == EVT_ALL_LIGHTS_TOGGLE;
    return n;
}

class SimMessages : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        connectSim();
        // Livery matching is reset on both sides of a test, so that no state of it passes from one
        // test to the next.
        gf_resetLiveryMatching();
    }
    void TearDown() override
    {
        gf_resetLiveryMatching();
        EngineTest::TearDown();
    }
    // The reference points into g_liveActs: finish setting up one act before adding the next, and
    // read it back by index after a drain, which may erase or move acts.
    LiveAct& addLive(int32_t id, int32_t status, double altitude, int32_t phase)
    {
        // Altitude 0 makes an act on the ground, with 10 in place of 250 as the fourth value of
        // both its positions.
        LiveAct act = actWith({posAt(50, 8, 5000, altitude > 0 ? 250 : 10, altitude),
                               posAt(50.01, 8, 6000, altitude > 0 ? 250 : 10, altitude)});
        act.id = id;
        act.status = status;
        act.objectId = 0;
        act.phase = phase;
        // Left at 0 even for a taxiing or parked act, so that a true value later shows that the
        // engine set it. The object id is 0 for the same reason.
        act.onGround = 0;
        act.liveryTitle = kTitle;
        g_liveActs.push_back(act);
        return g_liveActs.back();
    }
    StaticAct& addStatic(int32_t id, int32_t status)
    {
        StaticAct s;
        s.id = id;
        s.status = status;
        s.identity.callsign = "STA1*";
        g_staticActs.push_back(s);
        return g_staticActs.back();
    }
    static constexpr std::string_view kTitle = "Test Airliner Blue";
};

// A creation report does not start the act at once. Over 201 drains the lights are toggled in
// cycles 49 and 99 after the report, and in cycle 200 the act becomes InSim and its start events
// go out; at 100 cycles a second that is two seconds.
TEST_F(SimMessages, ALiveActSettlesTwoSecondsThenStarts)
{
    struct Case {
        const char* name;
        double altitude;
        int32_t phase;
        int32_t category;
        // The events in the order they must go out. Between 5000 and 15000 ft just 211 and 213
        // change, from 1 to 0; the category 5 rows have no 219, and on the ground they end in
        // 223:16383 where the others send 223:0 and a 218.
        std::string start;
    } cases[] = {
        {"airborne below 10000 ft", 5000, Airborne, 2, "221:0 219:0 208:1 207:1 211:1 209:0 210:1 213:1 212:1"},
        {"airborne above 10000 ft", 15000, Airborne, 2, "221:0 219:0 208:1 207:1 211:0 209:0 210:1 213:0 212:1"},
        {"helicopter in the air", 800, Airborne, 5, "221:0 208:1 207:1 211:1 209:0 210:1 213:1 212:1"},
        {"taxiing", 0, Taxi, 2, "219:0 221:0 208:1 207:1 211:0 209:1 210:0 213:1 212:1 223:0 218:3072"},
        {"helicopter taxiing", 0, Taxi, 5, "221:0 208:1 207:1 211:0 209:1 210:0 213:1 212:1 223:16383"},
        {"parked", 0, Parked, 2, "219:0 222:0 208:0 207:0 211:0 209:0 210:0 213:1 212:1 223:0 218:0"},
    };
    for (const Case& c : cases) {
        gf_resetTraffic();
        NAV_LIGHTS_WHILE_PARKED.setValue(false);
        const DWORD object = addSimObject();
        addLive(kHex, CreationRequested, c.altitude, c.phase).category = c.category;
        // Taken before the first drain, so the cycle that takes in the report counts as 0 and the
        // last of the 201 drains as 200.
        const int32_t k = g_cycleCount;
        // The 3000 must come back as heightAgl. The cases on the ground get it too and must still
        // end with onGround set, so this height does not decide it.
        post(SimMsgLiveCreated, static_cast<int32_t>(object), kHex, 0, 3000);
        std::vector<int32_t> toggles;
        int32_t started = -1;
        for (int i = 0; i <= 200; ++i) {
            const int before = toggleCount(object);
            // Read before the drain, because the drain moves the counter on.
            const int32_t cycle = g_cycleCount;
            drain();
            if (toggleCount(object) > before)
                toggles.push_back(cycle - k);
            if (started < 0 && g_liveActs[0].status == InSim)
                started = cycle - k;
        }
        EXPECT_EQ(toggles, (std::vector<int32_t>{49, 99})) << c.name;
        EXPECT_EQ(started, 200) << c.name;
        const LiveAct& act = g_liveActs[0];
        EXPECT_EQ(act.objectId, static_cast<int32_t>(object)) << c.name;
        EXPECT_EQ(act.heightAgl, 3000) << c.name;
        EXPECT_EQ(act.onGround, c.altitude == 0) << c.name;
        EXPECT_EQ(eventText(takeEvents()), c.start) << c.name;
        EXPECT_TRUE(g_lightChecks.empty()) << c.name;
    }
}

// A static act settles as long as a live one, still CreationRequested after 200 drains and InSim
// after the 201st, but its lights are not toggled.
TEST_F(SimMessages, AStaticActParksWithoutToggles)
{
    LOG.setValue(true);
    const DWORD object = addSimObject();
    addStatic(42, CreationRequested);
    post(SimMsgStaticCreated, static_cast<int32_t>(object), 42);
    drain(200);
    EXPECT_EQ(g_staticActs[0].status, CreationRequested);
    drain();
    EXPECT_EQ(g_staticActs[0].status, InSim);
    EXPECT_EQ(g_staticActs[0].objectId, static_cast<int32_t>(object));
    EXPECT_EQ(toggleCount(object), 0);
    EXPECT_TRUE(logHas("sid==0? : STA1*    parked"));
    EXPECT_TRUE(g_lightChecks.empty());
}

// The stand is taken in the cycle of the creation report, without waiting for the act to settle,
// so a single drain is enough. A re-created act loses its recreated flag there and does not log
// its parking again.
TEST_F(SimMessages, AnActCreatedParkedTakesItsStandAndLogsItOnce)
{
    LOG.setValue(true);
    Parkpos stand;
    stand.id = "A12";
    stand.number = 7;
    g_parkposList.push_back(stand);
    // Two candidates for stand 7 around one for stand 8: both must go when the live act takes
    // stand 7, and the one for 8 must stay.
    for (int32_t number : {7, 8, 7}) {
        StaticCandidate c;
        c.standNumber = number;
        g_staticCandidates.push_back(c);
    }
    LiveAct& first = addLive(kHex, CreationRequested, 0, Parked);
    first.standId = 7;
    LiveAct& again = addLive(0x400001, CreationRequested, 0, Parked);
    again.standId = 7;
    again.recreated = 1;
    post(SimMsgLiveCreated, 150, kHex);
    post(SimMsgLiveCreated, 151, 0x400001);
    drain();
    EXPECT_EQ(g_liveActs[0].parkedSlot, g_weekTime.load());
    EXPECT_TRUE(g_liveActs[0].onGround);
    EXPECT_FALSE(g_liveActs[1].recreated);
    ASSERT_EQ(g_staticCandidates.size(), 1u);
    EXPECT_EQ(g_staticCandidates[0].standNumber, 8);
    const std::string log = logText();
    // The matched text is 24 characters long, so the second search, from 30 on, starts behind its
    // "parks" and would find another act's line.
    const size_t at = log.find("A12     : TST123   parks");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(log.find("parks", at + 30), std::string::npos);  // not again for the re-created act
}

// Two reports that leave the waiting act as it was. Object 2 is ignored and must not be queued for
// removal, although its report names a real act; object 150 is queued, since no act has its id.
TEST_F(SimMessages, ReportsThatStartNoCheck)
{
    addLive(kHex, CreationRequested, 5000, Airborne);
    post(SimMsgLiveCreated, 2, kHex);  // the user's or another non-AI id
    post(SimMsgLiveCreated, 150, 0x500000);  // no such act: its object goes
    drain();
    EXPECT_EQ(g_liveActs[0].objectId, 0);
    EXPECT_EQ(g_liveActs[0].status, CreationRequested);
    EXPECT_TRUE(g_lightChecks.empty());
    EXPECT_EQ(g_removeQueue, (std::deque<int32_t>{150}));
}

// The removal waits until the act has settled: the 201st drain sends the start events and moves
// the act on to Removing, so InSim is not seen between cycles.
TEST_F(SimMessages, AnActRemovedWhileCreatedStartsAndGoesInOneCycle)
{
    const DWORD object = addSimObject();
    LiveAct& act = addLive(kHex, CreationRequested, 5000, Airborne);
    act.removeWhenCreated = 1;
    post(SimMsgLiveCreated, static_cast<int32_t>(object), kHex);
    drain(200);
    // Discards what was sent up to now, so that the events found below can come from the last
    // cycle alone.
    takeEvents();
    drain();
    EXPECT_EQ(g_liveActs[0].status, Removing);
    EXPECT_FALSE(takeEvents().empty());  // the start went out first
    EXPECT_EQ(g_removeQueue, (std::deque<int32_t>{static_cast<int32_t>(object)}));
}

// A failure names its act by id, live or static, as there is no object. The act is erased, its
// stand is freed for others and one refused livery is noted for it; the unknown id adds none,
// which leaves two.
TEST_F(SimMessages, AFailedCreationErasesItsActAndRefusesTheTitle)
{
    Parkpos stand;
    stand.number = 7;
    stand.occupied = 1;
    g_parkposList.push_back(stand);
    addLive(kHex, CreationRequested, 0, Parked).standId = 7;
    addLive(0x400001, CreationRequested, 5000, Airborne);
    addStatic(42, CreationRequested);
    addStatic(43, CreationRequested);
    post(SimMsgCreationFailed, 0, kHex);
    post(SimMsgCreationFailed, 0, 42);
    post(SimMsgCreationFailed, 0, 0x600000);  // unknown: nothing
    drain();
    ASSERT_EQ(g_liveActs.size(), 1u);
    EXPECT_EQ(g_liveActs[0].id, 0x400001);
    ASSERT_EQ(g_staticActs.size(), 1u);
    EXPECT_EQ(g_staticActs[0].id, 43);
    EXPECT_EQ(g_notCreatedLiveries.size(), 2u);
    EXPECT_EQ(g_parkposList[0].occupied, 0);
}

// The limit is 1000 cycles after the request, 10 s at 100 cycles a second. The first 1000 drains
// cover cycles 0 to 999 and leave the act alone; the next one flags it and keeps its id in
// g_givenUpIds until the traffic is reset.
TEST_F(SimMessages, ACreationNeverReportedIsGivenUpAndItsLateObjectRemoved)
{
    LiveAct& act = addLive(kHex, CreationRequested, 5000, Airborne);
    act.createSentCycle = g_cycleCount;
    drain(1000);  // up to 999 cycles after the request went out
    EXPECT_FALSE(g_liveActs[0].deleteFlag);
    drain();
    EXPECT_TRUE(g_liveActs[0].deleteFlag);
    EXPECT_EQ(g_givenUpIds.count(kHex), 1u);
    EXPECT_TRUE(logHas("creation never reported, given up"));
    // The drain merely sets deleteFlag and does not erase the act, so the test takes it out itself
    // before the late report comes.
    g_liveActs.clear();  // the cycle's compaction
    post(SimMsgLiveCreated, 160, kHex);
    drain();
    EXPECT_EQ(g_removeQueue, (std::deque<int32_t>{160}));
    gf_resetTraffic();
    EXPECT_TRUE(g_givenUpIds.empty());
}

// A removed object takes its act with it, unless the act is Recreating: then the act stays and
// goes back to WaitingForCreation, to be created again.
TEST_F(SimMessages, RemovalReportsEraseOrRecreate)
{
    for (int32_t status : {InSim, Removing, CreationRequested}) {
        gf_resetTraffic();
        addLive(0x400001, InSim, 5000, Airborne).objectId = 201;
        // In the middle of three, so that erasing it shows how the hole is filled: the order of
        // g_liveActs is not kept, and an index held across a drain may then mean another act.
        addLive(kHex, status, 5000, Airborne).objectId = 202;
        addLive(0x400003, InSim, 5000, Airborne).objectId = 203;
        post(SimMsgObjectRemoved, 202, 0);
        drain();
        ASSERT_EQ(g_liveActs.size(), 2u) << status;
        EXPECT_EQ(g_liveActs[1].id, 0x400003) << status;  // the last act took the hole
    }
    gf_resetTraffic();
    LiveAct& recreating = addLive(kHex, Recreating, 5000, Airborne);
    recreating.objectId = 202;
    // Start values that the way back to WaitingForCreation must change: the throttle index goes
    // from 2 to 5 and the flaps index from 1 to 4.
    recreating.throttleIndex = 2;
    recreating.flapsIndex = 1;
    addStatic(42, InSim).objectId = 300;
    post(SimMsgObjectRemoved, 202, 0);
    post(SimMsgObjectRemoved, 300, 0);
    post(SimMsgObjectRemoved, 999, 0);  // nobody's: nothing
    drain();
    ASSERT_EQ(g_liveActs.size(), 1u);
    const LiveAct& act = g_liveActs[0];
    EXPECT_EQ(act.status, WaitingForCreation);
    EXPECT_TRUE(act.recreated);
    EXPECT_EQ(act.throttleIndex, 5);
    EXPECT_EQ(act.flapsIndex, 4);
    EXPECT_EQ(act.objectId, 0);
    EXPECT_TRUE(g_staticActs.empty());
}

// What a block does depends on how far the act has come. A waiting act is flagged for deletion,
// one in the simulator goes to Removing with its object queued, and one whose creation is
// requested stays untouched, as its object is still to come.
TEST_F(SimMessages, BlockedCallsignsLeaveCreationsUnderWayAlone)
{
    LOG.setValue(true);
    struct Case {
        int32_t status;
        bool deleted;
        int32_t statusAfter;
        bool queued;
    } cases[] = {{WaitingForCreation, true, WaitingForCreation, false},
                 {CreationRequested, false, CreationRequested, false},
                 {InSim, false, Removing, true}};
    for (const Case& c : cases) {
        gf_resetTraffic();
        addLive(0x400001, InSim, 5000, Airborne).objectId = 201;
        addLive(kHex, c.status, 5000, Airborne).objectId = c.status == InSim ? 202 : 0;
        post(SimMsgCallsignBlocked, 0, kHex);
        drain();
        EXPECT_EQ(g_liveActs[1].deleteFlag, c.deleted) << c.status;
        EXPECT_EQ(g_liveActs[1].status, c.statusAfter) << c.status;
        EXPECT_EQ(g_liveActs[0].status, InSim) << c.status;
        EXPECT_EQ(g_removeQueue.size(), c.queued ? 1u : 0u) << c.status;
    }
    EXPECT_TRUE(logHas("will be removed from buffer while blocked"));
    EXPECT_TRUE(logHas("removed from simulator immediately while blocked"));
}

TEST_F(SimMessages, StaticCentreOfGravityAndPitchAreChecked)
{
    LOG.setValue(true);
    struct Case {
        double cg, pitchDeg, expectedCg, expectedPitchDeg;
    } cases[] = {{12, 1, 12, 1},      {0.5, -2, 9, 0.7},   {36, 2.4, 9, 2.4},
                 {1, 2.6, 1, 0.7},    {35, -1, 35, 0.7},   {20, -0.9, 20, -0.9}};
    for (const Case& c : cases) {
        gf_resetTraffic();
        LiveAct& act = addLive(kHex, InSim, 0, Taxi);
        act.objectId = 201;
        // A refused centre of gravity leaves this 9, which none of the cases reports.
        act.staticCg = 9;
        post(SimMsgStaticCg, 201, 0, c.cg, c.pitchDeg * kDeg);
        drain();
        EXPECT_EQ(g_liveActs[0].staticCg, c.expectedCg) << c.cg;
        EXPECT_NEAR(g_liveActs[0].staticPitch, c.expectedPitchDeg * kDeg, 1e-15) << c.pitchDeg;
    }
    EXPECT_TRUE(logHas(": static CG 0.5ft wrong?"));
}

// A report of being on the ground puts the act at ground height plus its static centre of gravity,
// 100 + 8 = 108. It also sets onGround, except with a takeOffCounter of 2: that act follows the
// ground but does not count as landed. Without ground contact the altitude stays 500; heightAgl is
// taken over in all four cases.
TEST_F(SimMessages, GroundDataLandsTheActAndPutsItOnTheGround)
{
    struct Case {
        const char* name;
        uint8_t onGround;
        int32_t takeOffCounter;
        int32_t reportedOnGround;
        bool onGroundAfter;
        double altitudeAfter;
    } cases[] = {
        {"touchdown", 0, 1, 1, true, 108},
        {"still flying", 0, 1, 0, false, 500},
        {"rolling for take-off", 0, 2, 1, false, 108},
        {"taxiing", 1, 1, 1, true, 108},
    };
    for (const Case& c : cases) {
        gf_resetTraffic();
        LiveAct& act = addLive(kHex, InSim, 500, Airborne);
        act.objectId = 201;
        act.staticCg = 8;
        act.altitude = 500;
        act.onGround = c.onGround;
        act.takeOffCounter = c.takeOffCounter;
        post(SimMsgGroundData, 201, c.reportedOnGround, 100, 12);
        drain();
        EXPECT_EQ(g_liveActs[0].onGround, c.onGroundAfter) << c.name;
        EXPECT_EQ(g_liveActs[0].altitude, c.altitudeAfter) << c.name;
        EXPECT_EQ(g_liveActs[0].heightAgl, 12) << c.name;
    }
}

// The plan is written and set in the cycle that takes in the creation report, before the act has
// settled. Its file is named after the object id, so it must go with the object; with one airport
// missing, no file is made.
TEST_F(SimMessages, AFlightPlanNeedsBothAirportsAndGoesWithTheObject)
{
    for (bool withRoute : {true, false}) {
        gf_resetTraffic();
        const DWORD object = addSimObject();
        LiveAct& act = addLive(kHex, CreationRequested, 5000, Airborne);
        if (withRoute)
            act.identity.route = {"EDDF", "KJFK"};
        else
            act.identity.route = {"EDDF", ""};
        post(SimMsgLiveCreated, static_cast<int32_t>(object), kHex);
        drain();
        const std::filesystem::path file = g_flightPlanFolder / gf_flightPlanFileName(static_cast<int>(object));
        EXPECT_EQ(std::filesystem::exists(file), withRoute);
        EXPECT_EQ(g_liveActs[0].flightPlanSet, withRoute);
        EXPECT_EQ(simstandin::object(object)->flightPlanDestination, withRoute ? "KJFK" : "");
        g_liveActs[0].status = Removing;
        post(SimMsgObjectRemoved, static_cast<int32_t>(object), 0);
        drain();
        EXPECT_TRUE(g_liveActs.empty());
        EXPECT_FALSE(std::filesystem::exists(file));
    }
}

TEST_F(SimMessages, AFlightPlanThatCannotBeWrittenIsReported)
{
    const DWORD object = addSimObject();
    LiveAct& act = addLive(kHex, CreationRequested, 5000, Airborne);
    act.identity.route = {"EDDF", "KJFK"};
    // A directory under the plan's file name makes opening it for writing fail.
    std::filesystem::create_directories(g_flightPlanFolder / gf_flightPlanFileName(static_cast<int>(object)));
    post(SimMsgLiveCreated, static_cast<int32_t>(object), kHex);
    drain();
    EXPECT_FALSE(g_liveActs[0].flightPlanSet);
    EXPECT_TRUE(logHas(" creating a flight plan failed !"));
}

}  // namespace

// At a run's end the main loop no longer drains: what the simulator reported created, waiting or
// still settling, is removed; other messages stay.
TEST_F(SimMessages, CreationsReportedAfterTheMainLoopAreRemoved)
{
    addStatic(42, CreationRequested).removeWhenCreated = 1;
    addStatic(43, CreationRequested).removeWhenCreated = 1;
    addLive(kHex, CreationRequested, 3000, Airborne).removeWhenCreated = 1;
    post(SimMsgStaticCreated, 150, 42);
    // Takes in the first report but ends long before the 201 drains of settling, so object 150 is
    // left among the light checks while the later reports are still waiting as messages.
    drain(5);  // settling
    post(SimMsgStaticCreated, 151, 43);
    post(SimMsgLiveCreated, 152, kHex, 0, 3000);
    post(SimMsgLiveCreated, 2, kHex);  // not an AI object
    post(SimMsgObjectRemoved, 160, 0);
    gf_removeReportedCreations();
    // Reports still waiting come first, in the order posted, then the object that was settling.
    // Object 2 is not queued, though its report is used up like the others.
    EXPECT_EQ(std::vector<int32_t>(g_removeQueue.begin(), g_removeQueue.end()), (std::vector<int32_t>{151, 152, 150}));
    EXPECT_TRUE(g_lightChecks.empty());
    std::lock_guard lock(g_simMsgMutex);
    ASSERT_EQ(g_simMsgs.size(), 1U);
    EXPECT_EQ(g_simMsgs[0].type, SimMsgObjectRemoved);
}
