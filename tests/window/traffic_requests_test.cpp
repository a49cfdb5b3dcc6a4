// What the window hands to the main loop and the counters it reads from the act lists.
#include <algorithm>
#include "shell/ui_commands.h"
#include "shell/ui_display_model.h"
#include "shell/ui_edit_boxes.h"
#include "shell/app_main_loop.h"
#include "tests/window/window_fixture.h"
#include "foundation/settings_catalogue.h"
#include "simlink/sim_queues.h"
#include "traffic/traffic.h"

namespace {

// The traffic lists and queues are globals that outlive a test, so they are emptied both before
// and after each one. The helpers append acts directly, without a simulator; a test then plays the
// UI thread and the main loop in turn on its own thread.
class TrafficRequests : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        lf_clearTraffic();
    }
    void TearDown() override
    {
        lf_clearTraffic();
        WindowTest::TearDown();
    }
    static void lf_clearTraffic()
    {
        g_liveActs.clear();
        g_staticActs.clear();
        g_liveCreateQueue.clear();
        g_removeQueue.clear();
    }
    static LiveAct& lf_live(const std::string& callsign, int32_t status, int32_t phase, int32_t objectId)
    {
        LiveAct& act = g_liveActs.emplace_back();
        act.identity.callsign = callsign;
        act.status = status;
        act.phase = phase;
        act.objectId = objectId;
        return act;
    }
    static StaticAct& lf_static(int32_t status, int32_t objectId)
    {
        StaticAct& act = g_staticActs.emplace_back();
        act.status = status;
        act.objectId = objectId;
        return act;
    }
};

}  // namespace

TEST_F(TrafficRequests, CountersChangeOnlyWhenTheCountsDo)
{
    lf_live("A", InSim, Taxi, 11);
    lf_live("B", InSim, Parked, 12);
    lf_live("C", CreationRequested, New, 0);
    // A static act being removed still counts as parked, while one waiting for its creation does
    // not, so these three give 2.
    lf_static(InSim, 21);
    lf_static(Removing, 22);
    lf_static(WaitingForCreation, 0);
    // Drops what was recorded so far, so that the next read shows only what lf_updateCounters
    // caused.
    platform::headless::takeInvalidations();

    lf_updateCounters();
    EXPECT_EQ(g_mainWindow.liveCount, 1);
    EXPECT_EQ(g_mainWindow.parkedLiveCount, 1);
    EXPECT_EQ(g_mainWindow.parkedStaticCount, 2);
    // The average fits repaint the parking panel too when their figures change.
    std::vector<platform::Rect> repainted;
    // A panel may be invalidated more than once, in whatever order. Repeats are dropped and the
    // rest sorted from top to bottom, so only the set of panels matters.
    for (const platform::Rect& r : platform::headless::takeInvalidations())
        if (std::find(repainted.begin(), repainted.end(), r) == repainted.end())
            repainted.push_back(r);
    std::sort(repainted.begin(), repainted.end(), [](const platform::Rect& a, const platform::Rect& b) { return a.top < b.top; });
    EXPECT_EQ(repainted, (std::vector<platform::Rect>{infoPanelRect, parkingPanelRect}));

    lf_updateCounters();
    EXPECT_TRUE(platform::headless::takeInvalidations().empty());
}

TEST_F(TrafficRequests, TimeShiftReplacesTheTrafficOnTheMainLoop)
{
    lf_live("INSIM", InSim, Airborne, 11);
    // The id links an act to its entry in the create queue. 40001 gets an entry below and is still
    // waiting; 40002 has none, which stands for a request already sent.
    lf_live("QUEUED", CreationRequested, New, 0).id = 40001;
    lf_live("SENT", CreationRequested, New, 0).id = 40002;
    CreateRequest queued;
    queued.callsign = "QUEUED";
    queued.actId = 40001;
    g_liveCreateQueue.push_back(queued);
    lf_static(InSim, 21);

    lf_setTimeShift(60, false);
    EXPECT_EQ(g_liveActs.size(), 3U) << "the UI thread leaves the lists alone";
    EXPECT_EQ(g_liveActs[0].status, InSim);

    // Each act is handled by how far it got: INSIM is marked for removal, QUEUED disappears
    // together with its entry, and SENT has no object to remove yet, so it stays with a flag to be
    // removed once created.
    gf_serveWindowRequests();
    ASSERT_EQ(g_liveActs.size(), 2U) << "the queued creation is withdrawn with its act";
    EXPECT_EQ(g_liveActs[0].identity.callsign, "INSIM");
    EXPECT_EQ(g_liveActs[0].status, Removing);
    EXPECT_EQ(g_liveActs[1].identity.callsign, "SENT");
    EXPECT_EQ(g_liveActs[1].removeWhenCreated, 1);
    EXPECT_TRUE(g_liveCreateQueue.empty());
    EXPECT_EQ(g_staticActs[0].status, Removing);
    EXPECT_EQ(g_renewalRequest.load(), 1);
    EXPECT_EQ(g_timeShiftReplaceRequest.load(), 0);
}

// Five acts, of which two qualify: static 21 and live 12 are both parked and in the simulator. The
// others are moving, already being removed or not created yet.
TEST_F(TrafficRequests, NavLightsReachEveryParkedAircraftInTheSimulator)
{
    lf_live("TAXI", InSim, Taxi, 11);
    lf_live("PARKED", InSim, Parked, 12);
    lf_live("GOING", Removing, Parked, 13);
    lf_static(InSim, 21);
    lf_static(CreationRequested, 0);
    {
        // The lock ends with this block, so the test does not hold it during the click and the
        // serving that follow.
        std::lock_guard lock(g_simConnectMutex);
        g_simClientEvents.clear();
    }
    openWindow();
    ASSERT_TRUE(platform::headless::click(NAV_LIGHTS_WHILE_PARKED.controlId));  // default on: now off
    {
        std::lock_guard lock(g_simConnectMutex);
        EXPECT_TRUE(g_simClientEvents.empty()) << "the UI thread leaves the lists alone";
    }
    gf_serveWindowRequests();
    std::lock_guard lock(g_simConnectMutex);
    // Stops the test here when the count differs, since the next lines index both events. The
    // static aircraft comes before the live one.
    ASSERT_EQ(g_simClientEvents.size(), 2U);
    EXPECT_EQ(g_simClientEvents[0].objectId, 21U);
    EXPECT_EQ(g_simClientEvents[1].objectId, 12U);
    for (const SimClientEvent& e : g_simClientEvents) {
        EXPECT_EQ(e.data, 0);
    }
    // lf_clearTraffic does not cover this list, so the test empties it itself.
    g_simClientEvents.clear();
}
