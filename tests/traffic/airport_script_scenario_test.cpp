// The RealTraffic stand-in's scripted flights at its airport played through the engine into the
// stand-in simulator, at several phases of the flights' start against the live batches and in a
// weather of standard and of high pressure: the departure is created parked on D1, pushes back,
// taxis and takes off; the arrival lands, taxis and parks on its stand.
#include <cmath>

#include <gtest/gtest.h>

#include "foundation/geometry.h"
#include "parking/parking.h"
#include "parking/stands.h"
#include "platform/simconnect/sim_control.h"
#include "realtraffic/weather_reader.h"
#include "tools/rtserver/rt_airport_script.h"
#include "traffic/traffic.h"
#include "phase_scenario.h"

using namespace phase_scenario;

namespace {

struct ScriptRun {
    double startInBatch;  // seconds into the first live batch at which the flights begin
    double qnh;
};

class AirportScriptScenario : public PhaseScenario, public testing::WithParamInterface<ScriptRun> {
protected:
    void SetUp() override
    {
        PhaseScenario::SetUp();
        g_parkposList.clear();
        m_airport.lat = kLat;
        m_airport.lon = kLon;
        m_airport.elevationFt = kElevation;
        int32_t number = 1;
        // As the run's airport file has them.
        for (const rtsim::ScriptStand& s : rtsim::scriptStands(m_airport)) {
            Parkpos stand(s.name, {}, s.lat, s.lon, s.headingDeg * k_degToRad, 20, false, false, false);
            stand.number = number++;
            g_parkposList.push_back(std::move(stand));
        }
        gf_publishStandSnapshot();
        g_apfLoaded = 1;
        m_cycle = rtsim::scriptCycle(m_airport, kT0 + GetParam().startInBatch, 0, GetParam().qnh);
        g_qnh = static_cast<int32_t>(GetParam().qnh);
    }
    void TearDown() override
    {
        g_apfLoaded = 0;
        g_qnh = 1013;
        PhaseScenario::TearDown();
    }
    void play(const rtsim::ScriptedFlight& flight, Seen& seen)
    {
        start({flight});
        m_driver->client.qnh = static_cast<int32_t>(GetParam().qnh);
        runWatching(flight, 200, seen);
    }
    const Parkpos& stand(const std::string& id) const
    {
        for (const Parkpos& p : g_parkposList)
            if (p.id == id)
                return p;
        throw std::out_of_range(id);
    }

    rtsim::Airport m_airport;
    rtsim::ScriptedTraffic m_cycle;
};

TEST_P(AirportScriptScenario, TheArrivalLandsTaxisAndParksOnItsStand)
{
    const rtsim::ScriptedFlight& arrival = m_cycle.flights.at(1);
    Seen seen;
    play(arrival, seen);
    EXPECT_EQ(seen.phaseList(), (std::vector<int32_t>{Airborne, Taxi, TaxiToStand, Parked}));
    const std::optional<DWORD> object = objectOf(arrival.callsign);
    ASSERT_TRUE(object);
    const auto o = simstandin::object(*object);
    ASSERT_TRUE(o && !o->removed) << "the act left the simulator";
    const Parkpos& a1 = stand("A1");
    EXPECT_LT(gf_distanceNm({o->lat, o->lon}, {a1.latitude, a1.longitude}) * 1852, 2);
    EXPECT_TRUE(logHas("KLM5200  landed from LHR"));
    EXPECT_TRUE(logHas("A1      : KLM5200  arrived at stand"));
    checkTrace(*object, 160);
}

TEST_P(AirportScriptScenario, TheDepartureParksPushesBackTaxisAndTakesOff)
{
    const rtsim::ScriptedFlight& departure = m_cycle.flights.at(0);
    Seen seen;
    play(departure, seen);
    EXPECT_EQ(seen.phaseList(), (std::vector<int32_t>{Parked, PushBack, PushedBack, Taxi, TakeOff, Airborne}));
    EXPECT_TRUE(logHas("D1      : KLM5100  parks"));
    EXPECT_TRUE(logHas("KLM5100  took-off to LHR"));
    const std::optional<DWORD> object = objectOf(departure.callsign);
    ASSERT_TRUE(object);
    checkTrace(*object, 200);
}

INSTANTIATE_TEST_SUITE_P(StartPhases, AirportScriptScenario,
                         testing::Values(ScriptRun{0, 1013}, ScriptRun{0.5, 1013}, ScriptRun{1, 1013},
                                         ScriptRun{1.5, 1013}, ScriptRun{0, 1009}, ScriptRun{1, 1009}));

}  // namespace
