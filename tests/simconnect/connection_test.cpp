// Connection lifetime of the stand-in simulator: open, identity, the "Sim" state, quit, packet ids,
// failure injection and dispatch rules.
#include "tests/simconnect/tiny_client.h"

#include <stdexcept>
#include <thread>

using namespace tinyclient;
namespace sim = simstandin;

using Connection = StandIn;

TEST_F(Connection, OpenFailsWhileTheSimulatorDoesNotRun) {
    sim::setSimulatorRunning(false);
    Client c;
    EXPECT_EQ(c.open(), E_FAIL);
    // A failed open must leave the handle null, so the same client can try again once the
    // simulator runs.
    EXPECT_EQ(c.h, nullptr);
    EXPECT_TRUE(sim::openConnections().empty());
    sim::setSimulatorRunning(true);
    ASSERT_EQ(c.open(), S_OK);
    ASSERT_EQ(sim::openConnections().size(), 1u);
    EXPECT_EQ(sim::openConnections()[0].name, "TVNK_P3D");
}

TEST_F(Connection, OpenSendsTheIdentityFirst) {
    sim::Identity id;
    // The two bytes C2 AE are the registered sign in UTF-8. The space after them ends the hex
    // escape, which would otherwise take in any hex digit that followed.
    id.applicationName = "Lockheed Martin\xC2\xAE Prepar3D\xC2\xAE v6";
    id.versionMajor = 6;
    id.versionMinor = 1;
    id.buildMajor = 11;
    id.buildMinor = 31;
    sim::setIdentity(id);
    Client c;
    ASSERT_EQ(c.open(), S_OK);
    auto msgs = c.dispatch();
    ASSERT_EQ(msgs.size(), 1u);
    ASSERT_EQ(msgs[0].id, SIMCONNECT_RECV_ID_OPEN);
    const auto open = msgs[0].as<SIMCONNECT_RECV_OPEN>();
    EXPECT_STREQ(open.szApplicationName, id.applicationName.c_str());
    EXPECT_EQ(open.dwApplicationVersionMajor, 6u);
    EXPECT_EQ(open.dwApplicationVersionMinor, 1u);
    EXPECT_EQ(open.dwApplicationBuildMajor, 11u);
    EXPECT_EQ(open.dwApplicationBuildMinor, 31u);
    // The identity is sent once per open, so a second dispatch finds nothing.
    EXPECT_TRUE(c.dispatch().empty());
}

TEST_F(Connection, VersionMismatchFollowsOpen) {
    sim::Identity id;
    id.versionMismatch = true;
    id.versionMismatchIndex = 7;
    sim::setIdentity(id);
    Client c;
    ASSERT_EQ(c.open(), S_OK);
    auto msgs = c.dispatch();
    ASSERT_EQ(msgs.size(), 2u);
    const auto e = msgs[1].as<SIMCONNECT_RECV_EXCEPTION>();
    EXPECT_EQ(e.dwException, SIMCONNECT_EXCEPTION_VERSION_MISMATCH);
    // The exception quotes the open call itself, which is packet 1 of a connection.
    EXPECT_EQ(e.dwSendID, 1u);
    EXPECT_EQ(e.dwIndex, 7u);
}

TEST_F(Connection, SubscribingToSimSendsTheCurrentStateAndItsChanges) {
    for (bool running : {true, false}) {
        // Each round starts from a fresh simulator, so the state set next is what the subscription
        // reports and nothing carries over.
        sim::reset();
        sim::setFlightRunning(running);
        Client c;
        ASSERT_EQ(c.open(), S_OK);
        c.dispatch();
        ASSERT_EQ(SimConnect_SubscribeToSystemEvent(c.h, 201, "Sim"), S_OK);
        auto events = c.dispatch(SIMCONNECT_RECV_ID_EVENT);
        // Subscribing answers at once with the present state, 1 for running and 0 for stopped, so
        // a client need not wait for the next change to know it.
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].as<SIMCONNECT_RECV_EVENT>().uEventID, 201u);
        EXPECT_EQ(events[0].as<SIMCONNECT_RECV_EVENT>().dwData, running ? 1u : 0u);

        sim::setFlightRunning(!running);
        sim::setFlightRunning(!running);  // no change, no event
        events = c.dispatch(SIMCONNECT_RECV_ID_EVENT);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].as<SIMCONNECT_RECV_EVENT>().dwData, running ? 0u : 1u);
    }
}

TEST_F(Connection, SimStateOnSubscribeIsASwitch) {
    sim::Switches sw;
    sw.simStateOnSubscribe = false;
    sim::setSwitches(sw);
    Client c;
    ASSERT_EQ(c.open(), S_OK);
    ASSERT_EQ(SimConnect_SubscribeToSystemEvent(c.h, 201, "Sim"), S_OK);
    // With the switch off, the subscription stays silent until the state really changes.
    EXPECT_TRUE(c.dispatch(SIMCONNECT_RECV_ID_EVENT).empty());
}

TEST_F(Connection, QuitIsDeliveredThenEveryCallFails) {
    Client c;
    ASSERT_EQ(c.open(), S_OK);
    sim::quit();
    // Calls fail as soon as the simulator has quit, even while the quit message is still unread.
    EXPECT_EQ(SimConnect_RequestDataOnSimObjectType(c.h, 101, 404, 1000, SIMCONNECT_SIMOBJECT_TYPE_AIRCRAFT), E_FAIL);
    DWORD id = 0;
    EXPECT_EQ(SimConnect_GetLastSentPacketID(c.h, &id), E_FAIL);
    auto msgs = c.dispatch();
    // The OPEN was never read, so it is still in front and the QUIT comes second. Messages that
    // were waiting are delivered before dispatch starts to fail.
    ASSERT_EQ(msgs.size(), 2u);
    EXPECT_EQ(msgs[1].id, SIMCONNECT_RECV_ID_QUIT);
    std::vector<Msg> none;
    EXPECT_EQ(SimConnect_CallDispatch(c.h, &collect, &none), E_FAIL);
    EXPECT_FALSE(sim::simulatorRunning());
    Client second;
    EXPECT_EQ(second.open(), E_FAIL);
    EXPECT_EQ(sim::openConnections().size(), 1u);  // still open until closed
    // Closing is the one call that still succeeds after the quit, and it is what takes the
    // connection off the list.
    EXPECT_EQ(SimConnect_Close(c.h), S_OK);
    EXPECT_TRUE(sim::openConnections().empty());
}

TEST_F(Connection, SeveralConnectionsAreVisibleUntilClosed) {
    Client a, b;
    ASSERT_EQ(a.open(), S_OK);
    ASSERT_EQ(b.open(), S_OK);
    EXPECT_NE(a.h, b.h);
    EXPECT_EQ(sim::openConnections().size(), 2u);
    a.setUp();
    b.setUp();  // a second connection registers the same numbers again
    // Definition numbers belong to a connection, so both clients may use 404 without adding to
    // each other's size.
    EXPECT_EQ(sim::connection(b.number())->definitionSizes.at(404), 56u);
    EXPECT_EQ(SimConnect_Close(a.h), S_OK);
    // The first close ends the handle for good: a second close and a later request both return
    // E_FAIL, while the other connection stays open.
    EXPECT_EQ(SimConnect_Close(a.h), E_FAIL);
    EXPECT_EQ(SimConnect_RequestDataOnSimObjectType(a.h, 101, 404, 1000, SIMCONNECT_SIMOBJECT_TYPE_AIRCRAFT), E_FAIL);
    ASSERT_EQ(sim::openConnections().size(), 1u);
    EXPECT_EQ(sim::openConnections()[0].number, b.number());
    EXPECT_TRUE(sim::problems().empty());
}

TEST_F(Connection, PacketIdsCountPerConnection) {
    Client a, b;
    ASSERT_EQ(a.open(), S_OK);
    ASSERT_EQ(b.open(), S_OK);
    EXPECT_EQ(a.lastPacket(), 1u);  // the open itself
    ASSERT_EQ(SimConnect_MapClientEventToSimEvent(a.h, 207, "BEACON_LIGHTS_SET"), S_OK);
    ASSERT_EQ(SimConnect_MapClientEventToSimEvent(a.h, 208, "NAV_LIGHTS_SET"), S_OK);
    // The open is packet 1 and the two mappings are 2 and 3; the other connection still stands at
    // 1.
    EXPECT_EQ(a.lastPacket(), 3u);
    EXPECT_EQ(b.lastPacket(), 1u);
    a.dispatch();  // dispatching sends nothing
    EXPECT_EQ(a.lastPacket(), 3u);
    // The count starts here, not at the beginning: two mappings have already gone through, yet 1
    // means the very next one.
    sim::failCall(sim::Call::MapClientEventToSimEvent, 1);
    EXPECT_EQ(SimConnect_MapClientEventToSimEvent(a.h, 209, "TAXI_LIGHTS_SET"), E_FAIL);
    EXPECT_EQ(a.lastPacket(), 3u);  // a failed call sends nothing
}

TEST_F(Connection, FailTheNthCallOfACall) {
    // A run of opens in which count calls fail, beginning with call number nth.
    struct Case {
        sim::Call call;
        unsigned nth, count;
        std::vector<bool> expectFail;
    };
    // Expected results for three opens in a row: nth 2 with count 1 fails the second alone, and
    // nth 1 with count 2 fails the first two.
    const Case cases[] = {
        {sim::Call::Open, 2, 1, {false, true, false}},
        {sim::Call::Open, 1, 2, {true, true, false}},
        {sim::Call::Open, 3, 1, {false, false, true}},
    };
    for (const auto& k : cases) {
        // Clears the call counter and any failure still planned, so each case counts from its own
        // first open.
        sim::reset();
        sim::failCall(k.call, k.nth, k.count);
        for (std::size_t i = 0; i < k.expectFail.size(); ++i) {
            Client c;
            EXPECT_EQ(c.open() == E_FAIL, k.expectFail[i]) << "open " << i + 1;
        }
        // Failed opens count as well, so all three appear here.
        EXPECT_EQ(sim::callCount(sim::Call::Open), 3u);
    }
}

TEST_F(Connection, InjectedFailuresOfTheProgramsRequests) {
    const sim::Call calls[] = {sim::Call::RequestDataOnSimObject, sim::Call::AICreateNonATCAircraft,
                               sim::Call::AIRemoveObject, sim::Call::TransmitClientEvent,
                               sim::Call::GetLastSentPacketID};
    for (sim::Call call : calls) {
        sim::reset();
        sim::addInstalledTitle({"Liner", "A320"});
        Client c;
        ASSERT_EQ(c.open(), S_OK);
        c.setUp();
        // Set after setUp, so calls made there do not use up the count and the second invoke is
        // the one to fail.
        sim::failCall(call, 2);
        // Makes the chosen call once with arguments the simulator accepts at once. S_OK here means
        // the call was sent; a refusal would come as a message, which is why even the removal of
        // object 99999, which was not created, succeeds.
        auto invoke = [&]() -> HRESULT {
            DWORD id = 0;
            switch (call) {
            case sim::Call::RequestDataOnSimObject:
                return SimConnect_RequestDataOnSimObject(c.h, 109, 403, 0, SIMCONNECT_PERIOD_ONCE, 0, 0, 0, 0);
            case sim::Call::AICreateNonATCAircraft:
                return SimConnect_AICreateNonATCAircraft(c.h, "Liner", "DLH1", groundAt(0, 0), 104);
            case sim::Call::AIRemoveObject: return SimConnect_AIRemoveObject(c.h, 99999, 105);
            case sim::Call::TransmitClientEvent: return SimConnect_TransmitClientEvent(c.h, 0, 208, 1, 301, 0);
            default: return SimConnect_GetLastSentPacketID(c.h, &id);
            }
        };
        // The pattern of success, failure, success shows that the injected failure hits one call
        // and leaves the connection usable.
        EXPECT_EQ(invoke(), S_OK) << sim::callName(call);
        EXPECT_EQ(invoke(), E_FAIL) << sim::callName(call);
        EXPECT_EQ(invoke(), S_OK) << sim::callName(call);
    }
}

TEST_F(Connection, InjectedMessagesReachTheClient) {
    Client c;
    ASSERT_EQ(c.open(), S_OK);
    c.dispatch();
    sim::sendException(0, 7, 42, 3);
    sim::Identity other;
    other.applicationName = "KittyHawk";
    sim::sendOpen(c.number(), other);
    // An empty application name has to arrive as an empty string and not be dropped.
    sim::sendOpen(c.number(), sim::Identity{""});
    sim::sendRaw(0, 10, {1, 2, 3, 4});
    auto msgs = c.dispatch();
    ASSERT_EQ(msgs.size(), 4u);
    EXPECT_EQ(msgs[0].as<SIMCONNECT_RECV_EXCEPTION>().dwException, 7u);
    EXPECT_EQ(msgs[0].as<SIMCONNECT_RECV_EXCEPTION>().dwSendID, 42u);
    EXPECT_STREQ(msgs[1].as<SIMCONNECT_RECV_OPEN>().szApplicationName, "KittyHawk");
    EXPECT_STREQ(msgs[2].as<SIMCONNECT_RECV_OPEN>().szApplicationName, "");
    EXPECT_EQ(msgs[3].id, 10u);
    // The four raw bytes are sent behind a normal message header, so the client receives the
    // header size plus 4.
    EXPECT_EQ(msgs[3].bytes.size(), sizeof(SIMCONNECT_RECV) + 4);
}

TEST_F(Connection, SystemEventsOfTheFlight) {
    Client c;
    ASSERT_EQ(c.open(), S_OK);
    c.setUp();
    c.dispatch();
    sim::firePositionChanged();
    sim::loadFlight("C:\\flights\\demo.fxml");
    auto msgs = c.dispatch();
    ASSERT_EQ(msgs.size(), 2u);
    // A position change comes as a plain event, but a loaded flight needs room for its path and so
    // uses the file name message. A handler has to tell them apart by message id before casting.
    EXPECT_EQ(msgs[0].id, SIMCONNECT_RECV_ID_EVENT);
    EXPECT_EQ(msgs[0].as<SIMCONNECT_RECV_EVENT>().uEventID, 205u);
    EXPECT_EQ(msgs[1].id, SIMCONNECT_RECV_ID_EVENT_FILENAME);
    EXPECT_EQ(msgs[1].as<SIMCONNECT_RECV_EVENT_FILENAME>().uEventID, 206u);
    EXPECT_STREQ(msgs[1].as<SIMCONNECT_RECV_EVENT_FILENAME>().szFileName, "C:\\flights\\demo.fxml");
    // After this the position event has no subscriber here, so firing it again leaves the queue
    // empty.
    ASSERT_EQ(SimConnect_UnsubscribeFromSystemEvent(c.h, 205), S_OK);
    sim::firePositionChanged();
    EXPECT_TRUE(c.dispatch().empty());
}

TEST_F(Connection, FramesArePumpedAndCarryTheRate) {
    Client c;
    ASSERT_EQ(c.open(), S_OK);
    c.setUp();
    c.dispatch();
    sim::pumpFrame(45.0f);
    sim::pumpFrame(45.0f);
    auto frames = c.dispatch(SIMCONNECT_RECV_ID_EVENT_FRAME);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].as<SIMCONNECT_RECV_EVENT_FRAME>().uEventID, 204u);
    EXPECT_FLOAT_EQ(frames[0].as<SIMCONNECT_RECV_EVENT_FRAME>().fFrameRate, 45.0f);
    // Each frame moves the simulator's time on by one over its rate, so two frames at 45 make
    // 2/45, about 0.044 seconds.
    EXPECT_NEAR(sim::simTime(), 2.0 / 45.0, 1e-9);

    sim::Switches sw;
    sw.framesWhilePaused = false;
    sim::setSwitches(sw);
    // With the flight stopped and the switch off, the next pump must not queue a frame.
    sim::setFlightRunning(false);
    c.dispatch();
    sim::pumpFrame();
    EXPECT_TRUE(c.dispatch(SIMCONNECT_RECV_ID_EVENT_FRAME).empty());
}

namespace {
struct Thrower {
    int calls = 0;
};
void throwOnSecond(SIMCONNECT_RECV*, DWORD, void* ctx) {
    auto* t = static_cast<Thrower*>(ctx);
    // The first message passes and the second raises the exception, so it has been handed over
    // when the failure happens.
    if (++t->calls == 2) throw std::runtime_error("handler failed");
}
}  // namespace

TEST_F(Connection, AnExceptionOfTheHandlerLeavesDispatchAndKeepsTheRest) {
    Client c;
    ASSERT_EQ(c.open(), S_OK);
    sim::sendException(0, 7, 1, 0);
    sim::sendException(0, 8, 2, 0);
    sim::sendException(0, 9, 3, 0);  // OPEN + three exceptions wait
    sim::Switches sw;
    // One dispatch has to reach the second message, which takes the mode that delivers everything
    // in one call.
    sw.allMessagesPerDispatch = true;
    sim::setSwitches(sw);
    Thrower t;
    EXPECT_THROW(SimConnect_CallDispatch(c.h, &throwOnSecond, &t), std::runtime_error);
    auto rest = c.dispatch();
    // The queue was OPEN, 7, 8, 9. OPEN was handled and 7 was the one that threw; it counts as
    // delivered and is not repeated, so 8 and 9 remain.
    ASSERT_EQ(rest.size(), 2u);
    EXPECT_EQ(rest[0].as<SIMCONNECT_RECV_EXCEPTION>().dwException, 8u);
    EXPECT_EQ(rest[1].as<SIMCONNECT_RECV_EXCEPTION>().dwException, 9u);
}

TEST_F(Connection, EachDispatchDeliversTheNextMessageUnlessSwitched) {
    Client c;
    ASSERT_EQ(c.open(), S_OK);
    c.setUp();
    c.dispatch();
    sim::addInstalledTitle({"Liner", "A320"});
    // Three objects and the user's aircraft make the four messages of the by-type reply.
    for (int i = 0; i < 3; ++i) {
        const std::string tail = "T" + std::to_string(i);
        ASSERT_EQ(SimConnect_AICreateNonATCAircraft(c.h, "Liner", tail.c_str(), groundAt(0, 0), 104), S_OK);
    }
    c.dispatch();
    // A by-type reply of four messages between two frames, then a ONCE reply.
    sim::pumpFrame();
    ASSERT_EQ(SimConnect_RequestDataOnSimObjectType(c.h, 101, 404, 1000, SIMCONNECT_SIMOBJECT_TYPE_AIRCRAFT), S_OK);
    sim::pumpFrame();
    ASSERT_EQ(SimConnect_RequestDataOnSimObject(c.h, 109, 403, 0, SIMCONNECT_PERIOD_ONCE, 0, 0, 0, 0), S_OK);
    // The number 9 is the message id of a by-type reply. The replies stay between the two frames,
    // where the request was made, although they are produced later.
    const std::vector<DWORD> expected = {SIMCONNECT_RECV_ID_EVENT_FRAME, 9, 9, 9, 9, SIMCONNECT_RECV_ID_EVENT_FRAME,
                                         SIMCONNECT_RECV_ID_SIMOBJECT_DATA};
    // The by-type request waits as one entry until a dispatch reaches it.
    const std::vector<std::size_t> waiting = {4, 3, 5, 4, 3, 2, 1};
    std::vector<DWORD> got;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // Four entries wait at the start: frame, by-type request, frame and single reply. Taking
        // the frame leaves 3. Reaching the request turns one entry into four messages and delivers
        // one, so 3 remain of it plus the two behind, which makes 5. From there the number falls
        // by one per dispatch.
        EXPECT_EQ(sim::connection(c.number())->waitingMessages, waiting[i]) << i;
        auto one = c.dispatchOnce();
        ASSERT_EQ(one.size(), 1u) << i;
        got.push_back(one[0].id);
    }
    EXPECT_EQ(got, expected);
    EXPECT_TRUE(c.dispatchOnce().empty());

    sim::Switches sw;
    sw.allMessagesPerDispatch = true;
    sim::setSwitches(sw);
    sim::pumpFrame();
    ASSERT_EQ(SimConnect_RequestDataOnSimObjectType(c.h, 101, 404, 1000, SIMCONNECT_SIMOBJECT_TYPE_AIRCRAFT), S_OK);
    sim::pumpFrame();
    // Two frames and four by-type messages come in a single call.
    EXPECT_EQ(c.dispatchOnce().size(), 6u);
}

TEST_F(Connection, FrameTimerSendsFramesFromItsOwnThread) {
    Client c;
    ASSERT_EQ(c.open(), S_OK);
    c.setUp();
    c.dispatch();
    sim::startFrameTimer(500.0);
    std::size_t frames = 0;
    // The loop ends at the third frame, or after 2000 rounds of at least half a millisecond, so a
    // timer that sends nothing makes the test fail and not hang.
    for (int i = 0; i < 2000 && frames < 3; ++i) {
        frames += c.dispatch(SIMCONNECT_RECV_ID_EVENT_FRAME).size();
        std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    sim::stopFrameTimer();
    EXPECT_GE(frames, 3u);
}

TEST_F(Connection, AConnectionNobodyDispatchesKeepsOnlyItsNewestMessages) {
    Client left;
    ASSERT_EQ(left.open(), S_OK);
    ASSERT_EQ(SimConnect_SubscribeToSystemEvent(left.h, 204, "Frame"), S_OK);
    // With the OPEN these are 70001 messages for a queue of 65536, so the oldest 4465 are dropped
    // and pumping never blocks.
    for (int i = 0; i < 70000; ++i) sim::pumpFrame(1000.0f);
    EXPECT_EQ(sim::connection(left.number())->waitingMessages, 65536u);
    auto msgs = left.dispatch();
    ASSERT_EQ(msgs.size(), 65536u);
    EXPECT_EQ(msgs.front().id, SIMCONNECT_RECV_ID_EVENT_FRAME);  // the OPEN went first
}

namespace {
// Carries the handle into the callback, which receives nothing else to call the library with, and
// counts what arrived there.
struct Flusher {
    HANDLE h = nullptr;
    int frames = 0, data = 0;
};
// Calls back into the library from inside the callback, as a per-frame flush does.
void flushOnFrame(SIMCONNECT_RECV* p, DWORD, void* ctx) {
    auto* f = static_cast<Flusher*>(ctx);
    if (p->dwID == SIMCONNECT_RECV_ID_EVENT_FRAME) {
        ++f->frames;
        // The request is queued while the dispatch is still running, so the library must not hold
        // a lock here that this call needs as well.
        EXPECT_EQ(SimConnect_RequestDataOnSimObject(f->h, 109, 403, 0, SIMCONNECT_PERIOD_ONCE, 0, 0, 0, 0), S_OK);
        DWORD id = 0;
        EXPECT_EQ(SimConnect_GetLastSentPacketID(f->h, &id), S_OK);
    }
    // Counts the answer to the request made on the frame; it arrives in a later callback, not
    // inside the one that asked.
    if (p->dwID == SIMCONNECT_RECV_ID_SIMOBJECT_DATA) ++f->data;
}
}  // namespace

TEST_F(Connection, CallsFromInsideTheCallbackAreAnsweredAtTheNextDispatch) {
    Client c;
    ASSERT_EQ(c.open(), S_OK);
    c.setUp();
    c.dispatch();
    Flusher f{c.h};
    sim::pumpFrame();
    // This dispatch hands over the frame alone. The request made in its callback has been queued
    // by the time it returns, so data is still 0 and the second dispatch delivers the answer.
    ASSERT_EQ(SimConnect_CallDispatch(c.h, &flushOnFrame, &f), S_OK);
    EXPECT_EQ(f.frames, 1);
    EXPECT_EQ(f.data, 0);
    ASSERT_EQ(SimConnect_CallDispatch(c.h, &flushOnFrame, &f), S_OK);
    EXPECT_EQ(f.data, 1);
}
