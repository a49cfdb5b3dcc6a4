#include "engine_fixture.h"

#include "foundation/folders.h"
#include "foundation/log.h"
#include "foundation/settings_catalogue.h"
#include "shell/app_exit.h"
#include "simlink/flight_plans.h"
#include "simlink/sim_client.h"
#include "simlink/sim_link_internal.h"
#include "traffic/traffic.h"

void EngineTest::SetUp()
{
    TrafficTest::SetUp();
    g_cycleCount = 1000;
}

void EngineTest::TearDown()
{
    if (m_connected) {
        simstandin::reset();
        gf_resetSimLink();
        g_exiting = 0;
        g_exitReason = 0;
        gf_setExitThreadLauncher(nullptr);
        gf_setProgramDataFolder(m_savedDataFolder.parent_path());
    }
    LOG.resetToDefault();
    TrafficTest::TearDown();
}

PosEntry posAt(double lat, double lon, int32_t due, double groundSpeed, double altitude)
{
    PosEntry e;
    e.lat = lat;
    e.lon = lon;
    e.dueCycle = due;
    e.groundSpeed = groundSpeed;
    e.altitude = altitude;
    e.airborne = altitude > 0;
    e.airspeed = groundSpeed;
    return e;
}

LiveAct actWith(std::initializer_list<PosEntry> entries, int32_t category)
{
    LiveAct act;
    act.buffer.assign(entries.begin(), entries.end());
    act.category = category;
    act.id = 0x4000AB;
    act.identity.callsign = "TST123";
    act.status = InSim;
    act.objectId = 101;
    // 0.07 degrees in radians, about 0.00122.
    act.turnRate = 0.07 * 0.017453292519943295;
    act.legTurnRate = act.turnRate;
    // Without entries the act keeps its default position and ground state, and the phase below
    // follows from that state.
    if (!act.buffer.empty()) {
        act.lat = act.buffer.front().lat;
        act.lon = act.buffer.front().lon;
        act.altitude = act.buffer.front().altitude;
        act.onGround = !act.buffer.front().airborne;
    }
    act.phase = act.onGround ? Taxi : Airborne;
    return act;
}

void EngineTest::connectSim()
{
    simstandin::reset();
    m_savedDataFolder = g_programDataFolder;
    gf_setProgramDataFolder(m_dir.path() / "appdata");
    std::filesystem::create_directories(m_dir.path() / "appdata");
    ASSERT_TRUE(gf_createFlightPlanFolder());
    // The launcher drops the function it is given, so an exit asked for during a test runs
    // nothing.
    gf_setExitThreadLauncher([](std::function<void()>) {});
    g_exiting = 0;
    g_exitReason = 0;
    gf_resetSimLink();
    gf_initSimConnectQueues(5);
    HANDLE h = nullptr;
    ASSERT_EQ(SimConnect_Open(&h, "TVNK_P3D", nullptr, 0, nullptr, 0), S_OK);
    g_hSimConnect = h;
    gf_simConnectionOpened();
    lf_setUpSimConnect();
    m_connected = true;
}

DWORD EngineTest::addSimObject(double lat, double lon)
{
    simstandin::ForeignAircraft a;
    a.lat = lat;
    a.lon = lon;
    a.altitude = 3000;
    return simstandin::addAircraft(a);
}

void EngineTest::drain(int cycles)
{
    for (int i = 0; i < cycles; ++i) {
        // Messages are processed before the counter moves, so the first pass still runs at the
        // current cycle.
        gf_processSimMsgs();
        ++g_cycleCount;
    }
}

void EngineTest::post(int32_t type, int32_t objectId, int32_t actId, double a, double b)
{
    SimMsg m;
    m.type = type;
    m.objectId = objectId;
    m.actId = actId;
    m.a = a;
    m.b = b;
    gf_postSimMsg(m);
}
