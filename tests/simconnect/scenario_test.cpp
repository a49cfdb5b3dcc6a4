// Scenario files of the stand-in simulator.
#include "platform/simconnect/sim_state.h"
#include "tests/simconnect/tiny_client.h"

#include <filesystem>
#include <numbers>
#include <stdexcept>
#include <thread>

using namespace tinyclient;
namespace sim = simstandin;

using Scenario = StandIn;

// Checks that scenario text and files turn into simulator state, that a faulty text is refused
// with its line number, and that the first open of a connection can load a file named by an
// environment variable. Most tests apply a scenario and read the state back through the query
// functions. The first also opens a client to see the same world through data replies, and the
// last resets the simulator itself because it runs without the fixture.
TEST_F(Scenario, SetsTheWorld) {
    // The text mixes line endings and letter case on purpose of coverage: a carriage return must
    // not end up in the name, and keys match in any case. Positions split at commas but titles do
    // not, so \"Liner, Blue\" stays whole and the fields of a title or aircraft line are split at
    // the bars.
    sim::applyScenarioText(
        "# a comment\r\n"
        "simulator.name = Prepar3D v6\r\n"
        "Simulator.Version = 6.1.11.31\n"
        "flight.running = no\n"
        "sim.utc = 2026-03-01T00:00:10\n"
        "user.id = 7\n"
        "user.title = Demo, with a comma\n"
        "user.model = B738\n"
        "user.position = 51.5, -0.45, 90\n"
        "user.heading = 90\n"
        "user.on_ground = no\n"
        "terrain.elevation = 80\n"
        "terrain.area = 52.0, 0.0, 1000, 200\n"
        "title = Liner, Blue | A320 | aircraft | 7.5 | 0.6\n"
        "title = Rotor | EC35 | helicopter\n"
        "aircraft = Liner, Blue | OTHER1 | 51.51 | -0.45 | 3000 | no\n"
        "objects.next_id = 500\n"
        "switch.reused_request_id = keep_all\n"
        "switch.object_added_before_pending_by_type = yes\n"
        "switch.helicopters_as_aircraft = yes\n"
        "switch.all_messages_per_dispatch = yes\n"
        "switch.max_tail_number_length = 31\n");
    EXPECT_EQ(sim::identity().applicationName, "Prepar3D v6");
    // The fourth part of 6.1.11.31.
    EXPECT_EQ(sim::identity().buildMinor, 31u);
    EXPECT_FALSE(sim::flightRunning());
    const auto u = sim::userAircraft();
    EXPECT_EQ(u.objectId, 7u);
    EXPECT_EQ(u.title, "Demo, with a comma");
    EXPECT_DOUBLE_EQ(u.lon, -0.45);
    EXPECT_DOUBLE_EQ(u.altitude, 90.0);
    // Scenario files give the heading in degrees, while the state holds radians: 90 becomes pi /
    // 2.
    EXPECT_NEAR(u.heading, std::numbers::pi / 2, 1e-12);
    EXPECT_FALSE(u.onGround);
    // The first point is the centre of the terrain area and gets its 200 ft. The second lies far
    // outside and falls back to the general 80 ft.
    EXPECT_DOUBLE_EQ(sim::terrainElevation(52.0, 0.0), 200.0);
    EXPECT_DOUBLE_EQ(sim::terrainElevation(0.0, 0.0), 80.0);
    const auto titles = sim::installedTitles();
    ASSERT_EQ(titles.size(), 2u);
    EXPECT_EQ(titles[0].title, "Liner, Blue");
    EXPECT_DOUBLE_EQ(titles[0].staticCg, 7.5);
    EXPECT_EQ(titles[1].type, SIMCONNECT_SIMOBJECT_TYPE_HELICOPTER);
    const auto ids = sim::aiObjectIds();
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_EQ(sim::object(ids[0])->atcId, "OTHER1");
    EXPECT_EQ(sim::switches().reusedRequestId, sim::ReusedRequestId::KeepAll);
    EXPECT_TRUE(sim::switches().objectAddedBeforePendingByType);
    EXPECT_TRUE(sim::switches().helicoptersAsAircraft);
    EXPECT_TRUE(sim::switches().allMessagesPerDispatch);
    EXPECT_EQ(sim::switches().maxTailNumberLength, 31u);

    Client c;
    ASSERT_EQ(c.open(), S_OK);
    // This client does not call setUp, so definition 403 has just these two fields here: the time
    // at offset 0 and the day at 8.
    ASSERT_EQ(SimConnect_AddToDataDefinition(c.h, 403, "ZULU TIME", "Seconds", SIMCONNECT_DATATYPE_INT64, 0, SIMCONNECT_UNUSED), S_OK);
    ASSERT_EQ(SimConnect_AddToDataDefinition(c.h, 403, "ZULU DAY OF YEAR", "Number", SIMCONNECT_DATATYPE_INT64, 0, SIMCONNECT_UNUSED), S_OK);
    ASSERT_EQ(SimConnect_RequestDataOnSimObject(c.h, 109, 403, 0, SIMCONNECT_PERIOD_ONCE, 0, 0, 0, 0), S_OK);
    auto data = c.dispatch(SIMCONNECT_RECV_ID_SIMOBJECT_DATA);
    ASSERT_EQ(data.size(), 1u);
    // Asked for as object 0, answered with the id from the scenario, and answered although the
    // flight is not running.
    EXPECT_EQ(data[0].as<SIMCONNECT_RECV_SIMOBJECT_DATA>().dwObjectID, 7u);
    EXPECT_EQ(data[0].i64(0), 10);
    // 1 March 2026 is 31 + 28 + 1 = day 60.
    EXPECT_EQ(data[0].i64(8), 60);
}

TEST_F(Scenario, AFaultNamesItsLineAndChangesNothing) {
    sim::addInstalledTitle({"Kept", "A320"});
    const std::pair<const char*, const char*> cases[] = {
        {"user.id = 1\nuser.position = 50.0\n", "scenario line 2"},
        {"user.id = 1\n\n# x\nbogus.key = 3\n", "scenario line 4"},
        {"flight.running = maybe\n", "scenario line 1"},
        {"user.title\n", "scenario line 1"},
        {"sim.utc = 2026-13-01T00:00:00\n", "scenario line 1"},
        {"title = A | B | boat\n", "scenario line 1"},
    };
    for (auto [text, where] : cases) {
        try {
            sim::applyScenarioText(text);
            ADD_FAILURE() << text;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(where), std::string::npos) << e.what();
        }
        // Still exactly the title added above: a fault neither clears the world nor leaves a new
        // title behind.
        ASSERT_EQ(sim::installedTitles().size(), 1u) << text;
    }
}

TEST_F(Scenario, TheExampleFileLoads) {
    // Three steps up from this source file lead to the root of the tree, so the test does not
    // depend on the working directory as long as the compiler was given an absolute path.
    const auto file = std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() /
                      "platform/simconnect/example.scenario";
    ASSERT_NO_THROW(sim::loadScenario(file.string()));
    EXPECT_EQ(sim::installedTitles().size(), 3u);
    EXPECT_EQ(sim::aiObjectIds().size(), 1u);
    EXPECT_THROW(sim::loadScenario((file.parent_path() / "missing.scenario").string()), std::runtime_error);
}

TEST(ScenarioEnvironment, TheFirstOpenLoadsTheNamedFileAndStartsFrames) {
    const auto file = std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() /
                      "platform/simconnect/example.scenario";
    sim::reset();
    {
        // Clears the two flags directly in the internal state, under its mutex. The inner block
        // gives the lock back before the client opens.
        auto& s = sim::detail::state();
        std::lock_guard lock(s.mutex);
        s.configured = false;  // as in a fresh process of a run
        s.envChecked = false;
    }
    ::setenv(sim::kScenarioEnvVar, file.c_str(), 1);
    Client c;
    ASSERT_EQ(c.open(), S_OK);
    ::unsetenv(sim::kScenarioEnvVar);
    EXPECT_EQ(sim::userAircraft().title, "Airliner Demo Livery");
    ASSERT_EQ(SimConnect_SubscribeToSystemEvent(c.h, 204, "Frame"), S_OK);
    std::size_t frames = 0;
    // Frames come from a timer in real time here, not from pumpFrame, so the test has to wait. It
    // stops at the first frame and gives up after 4000 sleeps of 0.5 ms, at least two seconds.
    for (int i = 0; i < 4000 && frames == 0; ++i) {
        frames += c.dispatch(SIMCONNECT_RECV_ID_EVENT_FRAME).size();
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    EXPECT_GT(frames, 0u);
    sim::reset();  // stops the timer
}
