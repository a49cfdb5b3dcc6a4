#include "scripted_fixture.h"

#include "platform/simconnect/sim_control.h"
#include "realtraffic/query_box.h"
#include "tests/support/livery_catalogue_builder.h"
#include "traffic/traffic.h"

using namespace scripted;

void ScriptedTest::SetUp()
{
    EngineTest::SetUp();
    connectSim();
    simstandin::addInstalledTitle({kTitle, "B738"});
    tvnk_test::resetLiveryIndexAndMatching();
    tvnk_test::buildLiveryCatalogue({{"KLM", "B738", kTitle}});
    tvnk_test::finishLiveryIndex();
    simstandin::setTerrainElevation(kElevation);
    simstandin::UserAircraft user = simstandin::userAircraft();
    user.lat = kLat + 0.3;
    user.lon = kLon;
    user.altitude = kElevation + 5;
    simstandin::setUserAircraft(user);
    m_savedRange = g_trafficRangeNm.load();
    m_savedMetres = g_trafficRangeMetres.load();
    g_trafficRangeNm = 60;
    g_trafficRangeMetres = 60 * 1852 + 10000;
}

void ScriptedTest::TearDown()
{
    gf_setRtHandOver(false);
    g_trafficRangeNm = m_savedRange;
    g_trafficRangeMetres = m_savedMetres;
    tvnk_test::resetLiveryIndexAndMatching();
    EngineTest::TearDown();
}
