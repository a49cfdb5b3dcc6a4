// The creation gate of waiting live acts and the first position of a creation.

#include <cmath>
#include <functional>

#include <gtest/gtest.h>

#include "foundation/clock.h"
#include "foundation/settings_catalogue.h"
#include "liveries/liveries.h"
#include "liveries/livery_matching.h"
#include "parking/parking.h"
#include "simlink/user_aircraft.h"
#include "traffic/creation_gate.h"
#include "traffic/traffic.h"
#include "traffic_fixture.h"

namespace {

// Radians in one degree. The gate gives pitch and heading in radians, while entry tracks and the
// tables here are in degrees.
constexpr double kDeg = 0.017453292519943295;
constexpr int32_t kHex = 0x4000AB;
constexpr std::string_view kTitle = "Test Airliner Blue";

PosEntry airAt(double lat, double lon, int32_t due, double altitude = 3000, double vs = 0)
{
    PosEntry e = entryAt(lat, lon, due, 250, true);
    e.altitude = altitude;
    e.verticalSpeed = vs;
    return e;
}

// Starts from a neutral state: cycle 5000, a user who is not on the ground and is over 600 nm
// away, both collision rules at their defaults and no callsign blocked, so a test need set only
// the conditions it is about. Livery matching is reset before and after, so that nothing it
// remembers passes between tests.
class Gate : public TrafficTest {
protected:
    void SetUp() override
    {
        TrafficTest::SetUp();
        g_cycleCount = 5000;
        g_userOnGround = false;
        COLLISION_USER_AIR.resetToDefault();
        COLLISION_USER_GND.resetToDefault();
        BLOCK_CALLSIGN.setValue("");
        placeUser(40, 10);  // far from everything unless a test moves the user
        gf_resetLiveryMatching();
    }
    void TearDown() override
    {
        gf_resetLiveryMatching();
        g_userOnGround = false;
        BLOCK_CALLSIGN.setValue("");
        TrafficTest::TearDown();
    }

    // A new waiting act with a livery, its entries a second apart.
    LiveAct& waiting(std::vector<PosEntry> entries, const std::string& callsign = "DLH123")
    {
        LiveAct act;
        act.buffer.assign(entries.begin(), entries.end());
        // The id follows the list size, so acts added one after another differ, and the first one
        // in an emptied list gets kHex itself. The case that puts kHex into g_givenUpIds depends
        // on this.
        act.id = kHex + static_cast<int32_t>(g_liveActs.size());
        act.identity.airline = "DLH";
        act.identity.type = "A320";
        act.identity.callsign = callsign;
        act.liveryTitle = kTitle;
        g_liveActs.push_back(act);
        return g_liveActs.back();
    }
    // Two airborne entries going north from (50, 8), the first due at 5100.
    LiveAct& waitingInAir(const std::string& callsign = "DLH123")
    {
        return waiting({airAt(50, 8, 5100), airAt(50.01, 8, 5200)}, callsign);
    }
    void placeUserFull(double lat, double lon, double altitude, double heading, double agl = 0, double speed = 0)
    {
        UserAircraft u;
        u.lat = lat;
        u.lon = lon;
        u.altitude = altitude;
        u.heading = heading;
        u.altAboveGround = agl;
        u.groundSpeed = speed;
        gf_setUserSnapshot(u);
    }
};

// Due cycles are measured against cycle 5000: a rolling act is requested up to 300 cycles ahead, a
// standing or airborne one up to 100, limits included. An act that is too early just waits and
// keeps both entries.
TEST_F(Gate, CreationWaitsForItsLeadTime)
{
    struct Case {
        const char* name;
        PosEntry front;
        int32_t cycle;
        bool created;
    } cases[] = {
        {"rolling, 301 cycles ahead", entryAt(50, 8, 5301, 10), 5000, false},
        {"rolling, 300 cycles ahead", entryAt(50, 8, 5300, 10), 5000, true},
        {"standing, 101 cycles ahead", entryAt(50, 8, 5101, 0), 5000, false},
        {"standing, 100 cycles ahead", entryAt(50, 8, 5100, 0), 5000, true},
        {"airborne, 101 cycles ahead", airAt(50, 8, 5101), 5000, false},
        {"airborne, 100 cycles ahead", airAt(50, 8, 5100), 5000, true},
    };
    for (const Case& c : cases) {
        g_liveActs.clear();
        g_cycleCount = c.cycle;
        PosEntry next = c.front;
        next.lat += 0.001;
        next.dueCycle += 100;
        LiveAct& act = waiting({c.front, next});
        lf_creationGate(act);
        EXPECT_EQ(act.status, c.created ? CreationRequested : WaitingForCreation) << c.name;
        EXPECT_FALSE(act.deleteFlag) << c.name;
        EXPECT_EQ(act.buffer.size(), 2u) << c.name;
    }
}

TEST_F(Gate, OutcomesOfTheRules)
{
    // DropsOldest means that the act stays waiting but loses its front entry, so the next try
    // starts from a later position. Dropped means that deleteFlag is set and the act is given up.
    enum Outcome { Created, Waits, DropsOldest, Dropped };
    struct Case {
        const char* name;
        // A function rather than ready data, since the loop first resets traffic and settings, and
        // the case must put its globals in place after that and before the gate runs.
        std::function<LiveAct&()> setUp;
        Outcome outcome;
    } cases[] = {
        {"a single entry is dropped", [&]() -> LiveAct& { return waiting({airAt(50, 8, 5100)}); }, Dropped},
        {"a take-off in the buffer loses its oldest entry",
         [&]() -> LiveAct& { return waiting({entryAt(50, 8, 5100, 140), airAt(50.01, 8, 5200), airAt(50.02, 8, 5300)}); },
         DropsOldest},
        {"a listed ghost is dropped",
         [&]() -> LiveAct& {
             g_ghostCallsigns.push_back("DLH123_");
             return waitingInAir("DLH123_");
         },
         Dropped},
        {"an unlisted ghost is created", [&]() -> LiveAct& { return waitingInAir("DLH123_"); }, Created},
        {"user parked, 100 m away",
         [&]() -> LiveAct& {
             g_userOnGround = true;
             // Metres become degrees of latitude through 1852 m to the nautical mile and 60 nm to
             // the degree: 100 m is about 0.0009 degrees, so the user stands at 49.9991. Together
             // with the 160 m case this brackets the limit of the ground rule.
             placeUserFull(50 - 100.0 / 1852 / 60, 8, 0, 0);
             return waiting({entryAt(50, 8, 5100, 0), entryAt(50.001, 8, 5200, 10)});
         },
         DropsOldest},
        {"user parked, 160 m away",
         [&]() -> LiveAct& {
             g_userOnGround = true;
             placeUserFull(50 - 160.0 / 1852 / 60, 8, 0, 0);
             return waiting({entryAt(50, 8, 5100, 0), entryAt(50.001, 8, 5200, 10)});
         },
         Created},
        {"user parked, 100 m away, ground rule off",
         [&]() -> LiveAct& {
             g_userOnGround = true;
             COLLISION_USER_GND.setValue(false);
             placeUserFull(50 - 100.0 / 1852 / 60, 8, 0, 0);
             return waiting({entryAt(50, 8, 5100, 0), entryAt(50.001, 8, 5200, 10)});
         },
         Created},
        {"held act while the user taxis fast",
         [&]() -> LiveAct& {
             g_userOnGround = true;
             // The user is 60 nm away, so distance cannot be the reason for the refusal. An act
             // already held stays held while the user rolls at 9; in the next case, with the user
             // at 5 and the act standing 600 m off, the hold ends.
             placeUserFull(49, 8, 0, 0, 0, 9);
             LiveAct& a = waitingInAir();
             a.userHold = 1;
             return a;
         },
         DropsOldest},
        {"held act, user slow, act far and still",
         [&]() -> LiveAct& {
             g_userOnGround = true;
             placeUserFull(50 - 600.0 / 1852 / 60, 8, 0, 0, 0, 5);
             LiveAct& a = waiting({entryAt(50, 8, 5100, 0), entryAt(50.001, 8, 5200, 0)});
             a.userHold = 1;
             return a;
         },
         Created},
        {"airborne act heading for the flying user",
         [&]() -> LiveAct& {
             // The user is 0.05 degrees, or 3 nm, north of an act flying north, and 500 ft above
             // it. The two cases after this one change the height gap to 3500 ft or put the user
             // abeam at the same 3 nm, and either change is enough for a creation.
             placeUserFull(50.05, 8, 3500, 0, 3000);
             return waitingInAir();
         },
         DropsOldest},
        {"airborne act 3500 ft below the user",
         [&]() -> LiveAct& {
             placeUserFull(50.05, 8, 6500, 0, 3000);
             return waitingInAir();
         },
         Created},
        {"airborne act passing 3 nm abeam",
         [&]() -> LiveAct& {
             // A degree of longitude shrinks with the cosine of the latitude: 3 nm at 50 degrees
             // north is 0.05 / 0.643, about 0.078 degrees.
             placeUserFull(50, 8 + 3.0 / 60 / std::cos(50 * kDeg), 3000, 0, 3000);
             return waitingInAir();
         },
         Created},
        {"air rule off",
         [&]() -> LiveAct& {
             COLLISION_USER_AIR.setValue(false);
             placeUserFull(50.05, 8, 3500, 0, 3000);
             return waitingInAir();
         },
         Created},
        {"ground act ahead of the user climbing out low",
         [&]() -> LiveAct& {
             placeUserFull(49.99, 8, 400, 0, 300);
             return waiting({entryAt(50, 8, 5100, 10), entryAt(50.001, 8, 5200, 10)});
         },
         DropsOldest},
        {"ground act ahead of the user at 1200 ft",
         [&]() -> LiveAct& {
             placeUserFull(49.99, 8, 1300, 0, 1200);
             return waiting({entryAt(50, 8, 5100, 10), entryAt(50.001, 8, 5200, 10)});
         },
         Created},
        {"more than 10 requests queued",
         [&]() -> LiveAct& {
             // Only the queue length matters, so default requests will do: 11 is refused and 10
             // still accepted. A refusal costs the act one entry, not its life.
             g_liveCreateQueue.resize(11);
             return waitingInAir();
         },
         DropsOldest},
        {"10 requests queued",
         [&]() -> LiveAct& {
             g_liveCreateQueue.resize(10);
             return waitingInAir();
         },
         Created},
        {"blocked callsign",
         [&]() -> LiveAct& {
             BLOCK_CALLSIGN.setValue("DLH123");
             return waitingInAir();
         },
         Dropped},
        {"no valid callsign", [&]() -> LiveAct& { return waitingInAir("@@@@@@@@"); }, Dropped},
        {"an unmatched code is not matched again",
         [&]() -> LiveAct& {
             // The key must match the text the gate stores itself when no livery is found,
             // trailing space included. Otherwise this act, which has a title, would be created
             // like the plain airborne one.
             g_noMatchCodes.insert("DLH A320 ");
             return waitingInAir();
         },
         Dropped},
        {"a creation never reported before",
         [&]() -> LiveAct& {
             g_givenUpIds.insert(kHex);
             return waitingInAir();
         },
         Dropped},
    };
    for (const Case& c : cases) {
        gf_resetTraffic();
        g_userOnGround = false;
        COLLISION_USER_AIR.resetToDefault();
        COLLISION_USER_GND.resetToDefault();
        BLOCK_CALLSIGN.setValue("");
        placeUser(40, 10);
        LiveAct& act = c.setUp();
        const size_t entries = act.buffer.size();
        lf_creationGate(act);
        switch (c.outcome) {
        case Created:
            EXPECT_EQ(act.status, CreationRequested) << c.name;
            EXPECT_FALSE(act.deleteFlag) << c.name;
            break;
        case Waits:
        case DropsOldest:
            EXPECT_EQ(act.status, WaitingForCreation) << c.name;
            EXPECT_FALSE(act.deleteFlag) << c.name;
            EXPECT_EQ(act.buffer.size(), entries - (c.outcome == DropsOldest ? 1 : 0)) << c.name;
            break;
        case Dropped:
            EXPECT_TRUE(act.deleteFlag) << c.name;
            EXPECT_EQ(act.status, WaitingForCreation) << c.name;
            break;
        }
    }
}

TEST_F(Gate, ATakeOffInTheBufferLosesOneEntryPerCycle)
{
    // The first call drops the entry due at 5100 and the second the one due at 5200, since both
    // times a ground entry still came before an airborne one. The front is then due at 5300, so at
    // cycle 5200 it is exactly 100 ahead and the creation goes out as Airborne.
    LiveAct& act = waiting({entryAt(50, 8, 5100, 140), entryAt(50.01, 8, 5200, 150), airAt(50.02, 8, 5300),
                            airAt(50.03, 8, 5400)});
    lf_creationGate(act);
    EXPECT_EQ(act.buffer.size(), 3u);
    lf_creationGate(act);
    EXPECT_EQ(act.buffer.size(), 2u);
    EXPECT_EQ(act.status, WaitingForCreation);
    g_cycleCount = 5200;
    lf_creationGate(act);
    EXPECT_EQ(act.status, CreationRequested);
    EXPECT_EQ(act.phase, Airborne);
}

TEST_F(Gate, AHeldActStaysHeldUntilCreated)
{
    placeUserFull(50.05, 8, 3500, 0, 3000);
    LiveAct& act = waiting({airAt(50, 8, 5100), airAt(50.01, 8, 5200), airAt(50.02, 8, 5300)});
    lf_creationGate(act);
    EXPECT_TRUE(act.userHold);
    g_userOnGround = true;  // the user landed and taxis fast
    placeUserFull(50.05, 8, 0, 0, 0, 12);
    // The first call left a front due at 5200, so the lead time is no obstacle now and the hold
    // decides. It takes a second entry: the buffer goes 3, 2, 1.
    g_cycleCount = 5100;
    lf_creationGate(act);
    EXPECT_EQ(act.buffer.size(), 1u);
}

TEST_F(Gate, MaximumLiveCountsCreationsUnderWayAndReplacesTheFarthest)
{
    // Nine acts at 1 nm and the farthest one make ten, so the limit is reached before the
    // newcomer, 5 nm south of the user, is looked at. It replaces the farthest only with some
    // margin: 0.2 nm is enough, 0.05 nm is not. In the third case only nine are in the simulator
    // and the requested creation is the tenth. A refused newcomer is marked for deletion, not kept
    // waiting.
    MAX_LIVE.setValue(10);
    placeUser(50, 8);
    struct Case {
        const char* name;
        double farthestNm;
        int32_t farthestStatus;
        bool created;
    } cases[] = {
        {"farthest at 5.2 nm is replaced", 5.2, InSim, true},
        {"farthest at 5.05 nm stays", 5.05, InSim, false},
        {"a creation under way counts", 1, CreationRequested, false},
    };
    for (const Case& c : cases) {
        gf_resetTraffic();
        for (int i = 0; i < 9; ++i)
            addLive(0x500000 + i, InSim, "A320", entryAt(latNorth(50, 1), 8, 0, 0, true));
        LiveAct& far = addLive(0x500100, c.farthestStatus, "A320", entryAt(latNorth(50, c.farthestNm), 8, 0, 0, true));
        const int32_t farId = far.id;
        LiveAct& act = waiting({airAt(latNorth(50, -5), 8, 5100), airAt(latNorth(50, -5.1), 8, 5200)});
        lf_creationGate(act);
        EXPECT_EQ(act.status, c.created ? CreationRequested : WaitingForCreation) << c.name;
        EXPECT_EQ(act.deleteFlag, !c.created) << c.name;
        for (const LiveAct& a : g_liveActs) {
            if (a.id == farId) {
                EXPECT_EQ(a.status, c.created ? Removing : c.farthestStatus) << c.name;
            }
        }
    }
    MAX_LIVE.resetToDefault();
}

TEST_F(Gate, IdentityIsCompletedFromTheRegistrationAndTheCallsign)
{
    // The loop overwrites the airline that waiting() filled in but not its type, so B738 and B744
    // are replacements while A320 may simply be the value already there. Without a callsign the
    // registration serves as one. With neither registration nor airline, the airline comes from
    // the callsign: ABC1234 gives ABC, N123AB gives PVT.
    struct Case {
        std::string registration, callsign, airline;
        std::string expectedAirline, expectedType, expectedCallsign;
        uint8_t cargo;
    } cases[] = {
        {"DAIZA", "", "", "DLH", "A320", "DAIZA", 0},      // the dashed forms first
        {"PH-BXA", "KLM1", "XXX", "KLM", "B738", "KLM1", 0},  // the operator wins
        {"D-ALFA", "GEC8", "", "GEC", "B744", "GEC8", 1},
        {"", "N123AB", "", "PVT", "A320", "N123AB", 0},
        {"", "ABC1234", "", "ABC", "A320", "ABC1234", 0},
    };
    for (const Case& c : cases) {
        gf_resetTraffic();
        LiveAct& act = waitingInAir(c.callsign);
        act.identity.registration = c.registration;
        act.identity.airline = c.airline;
        lf_creationGate(act);
        EXPECT_EQ(act.status, CreationRequested) << c.registration << c.callsign;
        EXPECT_EQ(act.identity.airline, c.expectedAirline) << c.registration << c.callsign;
        EXPECT_EQ(act.identity.type, c.expectedType) << c.registration << c.callsign;
        EXPECT_EQ(act.identity.callsign, c.expectedCallsign) << c.registration << c.callsign;
        EXPECT_EQ(act.cargo, c.cargo) << c.registration << c.callsign;
    }
}

TEST_F(Gate, WithoutALiveryTheCodeIsRememberedAndTheActDropped)
{
    LiveAct& act = waitingInAir();
    act.liveryTitle = {};
    lf_creationGate(act);
    EXPECT_TRUE(act.deleteFlag);
    EXPECT_EQ(g_noMatchCodes.count("DLH A320 "), 1u);
}

TEST_F(Gate, TheRememberedLiveryIsTakenUnlessTheSimulatorRefusedIt)
{
    LiveAct& act = waitingInAir();
    act.liveryTitle = {};
    g_liveryMemory[act.id] = kTitle;
    EXPECT_TRUE(findLivery(act));
    EXPECT_EQ(act.liveryTitle, kTitle);

    act.liveryTitle = {};
    const std::string refused(kTitle);  // another copy of the text: compared by content
    AcRecord record;
    record.liveryTitle = refused;
    // Reporting the title as not created overrules the memory: findLivery() then fails and also
    // deletes the entry, so the refused title is not offered to this act again.
    gf_noteLiveryNotCreated(record);
    EXPECT_FALSE(findLivery(act));
    EXPECT_EQ(g_liveryMemory.count(act.id), 0u);
}

TEST_F(Gate, FirstPositionAttitudeAndHeading)
{
    // Pitch is negative for nose up, as the climb shows. The descent at 1000 fpm expects -3 +
    // 1.83, about -1.17 degrees, and the one at 5000 fpm 2.5 degrees, nose down.
    struct Case {
        const char* name;
        PosEntry front, next;
        double pitchDeg, headingDeg;
        int32_t phase;
    } cases[] = {
        {"climbing at 3000 fpm", airAt(50, 8, 5100, 3000, 3000), airAt(50.01, 8, 5200), -11.8, 0, Airborne},
        {"descending at 1000 fpm", airAt(50, 8, 5100, 3000, -1000), airAt(50, 8.01, 5200), -3 + 5.0 / 6 * 2.2, 90,
         Airborne},
        {"descending at 5000 fpm", airAt(50, 8, 5100, 3000, -5000), airAt(50.01, 8, 5200), 2.5, 0, Airborne},
        {"taxiing", entryAt(50, 8, 5100, 10), entryAt(49.99, 8, 5200, 10), 0.6, 180, Taxi},
    };
    for (const Case& c : cases) {
        gf_resetTraffic();
        LiveAct& act = waiting({c.front, c.next});
        lf_creationGate(act);
        ASSERT_EQ(act.status, CreationRequested) << c.name;
        EXPECT_NEAR(act.pitch, c.pitchDeg * kDeg, 1e-12) << c.name;
        // The tolerance is wider than for pitch because the heading is a bearing between two
        // points: toward a point 0.01 degrees east at 50 north, a great circle starts at about
        // 89.996 degrees, not 90. The 1e-3 rad allowed here is about 0.06 degrees.
        EXPECT_NEAR(act.heading, c.headingDeg * kDeg, 1e-3) << c.name;
        EXPECT_EQ(act.phase, c.phase) << c.name;
        EXPECT_EQ(act.previousPhase, New) << c.name;
        EXPECT_EQ(act.lat, c.front.lat) << c.name;
        EXPECT_EQ(act.altitude, c.front.altitude) << c.name;
        EXPECT_EQ(g_pendingCreateIds, (std::vector<int32_t>{act.id})) << c.name;
        EXPECT_EQ(g_liveCheckQueue.back(), act.id) << c.name;
        EXPECT_EQ(g_liveryMemory.count(act.id), 0u) << c.name;  // the title was the act's own
    }
}

TEST_F(Gate, StopsAndKeptHeadingsAtCreation)
{
    PosEntry front = entryAt(50, 8, 5100, 3);
    front.track = 270;
    PosEntry stop = entryAt(50.001, 8, 5200, 2);
    stop.stationary = 1;
    PosEntry third = entryAt(50.001, 8, 5300, 2);
    third.stationary = 1;
    // A stop right after the front turns the front into a stop as well: entry 0 becomes
    // stationary, and the speeds 3, 2 and 2 all become 0.
    LiveAct& act = waiting({front, stop, third});
    lf_creationGate(act);
    EXPECT_TRUE(act.buffer[0].stationary);
    EXPECT_EQ(act.buffer[0].groundSpeed, 0);
    EXPECT_EQ(act.buffer[1].groundSpeed, 0);
    EXPECT_EQ(act.buffer[2].groundSpeed, 0);
    EXPECT_NEAR(act.heading, 270 * kDeg, 1e-12);  // the front's track toward a stop

    gf_resetTraffic();
    LiveAct& again = waiting({airAt(50, 8, 5100), airAt(50.01, 8, 5200)});
    // A kept heading wins over the bearing to the next entry, which would be 0 here, and is
    // brought into the range from 0 to 2 pi: -0.5 becomes about 5.783.
    again.keptHeading = -0.5;
    again.phase = Airborne;  // created again after an identity change
    lf_creationGate(again);
    EXPECT_NEAR(again.heading, 2 * 3.14159265358979323846 - 0.5, 1e-12);
}

TEST_F(Gate, WithoutAStandAStandingActWaitsForItsNextEntry)
{
    {
        std::lock_guard lock(g_parkAirportMutex);
        g_parkAirport = Airport{"EDDF", "FRA", 50, 8, 364};
    }
    // This stand is about 1.3 km away, too far for the standing act, which finds nowhere to park
    // and loses its front entry, 3 to 2. The rolling act at the same place needs no stand and goes
    // out as Taxi.
    addStand(1, 50.01, 8.01);
    PosEntry still = entryAt(50, 8, 5200, 0);
    still.stationary = 1;
    LiveAct& act = waiting({entryAt(50, 8, 5100, 0), still, entryAt(50.001, 8, 5300, 5)});
    lf_creationGate(act);
    EXPECT_EQ(act.status, WaitingForCreation);
    EXPECT_EQ(act.buffer.size(), 2u);
    LiveAct& rolling = waiting({entryAt(50, 8, 5100, 10), entryAt(50.001, 8, 5200, 10)});
    lf_creationGate(rolling);
    EXPECT_EQ(rolling.status, CreationRequested);
    EXPECT_EQ(rolling.phase, Taxi);
}

}  // namespace

namespace {

// An aircraft standing at the park airport, or rolling slowly to a stop there,
// is created parked at the stand it stands by: the stand's position and heading
// are its own, the stand is taken and learns it.
TEST_F(Gate, AStandingActIsCreatedParkedAtTheStandItStandsBy)
{
    // A fixed clock makes parkedSince predictable: it is seconds times 10000000, so it counts in
    // steps of 100 ns. The product is about 1.8e16, hence the int64_t in the check.
    zor::FakeClock clock(1797000000);
    zor::ScopedClock scoped(clock);
    PosEntry still = entryAt(50, 8, 5200, 0);
    still.stationary = 1;
    // Speed picks the outcome, not distance: the three acts begin at the same point, 34 m from the
    // stand, and only the one that keeps a speed of 15 passes it by.
    struct Case {
        const char* name;
        std::vector<PosEntry> entries;
        bool parked;
    } cases[] = {
        {"standing", {entryAt(50, 8, 5100, 0), still}, true},
        {"rolling to a stop", {entryAt(50, 8, 5100, 4), entryAt(50.0001, 8, 5200, 3), entryAt(50.0002, 8, 5300, 0)},
         true},
        {"taxiing past", {entryAt(50, 8, 5100, 15), entryAt(50.001, 8, 5200, 15)}, false},
    };
    for (const Case& c : cases) {
        gf_resetTraffic();
        {
            std::lock_guard lock(g_parkAirportMutex);
            g_parkAirport = Airport{"EDDF", "FRA", 50, 8, 364};
        }
        // Stands and learning guard are emptied by hand for each case, so that back() is the stand
        // just added and the guard's single entry can only come from this act.
        g_parkposList.clear();
        addStand(1, 50.0003, 8.0001);  // 34 m from (50, 8)
        g_parkposList.back().heading = 1.25;
        g_softLearnGuard.clear();
        LiveAct& act = waiting(c.entries);
        act.identity.registration = "D-AIZZ";
        lf_creationGate(act);
        ASSERT_EQ(act.status, CreationRequested) << c.name;
        EXPECT_EQ(act.previousPhase, New) << c.name;
        if (!c.parked) {
            EXPECT_EQ(act.phase, Taxi) << c.name;
            EXPECT_EQ(act.standId, 0) << c.name;
            EXPECT_FALSE(g_parkposList.back().occupied) << c.name;
            continue;
        }
        EXPECT_EQ(act.phase, Parked) << c.name;
        EXPECT_EQ(act.standId, 1) << c.name;
        EXPECT_EQ(act.standLat, 50.0003) << c.name;
        EXPECT_EQ(act.standHeading, 1.25) << c.name;
        // Parking folds the two or three waiting entries into a single stationary one at the
        // stand. ASSERT guards the front() that follows, which is undefined on an empty buffer.
        ASSERT_EQ(act.buffer.size(), 1u) << c.name;
        const PosEntry& f = act.buffer.front();
        EXPECT_TRUE(f.stationary && f.groundSpeed == 0) << c.name;
        EXPECT_EQ(f.lat, 50.0003) << c.name;
        EXPECT_EQ(f.lon, 8.0001) << c.name;
        // The stand's heading is in radians and an entry's track in degrees: 1.25 becomes about
        // 71.6.
        EXPECT_NEAR(f.track, 1.25 / kDeg, 1e-9) << c.name;
        EXPECT_EQ(act.lat, 50.0003) << c.name;  // created on the stand, facing along it
        EXPECT_EQ(act.heading, 1.25) << c.name;
        EXPECT_TRUE(g_parkposList.back().occupied) << c.name;
        EXPECT_EQ(act.parkedSince, int64_t{1797000000} * 10000000) << c.name;
        ASSERT_EQ(g_softLearnGuard.size(), 1u) << c.name;  // the stand learned it
        EXPECT_EQ(g_softLearnGuard[0].id, act.id) << c.name;
    }
}

}  // namespace
