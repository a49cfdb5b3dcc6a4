// Registration, routing of every message kind, the open check, exceptions and events.

#include <cstring>

#include "foundation/errors.h"
#include "foundation/settings_catalogue.h"
#include "shell/app_exit.h"
#include "shell/ui_display_model.h"
#include "shell/ui_status_lines.h"
#include "simlink/sim_client.h"
#include "simlink/sim_ids.h"
#include "simlink/sim_link_internal.h"
#include "simlink/user_aircraft.h"
#include "simlink_fixture.h"

using simstandin::connectionNumber;

namespace {

// A message of its kind, made here: the header filled, the rest from `body`.
template <class T>
T message(DWORD id)
{
    // Zeroes the whole structure, so a field that the test doesn't set reads as 0 or as an empty
    // string. The cast to void* lets memset take any of the message types.
    T m;
    std::memset(static_cast<void*>(&m), 0, sizeof m);
    m.dwSize = sizeof m;
    m.dwID = id;
    return m;
}

}  // namespace

using SimLinkConnection = SimLinkTest;

TEST_F(SimLinkConnection, RegistersExactlyTheProgramsIds)
{
    connect();
    const auto info = simstandin::connection(connectionNumber(g_hSimConnect));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->name, "TVNK_P3D");
    // The stand-in keeps system event names in upper case.
    const std::map<DWORD, std::string> system{{201, "SIM"},   {202, "OBJECTADDED"},     {203, "OBJECTREMOVED"},
                                              {204, "FRAME"}, {205, "POSITIONCHANGED"}, {206, "FLIGHTLOADED"}};
    EXPECT_EQ(info->systemEvents, system);
    const std::map<DWORD, std::string> mapped{
        {207, "BEACON_LIGHTS_SET"}, {208, "NAV_LIGHTS_SET"}, {209, "TAXI_LIGHTS_SET"}, {210, "STROBES_SET"},
        {211, "LANDING_LIGHTS_SET"}, {212, "CABIN_LIGHTS_SET"}, {213, "LOGO_LIGHTS_SET"},
        {214, "ALL_LIGHTS_TOGGLE"}, {215, "FREEZE_LATITUDE_LONGITUDE_SET"}, {216, "FREEZE_ALTITUDE_SET"},
        {217, "FREEZE_ATTITUDE_SET"}, {218, "FLAPS_SET"}, {219, "SPOILERS_SET"}, {220, "GEAR_SET"},
        {221, "ENGINE_AUTO_START"}, {222, "ENGINE_AUTO_SHUTDOWN"}, {223, "THROTTLE_SET"}};
    EXPECT_EQ(info->mappedEvents, mapped);
    // The order counts, because the vectors are compared element by element. 221 is mapped above
    // but must be absent here.
    const std::vector<DWORD> members{208, 207, 211, 209, 210, 213, 212, 214, 218, 219, 220, 222, 223, 215, 216, 217};
    ASSERT_EQ(info->groups.size(), 1u);
    EXPECT_EQ(info->groups.at(301), members);
    EXPECT_EQ(info->groupMaskable.at(301), std::vector<bool>(members.size(), true));
    // 1 is the value of SIMCONNECT_GROUP_PRIORITY_HIGHEST.
    EXPECT_EQ(info->groupPriorities.at(301), 1u);

    // Sizes are the sums of the fields: 404 has two doubles, a 64-bit integer and a 32-byte
    // string, so 8 + 8 + 8 + 32 = 56. The variable-length string in 407 counts as 0.
    const std::map<DWORD, unsigned> sizes{{401, 24}, {402, 64}, {403, 96}, {404, 56}, {405, 16},
                                          {406, 8},  {407, 0},  {408, 32}, {409, 8}};
    EXPECT_EQ(info->definitionSizes, sizes);
    // Joins name and units with a bar, so a field without units ends in one, as "ATC ID|" does.
    // The positions asked for below are counted from 0.
    auto names = [&](DWORD def) {
        std::vector<std::string> out;
        for (const auto& d : info->definitions.at(def))
            out.push_back(d.name + "|" + d.units);
        return out;
    };
    EXPECT_EQ(names(404), (std::vector<std::string>{"Plane Alt Above Ground|feet", "Ground Altitude|feet",
                                                    "SIM ON GROUND|Bool", "ATC ID|"}));
    EXPECT_EQ(names(403).at(2), "Plane Pitch degrees|radians");
    EXPECT_EQ(names(403).at(8), "ZULU TIME|Seconds");
    EXPECT_EQ(names(401).at(1), "GENERAL ENG THROTTLE LEVER POSITION:1|percent");
    EXPECT_TRUE(simstandin::problems().empty());
}

TEST_F(SimLinkConnection, SecondConnectionRegistersTheSameAgain)
{
    connect();
    const auto first = simstandin::connection(connectionNumber(g_hSimConnect));
    // Connects again with no close in between; g_hSimConnect then refers to the new connection, so
    // the first one's details have to be fetched before this.
    connect();
    const auto second = simstandin::connection(connectionNumber(g_hSimConnect));
    ASSERT_TRUE(first && second);
    EXPECT_NE(first->number, second->number);
    EXPECT_EQ(first->definitions.size(), second->definitions.size());
    EXPECT_EQ(first->mappedEvents, second->mappedEvents);
    EXPECT_EQ(first->groups, second->groups);
}

TEST_F(SimLinkConnection, OpenAndSimEventLightTheLampsAndTheFlight)
{
    connect();
    // The lamps change only here: opening merely queues the messages, and the handlers run during
    // a dispatch.
    dispatch();
    EXPECT_TRUE(g_mainWindow.simLamp.load());
    EXPECT_EQ(g_flightRunning.load(), 1);
    EXPECT_TRUE(g_mainWindow.flightRunningShown.load());
    EXPECT_TRUE(logHas("Prepar3D v5 (5.4.0.1) connected \r\n"));
    {
        // simText is a string shared between threads and is read under the display mutex; the
        // lamps are atomics and need no lock.
        std::lock_guard lock(g_displayMutex);
        EXPECT_EQ(g_mainWindow.simText, "Prepar3D v5 (5.4.0.1)");
    }
    simstandin::setFlightRunning(false);
    dispatch();
    EXPECT_EQ(g_flightRunning.load(), 0);
    EXPECT_FALSE(g_mainWindow.flightRunningShown.load());
}

struct OpenCase {
    const char* name;
    const char* installPath;
    int p3dVersion;
    const char* error;  // "" = accepted
};

TEST_F(SimLinkConnection, OpenChecksTheSimulatorFamilyAndVersion)
{
    // A version in the install path outranks the number: "D:\\P3D V5" with 6 accepts a v5
    // simulator. The path is matched in either case, but the simulator's name is not: "Prepar3D
    // V5" is refused even with a v5 path, and "kittyhawk" gets the wrong-version text instead of
    // the MSFS one. The trademark sign is left out of the reported name.
    const OpenCase cases[] = {
        {"Prepar3D v5", "", 5, ""},
        {"Prepar3D v5", "D:\\P3D V5", 6, ""},
        {"Prepar3D v6", "", 6, ""},
        {"Prepar3D\xE2\x84\xA2 v6", "", 5, "78: wrong P3D version \"Prepar3D v6 (5.4.0.1)\" connects ... ?"},
        {"Prepar3D\xE2\x84\xA2 v6", "C:\\Sims\\P3D V6", 5, ""},
        {"Prepar3D V5", "D:\\P3D v5", 5, "78: wrong P3D version \"Prepar3D V5 (5.4.0.1)\" connects ... ?"},
        {"KittyHawk", "", 5, "78: KittyHawk, (MSFS) not being P3D connects ... ?"},
        {"SunRise", "", 5, "78: SunRise, (MSFS) not being P3D connects ... ?"},
        {"kittyhawk", "", 5, "78: wrong P3D version \"kittyhawk (5.4.0.1)\" connects ... ?"},
    };
    for (const OpenCase& c : cases) {
        SCOPED_TRACE(c.name + std::string(" / ") + c.installPath);
        SIM_INSTALL_PATH.setValue(c.installPath);
        g_p3dVersion = c.p3dVersion;
        // Puts a text in the status line so that the check at the end can see an accepted open
        // clear it.
        gf_setStatus("Waiting for Prepar3Dv5 ...", false);
        auto open = message<SIMCONNECT_RECV_OPEN>(SIMCONNECT_RECV_ID_OPEN);
        std::strcpy(open.szApplicationName, c.name);
        open.dwApplicationVersionMajor = 5;
        open.dwApplicationVersionMinor = 4;
        open.dwApplicationBuildMinor = 1;
        std::string error;
        try {
            lf_onOpen(&open);
        } catch (const zor::UserErrorException& e) {
            error = e.what();
        }
        // The text stays empty when nothing is thrown, so one comparison covers both accepted and
        // refused rows.
        EXPECT_EQ(error, c.error);
        if (error.empty()) {
            EXPECT_EQ(statusText(), "");
        }
    }
}

TEST_F(SimLinkConnection, OpenWithoutANameOnlyLogs)
{
    // The name is left as an empty string by message(). Such an open neither throws nor lights the
    // lamp.
    auto open = message<SIMCONNECT_RECV_OPEN>(SIMCONNECT_RECV_ID_OPEN);
    lf_onOpen(&open);
    EXPECT_FALSE(g_mainWindow.simLamp.load());
    EXPECT_TRUE(logHas("! Simulator name empty?"));
    EXPECT_FALSE(logHas("connected"));
}

TEST_F(SimLinkConnection, VersionMismatchIsUserError95)
{
    simstandin::Identity id;
    id.versionMismatch = true;
    id.versionMismatchIndex = 4;
    simstandin::setIdentity(id);
    connect();
    try {
        // The error is thrown by the handler inside the dispatch and must come out through it to
        // the caller.
        dispatch();
        FAIL() << "no exception";
    } catch (const zor::UserErrorException& e) {
        EXPECT_STREQ(e.what(), "95: Simconnect Version Mismatch, dwindex: 4 ");
    }
}

TEST_F(SimLinkConnection, UnknownMessageKindsAreLoggedKnownIgnoredOnesAreNot)
{
    connect();
    dispatch();
    const DWORD n = connectionNumber(g_hSimConnect);
    simstandin::sendRaw(n, 10, std::vector<uint8_t>(8, 0));
    simstandin::sendRaw(n, 12, std::vector<uint8_t>(8, 0));
    simstandin::sendRaw(n, 16, std::vector<uint8_t>(40, 0));
    simstandin::sendRaw(n, 0, {});
    dispatch();
    EXPECT_EQ(logCount("! Unknown Dispatch dwID 10\r\n"), 1);
    EXPECT_EQ(logCount("! Unknown Dispatch dwID 0\r\n"), 1);
    // Four messages were sent, and the count of 2 over the common beginning of the text shows that
    // kinds 12 and 16 were passed over silently.
    EXPECT_EQ(logCount("! Unknown Dispatch"), 2);
    lf_dispatch(nullptr, 0, nullptr);  // ignored
}

TEST_F(SimLinkConnection, QuitOnlyClearsTheFlight)
{
    connect();
    dispatch();
    ASSERT_EQ(g_flightRunning.load(), 1);
    simstandin::quit();
    dispatch();
    EXPECT_EQ(g_flightRunning.load(), 0);
    EXPECT_TRUE(g_mainWindow.simLamp.load());
    // The handler only notes that QUIT has come: the lamp stays lit and no exit is requested.
    // Ending the run is left to the connection thread.
    EXPECT_TRUE(gf_simQuitReceived());
    EXPECT_FALSE(exitReason());
}

TEST_F(SimLinkConnection, FrameRateIsSampledEveryThirtiethFrame)
{
    g_frameRate = 0.0F;  // kept over a restart
    connect();
    dispatch();
    // Frames 1 to 29 must leave the rate alone; the 30th, sent with a different rate, is the one
    // that is stored. Frames 31 to 59 are ignored in the same way and the 60th is taken, so the
    // distinct values 41 and 62 prove which frame was sampled.
    for (int i = 0; i < 29; ++i) {
        simstandin::pumpFrame(40.0F);
        dispatch();
    }
    EXPECT_EQ(g_frameRate.load(), 0.0F);
    simstandin::pumpFrame(41.0F);
    dispatch();
    EXPECT_EQ(g_frameRate.load(), 41.0F);
    for (int i = 0; i < 29; ++i) {
        simstandin::pumpFrame(60.0F);
        dispatch();
    }
    EXPECT_EQ(g_frameRate.load(), 41.0F);  // 59 frames: written once
    simstandin::pumpFrame(62.0F);
    dispatch();
    EXPECT_EQ(g_frameRate.load(), 62.0F);
}

TEST_F(SimLinkConnection, ExceptionsByNumber)
{
    connect();
    dispatch();
    const DWORD n = connectionNumber(g_hSimConnect);
    // The same number 3 is sent again further down, once the user has a position, and is then
    // logged on both occasions.
    simstandin::sendException(n, 3, 0, 0);  // no user position yet: silent
    simstandin::sendException(n, 7, 0, 0);
    simstandin::sendException(n, 19, 0, 0);
    simstandin::sendException(n, 23, 0, 0);
    simstandin::sendException(n, 24, 0, 0);
    dispatch();
    EXPECT_FALSE(logHas("SIMCONNECT_EXCEPTION_UNRECOGNIZED_ID"));
    EXPECT_TRUE(logHas("===> SIMCON EXCEP 7\r\n"));
    EXPECT_TRUE(logHas("\r\nSIMCON EXCEP 19\r\n"));
    EXPECT_TRUE(logHas("===> Simconnect Exception: load flight plan failed"));
    EXPECT_TRUE(logHas("\r\nSIMCON EXCEP 24\r\n"));

    placeUser(50.0, 8.5);
    simstandin::sendException(n, 3, 0, 0);
    simstandin::sendException(n, 3, 0, 0);
    dispatch();
    EXPECT_EQ(logCount("===> SIMCONNECT_EXCEPTION_UNRECOGNIZED_ID"), 2);

    // Number 11 is shown to the user in the status line, which is why this check doesn't look at
    // the log.
    simstandin::sendException(n, 11, 0, 0);
    dispatch();
    EXPECT_EQ(statusText(), "SimConnect: too many objects (max 1000)");
}

TEST_F(SimLinkConnection, RefusedCreationIsReportedOnceForItsAct)
{
    connect();
    dispatch();
    // The first field is the packet id that an exception names, the second the act the creation
    // belongs to. A match removes the entry, so a repeated exception for packet 78 finds nothing
    // and only one message is posted.
    g_sentPackets.push_back({77, 0, "NOACT"});
    g_sentPackets.push_back({78, 12345, "DLH1"});
    const DWORD n = connectionNumber(g_hSimConnect);
    simstandin::sendException(n, 22, 77, 0);  // act 0: removed, nothing posted
    simstandin::sendException(n, 22, 78, 0);
    simstandin::sendException(n, 22, 78, 0);  // already gone: nothing
    dispatch();
    EXPECT_TRUE(g_sentPackets.empty());
    const auto msgs = takeMsgs();
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].type, SimMsgCreationFailed);
    EXPECT_EQ(msgs[0].actId, 12345);
    EXPECT_EQ(msgs[0].objectId, 0);
}

TEST_F(SimLinkConnection, ObjectAddedAndRemovedEvents)
{
    connect();
    dispatch();
    // The user's id filters additions only: object 5 isn't kept as new, but its removal is still
    // reported.
    g_userObjectId = 5;
    const auto boat = static_cast<SIMCONNECT_SIMOBJECT_TYPE>(4);
    simstandin::sendObjectEvent(true, 5, SIMCONNECT_SIMOBJECT_TYPE_AIRCRAFT);   // the user's id: not kept
    simstandin::sendObjectEvent(true, 8, boat);                                 // not an aircraft
    simstandin::sendObjectEvent(true, 9, SIMCONNECT_SIMOBJECT_TYPE_HELICOPTER);
    simstandin::sendObjectEvent(true, 10, SIMCONNECT_SIMOBJECT_TYPE_AIRCRAFT);
    simstandin::sendObjectEvent(false, 8, boat);
    simstandin::sendObjectEvent(false, 9, SIMCONNECT_SIMOBJECT_TYPE_HELICOPTER);
    simstandin::sendObjectEvent(false, 5, SIMCONNECT_SIMOBJECT_TYPE_AIRCRAFT);  // reported, any id
    dispatch();
    // Ids are kept in order of arrival, and both aircraft and helicopters count. The boat, 8, is
    // missing here as well as from the removals below.
    EXPECT_EQ(g_newObjectIds, (std::vector<uint32_t>{9, 10}));
    const auto msgs = takeMsgs();
    ASSERT_EQ(msgs.size(), 2u);
    for (const SimMsg& m : msgs) {
        // A removal is reported by object id alone; the act id stays 0.
        EXPECT_EQ(m.type, SimMsgObjectRemoved);
        EXPECT_EQ(m.actId, 0);
    }
    EXPECT_EQ(msgs[0].objectId, 9);
    EXPECT_EQ(msgs[1].objectId, 5);
}

TEST_F(SimLinkConnection, FlightChangesRequestOneRestart)
{
    connect();
    dispatch();
    // Both changes wait for the same dispatch. Each writes its own log line, and the exit reason
    // is RESTART.
    simstandin::firePositionChanged();
    simstandin::loadFlight("other.fxml");
    dispatch();
    EXPECT_TRUE(logHas("===> User ac position changed"));
    EXPECT_TRUE(logHas("===> New file loaded"));
    EXPECT_EQ(exitReason(), static_cast<int>(ExitReason::RESTART));

    // Clears the exit under way, so that the next event meets the state of a running program.
    g_exiting = 0;
    auto loaded = message<SIMCONNECT_RECV_EVENT>(SIMCONNECT_RECV_ID_EVENT);
    // A plain event with this id is logged as "Flight loaded", while the loadFlight call above led
    // to "New file loaded".
    loaded.uEventID = EVT_FLIGHT_LOADED;
    lf_dispatch(&loaded, loaded.dwSize, nullptr);
    EXPECT_TRUE(logHas("===> Flight loaded"));
    EXPECT_EQ(exitReason(), static_cast<int>(ExitReason::RESTART));
}

TEST_F(SimLinkConnection, ClosingUndoesTheSetUpAndEndsTheRunUnlessAnExitRuns)
{
    connect();
    dispatch();
    lf_closeSimConnect();
    EXPECT_FALSE(g_mainWindow.simLamp.load());
    // Nine definitions, 401 to 409, and six system events, 201 to 206: as many as were registered.
    EXPECT_EQ(simstandin::callCount(simstandin::Call::ClearDataDefinition), 9u);
    EXPECT_EQ(simstandin::callCount(simstandin::Call::UnsubscribeFromSystemEvent), 6u);
    EXPECT_EQ(simstandin::callCount(simstandin::Call::Close), 1u);
    EXPECT_FALSE(logHas("SimConnect close failed!"));
    EXPECT_TRUE(logHas("Flight Simulator no longer connected, TVNK_P3D will stop ..."));
    EXPECT_EQ(exitReason(), static_cast<int>(ExitReason::SIM_WAS_CLOSED));

    // With a reason already set, closing must neither replace it nor log the "no longer connected"
    // line again; the count of 1 below spans both closes.
    g_exitReason = static_cast<int>(ExitReason::RESTART);  // an exit already under way
    connect();
    // Makes the next Close fail, which is logged but doesn't stop the rest of the closing.
    simstandin::failCall(simstandin::Call::Close, 1);
    lf_closeSimConnect();
    EXPECT_TRUE(logHas("===> SimConnect close failed!"));
    EXPECT_EQ(logCount("no longer connected"), 1);
    EXPECT_EQ(exitReason(), static_cast<int>(ExitReason::RESTART));
}
