/*
 * Builds the scripted flights' world in the constructor and takes it apart in the destructor,
 * around process-wide state: the livery index and the two traffic range globals. The old ranges
 * are saved first and put back at the end.
 */
#include "tests/support/scripted_world.h"

#include "platform/simconnect/sim_control.h"
#include "realtraffic/query_box.h"
#include "tests/support/livery_catalogue_builder.h"

namespace tvnk_test {

ScriptedWorld::ScriptedWorld(const std::string& title, double lat, double lon, double elevation,
                             double userNorthDeg, int rangeNm)
{
    simstandin::addInstalledTitle({title, "B738"});
    resetLiveryIndexAndMatching();
    buildLiveryCatalogue({{"KLM", "B738", title}});
    finishLiveryIndex();
    simstandin::setTerrainElevation(elevation);
    simstandin::UserAircraft user = simstandin::userAircraft();
    user.lat = lat + userNorthDeg;
    user.lon = lon;
    user.altitude = elevation + 5;
    simstandin::setUserAircraft(user);
    m_savedRange = g_trafficRangeNm.load();
    m_savedMetres = g_trafficRangeMetres.load();
    g_trafficRangeNm = rangeNm;
    // Kept in step with the range in miles plus 10 km: 40 gives 84080 metres.
    g_trafficRangeMetres = rangeNm * 1852 + 10000;
}

ScriptedWorld::~ScriptedWorld()
{
    g_trafficRangeNm = m_savedRange;
    g_trafficRangeMetres = m_savedMetres;
    resetLiveryIndexAndMatching();
}

}  // namespace tvnk_test
