#include "simlink_fixture.h"

#include <fstream>
#include <sstream>

#include "foundation/folders.h"
#include "foundation/log.h"
#include "foundation/settings_catalogue.h"
#include "platform/window/window.h"
#include "shell/app_exit.h"
#include "shell/ui_display_model.h"
#include "simlink/sim_client.h"
#include "simlink/sim_link_internal.h"
#include "simlink/user_aircraft.h"
#include "traffic/traffic.h"

void SimLinkTest::SetUp()
{
    // The working folder changes before the log is opened, because logText() looks for Log.txt in
    // m_dir.
    m_cwd.emplace(m_dir.path());
    gf_openLog();
    m_savedDataFolder = g_programDataFolder;
    gf_setProgramDataFolder(m_dir.path() / "appdata");
    tvnk_test::simLinkSetUp();
    gf_resetDisplayModel();
    {
        std::lock_guard lock(g_simMsgMutex);
        g_simMsgs.clear();
    }
    simstandin::addInstalledTitle({kTestTitle, "B738"});
    simstandin::InstalledTitle small{"Test Light Single", "C172"};
    simstandin::addInstalledTitle(small);
}

void SimLinkTest::TearDown()
{
    tvnk_test::simLinkTearDown();
    {
        // The stream must be closed before m_dir is destroyed, since an open file can keep its
        // folder from being removed on Windows.
        std::lock_guard lock(g_logMutex);
        g_logStream.close();
    }
    gf_setProgramDataFolder(m_savedDataFolder.parent_path());
    m_cwd.reset();
}

void SimLinkTest::connect()
{
    tvnk_test::simConnect();
}

void SimLinkTest::dispatch()
{
    tvnk_test::simDispatch();
}

void SimLinkTest::frame()
{
    tvnk_test::simFrame();
}

void SimLinkTest::placeUser(double lat, double lon, double altitude)
{
    simstandin::UserAircraft user = simstandin::userAircraft();
    user.lat = lat;
    user.lon = lon;
    user.altitude = altitude;
    simstandin::setUserAircraft(user);
    gf_requestUserAircraft();
    dispatch();
}

std::vector<SimMsg> SimLinkTest::takeMsgs()
{
    std::lock_guard lock(g_simMsgMutex);
    std::vector<SimMsg> out;
    // The swap empties the shared queue under the lock, so a second call returns only newer
    // messages.
    out.swap(g_simMsgs);
    return out;
}

std::string SimLinkTest::logText() const
{
    std::ifstream in(m_dir.path() / "Log.txt", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool SimLinkTest::logHas(const std::string& part) const
{
    return logText().find(part) != std::string::npos;
}

// Counts matches that do not overlap: "aa" is found once in "aaa". The part must not be empty, as
// the search moves on by its length.
int SimLinkTest::logCount(const std::string& part) const
{
    const std::string text = logText();
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

std::string SimLinkTest::statusText() const
{
    std::lock_guard lock(g_displayMutex);
    return g_mainWindow.statusText;
}

std::string SimLinkTest::errorText() const
{
    std::lock_guard lock(g_displayMutex);
    return g_mainWindow.errorText;
}

std::optional<int> SimLinkTest::exitReason() const
{
    return tvnk_test::simExitReason();
}

CreateRequest makeCreateRequest(int32_t actId, const std::string& callsign, double lat, double lon)
{
    CreateRequest r;
    // In SimConnect's field order this is heading 90, on the ground, with airspeed 0.
    r.initPos = SIMCONNECT_DATA_INITPOSITION{lat, lon, 0.0, 0.0, 0.0, 90.0, 1, 0};
    r.callsign = callsign;
    r.liveryTitle = kTestTitle;
    r.actId = actId;
    return r;
}
