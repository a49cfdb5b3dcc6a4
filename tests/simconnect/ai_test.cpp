// AI objects of the stand-in simulator: creation, its messages and failures, release, freeze, removal,
// flight plans and static CG.
#include "tests/simconnect/tiny_client.h"

#include <filesystem>
#include <fstream>
#include <numbers>

using namespace tinyclient;
namespace sim = simstandin;

namespace {

// Gives each test one open client, a user aircraft with id 1 on terrain at 300, and one installed
// title. The world is set before the client opens, and the opening messages are drained at the end
// of SetUp, so a test sees just the messages it causes itself.
class Ai : public StandIn {
protected:
    Client c;
    void SetUp() override {
        StandIn::SetUp();
        sim::UserAircraft u;
        u.objectId = 1;
        u.lat = 50.0;
        u.lon = 8.5;
        sim::setUserAircraft(u);
        sim::setTerrainElevation(300.0);
        // The last two numbers are the static CG values of the title: 7.5 is added to the terrain
        // height when an object is put on the ground, and the StaticCg test reads back both.
        sim::addInstalledTitle({"Liner DLH", "A320", SIMCONNECT_SIMOBJECT_TYPE_AIRCRAFT, 7.5, 0.01});
        ASSERT_EQ(c.open(), S_OK);
        c.setUp();
        c.dispatch();
    }
    // Returns the packet id of the creation call, which a later exception quotes as its send id.
    // It has to be read straight after the call, because the next successful call takes a new
    // number. EXPECT is used since a gtest ASSERT cannot stand in a function that returns a value.
    DWORD create(const char* title, const char* tail) {
        EXPECT_EQ(SimConnect_AICreateNonATCAircraft(c.h, title, tail, groundAt(50.001, 8.5), 104), S_OK);
        return c.lastPacket();
    }
};

}  // namespace

TEST_F(Ai, KnownTitleMakesAnObjectAboveTheUserAndAnnouncesIt) {
    sim::setNextObjectId(2);
    create("Liner DLH", "DLH4AB");
    auto msgs = c.dispatch();
    // One creation gives two messages, the general announcement first and then the answer to
    // request 104. Both carry the same object id, which is how a client links its request to the
    // object.
    ASSERT_EQ(msgs.size(), 2u);
    ASSERT_EQ(msgs[0].id, SIMCONNECT_RECV_ID_EVENT_OBJECT_ADDREMOVE);
    const auto added = msgs[0].as<SIMCONNECT_RECV_EVENT_OBJECT_ADDREMOVE>();
    EXPECT_EQ(added.uEventID, 202u);
    EXPECT_EQ(added.eObjType, SIMCONNECT_SIMOBJECT_TYPE_AIRCRAFT);
    EXPECT_EQ(added.dwData, 2u);
    ASSERT_EQ(msgs[1].id, SIMCONNECT_RECV_ID_ASSIGNED_OBJECT_ID);
    EXPECT_EQ(msgs[1].as<SIMCONNECT_RECV_ASSIGNED_OBJECT_ID>().dwRequestID, 104u);
    EXPECT_EQ(msgs[1].as<SIMCONNECT_RECV_ASSIGNED_OBJECT_ID>().dwObjectID, 2u);
    const auto o = sim::object(2);
    ASSERT_TRUE(o);
    EXPECT_EQ(o->atcId, "DLH4AB");
    EXPECT_EQ(o->title, "Liner DLH");
    EXPECT_EQ(o->createdBy, c.number());
    EXPECT_DOUBLE_EQ(o->altitude, 307.5);  // put on the ground: terrain + static CG
    // Headings are kept in radians, so pi/2 is 90 degrees.
    EXPECT_NEAR(o->heading, std::numbers::pi / 2, 1e-12);

    // Ids only grow and stay above the user's, also when the user's id changes.
    auto u = sim::userAircraft();
    // Counting on from 2 would give 3, but the user's aircraft now holds 50, so the next object
    // has to get 51.
    u.objectId = 50;
    sim::setUserAircraft(u);
    create("Liner DLH", "DLH5");
    EXPECT_EQ(sim::aiObjectIds(), (std::vector<DWORD>{2, 51}));
}

// The default limit is twelve characters: twelve pass whole, and the thirteenth, M, is cut off. A
// longer number is shortened without an error.
TEST_F(Ai, TailNumberKeepsItsFirstTwelveCharacters) {
    create("Liner DLH", "ABCDEFGHIJKL");
    create("Liner DLH", "ABCDEFGHIJKLM");
    sim::Switches sw;
    // With the limit at 31, the 37 characters of the third number keep the 26 letters and the five
    // digits 0 to 4.
    sw.maxTailNumberLength = 31;
    sim::setSwitches(sw);
    create("Liner DLH", "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789*");
    c.dispatch();
    // Ids grow with each creation, so the list is in the order in which the three were made.
    const auto ids = sim::aiObjectIds();
    ASSERT_EQ(ids.size(), 3u);
    EXPECT_EQ(sim::object(ids[0])->atcId, "ABCDEFGHIJKL");
    EXPECT_EQ(sim::object(ids[1])->atcId, "ABCDEFGHIJKL");
    EXPECT_EQ(sim::object(ids[2])->atcId, "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234");
}

TEST_F(Ai, RefusedCreationsCarryTheirSendId) {
    // An unknown title does not fail the call itself, as create still expects S_OK. The refusal
    // comes later as an exception message, and its send id is the only link back to the call.
    const DWORD unknown = create("Not Installed", "DLH1");
    sim::Switches sw;
    // DLH2 takes the single place and DLH3 is one too many. The refused first creation has used up
    // no place, or DLH2 would be refused as well.
    sw.maxAiObjects = 1;
    sim::setSwitches(sw);
    create("Liner DLH", "DLH2");
    const DWORD tooMany = create("Liner DLH", "DLH3");
    std::vector<SIMCONNECT_RECV_EXCEPTION> exceptions;
    for (auto& m : c.dispatch(SIMCONNECT_RECV_ID_EXCEPTION)) exceptions.push_back(m.as<SIMCONNECT_RECV_EXCEPTION>());
    ASSERT_EQ(exceptions.size(), 2u);
    EXPECT_EQ(exceptions[0].dwException, SIMCONNECT_EXCEPTION_CREATE_OBJECT_FAILED);
    EXPECT_EQ(exceptions[0].dwSendID, unknown);
    EXPECT_EQ(exceptions[1].dwException, SIMCONNECT_EXCEPTION_TOO_MANY_OBJECTS);
    EXPECT_EQ(exceptions[1].dwSendID, tooMany);
    EXPECT_EQ(sim::aiObjectIds().size(), 1u);
}

TEST_F(Ai, ObjectAddedAndAPendingByTypeReplyInEitherOrder) {
    for (bool addedFirst : {false, true}) {
        sim::Switches sw;
        sw.objectAddedBeforePendingByType = addedFirst;
        sim::setSwitches(sw);
        // The request is sent before the creation, so it is still waiting when the new object
        // appears. The switch decides which of the two messages the client reads first.
        ASSERT_EQ(SimConnect_RequestDataOnSimObjectType(c.h, 101, 404, 5000, SIMCONNECT_SIMOBJECT_TYPE_AIRCRAFT), S_OK);
        create("Liner DLH", addedFirst ? "FIRST" : "LATER");
        std::vector<DWORD> kinds;
        // The answer with the assigned id is left out, since the order under test is between the
        // announcement and the reply.
        for (auto& m : c.dispatch())
            if (m.id != SIMCONNECT_RECV_ID_ASSIGNED_OBJECT_ID) kinds.push_back(m.id);
        // The reply is read at dispatch time, so it lists the new object (and the one of the first round).
        const DWORD added = SIMCONNECT_RECV_ID_EVENT_OBJECT_ADDREMOVE, reply = SIMCONNECT_RECV_ID_SIMOBJECT_DATA_BYTYPE;
        // The reply has one message per aircraft, the user's included. The first round gives two
        // replies and then the announcement; the second gives the announcement and then three
        // replies, because the object of the first round is still there.
        std::vector<DWORD> expected(addedFirst ? 3 : 2, reply);
        if (addedFirst) expected.insert(expected.begin(), added);
        else expected.push_back(added);
        EXPECT_EQ(kinds, expected);
    }
}

TEST_F(Ai, ReleaseFreezeAndEventsAreRecordedPerObject) {
    create("Liner DLH", "DLH1");
    c.dispatch();
    const DWORD id = sim::aiObjectIds().at(0);
    ASSERT_EQ(SimConnect_AIReleaseControl(c.h, id, 103), S_OK);
    // These three numbers are the freeze events for position, altitude and attitude, each switched
    // on with data 1.
    for (DWORD e : {215u, 216u, 217u}) ASSERT_EQ(SimConnect_TransmitClientEvent(c.h, id, e, 1, 301, 0), S_OK);
    ASSERT_EQ(SimConnect_TransmitClientEvent(c.h, id, 221, 0, 301, 0), S_OK);  // not in the group, still sent
    // Sent a second time with 0, this takes back the altitude freeze, while the position and
    // attitude freezes stay on.
    ASSERT_EQ(SimConnect_TransmitClientEvent(c.h, id, 216, 0, 301, 0), S_OK);
    EXPECT_TRUE(c.dispatch().empty());
    const auto o = sim::object(id);
    ASSERT_TRUE(o);
    EXPECT_TRUE(o->released);
    EXPECT_EQ(o->releaseCount, 1u);
    EXPECT_TRUE(o->freezeLatLon);
    EXPECT_FALSE(o->freezeAltitude);
    EXPECT_TRUE(o->freezeAttitude);
    // Three freezes, the engine start and the repeated altitude event make five. They are kept in
    // sending order, so index 3 is the engine start.
    ASSERT_EQ(o->events.size(), 5u);
    EXPECT_EQ(o->events[3].eventName, "ENGINE_AUTO_START");
    EXPECT_EQ(o->events[3].groupId, 301u);
    // Holds the latest value per event name: altitude got 1 and then 0, so 0 remains.
    EXPECT_EQ(o->lastEventData.at("FREEZE_ALTITUDE_SET"), 0u);
    EXPECT_EQ(sim::clientEvents().size(), 5u);
    const auto info = sim::connection(c.number());
    // The group holds its 16 registered events and did not grow when event 221 was sent with its
    // number.
    EXPECT_EQ(info->groups.at(301).size(), 16u);
    EXPECT_EQ(info->groupPriorities.at(301), SIMCONNECT_GROUP_PRIORITY_HIGHEST);
}

TEST_F(Ai, RemovalsAnnounceObjectRemoved) {
    create("Liner DLH", "DLH1");
    create("Liner DLH", "DLH2");
    c.dispatch();
    const auto ids = sim::aiObjectIds();
    // One object is removed by the client and the other by the simulator itself. Both ways lead to
    // the same message with event 203, so a client cannot tell them apart from it.
    ASSERT_EQ(SimConnect_AIRemoveObject(c.h, ids[0], 105), S_OK);
    sim::removeObjectBySimulator(ids[1]);
    auto msgs = c.dispatch(SIMCONNECT_RECV_ID_EVENT_OBJECT_ADDREMOVE);
    ASSERT_EQ(msgs.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(msgs[i].as<SIMCONNECT_RECV_EVENT_OBJECT_ADDREMOVE>().uEventID, 203u);
        EXPECT_EQ(msgs[i].as<SIMCONNECT_RECV_EVENT_OBJECT_ADDREMOVE>().dwData, ids[i]);
    }
    EXPECT_TRUE(sim::aiObjectIds().empty());
    // A removed object leaves the id list but can still be looked up, with its removed flag set.
    EXPECT_TRUE(sim::object(ids[0])->removed);
    // The call still returns S_OK for an object that is gone; the refusal arrives as an exception
    // at the next dispatch.
    ASSERT_EQ(SimConnect_AIRemoveObject(c.h, ids[0], 105), S_OK);
    EXPECT_EQ(c.dispatch(SIMCONNECT_RECV_ID_EXCEPTION).size(), 1u);  // gone: unrecognised id

    // A bare message, e.g. the user's own aircraft reported removed, leaves the world alone.
    sim::sendObjectEvent(false, 1, SIMCONNECT_SIMOBJECT_TYPE_AIRCRAFT);
    msgs = c.dispatch(SIMCONNECT_RECV_ID_EVENT_OBJECT_ADDREMOVE);
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].as<SIMCONNECT_RECV_EVENT_OBJECT_ADDREMOVE>().dwData, 1u);
    // The event sender just delivers a message, so the user's aircraft is still present although
    // its removal was reported.
    EXPECT_TRUE(sim::object(1).has_value());
}

TEST_F(Ai, OnlyTheCreatorRemovesAnObject) {
    Client other;
    ASSERT_EQ(other.open(), S_OK);
    ASSERT_EQ(SimConnect_AICreateNonATCAircraft(other.h, "Liner DLH", "OTHER1", groundAt(50, 8.5), 104), S_OK);
    sim::ForeignAircraft own;
    own.atcId = "SIMAI1";
    const DWORD simulators = sim::addAircraft(own);
    // Clears the announcements of the two foreign objects, which also reach this client, so the
    // loop below counts nothing but the answers to its own calls.
    c.dispatch();
    // The other client's object was made before the simulator's own, so it comes first in the
    // list.
    const DWORD others = sim::aiObjectIds().at(0);
    for (DWORD id : {others, simulators}) {
        ASSERT_EQ(SimConnect_AIRemoveObject(c.h, id, 105), S_OK);
        const DWORD send = c.lastPacket();
        auto msgs = c.dispatch();
        // A single message means the exception came without a removal announcement beside it.
        ASSERT_EQ(msgs.size(), 1u) << id;  // no ObjectRemoved
        const auto e = msgs[0].as<SIMCONNECT_RECV_EXCEPTION>();
        EXPECT_EQ(e.dwException, SIMCONNECT_EXCEPTION_UNRECOGNIZED_ID);
        EXPECT_EQ(e.dwSendID, send);
        EXPECT_FALSE(sim::object(id)->removed);
    }
    // The same id and request are accepted when they come from the connection that created the
    // object, so the refusals above were about ownership and not about the id.
    ASSERT_EQ(SimConnect_AIRemoveObject(other.h, others, 105), S_OK);
    EXPECT_TRUE(sim::object(others)->removed);
}

TEST_F(Ai, RotorcraftTitlesMakeHelicoptersUnlessSwitchedToAircraft) {
    sim::addInstalledTitle({"Rotor Blue", "EC35", SIMCONNECT_SIMOBJECT_TYPE_HELICOPTER, 4.0, 0.0});
    for (bool asAircraft : {false, true}) {
        sim::Switches sw;
        sw.helicoptersAsAircraft = asAircraft;
        // The switch is read when the object is made, so it has to be set before create. The
        // installed title stays a helicopter in both rounds.
        sim::setSwitches(sw);
        create("Rotor Blue", asAircraft ? "ROT2" : "ROT1");
        auto added = c.dispatch(SIMCONNECT_RECV_ID_EVENT_OBJECT_ADDREMOVE);
        ASSERT_EQ(added.size(), 1u);
        EXPECT_EQ(added[0].as<SIMCONNECT_RECV_EVENT_OBJECT_ADDREMOVE>().eObjType,
                  asAircraft ? SIMCONNECT_SIMOBJECT_TYPE_AIRCRAFT : SIMCONNECT_SIMOBJECT_TYPE_HELICOPTER);
        const DWORD id = added[0].as<SIMCONNECT_RECV_EVENT_OBJECT_ADDREMOVE>().dwData;
        ASSERT_EQ(SimConnect_AIRemoveObject(c.h, id, 105), S_OK);
        auto removed = c.dispatch(SIMCONNECT_RECV_ID_EVENT_OBJECT_ADDREMOVE);
        ASSERT_EQ(removed.size(), 1u);
        // The removal has to report the same type as the announcement, or a client that sorts
        // objects by type would lose track of this one.
        EXPECT_EQ(removed[0].as<SIMCONNECT_RECV_EVENT_OBJECT_ADDREMOVE>().eObjType,
                  added[0].as<SIMCONNECT_RECV_EVENT_OBJECT_ADDREMOVE>().eObjType);
    }
}

TEST_F(Ai, ClosingAConnectionRemovesItsObjectsAsTheSwitchSays) {
    for (bool removes : {true, false}) {
        sim::Switches sw;
        sw.removeObjectsOnClose = removes;
        sim::setSwitches(sw);
        Client other;
        ASSERT_EQ(other.open(), S_OK);
        ASSERT_EQ(SimConnect_AICreateNonATCAircraft(other.h, "Liner DLH", "X", groundAt(50, 8.5), 104), S_OK);
        // Takes the announcement of the new object out of the way, so that the count after the
        // close covers removals alone.
        c.dispatch();
        // Measured anew in each round. With the switch on the count drops by one at the close;
        // with it off the object outlives its connection.
        const std::size_t before = sim::aiObjectIds().size();
        ASSERT_EQ(SimConnect_Close(other.h), S_OK);
        EXPECT_EQ(sim::aiObjectIds().size(), removes ? before - 1 : before);
        // This client made none of these objects and still hears of the removal, as announcements
        // go to other connections too.
        EXPECT_EQ(c.dispatch(SIMCONNECT_RECV_ID_EVENT_OBJECT_ADDREMOVE).size(), removes ? 1u : 0u);
    }
}

TEST_F(Ai, FlightPlansMustParse) {
    create("Liner DLH", "DLH1");
    c.dispatch();
    const DWORD id = sim::aiObjectIds().at(0);
    const auto dir = std::filesystem::path(::testing::TempDir()) / "standin_plans";
    std::filesystem::create_directories(dir);
    {
        // The inner block closes the three streams before the simulator opens the files; otherwise
        // the text could still sit in a buffer and a good plan would look empty.
        std::ofstream good(dir / "57.pln");
        good << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<SimBase.Document Type=\"AceXML\" version=\"4,3\">\r\n"
                "<FlightPlan.FlightPlan>\r\n<FPType>IFR</FPType>\r\n<DepartureID>EDDF</DepartureID>\r\n"
                "<DestinationID>KJFK</DestinationID>\r\n</FlightPlan.FlightPlan>\r\n</SimBase.Document>\r\n";
        std::ofstream bad(dir / "58.pln");
        bad << "<SimBase.Document><Other/></SimBase.Document>";
        std::ofstream broken(dir / "59.pln");
        broken << "<SimBase.Document><FlightPlan.FlightPlan>";
    }
    // Pairs a path with whether the plan should load.
    struct Case {
        std::string path;
        bool accepted;
    };
    // Plan 57 loads with and without its extension. Plan 58 is well-formed XML without a flight
    // plan element, 59 breaks off before its closing tags, and 60 does not exist; these three are
    // refused in the same way.
    const Case cases[] = {{(dir / "57.pln").string(), true}, {(dir / "57").string(), true},
                          {(dir / "58.pln").string(), false}, {(dir / "59.pln").string(), false},
                          {(dir / "60.pln").string(), false}};
    for (const auto& k : cases) {
        // The call succeeds for bad paths too; the outcome shows only in whether an exception
        // follows.
        ASSERT_EQ(SimConnect_AISetAircraftFlightPlan(c.h, id, k.path.c_str(), 110), S_OK);
        const DWORD send = c.lastPacket();
        auto msgs = c.dispatch(SIMCONNECT_RECV_ID_EXCEPTION);
        if (k.accepted) {
            EXPECT_TRUE(msgs.empty()) << k.path;
        } else {
            ASSERT_EQ(msgs.size(), 1u) << k.path;
            EXPECT_EQ(msgs[0].as<SIMCONNECT_RECV_EXCEPTION>().dwException, SIMCONNECT_EXCEPTION_LOAD_FLIGHTPLAN_FAILED);
            EXPECT_EQ(msgs[0].as<SIMCONNECT_RECV_EXCEPTION>().dwSendID, send);
        }
    }
    const auto o = sim::object(id);
    // Just the two accepted paths count. The refused plans came later and left the departure,
    // destination and path of plan 57 in place.
    EXPECT_EQ(o->flightPlanCount, 2u);
    EXPECT_EQ(o->flightPlanDeparture, "EDDF");
    EXPECT_EQ(o->flightPlanDestination, "KJFK");
    // The short path given without an extension is stored as the full file name.
    EXPECT_EQ(o->flightPlanPath, (dir / "57.pln").string());
    std::filesystem::remove_all(dir);
}

TEST_F(Ai, StaticCgComesFromTheTitleAndCanBeSet) {
    create("Liner DLH", "DLH1");
    c.dispatch();
    const DWORD id = sim::aiObjectIds().at(0);
    // Asks once for definition 405 and returns its two values, so the same question can be put
    // before and after the change.
    auto ask = [&] {
        EXPECT_EQ(SimConnect_RequestDataOnSimObject(c.h, 102, 405, id, SIMCONNECT_PERIOD_ONCE, 0, 0, 0, 0), S_OK);
        auto data = c.dispatch(SIMCONNECT_RECV_ID_SIMOBJECT_DATA);
        EXPECT_EQ(data.size(), 1u);
        // The message is a 40-byte header followed by two doubles of 8 bytes, which f64 reads at
        // offsets 0 and 8 of the data.
        EXPECT_EQ(data.at(0).bytes.size(), 40u + 16u);
        return std::pair{data.at(0).f64(0), data.at(0).f64(8)};
    };
    EXPECT_EQ(ask(), (std::pair{7.5, 0.01}));
    sim::setStaticCg(id, 12.0, -0.02);
    EXPECT_EQ(ask(), (std::pair{12.0, -0.02}));
}

TEST_F(Ai, RequestsOnAnObjectThatLeaves) {
    create("Liner DLH", "DLH1");
    c.dispatch();
    const DWORD id = sim::aiObjectIds().at(0);
    ASSERT_EQ(SimConnect_RequestDataOnSimObject(c.h, 111, 405, id, SIMCONNECT_PERIOD_SECOND, 0, 0, 0, 0), S_OK);
    // Takes the first periodic reply away, so a data message found later could only come from
    // after the removal.
    c.dispatch();
    // This request is still unanswered when the object goes, and its packet id is kept to
    // recognise the exception.
    ASSERT_EQ(SimConnect_RequestDataOnSimObject(c.h, 102, 405, id, SIMCONNECT_PERIOD_ONCE, 0, 0, 0, 0), S_OK);
    const DWORD onceSend = c.lastPacket();
    sim::removeObjectBySimulator(id);
    // Two seconds would be enough for further replies of the per-second request if it were still
    // alive.
    sim::advanceSeconds(2.0);
    std::vector<DWORD> kinds;
    DWORD sendId = 0;
    for (auto& m : c.dispatch()) {
        kinds.push_back(m.id);
        if (m.id == SIMCONNECT_RECV_ID_EXCEPTION) sendId = m.as<SIMCONNECT_RECV_EXCEPTION>().dwSendID;
    }
    // The unanswered single request fails with an exception, followed by the removal announcement.
    // The periodic request ends silently, with neither data nor an exception.
    EXPECT_EQ(kinds, (std::vector<DWORD>{SIMCONNECT_RECV_ID_EXCEPTION, SIMCONNECT_RECV_ID_EVENT_OBJECT_ADDREMOVE}));
    EXPECT_EQ(sendId, onceSend);
    EXPECT_TRUE(sim::connection(c.number())->periodicRequests.empty());
}
