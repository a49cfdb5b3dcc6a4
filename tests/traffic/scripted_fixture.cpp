/*
 * Builds the scripted world on the connected engine, and takes it down before the engine's own
 * teardown.
 */
#include "scripted_fixture.h"

#include "traffic/traffic.h"

using namespace scripted;

void ScriptedTest::SetUp()
{
    EngineTest::SetUp();
    connectSim();
    m_world.emplace(kTitle, kLat, kLon, kElevation, 0.3, 60);
}

void ScriptedTest::TearDown()
{
    gf_setRtHandOver(false);
    m_world.reset();
    EngineTest::TearDown();
}
