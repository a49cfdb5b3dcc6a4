/*
 * Resets the engine's global state around each test and offers helpers that write straight into
 * it. Acts and stands are appended to the global lists, and the user aircraft is set through its
 * snapshot. Results come back from the client event queue and from the log file.
 */
#include "traffic_fixture.h"

#include "foundation/log.h"
#include "foundation/random.h"
#include "foundation/settings_catalogue.h"
#include "parking/parking.h"
#include "refdata/dbase.h"
#include "simlink/user_aircraft.h"
#include "tests/support/dbase_builder.h"
#include "traffic/traffic.h"

void TrafficTest::SetUp()
{
    // The working folder is changed first because the database path below is relative, and
    // logText() expects Log.txt in the same folder.
    m_cwd.emplace(m_dir.path());
    gf_openLog();
    std::filesystem::create_directories("input");
    tvnk_test::writeBytes("input/dbase.xml", dbaseXml(DbaseTable::sample()));
    gf_resetDbase();
    gf_readDbaseFile("input/dbase.xml");
    gf_resetTraffic();
    gf_resetSimQueues();
    g_simConnectFailed = false;
    // A fixed seed makes random draws repeat from run to run.
    gf_seedRandom(7);
    // Settings are globals, so a value changed by an earlier test would otherwise carry over.
    for (BoolParam* p : {&LIGHT_AIRCRAFT, &HELICOPTERS, &HIGH_PERF_AIRCRAFT, &NAV_LIGHTS_WHILE_PARKED, &STRAIGHT_PBS_ONLY})
        p->resetToDefault();
    HOLDING_THRESHOLD_METERS.resetToDefault();
    MAX_LIVE.resetToDefault();
    gf_setUserSnapshot(UserAircraft{});
}

void TrafficTest::TearDown()
{
    gf_resetTraffic();
    gf_resetSimQueues();
    gf_resetDbase();
    gf_setUserSnapshot(UserAircraft{});
    {
        std::lock_guard lock(g_logMutex);
        // The log is closed before the folder is left and deleted; Windows does not normally
        // delete a file that is still open.
        g_logStream.close();
    }
    m_cwd.reset();
}

LiveAct& TrafficTest::addLive(int32_t id, int32_t status, const std::string& type, const PosEntry& first)
{
    AcIdentity identity;
    identity.type = type;
    identity.callsign = "CS" + std::to_string(id);
    AcRecord record = gf_initAcFromIdentity(identity);
    record.id = id;
    LiveAct act(first, record, 1000.0);
    act.status = status;
    // An act waiting for creation has object id 0; otherwise it is id + 1, so even act 0 gets a
    // nonzero one.
    act.objectId = status == WaitingForCreation ? 0 : id + 1;
    act.lat = first.lat;
    act.lon = first.lon;
    g_liveActs.push_back(std::move(act));
    return g_liveActs.back();
}

StaticAct& TrafficTest::addStatic(int32_t id, int32_t status, const std::string& type)
{
    AcIdentity identity;
    identity.type = type;
    identity.callsign = "ST" + std::to_string(id) + "*";
    AcRecord record = gf_initAcFromIdentity(identity);
    record.id = id;
    // Stand number, position and heading start at zero; a test that needs a stand fills them in.
    StaticAct act(record, 0, 0, 0, 0, 0);
    act.status = status;
    act.objectId = status == WaitingForCreation ? 0 : id + 1;
    g_staticActs.push_back(act);
    return g_staticActs.back();
}

// Extends the table without publishing a stand snapshot.
void TrafficTest::addStand(int32_t number, double lat, double lon, bool occupied)
{
    Parkpos stand("S" + std::to_string(number), {}, lat, lon, 0, 30, false, false, false);
    stand.number = number;
    stand.occupied = occupied;
    g_parkposList.push_back(std::move(stand));
}

bool TrafficTest::standOccupied(int32_t number) const
{
    for (const Parkpos& stand : g_parkposList)
        if (stand.number == number)
            return stand.occupied != 0;
    // An unknown number fails the test, even where the caller expects false.
    ADD_FAILURE() << "no stand " << number;
    return false;
}

void TrafficTest::placeUser(double lat, double lon, double altitude, double heading, double aboveGround)
{
    // Starts from a default record, so nothing remains from an earlier call.
    UserAircraft user;
    user.lat = lat;
    user.lon = lon;
    user.altitude = altitude;
    user.heading = heading;
    user.altAboveGround = aboveGround;
    gf_setUserSnapshot(user);
}

std::vector<SimClientEvent> TrafficTest::takeEvents()
{
    std::lock_guard lock(g_simConnectMutex);
    std::vector<SimClientEvent> out;
    // The swap empties the queue under the lock, so a second call returns just newer events.
    out.swap(g_simClientEvents);
    return out;
}

std::string TrafficTest::logText() const
{
    return tvnk_test::readBytes(m_dir.path() / "Log.txt");
}

bool TrafficTest::logHas(const std::string& part) const
{
    return logText().find(part) != std::string::npos;
}

PosEntry entryAt(double lat, double lon, int32_t dueCycle, double groundSpeed, bool airborne)
{
    PosEntry e;
    e.lat = lat;
    e.lon = lon;
    e.dueCycle = dueCycle;
    e.groundSpeed = groundSpeed;
    e.airborne = airborne ? 1 : 0;
    e.altitude = airborne ? 3000 : 0;
    return e;
}

double latNorth(double lat, double nm)
{
    // One nautical mile is a minute of latitude: 3 nm add 0.05 degrees.
    return lat + nm / 60.0;
}
