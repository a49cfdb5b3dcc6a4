// Replacement rules: statics that duplicate or touch a live act, and live or
// static acts in the user aircraft's way.

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "foundation/settings_catalogue.h"
#include "parking/parking.h"
#include "simlink/user_aircraft.h"
#include "traffic/traffic.h"
#include "traffic_fixture.h"

namespace {

constexpr double kLat = 52.3;
constexpr double kLon = 4.76;
constexpr double kDeg = 0.017453292519943295;

// The point d nm east of (kLat, kLon).
double lonEast(double nm)
{
    // A degree of longitude spans 60 x cos(latitude) nm, about 36.7 nm here, so 1 nm is about
    // 0.0273 degrees.
    return kLon + nm / 60.0 / std::cos(kLat * kDeg);
}

// Sets the user's half span to unknown before and after each test, since it is a global that would
// otherwise carry over into the next one. live and statik add acts with a radius of 0.01 nm, from
// which the distances in the tests are worked out.
class Replacement : public TrafficTest {
protected:
    void SetUp() override
    {
        TrafficTest::SetUp();
        LOG.setValue(true);
        setHalfSpan(std::nullopt);
    }
    void TearDown() override
    {
        LOG.resetToDefault();
        setHalfSpan(std::nullopt);
        TrafficTest::TearDown();
    }
    static void setHalfSpan(std::optional<double> span)
    {
        std::lock_guard lock(g_userHalfSpanMutex);
        g_userHalfSpan = span;
    }
    // A live act KLM12 / PH-ABC in the simulator at a position.
    LiveAct& live(int32_t id, double lat, double lon, bool onGround = true)
    {
        LiveAct& act = addLive(id, InSim);
        act.identity.callsign = "KLM12";
        act.identity.previousCallsign = "KLM12";
        act.identity.registration = "PH-ABC";
        act.lat = lat;
        act.lon = lon;
        act.onGround = onGround ? 1 : 0;
        act.phase = onGround ? Taxi : Airborne;
        act.radius = 0.01;
        return act;
    }
    // A static act at its stand.
    StaticAct& statik(int32_t id, double lat, double lon, int32_t status = InSim)
    {
        // The static rules measure to standLat and standLon; the act's own lat and lon are not set
        // here.
        StaticAct& act = addStatic(id, status);
        act.standLat = lat;
        act.standLon = lon;
        act.radius = 0.01;
        return act;
    }
};

// Checks gf_staticDuplicatesLive, which answers and logs but leaves the removal to its caller. The
// rows try one reason at a time: the hex id, which counts for source 0 but not for source 1, then
// the registration, the callsign and the coupled callsigns crossed both ways. The static that is
// not in the simulator matches in hex id, registration and callsign and still is no duplicate.
TEST_F(Replacement, AStaticDuplicatesANewLiveAct)
{
    addStand(4, kLat, kLon);
    // The log line begins with this id, padded to eight characters; the static refers to the stand
    // by number 4.
    g_parkposList.back().id = "E4";
    struct Case {
        const char* name;
        int32_t status;
        int32_t source;
        int32_t ptHexId;
        const char* registration;
        const char* previous;
        const char* coupled;
        const char* liveCallsign;
        const char* liveCoupled;
        bool onGround;
        const char* logPart;  // nullptr: not a duplicate
    } cases[] = {
        {"parked-traffic hex id", InSim, 0, 0x4A0001, "PH-ZZZ", "", "", "KLM12", "", true,
         "E4      : ST1*     removed, new on ground KLM12 has same hexid"},
        {"hex id of a stand option", InSim, 1, 0x4A0001, "PH-ZZZ", "", "", "KLM12", "", true, nullptr},
        {"not in the simulator", CreationRequested, 0, 0x4A0001, "PH-ABC", "KLM12", "", "KLM12", "", true, nullptr},
        {"registration", InSim, 1, 0, "PH-ABC", "", "", "KLM12", "", false,
         "E4      : ST1*     ZZZ A320 removed, new airborne KLM12 has same regcode PH-ABC"},
        {"same callsign", InSim, 1, 0, "", "KLM12", "KLM99", "KLM12", "", true,
         "E4      : ST1*     \"KLM12 KLM99\" removed, new on ground KLM12 \"KLM12 \" has same callsign"},
        {"the static's coupled callsign", InSim, 1, 0, "", "KLM99", "KLM12", "KLM12", "", true,
         "\"KLM99 KLM12\" removed, new on ground KLM12 \"KLM12 \" has coupled callsign"},
        {"the live act's coupled callsign", InSim, 1, 0, "", "KLM99", "", "KLM12", "KLM99", true,
         "\"KLM99 \" removed, new on ground KLM12 \"KLM12 KLM99\" has coupled callsign"},
        {"a ghost of the static's callsign", InSim, 1, 0, "", "KLM1", "", "KLM1_", "", true,
         "has coupled callsign"},
        {"a ghost's stem elsewhere", InSim, 1, 0, "", "KLM99", "", "KLM1_", "", true, nullptr},
        {"no coupled callsigns on either side", InSim, 1, 0, "", "KLM99", "", "KLM12", "", true, nullptr},
        {"nothing in common", InSim, 1, 0x4A0009, "PH-ZZZ", "KLM99", "KLM98", "KLM12", "KLM97", true, nullptr},
    };
    for (const Case& c : cases) {
        g_liveActs.clear();
        g_staticActs.clear();
        LiveAct& l = live(0x4A0001, kLat, kLon, c.onGround);
        l.identity.callsign = c.liveCallsign;
        l.identity.previousCallsign = c.liveCallsign;
        l.identity.coupledCallsign = c.liveCoupled;
        StaticAct& s = statik(1, kLat, kLon, c.status);
        s.identity.airline = "ZZZ";
        s.standId = 4;
        s.source = c.source;
        s.ptHexId = c.ptHexId;
        s.identity.registration = c.registration;
        s.identity.previousCallsign = c.previous;
        s.identity.coupledCallsign = c.coupled;
        // The stem is the live callsign without its last character: "KLM1_" gives "KLM1", which
        // meets the static's callsign in the first ghost row and misses "KLM99" in the second.
        const std::string stem(c.liveCallsign, std::string(c.liveCallsign).size() - 1);
        const bool duplicate = gf_staticDuplicatesLive(s, LiveDuplicateRule{l, stem, c.onGround});
        EXPECT_EQ(duplicate, c.logPart != nullptr) << c.name;
        if (c.logPart != nullptr) {
            EXPECT_TRUE(logHas(c.logPart)) << c.name << "\n" << logText();
        }
        EXPECT_EQ(s.status, c.status) << c.name;  // the caller removes
    }
}

// A static is the twin when its callsign is the live one plus a star, or when the registrations
// are equal and not empty. The whole callsign must match, so KLM123* does not pass for KLM12*. The
// live act must also be on the ground and in the simulator, however well the names match.
TEST_F(Replacement, TheTwinOfALiveActOnTheGround)
{
    struct Case {
        const char* name;
        const char* staticCallsign;
        const char* staticRegistration;
        const char* liveRegistration;
        bool onGround;
        int32_t liveStatus;
        bool removed;
    } cases[] = {
        {"the callsign with a star", "KLM12*", "PH-ZZZ", "PH-ABC", true, InSim, true},
        {"the registration", "KLM99*", "PH-ABC", "PH-ABC", true, InSim, true},
        {"two empty registrations", "KLM99*", "", "", true, InSim, false},
        {"a longer callsign", "KLM123*", "", "PH-ABC", true, InSim, false},
        {"the live act flies", "KLM12*", "PH-ABC", "PH-ABC", false, InSim, false},
        {"the live act is not in the simulator", "KLM12*", "PH-ABC", "PH-ABC", true, Recreating, false},
    };
    for (const Case& c : cases) {
        g_liveActs.clear();
        g_staticActs.clear();
        LiveAct& l = live(0x4A0001, kLat, kLon, c.onGround);
        l.status = c.liveStatus;
        l.identity.registration = c.liveRegistration;
        StaticAct& s = statik(1, kLat, kLon);
        s.identity.callsign = c.staticCallsign;
        s.identity.registration = c.staticRegistration;
        gf_removeStaticTwin(l);
        EXPECT_EQ(g_staticActs[0].status, c.removed ? Removing : InSim) << c.name;
    }

    // The first twin in the simulator goes, the next one stays.
    g_liveActs.clear();
    g_staticActs.clear();
    const LiveAct& l = live(0x4A0001, kLat, kLon);
    // This static matches too but is not in the simulator, so it is passed over without even
    // removeWhenCreated being set. The search then ends at its first hit, which spares the third
    // static despite its registration.
    statik(1, kLat, kLon, CreationRequested).identity.callsign = "KLM12*";
    statik(2, kLat, kLon).identity.callsign = "KLM12*";
    statik(3, kLat, kLon).identity.registration = "PH-ABC";
    gf_removeStaticTwin(l);
    EXPECT_EQ(g_staticActs[0].status, CreationRequested);
    EXPECT_EQ(g_staticActs[0].removeWhenCreated, 0);
    EXPECT_EQ(g_staticActs[1].status, Removing);
    EXPECT_EQ(g_staticActs[2].status, InSim);
}

// The limits are 1.1 x (0.01 + 0.01) = 0.022 nm and 1.1 x (0.02 + 0.01) = 0.033 nm, so the first
// three rows lie 0.0001 nm to one side or the other. The fourth is well within but not in the
// simulator.
TEST_F(Replacement, AStaticCollidesWithALiveActWithin1Point1TimesTheirRadii)
{
    addStand(9, kLat, kLon);
    g_parkposList.back().id = "G9";
    struct Case {
        double staticRadius;
        double offsetNm;
        int32_t status;
        bool removed;
    } cases[] = {
        {0.01, 0.0219, InSim, true},
        {0.01, 0.0221, InSim, false},
        {0.02, 0.0329, InSim, true},
        {0.01, 0.0100, CreationRequested, false},
    };
    for (const Case& c : cases) {
        g_staticActs.clear();
        g_liveActs.clear();
        LiveAct& l = live(0x4A0001, kLat, lonEast(c.offsetNm));
        StaticAct& s = statik(1, kLat, kLon, c.status);
        s.radius = c.staticRadius;
        s.standId = 9;
        EXPECT_EQ(removeStaticIfColliding(l, s), c.removed) << c.offsetNm;
        EXPECT_EQ(s.status, c.removed ? Removing : c.status) << c.offsetNm;
    }
    EXPECT_TRUE(logHas("G9      : ST1*     removed for collision avoidance with live KLM12"));

    // Measured to the stand, wherever the static's own record says it is.
    g_staticActs.clear();
    // This stand is one degree of latitude, or 60 nm, from where the statics stood before, while
    // the live act is still the one from the last row, so the two are far apart.
    StaticAct& far = statik(1, kLat + 1, kLon);
    EXPECT_FALSE(removeStaticIfColliding(g_liveActs[0], far));
}

// The rows bracket the limits of gf_avoidUserInAir. A flying act goes when it would pass 600 ft to
// the side but not at 800 ft, with 999 ft of height between them but not 1000. For an act on the
// ground it is the user's heading line that counts, and the user must be lower than 500 ft above
// ground.
TEST_F(Replacement, ALiveActInTheFlyingUsersWay)
{
    // 3 nm are about 18228 ft, so a miss of 600 ft is an angle of asin(0.0329), about 1.9 degrees
    // off due west. Due west, 1.5 pi, leads straight to the user.
    const double east = lonEast(3);
    struct Case {
        const char* name;
        double lat, lon;
        double altitude;
        double heading;  // of the live act
        bool onGround;
        double userHeading;
        double userAgl;
        int32_t status;
        bool removed;
    } cases[] = {
        // 3 nm east, 500 ft above, heading north: it passes the user at
        // sin(angle) x 3 nm, so the heading line's angle sets the lateral distance.
        {"600 ft lateral", kLat, east, 3500, std::asin(600 / (3 * 6076.11549)) + 1.5 * 3.14159265358979, false,
         0, 3000, InSim, true},
        {"800 ft lateral", kLat, east, 3500, std::asin(800 / (3 * 6076.11549)) + 1.5 * 3.14159265358979, false,
         0, 3000, InSim, false},
        {"heading straight at the user", kLat, east, 3900, 1.5 * 3.14159265358979, false, 0, 3000, InSim, true},
        {"1000 ft above", kLat, east, 4000, 1.5 * 3.14159265358979, false, 0, 3000, InSim, false},
        {"1000 ft below", kLat, east, 2000, 1.5 * 3.14159265358979, false, 0, 3000, InSim, false},
        {"999 ft below", kLat, east, 2001, 1.5 * 3.14159265358979, false, 0, 3000, InSim, true},
        {"5 nm away", kLat, lonEast(5), 3000, 1.5 * 3.14159265358979, false, 0, 3000, InSim, false},
        {"not in the simulator", kLat, east, 3000, 1.5 * 3.14159265358979, false, 0, 3000, Recreating, false},
        // On the ground 1 nm east while the user, heading east, flies low: the
        // user's heading line passes it by sin(angle) x 1 nm.
        {"ground act 40 ft off the user's line", kLat, lonEast(1), 0, 0, true,
         3.14159265358979 / 2 - std::asin(40 / 6076.11549), 400, InSim, true},
        {"ground act 60 ft off the user's line", kLat, lonEast(1), 0, 0, true,
         3.14159265358979 / 2 - std::asin(60 / 6076.11549), 400, InSim, false},
        {"ground act 1.1 nm ahead", kLat, lonEast(1.1), 0, 0, true, 3.14159265358979 / 2, 400, InSim, false},
        {"ground act, the user 500 ft above ground", kLat, lonEast(1), 0, 0, true, 3.14159265358979 / 2, 500,
         InSim, false},
    };
    for (const Case& c : cases) {
        g_liveActs.clear();
        // The user is at 3000 ft in every row, so an act at 3500 is 500 ft above. The ground rows
        // turn on userAgl, not on this altitude.
        placeUser(kLat, kLon, 3000, c.userHeading, c.userAgl);
        LiveAct& l = live(0x4A0001, c.lat, c.lon, c.onGround);
        l.altitude = c.altitude;
        l.heading = c.heading;
        l.status = c.status;
        EXPECT_EQ(gf_avoidUserInAir(l), c.removed) << c.name;
        EXPECT_EQ(l.status, c.removed ? Removing : c.status) << c.name;
    }
}

// One call of gf_avoidUserOnGround removes at most one act, the first match in list order rather
// than the nearest, and goes on to the statics only when no live act went.
TEST_F(Replacement, ActsBesideTheUserOnTheGround)
{
    setHalfSpan(0.01);
    placeUser(kLat, kLon);
    // Live acts within 1.15 x (0.01 + 0.01) = 0.023 nm, the first one only.
    live(0x4A0001, kLat, lonEast(0.0232));
    live(0x4A0002, kLat, lonEast(0.0228));
    live(0x4A0003, kLat, lonEast(0.0100));
    live(0x4A0004, kLat, lonEast(0.0100), false);
    statik(1, kLat, lonEast(0.0100));
    // The first act, at 0.0232 nm, is just outside the limit; the second, at 0.0228 nm, goes
    // although the third is nearer.
    gf_avoidUserOnGround();
    EXPECT_EQ(g_liveActs[0].status, InSim);
    EXPECT_EQ(g_liveActs[1].status, Removing);
    EXPECT_EQ(g_liveActs[2].status, InSim);
    EXPECT_EQ(g_staticActs[0].status, InSim);  // a live act went this second
    gf_avoidUserOnGround();
    EXPECT_EQ(g_liveActs[2].status, Removing);
    EXPECT_EQ(g_liveActs[3].status, InSim);  // airborne

    // Statics within 1.1 x (0.01 + 0.01) = 0.022 nm of their stand, the first one only.
    g_liveActs.clear();
    g_staticActs.clear();
    statik(1, kLat, lonEast(0.0222));
    statik(2, kLat, lonEast(0.0218));
    statik(3, kLat, lonEast(0.0100));
    // The user has not moved since the calls above, yet the statics are visited now: a call that
    // ends by removing a live act does not count as a visit to the statics at that position.
    gf_avoidUserOnGround();
    EXPECT_EQ(g_staticActs[0].status, InSim);
    EXPECT_EQ(g_staticActs[1].status, Removing);
    EXPECT_EQ(g_staticActs[2].status, InSim);
    // The user has not moved since: the statics are not visited again.
    gf_avoidUserOnGround();
    EXPECT_EQ(g_staticActs[2].status, InSim);
    // 1e-7 degrees of longitude is about 7 mm here, which is enough to count as a move.
    placeUser(kLat, kLon + 1e-7);
    gf_avoidUserOnGround();
    EXPECT_EQ(g_staticActs[2].status, Removing);
}

// The statics are skipped while the user stands still, so the remembered position must go with the
// traffic; otherwise new statics beside a user who has not moved would stay unchecked.
TEST_F(Replacement, TheGroundRuleForgetsTheUserPositionWithTheTraffic)
{
    placeUser(kLat, kLon);
    // There are no acts to find yet; the call serves to leave the user's position remembered.
    gf_avoidUserOnGround();
    gf_resetTraffic();
    // Unknown span counts as 0: only the static's own 1.1 x 0.01 nm.
    statik(1, kLat, lonEast(0.0105));
    statik(2, kLat, lonEast(0.0115));
    gf_avoidUserOnGround();
    EXPECT_EQ(g_staticActs[0].status, Removing);
    EXPECT_EQ(g_staticActs[1].status, InSim);
}

}  // namespace
