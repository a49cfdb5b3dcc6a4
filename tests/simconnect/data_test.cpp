// Data definitions and requests of the stand-in simulator: record layouts, once / per-second / by-type
// replies, set data and the exceptions of faulty requests.
#include "tests/simconnect/tiny_client.h"

#include <cmath>
#include <numbers>

using namespace tinyclient;
namespace sim = simstandin;

namespace {

// Exercises the data side of the simulator through its C interface: a request or set call goes out
// through the client, the next dispatch collects the messages, and the tests compare their count,
// header fields and payload bytes. The fixture gives each test the same user aircraft, terrain and
// open connection with its definitions in place. Calls normally return S_OK even when the request
// is faulty, so the outcome has to be read from the dispatched messages. Tests that change
// switches or the clock do so through the simulator's own control functions, between a request and
// its dispatch or before both.
class Data : public StandIn {
protected:
    Client c;
    // The order matters: the world is set before the connection opens, the definitions need the
    // open handle, and the last dispatch empties the queue so that a test counts only the messages
    // it caused itself.
    void SetUp() override {
        StandIn::SetUp();
        sim::UserAircraft u;
        u.objectId = 1;
        u.title = "Airliner Demo Livery With A Rather Long Title Of Sixty Characters!";
        u.model = "A20N";
        u.atcId = "DAIZA";
        u.lat = 50.0;
        u.lon = 8.5;
        u.altitude = 364.0;
        u.heading = 1.5;
        u.groundSpeed = 12.5;
        u.onGround = true;
        u.lightStates = 5;
        sim::setUserAircraft(u);
        // Together with the altitude of 364 this puts the user 364 - 360 = 4 ft above ground,
        // which the record test expects at offset 48.
        sim::setTerrainElevation(360.0);
        ASSERT_EQ(c.open(), S_OK);
        c.setUp();
        c.dispatch();
    }
    // S_OK here means only that the request was accepted. An unknown object or definition still
    // returns S_OK and shows up as an exception message at the next dispatch.
    HRESULT once(DWORD request, DWORD def, DWORD object = SIMCONNECT_OBJECT_ID_USER) {
        return SimConnect_RequestDataOnSimObject(c.h, request, def, object, SIMCONNECT_PERIOD_ONCE, 0, 0, 0, 0);
    }
    // Fixed to request 101, definition 404 and airplanes. The radius is in metres.
    HRESULT byType(DWORD radius) {
        return SimConnect_RequestDataOnSimObjectType(c.h, 101, 404, radius, SIMCONNECT_SIMOBJECT_TYPE_AIRCRAFT);
    }
};

// Uses EXPECT because the ASSERT macros need a void function. When the first message is missing or
// of another kind it returns a zeroed record, so the caller's comparisons fail instead of reading
// past the vector.
SIMCONNECT_RECV_EXCEPTION onlyException(const std::vector<Msg>& msgs) {
    EXPECT_EQ(msgs.size(), 1u);
    if (msgs.empty() || msgs[0].id != SIMCONNECT_RECV_ID_EXCEPTION) return {};
    return msgs[0].as<SIMCONNECT_RECV_EXCEPTION>();
}

}  // namespace

TEST_F(Data, RecordSizesFollowTheDefinitions) {
    const auto info = sim::connection(c.number());
    ASSERT_TRUE(info);
    // Sizes are the sums of the fixed fields: 401 is three doubles (24), 402 eight doubles (64),
    // and 404 is 24 bytes of numbers plus a 32-byte text (56). 407 holds only a variable-length
    // text, which counts as 0 here because its size is known only when a reply is built.
    const std::pair<DWORD, unsigned> sizes[] = {{401, 24}, {402, 64}, {403, 96}, {404, 56}, {405, 16},
                                                {406, 8},  {407, 0},  {408, 32}, {409, 8}};
    for (auto [def, size] : sizes) EXPECT_EQ(info->definitionSizes.at(def), size) << def;
    EXPECT_TRUE(sim::problems().empty());
}

TEST_F(Data, UserAircraftRecordIs96BytesOfTheUsersState) {
    sim::setSimUtc(1797876000 + 3 * 86400 + 3723);  // 2026-12-24 19:02:03 UTC
    // The half second must not show in the reply: the time field is whole seconds, so 19:02:03.5
    // still reads as 19:02:03.
    sim::advanceSeconds(0.5);
    ASSERT_EQ(once(109, 403), S_OK);
    auto data = c.dispatch(SIMCONNECT_RECV_ID_SIMOBJECT_DATA);
    ASSERT_EQ(data.size(), 1u);
    const auto& m = data[0];
    // 40 bytes is the message header up to the start of the data. The offsets given to f64, i64
    // and text count from the end of that header.
    EXPECT_EQ(m.bytes.size(), 40u + 96u);
    const auto head = m.as<SIMCONNECT_RECV_SIMOBJECT_DATA>();
    EXPECT_EQ(head.dwRequestID, 109u);
    EXPECT_EQ(head.dwObjectID, 1u);  // the real id, though asked for as the user
    EXPECT_EQ(head.dwDefineID, 403u);
    EXPECT_DOUBLE_EQ(m.f64(0), 50.0);
    EXPECT_DOUBLE_EQ(m.f64(8), 8.5);
    EXPECT_DOUBLE_EQ(m.f64(32), 1.5);
    EXPECT_DOUBLE_EQ(m.f64(40), 364.0);
    EXPECT_DOUBLE_EQ(m.f64(48), 4.0);  // above the 360 ft terrain
    EXPECT_DOUBLE_EQ(m.f64(56), 12.5);
    EXPECT_EQ(m.i64(64), 19 * 3600 + 2 * 60 + 3);
    // 24 December is day 358 of a 365-day year, seven days before day 365, so the day count starts
    // at 1.
    EXPECT_EQ(m.i64(72), 358);
    EXPECT_EQ(m.i64(80), 2026);
    // The light states given in SetUp, widened to 64 bits like the other integer fields.
    EXPECT_EQ(m.i64(88), 5);
}

TEST_F(Data, OnceRequestsAreAnsweredAtTheNextDispatchInOrder) {
    // Three different definitions are used, so a reply built with the wrong layout shows up in its
    // size as well as in its request id.
    ASSERT_EQ(once(106, 407), S_OK);
    ASSERT_EQ(once(107, 408), S_OK);
    ASSERT_EQ(once(109, 403), S_OK);
    auto data = c.dispatch(SIMCONNECT_RECV_ID_SIMOBJECT_DATA);
    ASSERT_EQ(data.size(), 3u);
    EXPECT_EQ(data[0].as<SIMCONNECT_RECV_SIMOBJECT_DATA>().dwRequestID, 106u);
    EXPECT_EQ(data[1].as<SIMCONNECT_RECV_SIMOBJECT_DATA>().dwRequestID, 107u);
    EXPECT_EQ(data[2].as<SIMCONNECT_RECV_SIMOBJECT_DATA>().dwRequestID, 109u);
    // The title is a variable-length text with its NUL and nothing more.
    const std::string title = sim::userAircraft().title;
    EXPECT_EQ(data[0].text(0), title);
    EXPECT_EQ(data[0].bytes.size(), 40u + title.size() + 1);
    // Unlike the variable-length title, this text field keeps its full 32 bytes although \"A20N\"
    // needs only five with its NUL.
    EXPECT_EQ(data[1].bytes.size(), 40u + 32u);
    EXPECT_EQ(data[1].text(0), "A20N");
    EXPECT_TRUE(c.dispatch().empty());  // answered once
}

TEST_F(Data, ReplyReadsTheWorldAtDispatchTime) {
    ASSERT_EQ(once(109, 403), S_OK);
    // The move comes after the request but before the dispatch. A reply filled in when the request
    // was made would still say 50.0.
    sim::setObjectPosition(SIMCONNECT_OBJECT_ID_USER, 51.0, 9.0, 1000.0);
    auto data = c.dispatch(SIMCONNECT_RECV_ID_SIMOBJECT_DATA);
    ASSERT_EQ(data.size(), 1u);
    EXPECT_DOUBLE_EQ(data[0].f64(0), 51.0);
}

TEST_F(Data, PerSecondRequestFollowsTheSimulatedClock) {
    ASSERT_EQ(SimConnect_RequestDataOnSimObject(c.h, 108, 409, 0, SIMCONNECT_PERIOD_SECOND, 0, 0, 0, 0), S_OK);
    EXPECT_EQ(c.dispatch(SIMCONNECT_RECV_ID_SIMOBJECT_DATA).size(), 1u);  // the first at once
    // Each frame at 30 per second moves the clock by 1/30 s, so 29 frames stay just short of the
    // next second and the thirtieth completes it.
    for (int i = 0; i < 29; ++i) sim::pumpFrame(30.0f);
    EXPECT_TRUE(c.dispatch(SIMCONNECT_RECV_ID_SIMOBJECT_DATA).empty());
    sim::pumpFrame(30.0f);
    auto data = c.dispatch(SIMCONNECT_RECV_ID_SIMOBJECT_DATA);
    ASSERT_EQ(data.size(), 1u);
    EXPECT_EQ(data[0].as<SIMCONNECT_RECV_SIMOBJECT_DATA>().dwRequestID, 108u);
    EXPECT_EQ(data[0].i64(0), 1);
    // One reply is queued for each second passed, three here, even though the client did not
    // dispatch in between. They are not merged into the latest one.
    sim::advanceSeconds(3.0);
    EXPECT_EQ(c.dispatch(SIMCONNECT_RECV_ID_SIMOBJECT_DATA).size(), 3u);

    // While paused: as the switch says.
    sim::setFlightRunning(false);
    // With the default switches the clock and the periodic replies carry on while the flight is
    // paused.
    sim::advanceSeconds(1.0);
    EXPECT_EQ(c.dispatch(SIMCONNECT_RECV_ID_SIMOBJECT_DATA).size(), 1u);
    sim::Switches sw;
    sw.periodicWhilePaused = false;
    sim::setSwitches(sw);
    // Two seconds go by with the replies switched off. They must not be made up later, so the one
    // second after resuming gives one reply and not three.
    sim::advanceSeconds(2.0);
    EXPECT_TRUE(c.dispatch(SIMCONNECT_RECV_ID_SIMOBJECT_DATA).empty());
    sim::setFlightRunning(true);
    sim::advanceSeconds(1.0);
    EXPECT_EQ(c.dispatch(SIMCONNECT_RECV_ID_SIMOBJECT_DATA).size(), 1u);  // no burst after the pause

    // The same request id with period NEVER ends the periodic request.
    ASSERT_EQ(SimConnect_RequestDataOnSimObject(c.h, 108, 409, 0, SIMCONNECT_PERIOD_NEVER, 0, 0, 0, 0), S_OK);
    sim::advanceSeconds(2.0);
    EXPECT_TRUE(c.dispatch(SIMCONNECT_RECV_ID_SIMOBJECT_DATA).empty());
}

TEST_F(Data, ReusedRequestIdFollowsTheSwitch) {
    sim::addInstalledTitle({"Liner", "A320"});
    // Two aircraft are needed because the cases below send the same request id for two different
    // objects. The dispatch after the creations clears their messages away.
    ASSERT_EQ(SimConnect_AICreateNonATCAircraft(c.h, "Liner", "A", groundAt(50, 8.5), 104), S_OK);
    ASSERT_EQ(SimConnect_AICreateNonATCAircraft(c.h, "Liner", "B", groundAt(50, 8.5), 104), S_OK);
    c.dispatch();
    const auto ids = sim::aiObjectIds();
    ASSERT_EQ(ids.size(), 2u);
    struct Case {
        sim::ReusedRequestId mode;
        std::size_t onceReplies, periodicPerSecond;
    };
    // Columns are the replies to two once requests and the replies per second of two periodic
    // ones, each pair sharing an id. ReplacePeriodic lets both once requests live but keeps one
    // periodic (2, 1), ReplaceAll keeps one of each (1, 1), and KeepAll drops nothing (2, 2).
    const Case cases[] = {{sim::ReusedRequestId::ReplacePeriodic, 2, 1},
                          {sim::ReusedRequestId::ReplaceAll, 1, 1},
                          {sim::ReusedRequestId::KeepAll, 2, 2}};
    for (const auto& k : cases) {
        // A fresh Switches object puts the other switches at their defaults, so a case does not
        // inherit settings from the one before.
        sim::Switches sw;
        sw.reusedRequestId = k.mode;
        sim::setSwitches(sw);
        ASSERT_EQ(once(102, 405, ids[0]), S_OK);
        ASSERT_EQ(once(102, 405, ids[1]), S_OK);
        EXPECT_EQ(c.dispatch(SIMCONNECT_RECV_ID_SIMOBJECT_DATA).size(), k.onceReplies);
        for (DWORD id : ids)
            ASSERT_EQ(SimConnect_RequestDataOnSimObject(c.h, 111, 405, id, SIMCONNECT_PERIOD_SECOND, 0, 0, 0, 0), S_OK);
        // A periodic request answers at once as well. Those first replies are taken out here so
        // that the next count covers exactly one second.
        c.dispatch();
        sim::advanceSeconds(1.0);
        EXPECT_EQ(c.dispatch(SIMCONNECT_RECV_ID_SIMOBJECT_DATA).size(), k.periodicPerSecond);
        // The stop names object 0, not the two aircraft, and still has to end what runs under id
        // 111. A request left over from one case would add a reply to the count of the next.
        ASSERT_EQ(SimConnect_RequestDataOnSimObject(c.h, 111, 405, 0, SIMCONNECT_PERIOD_NEVER, 0, 0, 0, 0), S_OK);
    }
}

TEST_F(Data, ByTypeListsTheAircraftWithinTheRadiusUserFirst) {
    sim::ForeignAircraft near;
    near.atcId = "NEAR1";
    near.lat = 50.05;  // about 5.6 km north
    near.lon = 8.5;
    near.altitude = 2860.0;
    sim::ForeignAircraft far = near;
    far.atcId = "FAR1";
    far.lat = 51.0;  // about 111 km
    // Same place as the near airplane, so only its type can keep it out of the replies.
    sim::ForeignAircraft heli = near;
    heli.atcId = "HELI1";
    heli.type = SIMCONNECT_SIMOBJECT_TYPE_HELICOPTER;
    const DWORD nearId = sim::addAircraft(near);
    sim::addAircraft(far);
    sim::addAircraft(heli);
    c.dispatch();

    // At 10 km the user and the near airplane qualify. The far one is out of range and the
    // helicopter is of another type.
    ASSERT_EQ(byType(10000), S_OK);
    auto replies = c.dispatch(SIMCONNECT_RECV_ID_SIMOBJECT_DATA_BYTYPE);
    ASSERT_EQ(replies.size(), 2u);
    for (std::size_t i = 0; i < replies.size(); ++i) {
        const auto head = replies[i].as<SIMCONNECT_RECV_SIMOBJECT_DATA_BYTYPE>();
        EXPECT_EQ(head.dwRequestID, 101u);
        // Entries are numbered from 1, and each message repeats the total, so a client can tell
        // the last one by entry number 2 of 2.
        EXPECT_EQ(head.dwentrynumber, i + 1);
        EXPECT_EQ(head.dwoutof, 2u);
        EXPECT_EQ(replies[i].bytes.size(), 40u + 56u);
    }
    EXPECT_EQ(replies[0].as<SIMCONNECT_RECV_SIMOBJECT_DATA>().dwObjectID, 1u);
    EXPECT_EQ(replies[0].text(24), "DAIZA");
    EXPECT_EQ(replies[1].as<SIMCONNECT_RECV_SIMOBJECT_DATA>().dwObjectID, nearId);
    // 2860 ft altitude less the 360 ft of terrain gives 2500.
    EXPECT_DOUBLE_EQ(replies[1].f64(0), 2500.0);   // above ground
    EXPECT_DOUBLE_EQ(replies[1].f64(8), 360.0);    // ground altitude
    EXPECT_EQ(replies[1].i64(16), 0);              // airborne
    EXPECT_EQ(replies[1].text(24), "NEAR1");

    // 150 km takes in the far airplane at about 111 km as well, which makes three. The helicopter
    // still does not count.
    ASSERT_EQ(byType(150000), S_OK);
    EXPECT_EQ(c.dispatch(SIMCONNECT_RECV_ID_SIMOBJECT_DATA_BYTYPE).size(), 3u);
}

TEST_F(Data, ByTypeRadiusAboveTheLimitIsOutOfBoundsAndGetsNoData) {
    sim::ForeignAircraft near;
    near.atcId = "NEAR1";
    near.lat = 50.05;
    near.lon = 8.5;
    sim::addAircraft(near);
    c.dispatch();
    ASSERT_EQ(byType(200000), S_OK);
    EXPECT_EQ(c.dispatch(SIMCONNECT_RECV_ID_SIMOBJECT_DATA_BYTYPE).size(), 2u);  // the limit itself is allowed
    // The second value does not fit a signed 32-bit integer. Treated as signed it would turn
    // negative and slip under the limit.
    for (DWORD radius : {200001u, 4000000000u}) {
        ASSERT_EQ(byType(radius), S_OK);
        // Has to be read straight after the request, since the next call on the connection would
        // move the last packet id on.
        const DWORD send = c.lastPacket();
        const auto e = onlyException(c.dispatch());
        EXPECT_EQ(e.dwException, SIMCONNECT_EXCEPTION_OUT_OF_BOUNDS) << radius;
        EXPECT_EQ(e.dwSendID, send);
        // Parameters are counted from 1 after the handle: request, definition, radius.
        EXPECT_EQ(e.dwIndex, 3u);
    }
}

TEST_F(Data, HelicoptersAreTheirOwnTypeUnlessSwitchedToAircraft) {
    sim::ForeignAircraft heli;
    heli.atcId = "HELI1";
    heli.lat = 50.05;
    heli.lon = 8.5;
    heli.type = SIMCONNECT_SIMOBJECT_TYPE_HELICOPTER;
    const DWORD heliId = sim::addAircraft(heli);
    auto added = c.dispatch(SIMCONNECT_RECV_ID_EVENT_OBJECT_ADDREMOVE);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].as<SIMCONNECT_RECV_EVENT_OBJECT_ADDREMOVE>().eObjType, SIMCONNECT_SIMOBJECT_TYPE_HELICOPTER);
    struct Case {
        bool asAircraft;
        SIMCONNECT_SIMOBJECT_TYPE asked;
        // Switching moves the helicopter from one list to the other: 1 and 1 become 2 and 0. The
        // user is counted under airplanes in both modes.
        std::size_t replies;  // the user is an airplane
    } cases[] = {{false, SIMCONNECT_SIMOBJECT_TYPE_AIRCRAFT, 1}, {false, SIMCONNECT_SIMOBJECT_TYPE_HELICOPTER, 1},
                 {true, SIMCONNECT_SIMOBJECT_TYPE_AIRCRAFT, 2}, {true, SIMCONNECT_SIMOBJECT_TYPE_HELICOPTER, 0}};
    for (const auto& k : cases) {
        sim::Switches sw;
        sw.helicoptersAsAircraft = k.asAircraft;
        sim::setSwitches(sw);
        ASSERT_EQ(SimConnect_RequestDataOnSimObjectType(c.h, 101, 404, 10000, k.asked), S_OK);
        EXPECT_EQ(c.dispatch(SIMCONNECT_RECV_ID_SIMOBJECT_DATA_BYTYPE).size(), k.replies)
            << k.asAircraft << " " << k.asked;
    }
    // The switch is read when the object is reported, so its removal says aircraft too.
    sim::removeObjectBySimulator(heliId);
    auto removed = c.dispatch(SIMCONNECT_RECV_ID_EVENT_OBJECT_ADDREMOVE);
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0].as<SIMCONNECT_RECV_EVENT_OBJECT_ADDREMOVE>().eObjType, SIMCONNECT_SIMOBJECT_TYPE_AIRCRAFT);
}

TEST_F(Data, ByTypeWithNothingInRangeFollowsTheSwitch) {
    // Asks for helicopters while the world holds only the user's airplane, so the result is empty
    // whatever the radius.
    auto ask = [&] {
        return SimConnect_RequestDataOnSimObjectType(c.h, 101, 404, 1000, SIMCONNECT_SIMOBJECT_TYPE_HELICOPTER);
    };
    ASSERT_EQ(ask(), S_OK);
    EXPECT_TRUE(c.dispatch().empty());
    sim::Switches sw;
    sw.emptyByTypeSendsNothing = false;
    sim::setSwitches(sw);
    ASSERT_EQ(ask(), S_OK);
    auto replies = c.dispatch(SIMCONNECT_RECV_ID_SIMOBJECT_DATA_BYTYPE);
    ASSERT_EQ(replies.size(), 1u);
    // The single message is a marker and not an entry: total 0 and object 0. A client that waits
    // for entry number to reach the total needs to accept it as the end.
    EXPECT_EQ(replies[0].as<SIMCONNECT_RECV_SIMOBJECT_DATA>().dwoutof, 0u);
    EXPECT_EQ(replies[0].as<SIMCONNECT_RECV_SIMOBJECT_DATA>().dwObjectID, 0u);
}

TEST_F(Data, TerrainAreasGiveTheGroundHeight) {
    // The fields are latitude, longitude, radius in metres and elevation in feet. Both areas share
    // a centre, so the inner point lies in both and the order of adding decides.
    sim::addTerrainArea({50.05, 8.5, 3000.0, 500.0});
    sim::addTerrainArea({50.05, 8.5, 1000.0, 800.0});  // the last one added wins
    EXPECT_DOUBLE_EQ(sim::terrainElevation(50.05, 8.5), 800.0);
    // 0.015 degrees of latitude is about 1.7 km: outside the 1000 m area, inside the 3000 m one.
    EXPECT_DOUBLE_EQ(sim::terrainElevation(50.05 + 0.015, 8.5), 500.0);  // about 1.7 km away
    EXPECT_DOUBLE_EQ(sim::terrainElevation(40.0, 8.5), 360.0);
    sim::ForeignAircraft a;
    a.atcId = "GND1";
    a.lat = 50.05;
    a.lon = 8.5;
    a.onGround = true;
    // An aircraft on the ground is reported at this height above it, so the reply reads 6.0 over
    // the area's 800 ft and no altitude has to be given.
    a.staticCg = 6.0;
    const DWORD id = sim::addAircraft(a);
    c.dispatch();
    ASSERT_EQ(byType(20000), S_OK);
    auto replies = c.dispatch(SIMCONNECT_RECV_ID_SIMOBJECT_DATA_BYTYPE);
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_EQ(replies[1].as<SIMCONNECT_RECV_SIMOBJECT_DATA>().dwObjectID, id);
    EXPECT_DOUBLE_EQ(replies[1].f64(0), 6.0);
    EXPECT_DOUBLE_EQ(replies[1].f64(8), 800.0);
    EXPECT_EQ(replies[1].i64(16), 1);
    // The override changes the reported flag although the aircraft has not moved.
    sim::setOnGroundOverride(id, false);
    ASSERT_EQ(byType(20000), S_OK);
    EXPECT_EQ(c.dispatch(SIMCONNECT_RECV_ID_SIMOBJECT_DATA_BYTYPE)[1].i64(16), 0);
}

TEST_F(Data, SetDataIsRecordedAndMovesTheObject) {
    sim::addInstalledTitle({"Liner", "A320"});
    ASSERT_EQ(SimConnect_AICreateNonATCAircraft(c.h, "Liner", "DLH1", groundAt(50, 8.5), 104), S_OK);
    c.dispatch();
    const DWORD id = sim::aiObjectIds().at(0);
    // Eight doubles in the field order of definition 402. The checks below pin latitude at index
    // 0, heading at 4, altitude at 5 and vertical speed at 6.
    double pos[8] = {50.01, 8.51, -0.05, 0.1, 3.0, 2000.0, -10.0, 160.0};
    ASSERT_EQ(SimConnect_SetDataOnSimObject(c.h, 402, id, 0, 0, 64, pos), S_OK);
    double controls[3] = {0.0, 45.0, 46.0};
    ASSERT_EQ(SimConnect_SetDataOnSimObject(c.h, 401, id, 0, 0, 24, controls), S_OK);
    // A set that succeeds sends no message back, so an empty queue is the sign of success.
    EXPECT_TRUE(c.dispatch().empty());
    const auto o = sim::object(id);
    ASSERT_TRUE(o);
    EXPECT_DOUBLE_EQ(o->lat, 50.01);
    EXPECT_DOUBLE_EQ(o->heading, 3.0);
    EXPECT_DOUBLE_EQ(o->altitude, 2000.0);
    EXPECT_DOUBLE_EQ(o->verticalSpeed, -10.0);
    EXPECT_DOUBLE_EQ(o->throttle2, 46.0);
    ASSERT_EQ(o->setData.count(402), 1u);
    // The raw values are kept per definition id next to the fields they changed, so a test can
    // check exactly what a client sent.
    EXPECT_EQ(o->setData.at(402).values, std::vector<double>(pos, pos + 8));
    EXPECT_EQ(o->setData.at(402).count, 1u);
    EXPECT_EQ(o->setData.at(401).values, std::vector<double>(controls, controls + 3));
    EXPECT_TRUE(sim::problems().empty());
}

TEST_F(Data, FaultyRequestsGiveExceptionsWithTheirSendId) {
    double pos[8] = {};
    struct Case {
        const char* what;
        std::function<HRESULT()> call;
        DWORD exception;
    };
    // Each row has one fault and is otherwise valid, so the exception can be put down to that
    // fault. The wrong size is 56 bytes, seven doubles, where definition 402 takes 64. The user is
    // named once by the alias 0 and once by its real id 1, and both must be refused.
    const Case cases[] = {
        {"unknown object", [&] { return once(102, 405, 4242); }, SIMCONNECT_EXCEPTION_UNRECOGNIZED_ID},
        {"unknown definition", [&] { return once(109, 499); }, SIMCONNECT_EXCEPTION_UNRECOGNIZED_ID},
        {"set on unknown object", [&] { return SimConnect_SetDataOnSimObject(c.h, 402, 4242, 0, 0, 64, pos); },
         SIMCONNECT_EXCEPTION_UNRECOGNIZED_ID},
        {"wrong unit size", [&] { return SimConnect_SetDataOnSimObject(c.h, 402, 0, 0, 0, 56, pos); },
         SIMCONNECT_EXCEPTION_INVALID_DATA_SIZE},
        {"event to unknown object", [&] { return SimConnect_TransmitClientEvent(c.h, 4242, 208, 1, 301, 0); },
         SIMCONNECT_EXCEPTION_UNRECOGNIZED_ID},
        {"unmapped event", [&] { return SimConnect_TransmitClientEvent(c.h, 0, 299, 1, 301, 0); },
         SIMCONNECT_EXCEPTION_UNRECOGNIZED_ID},
        {"release the user", [&] { return SimConnect_AIReleaseControl(c.h, 0, 103); },
         SIMCONNECT_EXCEPTION_OPERATION_INVALID_FOR_OBJECT_TYPE},
        {"remove the user", [&] { return SimConnect_AIRemoveObject(c.h, 1, 105); },
         SIMCONNECT_EXCEPTION_OPERATION_INVALID_FOR_OBJECT_TYPE},
    };
    for (const auto& k : cases) {
        ASSERT_EQ(k.call(), S_OK) << k.what;
        const DWORD send = c.lastPacket();
        const auto e = onlyException(c.dispatch());
        EXPECT_EQ(e.dwException, k.exception) << k.what;
        EXPECT_EQ(e.dwSendID, send) << k.what;
    }
}

TEST_F(Data, UnknownNamesAreReportedAsProblems) {
    // Three slips that the calls themselves accept: a misspelt variable, an angle unit for an
    // altitude, and an unknown event name. Each leaves one entry in the problems list.
    ASSERT_EQ(SimConnect_AddToDataDefinition(c.h, 450, "PLANE LATTITUDE", "degree", SIMCONNECT_DATATYPE_FLOAT64, 0, SIMCONNECT_UNUSED), S_OK);
    ASSERT_EQ(SimConnect_AddToDataDefinition(c.h, 450, "PLANE ALTITUDE", "degree", SIMCONNECT_DATATYPE_FLOAT64, 0, SIMCONNECT_UNUSED), S_OK);
    ASSERT_EQ(SimConnect_SubscribeToSystemEvent(c.h, 260, "Frames"), S_OK);
    EXPECT_EQ(sim::problems().size(), 3u);
    // Unlike the three before, this data type is refused by the call itself with E_FAIL.
    EXPECT_EQ(SimConnect_AddToDataDefinition(c.h, 450, "PLANE ALTITUDE", "feet", static_cast<SIMCONNECT_DATATYPE>(3), 0, SIMCONNECT_UNUSED), E_FAIL);
}

TEST_F(Data, UnitsAreConverted) {
    // Fields are packed in the order they are added, so the heading is at offset 0 and the
    // altitude at 8. The world keeps radians and feet: 1.5 rad becomes about 85.94 degrees and 364
    // ft becomes 110.9472 m.
    ASSERT_EQ(SimConnect_AddToDataDefinition(c.h, 450, "PLANE HEADING DEGREES TRUE", "degrees", SIMCONNECT_DATATYPE_FLOAT64, 0, SIMCONNECT_UNUSED), S_OK);
    ASSERT_EQ(SimConnect_AddToDataDefinition(c.h, 450, "PLANE ALTITUDE", "meters", SIMCONNECT_DATATYPE_FLOAT64, 0, SIMCONNECT_UNUSED), S_OK);
    ASSERT_EQ(once(120, 450), S_OK);
    auto data = c.dispatch(SIMCONNECT_RECV_ID_SIMOBJECT_DATA);
    ASSERT_EQ(data.size(), 1u);
    EXPECT_NEAR(data[0].f64(0), 1.5 * 180.0 / std::numbers::pi, 1e-9);
    EXPECT_NEAR(data[0].f64(8), 364.0 * 0.3048, 1e-9);
}

TEST_F(Data, ZuluVariablesFollowTheSimulatedUtc) {
    struct Case {
        std::int64_t utc, time, day, year;
    };
    // The rows cover leap days and the ends of a year: 29 February is 31 + 29 = day 60, 1 January
    // is day 1, and the last second of 2026 is 86399 on day 365. The year 2000 is a leap year
    // because it divides by 400.
    const Case cases[] = {{1709208000, 43200, 60, 2024},  // 29 February 2024, 12:00
                          {1735689600, 0, 1, 2025},
                          {1798761599, 86399, 365, 2026},
                          {951782400, 0, 60, 2000}};      // 29 February 2000
    for (const auto& k : cases) {
        // The simulated time already passed is added to the UTC set here, so it is taken off first
        // to make the reply land on the wanted second.
        sim::setSimUtc(k.utc - static_cast<std::int64_t>(sim::simTime()));
        ASSERT_EQ(once(109, 403), S_OK);
        auto data = c.dispatch(SIMCONNECT_RECV_ID_SIMOBJECT_DATA);
        ASSERT_EQ(data.size(), 1u);
        EXPECT_EQ(data[0].i64(64), k.time) << k.utc;
        EXPECT_EQ(data[0].i64(72), k.day) << k.utc;
        EXPECT_EQ(data[0].i64(80), k.year) << k.utc;
    }
}
