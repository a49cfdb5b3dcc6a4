// RealTraffic records into live acts: the per-cycle intake, the merge filters
// and the creation of new live acts.

#include <atomic>
#include <set>
#include <thread>

#include "foundation/geometry.h"
#include "foundation/settings_catalogue.h"
#include "parking/parking.h"
#include "realtraffic/live_records.h"
#include "realtraffic/rt_client.h"
#include "tests/support/simlink_session.h"
#include "traffic/categories.h"
#include "traffic/intake.h"
#include "traffic/traffic.h"
#include "traffic_fixture.h"

namespace {

// Distinct hex ids give distinct callsigns, so the rule that ignores a second act with the same
// callsign and type does not strike by accident. Id 20001 at time 100 becomes C20001 at latitude
// 50.01 and longitude 8.1, and later records of one id lie further east. The airborne flag follows
// from the altitude, so a caller gets a flying aircraft by passing a height above 0.
RtLiveRecord record(uint32_t hexId, double rtTime, const std::string& type = "A320", double altitude = 0,
                    double groundSpeed = 0)
{
    RtLiveRecord r;
    r.hexId = hexId;
    r.rtTime = rtTime;
    r.identity.type = type;
    r.identity.callsign = "C" + std::to_string(hexId);
    r.pos.lat = 50 + (hexId % 1000) * 0.01;
    r.pos.lon = 8 + rtTime * 0.001;
    r.pos.altitude = altitude;
    r.pos.airborne = altitude > 0;
    r.pos.groundSpeed = groundSpeed;
    return r;
}

// The ids keep the order of g_liveActs, so comparing them with a list checks the order of the acts
// as well as which ones exist.
std::vector<int32_t> actIds()
{
    std::vector<int32_t> ids;
    for (const LiveAct& act : g_liveActs)
        ids.push_back(act.id);
    return ids;
}

// Each test starts with the sim link connected and the hand-over on; a test of buffered batches
// switches it off itself. TearDown undoes the steps in reverse, the base fixture last, and turns
// the hand-over off so that it does not carry over into the next test.
class Intake : public TrafficTest {
protected:
    void SetUp() override
    {
        TrafficTest::SetUp();
        tvnk_test::simLinkSetUp();
        tvnk_test::simConnect();
        gf_setRtHandOver(true);
    }
    void TearDown() override
    {
        gf_setRtHandOver(false);
        tvnk_test::simLinkTearDown();
        TrafficTest::TearDown();
    }
    zor::RtTrafficClient client;
};

// Two records a cycle come off the back of the batch: 20005 and 20004, then 20003 and 20002, then
// 20001 alone. The acts therefore stand in the reverse order of the batch.
TEST_F(Intake, LiveBatchIsTakenTwoRecordsACycleFromItsEnd)
{
    for (uint32_t hex = 20001; hex <= 20005; ++hex)
        client.live.push_back(record(hex, 100));
    gf_scheduleRtBatch(client, 30);

    gf_trafficCycle();
    EXPECT_EQ(actIds(), (std::vector<int32_t>{20005, 20004}));
    gf_trafficCycle();
    EXPECT_EQ(actIds().size(), 4u);
    gf_trafficCycle();
    EXPECT_EQ(actIds(), (std::vector<int32_t>{20005, 20004, 20003, 20002, 20001}));
    std::lock_guard lock(g_liveBatchMutex);
    EXPECT_TRUE(g_liveBatch.empty());
}

TEST_F(Intake, BufferedBatchesAreMergedWholeInBatchOrderByTheNextCycle)
{
    gf_setRtHandOver(false);  // buffered batches arrive before the main loop runs
    // With the hand-over off, scheduling from the reader thread creates no acts and leaves
    // g_liveBatch empty; both show only after the join. The records move at 50 kt because standing
    // ones only 2 s apart would be filtered out in the merge.
    std::thread reader([&] {
        client.live = {record(20001, 100, "A320", 0, 50), record(20002, 100, "A320", 0, 50),
                       record(20001, 102, "A320", 0, 50)};
        gf_scheduleRtBatch(client, 24);
        client.live = {record(20003, 104, "A320", 0, 50), record(20001, 104, "A320", 0, 50)};
        gf_scheduleRtBatch(client, 18);
    });
    reader.join();
    EXPECT_TRUE(g_liveActs.empty());
    {
        // The block releases the lock before the traffic cycle runs below.
        std::lock_guard lock(g_liveBatchMutex);
        EXPECT_TRUE(g_liveBatch.empty());
    }

    // Read before the cycle runs, because the due cycles checked below count from the value at the
    // time of arrival.
    const int32_t now = g_cycleCount;
    gf_trafficCycle();
    EXPECT_EQ(actIds(), (std::vector<int32_t>{20001, 20002, 20003}));
    const LiveAct& first = g_liveActs[0];
    ASSERT_EQ(first.buffer.size(), 3u);
    // Due cycles set on arrival: 24 s and 2 s past the batch median, then 18 s
    // from the later batch, which is not before the entry ahead of it.
    EXPECT_EQ(first.buffer[0].dueCycle, now + 2400);
    // One second is 100 cycles. The first batch has the times 100, 100 and 102 with a median of
    // 100, so its late record is due at 2400 + 200. The second batch alone would give 1800, which
    // is raised to one cycle after the entry ahead, 2601.
    EXPECT_EQ(first.buffer[1].dueCycle, now + 2600);
    EXPECT_EQ(first.buffer[2].dueCycle, now + 2601);
    EXPECT_EQ(first.lastRtTime, 104);
}

class IntakeThreads : public Intake {};

// The reader schedules five buffered batches, turns the hand-over on and goes on with 200 live
// ones, while this thread keeps running cycles. No buffered record may be lost, even across the
// switch. During the run only the reader touches client, so it needs no lock.
TEST_F(IntakeThreads, ReaderSchedulesWhileCyclesRun)
{
    gf_setRtHandOver(false);
    constexpr uint32_t kBuffered = 5;
    constexpr uint32_t kLive = 200;
    std::atomic<bool> done{false};
    std::thread reader([&] {
        for (uint32_t b = 0; b < kBuffered; ++b) {
            client.live = {record(30000 + b, 100 + b, "B738")};
            // The delays run 24, 18, 12, 6, 0. The subtraction is done unsigned because of b, and
            // the cast brings the result back to the signed parameter.
            gf_scheduleRtBatch(client, static_cast<int32_t>(24 - 6 * b));
        }
        gf_setRtHandOver(true);
        for (uint32_t b = 0; b < kLive; ++b) {
            client.live = {record(40000 + b, 200 + b, "B738"), record(40000 + b, 201.5 + b, "B738")};
            gf_scheduleRtBatch(client, 30);
        }
        done = true;
    });
    // The gate may drop a new act in a later cycle: every act is looked at in
    // the cycle that made it.
    std::set<int32_t> made;
    auto cycle = [&] {
        gf_trafficCycle();
        for (const LiveAct& act : g_liveActs)
            made.insert(act.id);
    };
    while (!done)
        cycle();
    reader.join();
    // A batch may arrive after the last cycle in the loop has started. If the reader is done
    // before the first test of the flag, the loop never runs and this is the only cycle that can
    // make the acts.
    cycle();
    for (uint32_t b = 0; b < kBuffered; ++b)
        EXPECT_TRUE(made.contains(static_cast<int32_t>(30000 + b))) << b;
}

// A filtered record still returns true, since it belongs to this act; only the buffer size and
// lastRtTime tell whether it was taken. lastRtTime has to stay at 1000 after a drop, so that the
// gap keeps growing from the last merged record and a later one can pass.
TEST_F(Intake, MergeFiltersIgnoreRecordsThatAddNothing)
{
    struct Case {
        const char* name;
        double dt;            // seconds after the last record merged
        double backSpeed;     // knots
        double speed;
        bool airborne;
        double backTrack;     // degrees
        double track;
        int32_t extrapolationCount;
        bool taken;
    };
    // Each filter is tried on both sides of its limit. The 50 degree turn in the first rows keeps
    // the distance filter out of play: at 20 kt, 20 m take 1.9 s, yet the record after 1.1 s is
    // taken. In fast straight flight a turn of 1.5 degrees or a running extrapolation lets a
    // record through early, while 359.5 to 0.3 counts as 0.8 degrees only.
    const Case cases[] = {
        {"0.9 s", 0.9, 20, 20, false, 90, 140, 0, false},
        {"1.1 s", 1.1, 20, 20, false, 90, 140, 0, true},
        {"same time", 0, 20, 20, false, 90, 140, 0, false},
        {"3 -> 90 kt", 5, 3, 90, false, 90, 140, 0, false},
        {"90 -> 3 kt", 5, 90, 3, false, 90, 140, 0, false},
        {"10 -> 99 kt", 5, 10, 99, false, 90, 140, 0, true},
        {"10 -> 100 kt", 5, 10, 100, false, 90, 140, 0, false},
        {"400 kt 2.1 s", 2.1, 400, 400, true, 90, 90.5, 0, false},
        {"400 kt 2.3 s", 2.3, 400, 400, true, 90, 90.5, 0, true},
        {"400 kt turning", 2.1, 400, 400, true, 90, 91.5, 0, true},
        {"400 kt across north", 2.1, 400, 400, true, 359.5, 0.3, 0, false},
        {"400 kt extrapolating", 2.1, 400, 400, true, 90, 90.5, 1, true},
        {"stopped 14 s", 14, 0, 0, false, 90, 91, 0, false},
        {"stopped 16 s", 16, 0, 0, false, 90, 91, 0, true},
        {"stopped, turned", 14, 0, 0, false, 90, 93, 0, true},
        {"10 kt 3.8 s", 3.8, 10, 10, false, 90, 90, 0, false},  // 20 m take 3.9 s
        {"10 kt 4 s", 4, 10, 10, false, 90, 90, 0, true},
    };
    for (const Case& c : cases) {
        g_liveActs.clear();
        PosEntry back = entryAt(50, 8, 100, c.backSpeed, c.airborne);
        back.track = c.backTrack;
        LiveAct& act = addLive(20001, WaitingForCreation, "A320", back);
        act.lastRtTime = 1000;
        act.extrapolationCount = c.extrapolationCount;
        RtLiveRecord r = record(20001, 1000 + c.dt, "A320", c.airborne ? 3000 : 0, c.speed);
        r.pos.lat = 50.01;
        r.pos.track = c.track;
        r.pos.dueCycle = 200;
        EXPECT_TRUE(mergeRtRecord(act, r)) << c.name;
        EXPECT_EQ(act.buffer.size(), c.taken ? 2u : 1u) << c.name;
        EXPECT_EQ(act.lastRtTime, c.taken ? 1000 + c.dt : 1000) << c.name;
    }
}

// An act being removed swallows its own records without storing them, so true here does not mean
// merged. False is kept for a record with another id.
TEST_F(Intake, RecordsOfOtherActsOrRemovedActsAreNotMerged)
{
    LiveAct& act = addLive(20001, Removing, "A320", entryAt(50, 8, 100));
    act.lastRtTime = 1000;
    RtLiveRecord r = record(20001, 1010);
    EXPECT_TRUE(mergeRtRecord(act, r));
    EXPECT_EQ(act.buffer.size(), 1u);
    RtLiveRecord other = record(20002, 1010);
    EXPECT_FALSE(mergeRtRecord(act, other));
    // Hex ids are compared unsigned.
    act.id = static_cast<int32_t>(0xF0000001u);
    act.status = InSim;
    act.onGround = 1;
    // As a signed number this id is negative. The record is 10 s newer than lastRtTime, which the
    // earlier drop left at 1000.
    RtLiveRecord high = record(0xF0000001u, 1010, "A320", 0, 50);
    EXPECT_TRUE(mergeRtRecord(act, high));
    EXPECT_EQ(act.buffer.size(), 2u);
}

// Three rules are tried: the category switches, the height band over the park airport, and the
// type lookup by registration when the type is empty or invalid. At a 20 ft airport, records at
// 100 and 140 ft make no act, while 0 and 200 ft do.
TEST_F(Intake, NewActsAreMadeOnlyWhereTheRulesAllow)
{
    struct Case {
        const char* name;
        std::string type;
        std::string registration;
        double altitude;
        bool parkAirport;        // at 20 ft
        BoolParam* switchedOn;   // nullptr: none
        std::string createdType; // "" when nothing is created
    };
    const Case cases[] = {
        {"large", "A320", "", 0, false, nullptr, "A320"},
        {"light off", "C172", "", 0, false, nullptr, ""},
        {"light on", "C172", "", 0, false, &LIGHT_AIRCRAFT, "C172"},
        {"helicopter off", "EC35", "", 0, false, nullptr, ""},
        {"helicopter on", "EC35", "", 0, false, &HELICOPTERS, "EC35"},
        {"high performance off", "F16", "", 0, false, nullptr, ""},
        {"high performance on", "F16", "", 0, false, &HIGH_PERF_AIRCRAFT, "F16"},
        {"100 ft at a 20 ft airport", "A320", "", 100, true, nullptr, ""},
        {"140 ft at a 20 ft airport", "A320", "", 140, true, nullptr, ""},
        {"200 ft at a 20 ft airport", "A320", "", 200, true, nullptr, "A320"},
        {"0 ft at a 20 ft airport", "A320", "", 0, true, nullptr, "A320"},
        {"100 ft without a park airport", "A320", "", 100, false, nullptr, "A320"},
        {"type from registration", "", "PH-BXA", 0, false, nullptr, "B738"},
        {"invalid type from registration", "XY99", "D-AIZA", 0, false, nullptr, "A320"},
        {"no type anywhere", "XY99", "ZZ-ZZZ", 0, false, nullptr, ""},
    };
    for (const Case& c : cases) {
        g_liveActs.clear();
        // All three switches are set for each case, so none stays on from the case before; nullptr
        // matches none of them and turns all off.
        for (BoolParam* p : {&LIGHT_AIRCRAFT, &HELICOPTERS, &HIGH_PERF_AIRCRAFT})
            p->setValue(p == c.switchedOn);
        {
            std::lock_guard lock(g_parkAirportMutex);
            g_parkAirport = c.parkAirport ? Airport{"EHAM", "AMS", 52.3, 4.76, 20} : Airport{};
        }
        RtLiveRecord r = record(20001, 500, c.type, c.altitude);
        r.identity.registration = c.registration;
        // The record is handed over directly, without a batch or a cycle, so the result depends on
        // the creation rules alone.
        lf_takeRtRecord(r);
        if (c.createdType.empty()) {
            EXPECT_TRUE(g_liveActs.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(g_liveActs.size(), 1u) << c.name;
        EXPECT_EQ(g_liveActs[0].identity.type, c.createdType) << c.name;
    }
}

TEST_F(Intake, NewLiveActTakesTheLiveValuesOfItsCategory)
{
    RtLiveRecord r = record(0x4840D6, 500, "B744", 0, 12);
    r.identity.callsign = "GEC8123";
    // Coupling data is filled in here so that the checks below can show that a new act starts
    // without it.
    r.identity.coupledCallsign = "GEC8124";
    r.identity.coupledSearchDone = 1;
    r.pos.dueCycle = 777;
    lf_takeRtRecord(r);
    ASSERT_EQ(g_liveActs.size(), 1u);
    const LiveAct& act = g_liveActs[0];
    EXPECT_EQ(act.id, 0x4840D6);
    EXPECT_EQ(act.status, WaitingForCreation);
    EXPECT_EQ(act.phase, New);
    EXPECT_EQ(act.lastRtTime, 500);
    // The rate is an angle per cycle in radians: 0.05 degrees a cycle make 5 degrees a second.
    EXPECT_DOUBLE_EQ(act.turnRate, 0.05 * k_degToRad);
    EXPECT_DOUBLE_EQ(act.legTurnRate, 0.05 * k_degToRad);
    EXPECT_DOUBLE_EQ(act.climbCap, 0.5);
    EXPECT_DOUBLE_EQ(act.pushSpeed, 3);
    EXPECT_EQ(act.identity.previousCallsign, "GEC8123");
    EXPECT_EQ(act.identity.coupledCallsign, "");
    EXPECT_EQ(act.identity.coupledSearchDone, 0);
    ASSERT_EQ(act.buffer.size(), 1u);
    EXPECT_EQ(act.buffer[0].dueCycle, 777);
}

TEST_F(Intake, SameCallsignAndTypeUnderAnotherHexIdIsIgnored)
{
    struct Arrival {
        uint32_t hexId;
        const char* callsign;
        const char* type;
    };
    // 20002 repeats both callsign and type and is ignored, while 20003 differs in type and is
    // kept. Empty callsigns do not count as equal, so 20004 and 20005 both become acts.
    const Arrival arrivals[] = {
        {20001, "KLM1234", "A320"}, {20002, "KLM1234", "A320"}, {20003, "KLM1234", "B738"},
        {20004, "", "A320"},        {20005, "", "A320"},
    };
    for (const Arrival& a : arrivals) {
        RtLiveRecord r = record(a.hexId, 500, a.type);
        r.identity.callsign = a.callsign;
        lf_takeRtRecord(r);
    }
    EXPECT_EQ(actIds(), (std::vector<int32_t>{20001, 20003, 20004, 20005}));
}

TEST_F(Intake, WaitingActTakesNoPositionNearTheParkAirportElevation)
{
    {
        std::lock_guard lock(g_parkAirportMutex);
        g_parkAirport = Airport{"EHAM", "AMS", 52.3, 4.76, 20};
    }
    LiveAct& act = addLive(20001, WaitingForCreation, "A320", entryAt(50, 8, 100, 150, true));
    act.lastRtTime = 1000;
    // The record lies 70 ft above the airport. It is refused while the act waits for creation and
    // taken once the act is in the sim. The same record can be offered twice because the refusal
    // leaves lastRtTime at 1000.
    RtLiveRecord low = record(20001, 1010, "A320", 90, 150);
    EXPECT_TRUE(mergeRtRecord(act, low));
    EXPECT_EQ(act.buffer.size(), 1u);
    act.status = InSim;
    EXPECT_TRUE(mergeRtRecord(act, low));
    EXPECT_EQ(act.buffer.size(), 2u);
}

}  // namespace
