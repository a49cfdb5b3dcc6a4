// The user's stand against the stand-in simulator: shown while the user stands on a stand of the
// loaded table, and kept as the park airport's reserved stand when a flight is loaded there.

#include "foundation/geometry.h"
#include "parking/parking.h"
#include "parking/stands.h"
#include "shell/ui_display_model.h"
#include "simlink/user_aircraft.h"
#include "simlink_fixture.h"

namespace {

constexpr double kFeetPerMetre = 3.280839895;
const LatLon kGate{50.0330, 8.5700};

class SimLinkUserStand : public SimLinkTest {
protected:
    void SetUp() override
    {
        SimLinkTest::SetUp();
        g_parkposList = {Parkpos("V155", {}, kGate.lat, kGate.lon, 0, 30, false, false, false),
                         Parkpos("V156", {}, kGate.lat + 0.001, kGate.lon, 0, 30, false, false, false)};
        for (size_t i = 0; i < g_parkposList.size(); ++i)
            g_parkposList[i].number = static_cast<int32_t>(i + 1);
        gf_publishStandSnapshot();
        {
            std::lock_guard lock(g_parkAirportMutex);
            g_parkAirport = Airport{"EDDF", "FRA", 50.0333, 8.5706, 364};
            g_parkAirports = {ParkAirport{"EDDF", "", 50.0333, 8.5706, 0}};
        }
        connect();
        dispatch();
        // The on-ground replies make the ground state known before the user reaches the stand.
        placeUser(kGate.lat - 0.01, kGate.lon, 364);
        gf_requestUserOnGround();
        for (int i = 0; i < 30; ++i)
            frame();
        ASSERT_TRUE(g_userOnGround.load());
    }
    void TearDown() override
    {
        g_parkposList.clear();
        gf_publishStandSnapshot();
        {
            std::lock_guard lock(g_parkAirportMutex);
            g_parkAirport = Airport{};
            g_parkAirports.clear();
        }
        SimLinkTest::TearDown();
    }
    static std::string shownStand()
    {
        std::lock_guard lock(g_displayMutex);
        return g_mainWindow.userStandText;
    }
};

} // namespace

TEST_F(SimLinkUserStand, TheStandTheUserStandsOnIsShownAndNoneSixtyMetresAway)
{
    placeUser(kGate.lat, kGate.lon, 364);
    EXPECT_EQ(shownStand(), "V155");
    const LatLon away = gf_destinationPoint(kGate, -1.5707963267948966, 60 * kFeetPerMetre);
    placeUser(away.lat, away.lon, 364);
    EXPECT_EQ(shownStand(), "");
}

TEST_F(SimLinkUserStand, AFlightLoadedAtRestOnAStandReservesItForTheParkAirport)
{
    placeUser(kGate.lat + 0.001, kGate.lon, 364);
    simstandin::loadFlight("parked.fxml");
    dispatch();
    ParkAirport front;
    ASSERT_TRUE(gf_frontParkAirport(front));
    EXPECT_EQ(front.icao, "EDDF");
    EXPECT_EQ(front.reservedStand, "V156");
}
