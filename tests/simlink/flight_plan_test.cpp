// AI flight-plan files: their folder, their text, and the stand-in loading them.

#include <filesystem>

#include "foundation/folders.h"
#include "simlink/flight_plans.h"
#include "simlink/sim_client.h"
#include "simlink/sim_ids.h"
#include "simlink_fixture.h"
#include "traffic/acts.h"

namespace fs = std::filesystem;

namespace {

AcRecord route(int category, const std::string& origin, const std::string& destination)
{
    AcRecord r;
    r.category = category;
    r.identity.route.origin = origin;
    r.identity.route.destination = destination;
    return r;
}

class SimFlightPlans : public SimLinkTest {
protected:
    void SetUp() override
    {
        SimLinkTest::SetUp();
        // Only the parent is made here. The data folder itself must still be absent, because the
        // first test asserts that and then expects gf_createFlightPlanFolder() to make both
        // levels, the data folder and orig_dest.
        fs::create_directories(g_programDataFolder.parent_path());  // the user's application data
    }
};

}  // namespace

TEST_F(SimFlightPlans, FolderIsMadeWithTheDataFolderAndRemovedWithItsFiles)
{
    ASSERT_FALSE(fs::exists(g_programDataFolder));
    EXPECT_TRUE(gf_createFlightPlanFolder());
    EXPECT_EQ(g_flightPlanFolder, g_programDataFolder / "orig_dest");
    EXPECT_TRUE(fs::is_directory(g_flightPlanFolder));
    EXPECT_TRUE(gf_createFlightPlanFolder());  // already there
    // A file inside makes the removal below deal with a folder that is not empty.
    ASSERT_TRUE(gf_writeFlightPlan(g_flightPlanFolder / gf_flightPlanFileName(57), route(2, "EDDF", "KJFK")));
    EXPECT_TRUE(gf_removeFlightPlanFolder());
    EXPECT_FALSE(fs::exists(g_flightPlanFolder));
    EXPECT_TRUE(gf_removeFlightPlanFolder());  // already gone: nothing logged
    EXPECT_FALSE(logHas("gf_removeFlightPlanFolder"));
}

TEST_F(SimFlightPlans, FileTextTypeAndName)
{
    ASSERT_TRUE(gf_createFlightPlanFolder());
    EXPECT_EQ(gf_flightPlanFileName(57), fs::path("57.pln"));
    const fs::path file = g_flightPlanFolder / gf_flightPlanFileName(1234);
    ASSERT_TRUE(gf_writeFlightPlan(file, route(2, "EDDF", "KJFK")));
    EXPECT_EQ(tvnk_test::readBytes(file), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                                          "<SimBase.Document Type=\"AceXML\" version=\"4,3\">\r\n"
                                          "<FlightPlan.FlightPlan>\r\n"
                                          "<FPType>IFR</FPType>\r\n"
                                          "<DepartureID>EDDF</DepartureID>\r\n"
                                          "<DestinationID>KJFK</DestinationID>\r\n"
                                          "</FlightPlan.FlightPlan>\r\n"
                                          "</SimBase.Document>\r\n");
    // Together with category 2 above this covers 0 to 5: 1, 2 and 3 give IFR, while 0, 4 and 5
    // give VFR.
    for (auto [category, type] : {std::pair{0, "VFR"}, {1, "IFR"}, {3, "IFR"}, {4, "VFR"}, {5, "VFR"}}) {
        ASSERT_TRUE(gf_writeFlightPlan(file, route(category, "EGLL", "LFPG")));
        EXPECT_NE(tvnk_test::readBytes(file).find(std::string("<FPType>") + type + "</FPType>"), std::string::npos)
            << category;
    }
    EXPECT_FALSE(gf_writeFlightPlan(g_flightPlanFolder / "missing" / "1.pln", route(2, "EDDF", "KJFK")));
    EXPECT_FALSE(fs::exists(g_flightPlanFolder / "missing"));
}

TEST_F(SimFlightPlans, RouteTextsFromTheNetworkAreEscapedAndTheSimulatorLoadsThePlan)
{
    ASSERT_TRUE(gf_createFlightPlanFolder());
    connect();
    dispatch();
    placeUser(50.0, 8.5);
    gf_queueCreation(makeCreateRequest(20001, "DLH1"));
    frame();
    ASSERT_EQ(simstandin::aiObjectIds().size(), 1u);
    const uint32_t id = simstandin::aiObjectIds()[0];

    const fs::path file = g_flightPlanFolder / gf_flightPlanFileName(static_cast<int>(id));
    // Unescaped, the first text would open a bogus tag and the second would close DestinationID
    // early. Both must come back unchanged once the plan is loaded.
    ASSERT_TRUE(gf_writeFlightPlan(file, route(2, "ED<DF", "</DestinationID>&\"x'")));
    ASSERT_EQ(SimConnect_AISetAircraftFlightPlan(g_hSimConnect, id, file.c_str(), REQ_FLIGHT_PLAN), S_OK);
    dispatch();
    const auto object = simstandin::object(id);
    EXPECT_EQ(object->flightPlanCount, 1u);
    EXPECT_EQ(object->flightPlanDeparture, "ED<DF");
    EXPECT_EQ(object->flightPlanDestination, "</DestinationID>&\"x'");

    // S_OK means only that the request was accepted. The unreadable plan is reported at the next
    // dispatch, as an exception in the log, and the count stays at 1 from the good plan.
    tvnk_test::writeBytes(g_flightPlanFolder / "broken.pln", "not a plan");
    ASSERT_EQ(SimConnect_AISetAircraftFlightPlan(g_hSimConnect, id, (g_flightPlanFolder / "broken.pln").c_str(),
                                                 REQ_FLIGHT_PLAN),
              S_OK);
    dispatch();
    EXPECT_TRUE(logHas("===> Simconnect Exception: load flight plan failed"));
    EXPECT_EQ(simstandin::object(id)->flightPlanCount, 1u);
}
