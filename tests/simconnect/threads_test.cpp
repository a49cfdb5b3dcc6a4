// Calls from several threads at once: requests, creations and frames while one thread dispatches.
#include "tests/simconnect/tiny_client.h"

#include <atomic>
#include <thread>

using namespace tinyclient;
namespace sim = simstandin;

using SimConnectThreads = StandIn;

namespace {
// Runs requests, creations and frames from their own threads while a single thread dispatches, and
// checks that no message is lost or doubled and that callbacks run on the dispatching thread. The
// callback counts messages by kind into a shared record. Its counters are atomic because the test
// thread reads them, and the thread id is written by the dispatching thread before its first
// dispatch.
struct Seen {
    std::thread::id dispatcher;
    std::atomic<int> wrongThread{0};
    std::atomic<int> data{0}, added{0}, frames{0};
};

void count(SIMCONNECT_RECV* p, DWORD, void* ctx) {
    auto* seen = static_cast<Seen*>(ctx);
    if (std::this_thread::get_id() != seen->dispatcher) ++seen->wrongThread;
    if (p->dwID == SIMCONNECT_RECV_ID_SIMOBJECT_DATA) ++seen->data;
    if (p->dwID == SIMCONNECT_RECV_ID_EVENT_OBJECT_ADDREMOVE) ++seen->added;
    if (p->dwID == SIMCONNECT_RECV_ID_EVENT_FRAME) ++seen->frames;
}
}  // namespace

TEST_F(SimConnectThreads, CallsFromSeveralThreadsWhileOneDispatches) {
    sim::addInstalledTitle({"Liner", "A320"});
    Client c;
    ASSERT_EQ(c.open(), S_OK);
    c.setUp();
    // Clears the messages of the set-up so that the counts below start from nothing.
    c.dispatch();
    constexpr int kRequests = 300, kCreations = 50, kFrames = 200;
    std::atomic<bool> producersDone{false};
    Seen seen;
    // The first loop runs while messages are still being produced, the second takes out what is
    // left in the queue.
    std::thread dispatcher([&] {
        seen.dispatcher = std::this_thread::get_id();
        while (!producersDone.load()) SimConnect_CallDispatch(c.h, &count, &seen);
        while (sim::connection(c.number())->waitingMessages > 0) SimConnect_CallDispatch(c.h, &count, &seen);
    });
    std::thread requester([&] {
        for (int i = 0; i < kRequests; ++i)
            EXPECT_EQ(SimConnect_RequestDataOnSimObject(c.h, 109, 403, 0, SIMCONNECT_PERIOD_ONCE, 0, 0, 0, 0), S_OK);
    });
    std::thread creator([&] {
        for (int i = 0; i < kCreations; ++i) {
            EXPECT_EQ(SimConnect_AICreateNonATCAircraft(c.h, "Liner", "T", groundAt(0, 0), 104), S_OK);
            DWORD id = 0;
            // Only the return code is checked, as the requesting thread may send a packet between
            // the creation and this call.
            EXPECT_EQ(SimConnect_GetLastSentPacketID(c.h, &id), S_OK);
        }
    });
    std::thread framer([&] {
        for (int i = 0; i < kFrames; ++i) {
            sim::pumpFrame();
            (void)sim::openConnections();
        }
    });
    requester.join();
    creator.join();
    framer.join();
    // Set only after the three producers have been joined. Set earlier, the dispatcher could find
    // the queue empty and leave while messages were still to come.
    producersDone = true;
    dispatcher.join();
    EXPECT_EQ(seen.wrongThread.load(), 0);
    EXPECT_EQ(seen.data.load(), kRequests);
    EXPECT_EQ(seen.added.load(), kCreations);
    EXPECT_EQ(seen.frames.load(), kFrames);
    EXPECT_EQ(sim::aiObjectIds().size(), static_cast<std::size_t>(kCreations));
}

TEST_F(SimConnectThreads, WaitUntilDeliveredSeesADispatchingClientCatchUp) {
    Client c;
    ASSERT_EQ(c.open(), S_OK);
    c.setUp();
    Seen seen;
    std::atomic<bool> stop{false};
    std::thread client([&] {
        seen.dispatcher = std::this_thread::get_id();
        while (!stop.load()) {
            SimConnect_CallDispatch(c.h, &count, &seen);
            std::this_thread::yield();
        }
    });
    for (int round = 1; round <= 20; ++round) {
        sim::pumpFrame();
        ASSERT_EQ(SimConnect_RequestDataOnSimObject(c.h, 109, 403, 0, SIMCONNECT_PERIOD_ONCE, 0, 0, 0, 0), S_OK);
        ASSERT_TRUE(sim::waitUntilDelivered(c.number(), 10.0));
        // Holds only if the wait covers the callbacks themselves and not just an empty queue:
        // after round 5 exactly five frames and five replies must have been counted.
        EXPECT_EQ(seen.frames.load(), round);
        EXPECT_EQ(seen.data.load(), round);
    }
    stop = true;
    client.join();
    // An unknown connection number gives false.
    EXPECT_FALSE(sim::waitUntilDelivered(9999, 0.01));
}
