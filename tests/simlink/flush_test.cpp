// The request queues and the per-frame flush: creation road, positions, client events,
// removals and their failures.

#include <algorithm>

#include <fmt/format.h>

#include "shell/ui_display_model.h"
#include "simlink/sim_client.h"
#include "simlink/sim_ids.h"
#include "simlink/sim_link_internal.h"
#include "simlink/user_aircraft.h"
#include "simlink_fixture.h"

using simstandin::Call;

namespace {

class SimLinkFlush : public SimLinkTest {
protected:
    void SetUp() override
    {
        SimLinkTest::SetUp();
        connect();
        dispatch();
        placeUser(50.0, 8.5);
        takeMsgs();
    }
    // The engine's periodic request for the aircraft around the user, and its replies.
    void requestInRange()
    {
        std::lock_guard lock(g_simConnectMutex);
        ASSERT_EQ(gf_requestAcInRange(20000), S_OK);
    }
    // Creates the act's object through the whole road; returns its object id (0 when none).
    uint32_t create(int32_t actId, const std::string& callsign)
    {
        gf_queueCreation(makeCreateRequest(actId, callsign));
        frame();     // sent
        dispatch();  // ObjectAdded
        requestInRange();
        dispatch();  // matched
        for (const SimMsg& m : takeMsgs())
            if (m.actId == actId && (m.type == SimMsgLiveCreated || m.type == SimMsgStaticCreated))
                return static_cast<uint32_t>(m.objectId);
        return 0;
    }
    // Makes the filled back list the one the next flush reads. The old front list becomes the back
    // one and is cleared, so positions that were never flushed are dropped and not sent late.
    void swapPositions()
    {
        std::lock_guard lock(g_simConnectMutex);
        std::swap(g_positionBack, g_positionFront);
        g_positionBack->clear();
    }
    static std::vector<DWORD> eventIds(uint32_t objectId)
    {
        std::vector<DWORD> out;
        const auto object = simstandin::object(objectId);
        for (const auto& e : object->events)
            out.push_back(e.eventId);
        return out;
    }
};

PosUpdate posAt(uint32_t objectId, double lat)
{
    PosUpdate p;
    p.lat = lat;
    p.lon = 8.5;
    p.heading = 1.0;
    p.altitude = 1200.0;
    p.airspeed = 140.0;
    p.objectId = objectId;
    return p;
}

}  // namespace

TEST_F(SimLinkFlush, CreationRoadGivesTheObjectIdReleasesAndFreezes)
{
    gf_queueCreation(makeCreateRequest(0x3C4A5B, "DLH4AB", 50.01, 8.51));
    EXPECT_TRUE(simstandin::aiObjectIds().empty());  // nothing before the next frame
    frame();
    ASSERT_EQ(simstandin::aiObjectIds().size(), 1u);
    const uint32_t id = simstandin::aiObjectIds()[0];
    const auto object = simstandin::object(id);
    EXPECT_EQ(object->title, kTestTitle);
    EXPECT_EQ(object->atcId, "DLH4AB");
    ASSERT_EQ(g_sentPackets.size(), 1u);
    EXPECT_NE(g_sentPackets[0].packetId, 0u);
    EXPECT_EQ(g_sentPackets[0].actId, 0x3C4A5B);

    dispatch();
    // ObjectAdded gives only the id. The object waits in this list until the in-range reply
    // supplies the callsign to match it by.
    EXPECT_EQ(g_newObjectIds, std::vector<uint32_t>{id});
    requestInRange();
    dispatch();
    EXPECT_TRUE(g_newObjectIds.empty());
    EXPECT_TRUE(g_sentPackets.empty());
    const auto msgs = takeMsgs();
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].type, SimMsgLiveCreated);
    EXPECT_EQ(msgs[0].objectId, static_cast<int32_t>(id));
    EXPECT_EQ(msgs[0].actId, 0x3C4A5B);
    EXPECT_GE(msgs[0].b, 0.0);  // on the ground: about its static CG
    EXPECT_LT(msgs[0].b, 20.0);
    EXPECT_TRUE(simstandin::object(id)->released);

    frame();  // the three freezes go out with the next flush
    const auto frozen = simstandin::object(id);
    EXPECT_TRUE(frozen->freezeLatLon && frozen->freezeAltitude && frozen->freezeAttitude);
    EXPECT_EQ(eventIds(id), (std::vector<DWORD>{EVT_FREEZE_LAT_LON, EVT_FREEZE_ALTITUDE, EVT_FREEZE_ATTITUDE}));
}

TEST_F(SimLinkFlush, ActIdsUpTo10000AreStatic)
{
    // 10000 is the last static act id and 10001 below the first live one, so the pair pins both
    // sides of the limit.
    const uint32_t staticObject = create(10000, "EZY12*");
    ASSERT_NE(staticObject, 0u);
    gf_queueCreation(makeCreateRequest(10001, "EZY13"));
    frame();
    dispatch();
    requestInRange();
    dispatch();
    const auto msgs = takeMsgs();
    ASSERT_EQ(msgs.size(), 1u);  // the static object is known and ends in '*': no ground data
    EXPECT_EQ(msgs[0].type, SimMsgLiveCreated);
    EXPECT_EQ(msgs[0].actId, 10001);
}

TEST_F(SimLinkFlush, SameCallsignPendingTwiceMatchesInQueueOrder)
{
    // The callsign cannot tell these two apart, so the order must: the first object goes to 30001,
    // which was queued first, and the other is left for 30002.
    gf_queueCreation(makeCreateRequest(30001, "DUP1"));
    gf_queueCreation(makeCreateRequest(30002, "DUP1"));
    frame();
    dispatch();
    requestInRange();
    dispatch();
    const auto ids = simstandin::aiObjectIds();
    ASSERT_EQ(ids.size(), 2u);
    const auto msgs = takeMsgs();
    ASSERT_EQ(msgs.size(), 2u);
    EXPECT_EQ(msgs[0].objectId, static_cast<int32_t>(ids[0]));
    EXPECT_EQ(msgs[0].actId, 30001);
    EXPECT_EQ(msgs[1].actId, 30002);
}

// A creation can fail at two moments. An unknown title passes the call and is refused at a later
// dispatch, where the packet id leads back to the act. A call that fails outright is reported
// within the same frame(). Both ways end in one SimMsgCreationFailed and no entry left in
// g_sentPackets.
TEST_F(SimLinkFlush, RefusedAndFailedCreationsAreReported)
{
    CreateRequest unknown = makeCreateRequest(40001, "AFR1");
    unknown.liveryTitle = "No Such Title";
    gf_queueCreation(unknown);
    frame();      // the call is accepted, the simulator refuses later
    dispatch();   // exception 22 with that packet id
    auto msgs = takeMsgs();
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].type, SimMsgCreationFailed);
    EXPECT_EQ(msgs[0].actId, 40001);
    EXPECT_TRUE(g_sentPackets.empty());

    simstandin::failCall(Call::AICreateNonATCAircraft, 1);
    gf_queueCreation(makeCreateRequest(40002, "AFR2"));
    frame();
    EXPECT_TRUE(logHas("! Simcon call to create ac in sim failed, hexid:40002, liv: \"" + kTestTitle +
                       "\", callsign: AFR2"));
    // Only the failed call counts as a SimConnect error; the refused title above left the count
    // alone.
    EXPECT_EQ(g_simConnectErrorCount.load(), 1);
    EXPECT_TRUE(g_sentPackets.empty());
    msgs = takeMsgs();
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].type, SimMsgCreationFailed);
    EXPECT_EQ(msgs[0].actId, 40002);
}

TEST_F(SimLinkFlush, WithoutAPacketIdTheCallsignStillMatches)
{
    // Packet id 0 stands for an unknown id. The entry is still kept, as its callsign is enough to
    // match the object.
    simstandin::failCall(Call::GetLastSentPacketID, 1);
    gf_queueCreation(makeCreateRequest(50001, "BAW9"));
    frame();
    EXPECT_TRUE(logHas("===> GetLastSentPacketID"));
    ASSERT_EQ(g_sentPackets.size(), 1u);
    EXPECT_EQ(g_sentPackets[0].packetId, 0u);
    dispatch();
    requestInRange();
    dispatch();
    const auto msgs = takeMsgs();
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].actId, 50001);
}

TEST_F(SimLinkFlush, OnlyTheNewestPositionsAreSentOnceAndNeverToTheUser)
{
    const uint32_t id = create(60001, "UAL1");
    ASSERT_NE(id, 0u);
    frame();  // freezes
    const unsigned before = simstandin::callCount(Call::SetDataOnSimObject);

    g_positionBack->push_back(posAt(id, 50.10));
    swapPositions();
    // After the second swap 50.10 is gone from both lists. Of the three entries then in front,
    // object id 0 and the user's own aircraft are skipped, which leaves one call with 50.20.
    g_positionBack->push_back(posAt(id, 50.20));  // newer cycle, swapped before any flush
    g_positionBack->push_back(posAt(0, 50.0));
    g_positionBack->push_back(posAt(g_userObjectId.load(), 50.0));
    swapPositions();
    frame();
    EXPECT_EQ(simstandin::callCount(Call::SetDataOnSimObject), before + 1);
    EXPECT_NEAR(simstandin::object(id)->lat, 50.20, 1e-9);
    EXPECT_NEAR(simstandin::object(id)->airspeed, 140.0, 1e-9);
    frame();  // a second flush without a swap sends nothing
    EXPECT_EQ(simstandin::callCount(Call::SetDataOnSimObject), before + 1);
    EXPECT_TRUE(g_positionFront->empty());
}

TEST_F(SimLinkFlush, ClientEventsGoOutInQueueOrderAndFlapsAreWrapped)
{
    const uint32_t id = create(70001, "SAS3");
    ASSERT_NE(id, 0u);
    frame();
    simstandin::clearRecords();
    const auto oid = static_cast<int32_t>(id);
    // The seven states go out as seven events in field order: nav 1, beacon 1, landing 0, taxi 1,
    // strobes 0, logo 1, cabin 1. A light that is off is sent too, with data 0, and the separate
    // nav call follows as the eighth event.
    gf_queueLightStates(oid, LightStates{1, 1, 0, 1, 0, 1, 1});
    gf_queueNavLights(oid, 0);
    frame();
    EXPECT_EQ(eventIds(id), (std::vector<DWORD>{EVT_NAV_LIGHTS, EVT_BEACON_LIGHTS, EVT_LANDING_LIGHTS,
                                                EVT_TAXI_LIGHTS, EVT_STROBES, EVT_LOGO_LIGHTS, EVT_CABIN_LIGHTS,
                                                EVT_NAV_LIGHTS}));
    const auto events = simstandin::object(id)->events;
    EXPECT_EQ(events[2].data, 0u);
    EXPECT_EQ(events[6].data, 1u);
    EXPECT_EQ(events[7].data, 0u);
    EXPECT_TRUE(std::all_of(events.begin(), events.end(), [](const auto& e) { return e.groupId == GROUP_AI; }));

    simstandin::clearRecords();
    {
        std::lock_guard lock(g_simConnectMutex);
        // A flaps event goes out between two releases of the object and the engine start adds
        // none, hence a release count of 2.
        g_simClientEvents.push_back({id, EVT_FLAPS, 8000});
        g_simClientEvents.push_back({id, EVT_ENGINE_AUTO_START, 0});
    }
    frame();
    EXPECT_EQ(simstandin::object(id)->releaseCount, 2u);
    EXPECT_EQ(simstandin::object(id)->events.back().eventId, EVT_ENGINE_AUTO_START);
    EXPECT_EQ(simstandin::object(id)->events.back().groupId, GROUP_AI);

    simstandin::clearRecords();
    simstandin::failCall(Call::TransmitClientEvent, 1);
    gf_queueCabinLights(oid, 1);
    {
        std::lock_guard lock(g_simConnectMutex);
        // Put ahead of the queued cabin light so that the flaps transmit takes the one injected
        // failure. The release that would follow it is then left out, but the flush carries on
        // with the queue.
        g_simClientEvents.insert(g_simClientEvents.begin(), {id, EVT_FLAPS, 4000});
    }
    frame();
    EXPECT_EQ(simstandin::object(id)->releaseCount, 1u);  // only before the failing transmit
    EXPECT_EQ(statusText(), "SimConnect TransmitClientEvent: 218 fails");
    EXPECT_EQ(eventIds(id), std::vector<DWORD>{EVT_CABIN_LIGHTS});  // the next event still goes
}

TEST_F(SimLinkFlush, RemovalsAreConfirmedRefusedForTheUserAndReportedWhenTheyFail)
{
    const uint32_t id = create(80001, "THY5");
    ASSERT_NE(id, 0u);
    gf_queueRemoval(static_cast<int32_t>(id));
    gf_queueRemoval(static_cast<int32_t>(g_userObjectId.load()));
    frame();
    EXPECT_TRUE(simstandin::object(id)->removed);
    EXPECT_TRUE(logHas(fmt::format("!Simconnect call to remove AI ac with objectId {}", g_userObjectId.load())));
    EXPECT_EQ(simstandin::callCount(Call::AIRemoveObject), 1u);
    dispatch();
    auto msgs = takeMsgs();
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].type, SimMsgObjectRemoved);
    EXPECT_EQ(msgs[0].objectId, static_cast<int32_t>(id));

    const uint32_t other = create(80002, "THY6");
    ASSERT_NE(other, 0u);
    // A failed removal posts the same message as a confirmed one, and does so within frame(),
    // without waiting for a dispatch.
    simstandin::failCall(Call::AIRemoveObject, 1);
    gf_queueRemoval(static_cast<int32_t>(other));
    frame();
    EXPECT_TRUE(logHas(fmt::format("!Simconnect call to remove AI ac from sim failed, id {}?", other)));
    EXPECT_EQ(g_simConnectErrorCount.load(), 1);
    msgs = takeMsgs();
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].type, SimMsgObjectRemoved);
    EXPECT_EQ(msgs[0].objectId, static_cast<int32_t>(other));
}

TEST_F(SimLinkFlush, InTheErrorStateQueuesAreDroppedUnsent)
{
    // The queue functions still accept work in this state. The flush then empties creations,
    // removals, events and positions without calling the simulator, so nothing stale remains to be
    // sent later.
    g_simConnectFailed = true;
    gf_queueCreation(makeCreateRequest(90001, "IBE1"));
    gf_queueRemoval(12345);
    gf_queueNavLights(12345, 1);
    g_positionFront->push_back(posAt(12345, 50.0));
    frame();
    EXPECT_EQ(simstandin::callCount(Call::AICreateNonATCAircraft), 0u);
    EXPECT_EQ(simstandin::callCount(Call::AIRemoveObject), 0u);
    EXPECT_EQ(simstandin::callCount(Call::TransmitClientEvent), 0u);
    EXPECT_TRUE(g_sentPackets.empty());
    EXPECT_TRUE(g_simCreateRequests.empty() && g_simRemoveRequests.empty() && g_simClientEvents.empty());
    EXPECT_TRUE(g_positionFront->empty());
}

TEST_F(SimLinkFlush, BusyLockKeepsEverythingForALaterFrame)
{
    gf_queueCreation(makeCreateRequest(91001, "IBE2"));
    {
        // The test itself holds the lock while the frame runs, so a flush that waited for it would
        // never return. It has to skip its turn instead and leave the creation queued, which the
        // next frame then sends exactly once.
        std::lock_guard lock(g_simConnectMutex);
        frame();
    }
    EXPECT_EQ(simstandin::callCount(Call::AICreateNonATCAircraft), 0u);
    frame();
    EXPECT_EQ(simstandin::callCount(Call::AICreateNonATCAircraft), 1u);
}

TEST_F(SimLinkFlush, GroundDataOfNearbyAircraft)
{
    simstandin::setTerrainElevation(100.0);
    // With the terrain at 100, GND1 is 2600.0 - 100 = 2500 above ground and is still posted, while
    // GND2 at 2500.1 is not. GND3* and the aircraft with an empty id are low enough, but the
    // trailing '*' and the missing callsign keep them out.
    struct Case {
        const char* atcId;
        double altitude;
        bool posted;
    } cases[] = {{"GND1", 2600.0, true}, {"GND2", 2600.1, false}, {"GND3*", 400.0, false}, {"", 400.0, false}};
    std::vector<uint32_t> ids;
    for (const Case& c : cases) {
        simstandin::ForeignAircraft a;
        a.atcId = c.atcId;
        a.lat = 50.02;
        a.lon = 8.5;
        a.altitude = c.altitude;
        ids.push_back(simstandin::addAircraft(a));
    }
    dispatch();  // ObjectAdded for each
    requestInRange();
    dispatch();  // not created here: warned about and forgotten
    EXPECT_TRUE(g_newObjectIds.empty());
    EXPECT_TRUE(logHas(fmt::format("===> just created, but not by TVNK_P3D, oid: {}, callsign \"GND1\" unknown", ids[0])));
    EXPECT_TRUE(takeMsgs().empty());
    // The first reply only cleared the unknown objects from the new list and posted nothing.
    // Ground data comes with a second request, once they are no longer new.
    requestInRange();
    dispatch();
    const auto msgs = takeMsgs();
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].type, SimMsgGroundData);
    EXPECT_EQ(msgs[0].objectId, static_cast<int32_t>(ids[0]));
    EXPECT_EQ(msgs[0].actId, 0);  // airborne
    EXPECT_NEAR(msgs[0].a, 100.0, 1e-6);
    EXPECT_NEAR(msgs[0].b, 2500.0, 1e-6);
}
