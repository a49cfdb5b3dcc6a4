// Position traces of AI objects and creations without ObjectAdded.
#include "tests/simconnect/tiny_client.h"

using namespace tinyclient;
namespace sim = simstandin;

namespace {

// Starts a test with one installed title and a registered connection. The title is added after the
// base reset and before any creation that names it, and the closing dispatch takes the messages of
// the set-up out of the way.
class Trace : public StandIn {
protected:
    Client c;
    void SetUp() override {
        StandIn::SetUp();
        sim::addInstalledTitle({"Liner", "A320"});
        ASSERT_EQ(c.open(), S_OK);
        c.setUp();
        c.dispatch();
    }
    DWORD create(const char* tail) {
        // EXPECT_EQ is needed here because ASSERT_EQ can't be used in a function that returns a
        // value.
        EXPECT_EQ(SimConnect_AICreateNonATCAircraft(c.h, "Liner", tail, groundAt(50, 8.5), 104), S_OK);
        c.dispatch();
        // Takes the last id in the list as the new object's. The dispatch before it has already
        // consumed the answers to the creation, ObjectAdded among them.
        return sim::aiObjectIds().back();
    }
};

TEST_F(Trace, PositionsSetOnAnObjectAreTracedWithTheSimulatedTime) {
    const DWORD id = create("DLH1");
    // The order is that of definition 402: latitude, longitude, pitch, bank, heading, altitude,
    // vertical speed, airspeed. Eight doubles make the 64 bytes passed below.
    double pos[8] = {50.01, 8.51, -0.05, 0.1, 3.0, 2000.0, -10.0, 160.0};
    ASSERT_EQ(SimConnect_SetDataOnSimObject(c.h, 402, id, 0, 0, 64, pos), S_OK);
    // A frame at 20 frames per second moves the simulated time on by 1/20 s, which is why the
    // second point is expected at 0.05.
    sim::pumpFrame(20.0f);
    pos[0] = 50.02;
    ASSERT_EQ(SimConnect_SetDataOnSimObject(c.h, 402, id, 0, 0, 64, pos), S_OK);
    double controls[3] = {0.0, 45.0, 46.0};  // no position: not traced
    ASSERT_EQ(SimConnect_SetDataOnSimObject(c.h, 401, id, 0, 0, 24, controls), S_OK);

    const auto trace = sim::objectTrace(id);
    ASSERT_EQ(trace.size(), 2u);
    EXPECT_EQ(trace[0].simTime, 0.0);
    EXPECT_EQ(trace[0].lat, 50.01);
    EXPECT_EQ(trace[0].lon, 8.51);
    EXPECT_EQ(trace[0].altitude, 2000.0);
    EXPECT_EQ(trace[0].pitch, -0.05);
    EXPECT_EQ(trace[0].bank, 0.1);
    EXPECT_EQ(trace[0].heading, 3.0);
    EXPECT_DOUBLE_EQ(trace[1].simTime, 0.05);
    EXPECT_EQ(trace[1].lat, 50.02);

    ASSERT_EQ(SimConnect_AIRemoveObject(c.h, id, 105), S_OK);
    EXPECT_EQ(sim::objectTrace(id).size(), 2u);  // kept after the removal
    sim::clearRecords();
    EXPECT_TRUE(sim::objectTrace(id).empty());
}

TEST_F(Trace, TheTraceKeepsItsNewestPoints) {
    const DWORD id = create("DLH1");
    double pos[8] = {50.0, 8.5, 0, 0, 0, 2000.0, 0, 160.0};
    // Writes five points more than the trace holds, with the loop index as altitude. Altitudes 0
    // to 4 must fall out, leaving 5 at the front and kMaxTracePoints + 4 at the back.
    for (std::size_t i = 0; i < sim::kMaxTracePoints + 5; ++i) {
        pos[5] = static_cast<double>(i);
        ASSERT_EQ(SimConnect_SetDataOnSimObject(c.h, 402, id, 0, 0, 64, pos), S_OK);
    }
    const auto trace = sim::objectTrace(id);
    ASSERT_EQ(trace.size(), sim::kMaxTracePoints);
    EXPECT_NEAR(trace.front().altitude, 5.0, 1e-9);
    EXPECT_NEAR(trace.back().altitude, static_cast<double>(sim::kMaxTracePoints + 4), 1e-6);
}

TEST_F(Trace, DroppedObjectAddedLeavesTheObjectUnannounced) {
    // The count covers one announcement: DLH1 exists without a message, while DLH2 is announced as
    // usual.
    sim::dropObjectAdded(1);
    ASSERT_EQ(SimConnect_AICreateNonATCAircraft(c.h, "Liner", "DLH1", groundAt(50, 8.5), 104), S_OK);
    EXPECT_TRUE(c.dispatch(SIMCONNECT_RECV_ID_EVENT_OBJECT_ADDREMOVE).empty());
    EXPECT_EQ(sim::aiObjectIds().size(), 1u);
    ASSERT_EQ(SimConnect_AICreateNonATCAircraft(c.h, "Liner", "DLH2", groundAt(50, 8.5), 104), S_OK);
    EXPECT_EQ(c.dispatch(SIMCONNECT_RECV_ID_EVENT_OBJECT_ADDREMOVE).size(), 1u);
}

// A long run switches the records off so that its memory measures the program, not the stand-in.
TEST_F(Trace, WithoutRecordsNothingPilesUpYetTheObjectsBehaveAsBefore) {
    // The connection is opened and registered again after the scenario text, so what follows runs
    // on one made under the new setting.
    sim::applyScenarioText("title = Liner | A320\nrecords.keep = no\n");
    ASSERT_EQ(c.open(), S_OK);
    c.setUp();
    c.dispatch();
    const DWORD first = create("DLH1");
    double pos[8] = {50.01, 8.51, 0, 0, 0, 2000.0, 0, 160.0};
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(SimConnect_SetDataOnSimObject(c.h, 402, first, 0, 0, 64, pos), S_OK);
    ASSERT_EQ(SimConnect_TransmitClientEvent(c.h, first, 221, 0, 301, 0), S_OK);
    EXPECT_DOUBLE_EQ(sim::object(first)->lat, 50.01);
    EXPECT_EQ(sim::object(first)->lastEventData.count("ENGINE_AUTO_START"), 1u);  // its state is kept
    EXPECT_TRUE(sim::objectTrace(first).empty());
    // The list of past events stays empty although lastEventData holds the event just sent: the
    // history is dropped, the current state isn't.
    EXPECT_TRUE(sim::object(first)->events.empty());
    EXPECT_TRUE(sim::clientEvents().empty());

    ASSERT_EQ(SimConnect_AIRemoveObject(c.h, first, 105), S_OK);
    EXPECT_EQ(c.dispatch(SIMCONNECT_RECV_ID_EVENT_OBJECT_ADDREMOVE).size(), 1u);  // ObjectRemoved as before
    EXPECT_FALSE(sim::object(first).has_value());  // forgotten
    const DWORD second = create("DLH2");
    EXPECT_GT(second, first);  // ids are still never given twice

    // The reset also takes away the title and the connection, so the steps of the fixture's SetUp
    // are repeated before the next creation.
    sim::reset();  // records are kept again
    sim::addInstalledTitle({"Liner", "A320"});
    ASSERT_EQ(c.open(), S_OK);
    c.setUp();
    c.dispatch();
    const DWORD traced = create("DLH3");
    ASSERT_EQ(SimConnect_SetDataOnSimObject(c.h, 402, traced, 0, 0, 64, pos), S_OK);
    EXPECT_EQ(sim::objectTrace(traced).size(), 1u);
}

}  // namespace
