// The engine's queue writers on their threads while the link's thread flushes on every frame.

#include <chrono>
#include <thread>

#include "foundation/clock.h"
#include "simlink/sim_client.h"
#include "simlink/sim_ids.h"
#include "simlink/user_aircraft.h"
#include "simlink_fixture.h"
#include "traffic/traffic.h"

using namespace std::chrono_literals;

namespace {

// Bounds each wait separately, so a stalled thread fails the test instead of hanging it.
constexpr auto k_bound = 60s;

using SimLinkThreads = SimLinkTest;

// The simulator hands out one message a dispatch: the test adds work only while the
// link keeps up, as a simulator's frames and the engine's requests do.
bool lf_linkKeepsUp()
{
    // No open connection counts as keeping up, so frames already run while the link is still
    // connecting. With a connection, work is added at up to three waiting messages and held back
    // from four.
    const auto open = simstandin::openConnections();
    return open.empty() || open.front().waitingMessages < 4;
}

}  // namespace

TEST_F(SimLinkThreads, QueueWritersAndTheFrameFlushAtTheSameTime)
{
    zor::FakeClock clock;
    zor::ScopedClock scoped(clock);
    // Sleeping on the fake clock only yields, so the link's loop does not wait in real time.
    clock.setOnSleep([] { std::this_thread::yield(); });
    simstandin::UserAircraft user = simstandin::userAircraft();
    user.lat = 50.0;
    user.lon = 8.5;
    simstandin::setUserAircraft(user);

    std::jthread link([](std::stop_token stop) { SimClient(stop); });
    std::jthread frames([](std::stop_token stop) {
        while (!stop.stop_requested()) {
            if (lf_linkKeepsUp())
                simstandin::pumpFrame();
            std::this_thread::yield();
        }
    });
    ASSERT_TRUE(waitFor([] { return g_flightRunning.load() == 1; }, k_bound));
    // The request is sent again on each poll, until a reply has set the user's object id.
    ASSERT_TRUE(waitFor([] {
        gf_requestUserAircraft();
        return g_userObjectId.load() == 1;
    }, k_bound));

    gf_queueCreation(makeCreateRequest(20001, "MT1"));
    int32_t object = 0;
    ASSERT_TRUE(waitFor([&] {
        if (lf_linkKeepsUp()) {
            // This lock ends with the block, before g_simMsgMutex is taken, so the test does not
            // hold both mutexes at once and sets no lock order between them.
            std::lock_guard lock(g_simConnectMutex);
            gf_requestAcInRange(20000);
        }
        std::lock_guard lock(g_simMsgMutex);
        for (const SimMsg& m : g_simMsgs)
            if (m.type == SimMsgLiveCreated)
                object = m.objectId;
        return object != 0;
    }, k_bound));

    constexpr int kEvents = 400;
    constexpr int kCycles = 400;
    // The value alternates between 0 and 1, and the final count expects all 400 events, so equal
    // or superseded requests may not be merged.
    std::thread lights([&] {
        for (int i = 0; i < kEvents; ++i)
            gf_queueNavLights(object, i & 1);
    });
    std::thread cabin([&] {
        for (int i = 0; i < kEvents; ++i)
            gf_queueCabinLights(object, i & 1);
    });
    std::thread engine([&] {  // the engine's position step: fill back, swap at the end of the cycle
        for (int i = 1; i <= kCycles; ++i) {
            PosUpdate p;
            p.lat = 50.0 + i * 1e-5;
            p.lon = 8.5;
            p.objectId = static_cast<uint32_t>(object);
            g_positionBack->push_back(p);
            // The back buffer is filled without the lock because this thread is its only writer;
            // the swap needs it because the link reads the front. Clearing after the swap drops
            // positions of the former front that were not sent, so only the last cycle's position
            // is certain to go out.
            std::lock_guard lock(g_simConnectMutex);
            std::swap(g_positionBack, g_positionFront);
            g_positionBack->clear();
        }
    });
    lights.join();
    cabin.join();
    engine.join();
    // Frames must still be running here, as the queues are flushed on a frame.
    ASSERT_TRUE(waitFor([] {
        std::lock_guard lock(g_simConnectMutex);
        return g_simClientEvents.empty() && g_positionFront->empty();
    }, k_bound));
    // The pump stops before the link, and both are joined before the object is read, so nothing
    // changes it during the checks.
    frames.request_stop();
    frames.join();
    link.request_stop();
    link.join();

    const auto info = simstandin::object(static_cast<uint32_t>(object));
    ASSERT_TRUE(info);
    int nav = 0, cabinEvents = 0;
    for (const auto& e : info->events) {
        nav += e.eventId == EVT_NAV_LIGHTS;
        cabinEvents += e.eventId == EVT_CABIN_LIGHTS;
    }
    EXPECT_EQ(nav, kEvents);
    EXPECT_EQ(cabinEvents, kEvents);
    // The last cycle gives 50.0 + 400 * 0.00001 = 50.004. The one before gives 50.00399, which is
    // far outside the tolerance.
    EXPECT_NEAR(info->lat, 50.0 + kCycles * 1e-5, 1e-9);  // the newest position went out last
}
