// The aircraft around the user: helicopters beside airplanes, tail numbers as the
// simulator keeps them, the radius limit, and a poll that takes every waiting message.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stop_token>

#include "foundation/clock.h"
#include "simlink/sim_client.h"
#include "simlink/sim_ids.h"
#include "simlink/sim_link_internal.h"
#include "simlink_fixture.h"
#include "traffic/traffic.h"

using namespace std::chrono_literals;

namespace {

const std::string kRotorTitle = "Test Rotor Red";

class SimLinkInRange : public SimLinkTest {
protected:
    void SetUp() override
    {
        SimLinkTest::SetUp();
        simstandin::addInstalledTitle({kRotorTitle, "EC35", SIMCONNECT_SIMOBJECT_TYPE_HELICOPTER, 4.0, 0.0});
        connect();
        dispatch();
        placeUser(50.0, 8.5);
        takeMsgs();
    }
    void requestInRange(int32_t radiusMetres = 20000)
    {
        std::lock_guard lock(g_simConnectMutex);
        ASSERT_EQ(gf_requestAcInRange(radiusMetres), S_OK);
    }
    // Sends the creation and lets the simulator announce it; the object id, 0 when none.
    uint32_t send(const CreateRequest& request)
    {
        const auto before = simstandin::aiObjectIds();
        gf_queueCreation(request);
        frame();
        for (uint32_t id : simstandin::aiObjectIds())
            if (std::find(before.begin(), before.end(), id) == before.end())
                return id;
        return 0;
    }
    static std::vector<SimMsg> ofType(const std::vector<SimMsg>& msgs, int32_t type)
    {
        std::vector<SimMsg> out;
        std::copy_if(msgs.begin(), msgs.end(), std::back_inserter(out), [&](const SimMsg& m) { return m.type == type; });
        return out;
    }
};

}  // namespace

TEST_F(SimLinkInRange, AnAiHelicopterGoesTheWholeRoadWhicheverTypeTheSimulatorReports)
{
    for (bool asAircraft : {false, true}) {
        SCOPED_TRACE(asAircraft ? "reported as aircraft" : "reported as helicopter");
        simstandin::Switches sw;
        sw.helicoptersAsAircraft = asAircraft;
        simstandin::setSwitches(sw);
        const int32_t act = asAircraft ? 0x3C0002 : 0x3C0001;
        CreateRequest request = makeCreateRequest(act, asAircraft ? "DHROT2" : "DHROT1", 50.01, 8.51);
        request.liveryTitle = kRotorTitle;
        const uint32_t id = send(request);
        ASSERT_NE(id, 0u);
        EXPECT_EQ(g_newObjectIds, std::vector<uint32_t>{id});

        requestInRange();
        dispatch();
        EXPECT_TRUE(g_newObjectIds.empty());
        EXPECT_TRUE(g_sentPackets.empty());
        auto created = ofType(takeMsgs(), SimMsgLiveCreated);
        ASSERT_EQ(created.size(), 1u);
        EXPECT_EQ(created[0].objectId, static_cast<int32_t>(id));
        EXPECT_EQ(created[0].actId, act);
        EXPECT_TRUE(simstandin::object(id)->released);

        PosUpdate p;
        p.lat = 50.02;
        p.lon = 8.52;
        p.altitude = 900.0;
        p.objectId = id;
        {
            std::lock_guard lock(g_simConnectMutex);
            g_positionFront->push_back(p);
        }
        frame();
        const auto moved = simstandin::object(id);
        EXPECT_TRUE(moved->freezeLatLon && moved->freezeAltitude && moved->freezeAttitude);
        EXPECT_DOUBLE_EQ(moved->lat, 50.02);
        EXPECT_DOUBLE_EQ(moved->altitude, 900.0);

        gf_queueRemoval(static_cast<int32_t>(id));
        frame();
        EXPECT_TRUE(simstandin::object(id)->removed);
        const auto removed = ofType(takeMsgs(), SimMsgObjectRemoved);
        ASSERT_EQ(removed.size(), 1u);  // the act learns its object is gone
        EXPECT_EQ(removed[0].objectId, static_cast<int32_t>(id));
        EXPECT_TRUE(g_sentPackets.empty());
        EXPECT_TRUE(g_newObjectIds.empty());
    }
}

TEST_F(SimLinkInRange, CallsignsMatchOnTheTwelveCharactersTheSimulatorKeeps)
{
    // The last two differ only past the twelfth character: each act still gets one of their objects.
    const std::vector<std::string> callsigns = {"ABCDEFGHIJKL", "ABCDEFGHIJKLM", "ZYXWVUTSRQPONA", "ZYXWVUTSRQPONB"};
    std::vector<uint32_t> ids;
    for (size_t i = 0; i < callsigns.size(); ++i) {
        ids.push_back(send(makeCreateRequest(static_cast<int32_t>(0x400000 + i), callsigns[i])));
        ASSERT_NE(ids.back(), 0u);
    }
    EXPECT_EQ(simstandin::object(ids[1])->atcId, "ABCDEFGHIJKL");
    requestInRange();
    dispatch();
    const auto created = ofType(takeMsgs(), SimMsgLiveCreated);
    ASSERT_EQ(created.size(), callsigns.size());
    std::vector<std::pair<int32_t, uint32_t>> acts;
    for (const SimMsg& m : created)
        acts.emplace_back(m.actId - 0x400000, static_cast<uint32_t>(m.objectId));
    std::sort(acts.begin(), acts.end());
    ASSERT_EQ(acts.size(), 4u);
    EXPECT_EQ(acts[0], std::make_pair(0, ids[0]));
    EXPECT_EQ(acts[1], std::make_pair(1, ids[1]));
    EXPECT_EQ(acts[2].first, 2);
    EXPECT_EQ(acts[3].first, 3);
    EXPECT_TRUE((acts[2].second == ids[2] && acts[3].second == ids[3]) ||
                (acts[2].second == ids[3] && acts[3].second == ids[2]));
    EXPECT_TRUE(g_sentPackets.empty());
    EXPECT_FALSE(logHas("just created, but not by"));
}

TEST_F(SimLinkInRange, TheRadiusIsHeldWithinTheSimulatorsLimit)
{
    simstandin::ForeignAircraft far;
    far.atcId = "FAR1";
    far.lat = 51.7;  // about 189 km north
    far.lon = 8.5;
    far.onGround = true;
    const uint32_t farId = simstandin::addAircraft(far);
    simstandin::ForeignAircraft heli = far;
    heli.atcId = "HELI1";
    heli.lat = 50.05;
    heli.type = SIMCONNECT_SIMOBJECT_TYPE_HELICOPTER;
    const uint32_t heliId = simstandin::addAircraft(heli);
    dispatch();
    requestInRange(k_maxInRangeRadiusMetres);  // the first reply finds them new, not created by the program
    dispatch();
    takeMsgs();

    struct Case {
        int32_t radius;
        std::vector<uint32_t> groundData;
    } cases[] = {
        {200 * 1852 + 10000, {farId, heliId}},  // a traffic radius of 200 nm asks 380 400 m
        {10000, {heliId}},
        {-1, {}},
    };
    for (const Case& k : cases) {
        requestInRange(k.radius);
        dispatch();
        std::vector<uint32_t> got;
        for (const SimMsg& m : ofType(takeMsgs(), SimMsgGroundData))
            got.push_back(static_cast<uint32_t>(m.objectId));
        EXPECT_EQ(got, k.groundData) << k.radius;
    }
    EXPECT_FALSE(logHas("SIMCON EXCEP"));
}

TEST_F(SimLinkInRange, ANewObjectNoReplyListsIsAskedForByIdWhileACreationWaits)
{
    // The user at 50.0 N; the request's radius is 20 km, so 50.5 N (about 56 km) lies outside it.
    struct Case {
        const char* name;
        int32_t act;       // 0: an aircraft the simulator added, no creation of the program
        double lat;
        bool creationWaits;  // another creation of the program is still unmatched
        int32_t created;   // SimMsg type expected, -1: none
        bool asked;        // the link asked for the object by its id
        bool unknownWarned;
    } cases[] = {
        {"live act within the radius", 0x4B0001, 50.01, false, SimMsgLiveCreated, false, false},
        {"live act outside the radius", 0x4B0002, 50.5, false, SimMsgLiveCreated, true, false},
        {"static act outside the radius", 42, 50.5, false, SimMsgStaticCreated, true, false},
        {"foreign aircraft outside, nothing waits", 0, 50.5, false, -1, false, false},
        {"foreign aircraft outside, a creation waits", 0, 50.5, true, -1, true, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        uint32_t id = 0;
        if (k.act != 0) {
            id = send(makeCreateRequest(k.act, "PHX" + std::to_string(k.act), k.lat));
        } else {
            if (k.creationWaits)  // its object is refused: only its packet stays
                g_sentPackets.push_back({0, 0x4B00FF, "WAITING1"});
            simstandin::ForeignAircraft foreign;
            foreign.atcId = "OTHER1";
            foreign.lat = k.lat;
            foreign.lon = 8.5;
            foreign.onGround = true;
            id = simstandin::addAircraft(foreign);
        }
        ASSERT_NE(id, 0u);
        dispatch();  // ObjectAdded
        const unsigned asksBefore = simstandin::callCount(simstandin::Call::RequestDataOnSimObject);
        requestInRange();
        dispatch();  // the reply and, after its last entry, the ask
        dispatch();  // the ask's reply
        const unsigned asks = simstandin::callCount(simstandin::Call::RequestDataOnSimObject) - asksBefore;
        EXPECT_EQ(asks, k.asked ? 1u : 0u);

        const auto msgs = takeMsgs();
        const auto live = ofType(msgs, SimMsgLiveCreated);
        const auto statics = ofType(msgs, SimMsgStaticCreated);
        const auto& created = k.created == SimMsgStaticCreated ? statics : live;
        if (k.created < 0) {
            EXPECT_TRUE(live.empty() && statics.empty());
        } else {
            EXPECT_EQ(live.size() + statics.size(), 1u);
            ASSERT_EQ(created.size(), 1u);
            EXPECT_EQ(created[0].objectId, static_cast<int32_t>(id));
            EXPECT_EQ(created[0].actId, k.act);
            EXPECT_TRUE(simstandin::object(id)->released);
        }
        EXPECT_EQ(logHas("\"OTHER1\" unknown"), k.unknownWarned);
        const bool stillNew = std::find(g_newObjectIds.begin(), g_newObjectIds.end(), id) != g_newObjectIds.end();
        EXPECT_EQ(stillNew, k.act == 0 && !k.asked);  // a foreign one far out waits as before
        EXPECT_TRUE(g_askedObjectIds.empty());

        // A second round asks nothing again and matches nothing twice.
        const unsigned asksAfter = simstandin::callCount(simstandin::Call::RequestDataOnSimObject);
        requestInRange();
        dispatch();
        dispatch();
        EXPECT_EQ(simstandin::callCount(simstandin::Call::RequestDataOnSimObject), asksAfter);
        EXPECT_TRUE(ofType(takeMsgs(), k.created < 0 ? SimMsgLiveCreated : k.created).empty());
        EXPECT_FALSE(logHas("SIMCON EXCEP"));
        g_sentPackets.clear();
        g_newObjectIds.clear();
    }
}

namespace {

// The link's own thread on a virtual clock: 500 aircraft in range, frames at 60 per
// second, the engine's request every second, over 10 s after 1 s of start-up.
struct PollingFigures {
    size_t framesFlushed = 0;
    size_t maxWaitingAtFrame = 0;   // messages waiting when a frame is added
    size_t maxWaitingAtRequest = 0; // what is left of the last second when the next request goes out
    double maxDelayFrames = 0;      // frame period = 1/60 s
    size_t delayedFrames = 0;       // flushed more than one frame period after the frame
};

PollingFigures lf_pollFor10Seconds(bool allMessagesPerDispatch)
{
    simstandin::UserAircraft user = simstandin::userAircraft();
    user.lat = 50.0;
    user.lon = 8.5;
    simstandin::setUserAircraft(user);
    simstandin::Switches sw;
    sw.allMessagesPerDispatch = allMessagesPerDispatch;
    simstandin::setSwitches(sw);
    std::vector<uint32_t> aircraft;
    for (int i = 0; i < 500; ++i) {
        simstandin::ForeignAircraft a;
        a.atcId = "AC" + std::to_string(i);
        a.lat = 50.0 + 0.001 * (i % 50);
        a.lon = 8.5 + 0.001 * (i / 50);
        a.onGround = true;
        aircraft.push_back(simstandin::addAircraft(a));
    }
    const uint32_t tagged = aircraft.front();  // its airspeed carries the number of the last frame flushed

    zor::FakeClock clock;
    zor::ScopedClock scoped(clock);
    const auto start = clock.steadyNow();
    const auto framePeriod = std::chrono::duration_cast<zor::Clock::Duration>(std::chrono::duration<double>(1.0 / 60));
    auto nextFrame = start + 1s;
    auto nextRequest = start + 1s;
    const auto end = start + 11s;
    std::vector<zor::Clock::SteadyTime> pumped;
    size_t flushed = 0;
    PollingFigures f;
    std::stop_source stop;
    auto waiting = [] {
        const auto open = simstandin::openConnections();
        return open.empty() ? size_t{0} : open.front().waitingMessages;
    };
    clock.setOnSleep([&] {
        const auto now = clock.steadyNow();
        const auto tag = simstandin::object(tagged);
        const auto last = static_cast<size_t>(std::lround(tag->airspeed));
        for (; flushed < last; ++flushed) {
            const double delay = std::chrono::duration<double>(now - pumped[flushed]).count() * 60.0;
            f.maxDelayFrames = std::max(f.maxDelayFrames, delay);
            if (delay > 1.0)
                ++f.delayedFrames;
        }
        if (now >= end) {
            stop.request_stop();
            return;
        }
        if (now >= nextRequest) {
            f.maxWaitingAtRequest = std::max(f.maxWaitingAtRequest, waiting());
            std::lock_guard lock(g_simConnectMutex);
            EXPECT_EQ(gf_requestAcInRange(20000), S_OK);
            nextRequest += 1s;
        }
        if (now >= nextFrame) {
            f.maxWaitingAtFrame = std::max(f.maxWaitingAtFrame, waiting());
            pumped.push_back(now);
            PosUpdate p;
            p.lat = tag->lat;
            p.lon = tag->lon;
            p.altitude = tag->altitude;
            p.airspeed = static_cast<double>(pumped.size());
            p.objectId = tagged;
            {
                std::lock_guard lock(g_simConnectMutex);
                g_positionFront->push_back(p);
            }
            simstandin::pumpFrame(60.0F);
            nextFrame += framePeriod;
        }
        std::lock_guard lock(g_simMsgMutex);
        g_simMsgs.clear();  // 500 ground data a second nobody takes
    });
    SimClient(stop.get_token());
    clock.setOnSleep({});
    f.framesFlushed = flushed;
    return f;
}

}  // namespace

// The figures (virtual time, so the same on every machine): 500 aircraft answer each
// second's by-type request with 501 replies. Whether the simulator hands out one message
// a call or all that wait, a poll of the link takes them all, so every one of the 600
// frames is flushed within a frame period (0.06 at most) and at most two messages wait
// when a frame comes. Taken one a millisecond, the replies held each frame behind them
// for up to 30 frame periods.
using SimLinkPolling = SimLinkTest;

TEST_F(SimLinkPolling, APollTakesEveryWaitingMessageSoFiveHundredAircraftNeverHoldUpAFlush)
{
    struct Case {
        bool allMessages;
        double maxDelayFrames;
        size_t maxDelayed;
    } cases[] = {{false, 1.0, 0}, {true, 1.0, 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.allMessages ? "every message a dispatch" : "one message a dispatch");
        const PollingFigures f = lf_pollFor10Seconds(k.allMessages);
        EXPECT_EQ(f.framesFlushed, 600u);
        EXPECT_EQ(f.maxWaitingAtRequest, 0u);
        EXPECT_LE(f.maxWaitingAtFrame, 2u);
        EXPECT_LE(f.maxDelayFrames, k.maxDelayFrames);
        EXPECT_LE(f.delayedFrames, k.maxDelayed);
        std::printf("all messages %d: %zu frames flushed, at most %zu waiting at a frame, %zu at a request, "
                    "flush delay at most %.2f frames, %zu frames delayed more than one frame\n",
                    k.allMessages, f.framesFlushed, f.maxWaitingAtFrame, f.maxWaitingAtRequest, f.maxDelayFrames,
                    f.delayedFrames);
        simstandin::reset();
        gf_resetSimLink();
        gf_initSimConnectQueues(5);
    }
}
