// Static parking against the stand-ins: a 60-stand airport with learned options, parked traffic
// served by the RealTraffic stand-in, the real simulator-link thread and the stand-in simulator.
// The traffic cycle runs as the main loop runs it; the statics appear on their stands, a renewal
// half an hour later replaces those whose options ended, and remove-all empties the simulator.
#include <map>
#include <set>
#include <thread>

#include "platform/simconnect/sim_control.h"
#include "shell/ui_commands.h"
#include "simlink/sim_client.h"
#include "simlink/sim_queues.h"
#include "tests/parking/parked_traffic_reply_fixture.h"
#include "tests/support/simlink_session.h"

namespace {

using nlohmann::json;
using namespace std::chrono_literals;

const std::string kTitle = "Scenario Boeing 737-800 KLM";
constexpr int kSlot = 20;
constexpr int kReservedStand = 5;

// The stand-in hands out one message a dispatch: frames only while the link keeps up.
bool lf_linkKeepsUp()
{
    const auto open = simstandin::openConnections();
    return open.empty() || open.front().waitingMessages < 4;
}

class StaticScenarioThreads : public ParkedReplyTest {
protected:
    void SetUp() override
    {
        ParkedReplyTest::SetUp();
        // A wall clock just past a half-hour, so that the ages of the parked traffic stay as served
        // while the link's waits move it on.
        m_clock.setWall((gf_unixNow() / 1800) * 1800 + 60);
        m_clock.setOnSleep([] { std::this_thread::yield(); });
        tvnk_test::simLinkSetUp();
        simstandin::addInstalledTitle({kTitle, "B738"});
        // The user stands at the airport, 1 km west of the stands: the simulator reports the
        // objects around the user only.
        simstandin::UserAircraft user = simstandin::userAircraft();
        user.lat = 52.0;
        user.lon = 3.985;
        simstandin::setUserAircraft(user);
        tvnk_test::buildLiveryCatalogue({{"KLM", "B738", kTitle}});
        tvnk_test::finishLiveryIndex();
        MAX_FIT.setValue(47);
        parking_percentage.setValue(100);
        g_weekTime = gf_makeWeekTime(1, kSlot);
        {
            std::lock_guard lock(g_parkAirportMutex);
            g_reservedStand = fmt::format("S{}", kReservedStand);
        }
        m_link = std::jthread([](std::stop_token stop) { SimClient(stop); });
        m_frames = std::jthread([](std::stop_token stop) {
            while (!stop.stop_requested()) {
                if (lf_linkKeepsUp())
                    simstandin::pumpFrame();
                std::this_thread::yield();
            }
        });
    }
    void TearDown() override
    {
        m_frames.request_stop();
        m_frames.join();
        m_link.request_stop();
        m_link.join();
        m_clock.setOnSleep({});
        tvnk_test::simLinkTearDown();
        gf_resetTraffic();
        ParkedReplyTest::TearDown();
    }

    // Stands 1..20 hold options of KLM Boeings: the odd stands' first option ends with the
    // current half-hour and a second one follows, the even stands' runs on. Stands 41..46 get
    // parked traffic.
    static void airport()
    {
        tvnk_test::SyntheticAirport a;
        a.stands = 60;
        a.headingRad = 1.0;
        tvnk_test::buildSyntheticAirport(a);
        for (int s = 1; s <= 20; ++s) {
            if (s % 2 == 1) {
                option(s, fmt::format("KLM{}", s), "", 1, {kSlot - 2, kSlot - 1, kSlot});
                option(s, fmt::format("KLN{}", s), "", 1, {kSlot + 1, kSlot + 2});
            } else {
                option(s, fmt::format("KLM{}", s), "", 1, {kSlot - 2, kSlot - 1, kSlot, kSlot + 1, kSlot + 2});
            }
        }
    }
    json parkedTraffic(const std::string& callsign41, int age41)
    {
        json data = json::object();
        data["480029"] = record(near(41), "S41", callsign41, age41);
        for (int s = 42; s <= 46; ++s)
            data[fmt::format("4800{:02x}", s)] = record(near(s), fmt::format("S{}", s), fmt::format("KLM{}", 2000 + s),
                                                        s - 41);
        return data;
    }

    // Runs traffic cycles until the condition holds (false after a generous real bound), checking
    // that a static is placed only in a creation slot, one at a time. A cycle waits while the
    // link lags behind, as the main loop's 10 ms do.
    bool cyclesUntil(const std::function<bool()>& done)
    {
        const auto until = std::chrono::steady_clock::now() + 30s;
        while (!done()) {
            if (std::chrono::steady_clock::now() > until)
                return false;
            if (!lf_linkKeepsUp()) {
                std::this_thread::yield();
                continue;
            }
            const int32_t n = g_cycleCount;
            const size_t before = g_staticCandidates.size();
            gf_trafficCycle();
            const size_t after = g_staticCandidates.size();
            if (after != before) {
                EXPECT_EQ(n % 50, 0) << "placed outside a creation slot at cycle " << n;
                EXPECT_EQ(before - after, 1U) << "cycle " << n;
            }
            std::this_thread::yield();
        }
        return true;
    }
    static bool allStaticsInSim()
    {
        return g_staticCandidates.empty() && g_staticCreateQueue.empty() && g_removeQueue.empty() &&
               std::all_of(g_staticActs.begin(), g_staticActs.end(), [](const StaticAct& a) { return a.status == InSim; });
    }
    // The stand-in's objects shown as statics, by stand number; each on a stand's position and
    // heading, with the installed title, one a stand.
    static std::map<int32_t, simstandin::ObjectInfo> staticObjects()
    {
        std::map<int32_t, simstandin::ObjectInfo> byStand;
        for (const simstandin::ObjectInfo& o : simstandin::objects()) {
            if (o.isUser || o.atcId.empty() || o.atcId.back() != '*')
                continue;
            const Parkpos* stand = nullptr;
            for (const Parkpos& p : g_parkposList)
                if (gf_distanceNm({p.latitude, p.longitude}, {o.lat, o.lon}) < 0.1 / 1852)
                    stand = &p;
            EXPECT_NE(stand, nullptr) << o.atcId << " stands on no stand";
            if (stand == nullptr)
                continue;
            EXPECT_NEAR(o.heading, stand->heading, 1e-6) << o.atcId;
            EXPECT_EQ(o.title, kTitle) << o.atcId;
            EXPECT_TRUE(byStand.emplace(stand->number, o).second) << "two statics on " << stand->id;
        }
        return byStand;
    }

    // What the engine and the simulator hold, for a failure's message.
    static std::string state()
    {
        std::string text = fmt::format("{} candidates, {} queued creations, {} queued removals, statics:",
                                       g_staticCandidates.size(), g_staticCreateQueue.size(), g_removeQueue.size());
        for (const StaticAct& a : g_staticActs)
            text += fmt::format(" {}={}", a.identity.callsign, a.status);
        text += fmt::format("; {} objects in the simulator\n", simstandin::objects().size());
        return text;
    }

    std::jthread m_link, m_frames;
};

TEST_F(StaticScenarioThreads, StaticsArePlacedRenewedAndRemovedInTheSimulator)
{
    airport();
    option(kReservedStand, "KLM99", "", 1, {kSlot});  // would be chosen if the stand were free
    ASSERT_TRUE(tvnk_test::waitFor([] { return g_flightRunning.load() == 1; }));
    serve(parkedTraffic("KLM2041", 2));
    lf_computeStaticParking();
    EXPECT_TRUE(g_staticParkingActive.load());
    ASSERT_EQ(g_staticCandidates.size(), 25U);  // 19 option stands and 6 parked aircraft

    ASSERT_TRUE(cyclesUntil([] { return g_staticActs.size() == 25 && allStaticsInSim(); })) << state() << logText();
    std::map<int32_t, simstandin::ObjectInfo> first = staticObjects();
    std::set<int32_t> expected;
    for (int s = 1; s <= 20; ++s)
        if (s != kReservedStand)
            expected.insert(s);
    for (int s = 41; s <= 46; ++s)
        expected.insert(s);
    std::set<int32_t> placed;
    for (const auto& [stand, o] : first)
        placed.insert(stand);
    EXPECT_EQ(placed, expected);
    EXPECT_EQ(first.at(1).atcId, "KLM1*");
    EXPECT_EQ(first.at(41).atcId, "KLM2041*");
    lf_updateCounters();
    EXPECT_EQ(g_mainWindow.parkedStaticCount.load(), 25);

    // The next half-hour: the odd stands' options have ended, stand 41 has a newer aircraft.
    m_clock.advance(30min);
    g_weekTime = gf_makeWeekTime(1, kSlot + 1);
    serve(parkedTraffic("KLM3041", 0));
    gf_parkingAdjustments(false);
    EXPECT_TRUE(logHas("Parking adjustments: 10 to be removed, 10 to be added")) << logText();
    ASSERT_TRUE(cyclesUntil([] {
        return allStaticsInSim() && g_staticActs.size() == 25 && staticObjects().size() == 25;
    })) << state() << logText();
    const std::map<int32_t, simstandin::ObjectInfo> second = staticObjects();
    for (const auto& [stand, o] : second) {
        if (stand <= 20 && stand % 2 == 1) {
            EXPECT_EQ(o.atcId, fmt::format("KLN{}*", stand));
            EXPECT_NE(o.id, first.at(stand).id);
        } else if (stand == 41) {
            EXPECT_EQ(o.atcId, "KLM3041*");
            EXPECT_NE(o.id, first.at(stand).id);
        } else {
            EXPECT_EQ(o.id, first.at(stand).id) << "stand " << stand << " keeps its aircraft";
        }
    }
    EXPECT_EQ(second.size(), first.size());
    lf_updateCounters();
    EXPECT_EQ(g_mainWindow.parkedStaticCount.load(), 25);

    gf_removeAllStatics();
    ASSERT_TRUE(cyclesUntil([] { return g_staticActs.empty() && staticObjects().empty(); })) << state() << logText();
    lf_updateCounters();
    EXPECT_EQ(g_mainWindow.parkedStaticCount.load(), 0);
}

}  // namespace
