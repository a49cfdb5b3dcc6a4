// The query box around the user and the automatic traffic radius.
#include <cmath>

#include <gtest/gtest.h>

#include "foundation/settings_catalogue.h"
#include "parking/parking.h"
#include "realtraffic/query_box.h"
#include "realtraffic/rt_client.h"
#include "simlink/user_aircraft.h"
#include "tests/realtraffic/rt_fixture.h"

namespace {

// Checks the box that traffic is requested for and the radius it is built from. gf_updateQueryBox
// computes the box from the user snapshot and LATERAL_RANGE, while gf_autoRange picks the radius
// from ground state, altitude and distance to the park airport and recomputes the box when the
// radius changes. These work on shared globals, so SetUp and TearDown put them back, taking the
// park airport mutex for the list.
class RtQueryBox : public ::testing::Test {
protected:
    void SetUp() override
    {
        rt_test::resetClientState();
        LATERAL_RANGE.setValue(40);
        AUTO_RANGE.setValue(true);
        g_userOnGround = false;
        std::lock_guard lock(g_parkAirportMutex);
        g_parkAirports.clear();
    }
    void TearDown() override
    {
        gf_setUserSnapshot(UserAircraft{});
        g_userOnGround = false;
        LATERAL_RANGE.setValue(40);
        std::lock_guard lock(g_parkAirportMutex);
        g_parkAirports.clear();
    }
    static void user(double lat, double lon, double altitude = 0)
    {
        UserAircraft u;
        u.lat = lat;
        u.lon = lon;
        u.altitude = altitude;
        gf_setUserSnapshot(u);
    }
    static void parkAirportAt(double nmNorth, double lat, double lon)
    {
        ParkAirport p;
        p.icao = "EHAM";
        // One degree of latitude is taken as 60 nm, so 7.5 nm is 0.125 degrees. With the longitude
        // unchanged, the distance runs due north.
        p.latitude = lat + nmNorth / 60.0;
        p.longitude = lon;
        std::lock_guard lock(g_parkAirportMutex);
        g_parkAirports.clear();
        g_parkAirports.push_back(p);
    }
    // Returned by value, so a state saved earlier can be compared with the box after a later
    // update.
    static zor::QueryBoxState box() { return g_rtTrafficClient.boxState(); }
};

TEST_F(RtQueryBox, BoxFollowsTheUser)
{
    // A position this close to 0, 0 counts as none: the box keeps its starting edges, and the
    // range of -1 shows that none was computed.
    user(0.0005, 0.01);
    gf_updateQueryBox();
    EXPECT_EQ(box().box.top, 52.44);
    EXPECT_EQ(box().boxRange, -1);

    user(52.3, 4.76);
    gf_updateQueryBox();
    zor::QueryBoxState s = box();
    // 40 nm is 0.66619 degrees of latitude; divided by cos(52.3) = 0.6115 that gives the 1.09
    // degrees of longitude.
    EXPECT_NEAR(s.box.top, 52.3 + 0.66619, 1e-5);
    EXPECT_NEAR(s.box.bottom, 52.3 - 0.66619, 1e-5);
    EXPECT_NEAR(s.box.left, 4.76 - 1.09, 0.01);
    EXPECT_NEAR(s.box.right, 4.76 + 1.09, 0.01);
    EXPECT_EQ(s.boxRange, 40);

    user(52.3001, 4.7601);
    gf_updateQueryBox();
    EXPECT_EQ(box().box.top, s.box.top);
    // Now 0.0002 degrees from the position the box was computed for, which is enough to move it;
    // the 0.0001 before was not.
    user(52.3002, 4.76);
    gf_updateQueryBox();
    EXPECT_NE(box().box.top, s.box.top);
}

TEST_F(RtQueryBox, NearTheAntimeridianTheBoxIsNotSplit)
{
    user(10, 179.9);
    gf_updateQueryBox();
    // The half width is about 0.68 degrees, so the right edge passes 180 and wraps to about
    // -179.42, below the left edge at 179.22.
    EXPECT_GT(box().box.left, box().box.right);
}

TEST_F(RtQueryBox, AutomaticRadius)
{
    struct Case {
        const char* name;
        bool onGround;
        double altitude;
        double parkNm;  // < 0: no park airport
        int radius;
    };
    // Near an airport the radius is the distance rounded to whole miles plus 3, within 10 and 40:
    // 7.4999 gives 7 + 3 = 10, 7.5001 gives 8 + 3 = 11, 36.4 gives 39.
    const Case cases[] = {
        {"on the ground at any height", true, 30000, 50, 10},
        {"above the ceiling", false, 49001, 5, 100},
        {"at the ceiling", false, 49000, 5, 40},
        {"above the airport height", false, 18001, 5, 40},
        {"at the airport height", false, 18000, 5, 10},
        {"7 nm", false, 1000, 7, 10},
        {"7.4 nm", false, 1000, 7.4, 10},
        {"just below 7.5 nm", false, 1000, 7.4999, 10},
        {"just above 7.5 nm", false, 1000, 7.5001, 11},
        {"20 nm", false, 1000, 20, 23},
        {"36.6 nm", false, 1000, 36.6, 40},
        {"36.4 nm", false, 1000, 36.4, 39},
        {"37 nm", false, 1000, 37, 40},
        {"no park airport", false, 1000, -1, 40},
    };
    for (const Case& k : cases) {
        user(52.0, 4.0, k.altitude);
        g_userOnGround = k.onGround;
        {
            std::lock_guard lock(g_parkAirportMutex);
            g_parkAirports.clear();
        }
        if (k.parkNm >= 0) parkAirportAt(k.parkNm, 52.0, 4.0);
        gf_autoRange();
        EXPECT_EQ(LATERAL_RANGE.value(), k.radius) << k.name;
        EXPECT_EQ(g_trafficRangeNm.load(), k.radius) << k.name;
        EXPECT_EQ(g_trafficRangeMetres.load(), k.radius * 1852 + 10000) << k.name;
        EXPECT_EQ(g_autoRangeAtAirport.load() != 0, k.radius == 10) << k.name;
    }
    AUTO_RANGE.setValue(false);
    g_userOnGround = true;
    gf_autoRange();
    EXPECT_EQ(g_autoRangeAtAirport.load(), 0);
}

TEST_F(RtQueryBox, AChangedRadiusRecomputesTheBoxAtOnceOnlyWhenAutomatic)
{
    user(52.0, 4.0, 1000);
    gf_updateQueryBox();
    const double top40 = box().box.top;
    g_userOnGround = true;
    gf_autoRange();  // 40 -> 10
    EXPECT_EQ(box().boxRange, 10);
    EXPECT_LT(box().box.top, top40);

    // The setting stops at 100 while the range variables take the full 200, and the box stays at
    // 10.
    gf_setTrafficRange(200);
    EXPECT_EQ(LATERAL_RANGE.value(), 100);
    EXPECT_EQ(g_trafficRangeNm.load(), 200);
    EXPECT_EQ(g_trafficRangeMetres.load(), 200 * 1852 + 10000);
    EXPECT_EQ(box().boxRange, 10);
    // TearDown restores the setting but not the range variables, so they are put back here.
    gf_setTrafficRange(40);
}

}  // namespace
