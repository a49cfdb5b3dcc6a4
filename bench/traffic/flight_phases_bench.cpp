// One traffic cycle with 500 live aircraft of scripted flights in the stand-in
// simulator, spread over every phase: pushing back straight and turning, taxiing
// with curves, rolling for take-off and climbing, approaching, flaring and
// rolling out, a touch-and-go, and taxiing or flying on while their data have
// stopped (holding, guessing). The records come through the real parser; the
// link's frames and dispatch empty its queues as the flush does. Printed as the
// cycle's mean share of the 10-ms cycle ("cycle_share").

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <optional>
#include <string>

#include "foundation/random.h"
#include "foundation/settings_catalogue.h"
#include "parking/parking.h"
#include "refdata/dbase.h"
#include "tests/support/dbase_builder.h"
#include "tests/support/foundation_tempdir.h"
#include "tests/support/replay_driver.h"
#include "tests/support/scripted_world.h"
#include "tests/support/simlink_session.h"
#include "tools/rtserver/rt_scripted.h"
#include "traffic/traffic.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kCycleSeconds = 0.010;
constexpr int kFlights = 500;
constexpr double kLat = 52.3, kLon = 4.76, kElevation = -11, kT0 = 1797000000;
const std::string kTitle = "KLM Boeing 737-800 Bench";

std::string registrationOf(int i)
{
    return std::string("PH-") + char('A' + i / 676 % 26) + char('A' + i / 26 % 26) + char('A' + i % 26);
}

// Two creations a second: every flight is in the simulator after this warm-up.
constexpr double kWarmUpSeconds = 270;

// Flight i of seven kinds at a place of its own on a 200-m grid around the
// airport, started so that its act is at track time `at` when the warm-up ends
// (30 s behind the data); `at` is spread over the stages of each kind.
rtsim::ScriptedFlight flightOf(int i)
{
    const double lat = kLat - 0.02 + (i / 25) * 0.0018;
    const double lon = kLon - 0.036 + (i % 25) * 0.003;
    const double spread = ((i * 37) % 100) / 100.0;  // 0 .. 0.99
    rtsim::ScriptedFlight f;
    double at = 0;
    std::optional<double> dropOutAt;  // track time from which its data stop
    switch (i % 7) {
    case 0:
    case 1: {  // parked, pushed straight or turning, waiting, taxiing, rolling, climbing
        rtsim::StandDeparture d;
        d.pushTurnDeg = i % 7 == 1 ? 90 : 0;
        d.parkedSeconds = 20;
        f = rtsim::standDeparture(lat, lon, kElevation, kT0, d);
        at = 25 + spread * 280;
        break;
    }
    case 2:
    case 3: {  // final approach, flare, roll-out and turn-off, or a touch-and-go
        rtsim::RunwayArrival a;
        a.touchAndGoSeconds = i % 7 == 3 ? 8 : -1;
        a.runwayHeadingDeg = (i * 53) % 360;
        f = rtsim::runwayArrival(lat, lon, kElevation, kT0, a);
        at = 260 + spread * (i % 7 == 3 ? 60 : 85);
        break;
    }
    case 4:  // taxiing round a corner
        f = rtsim::taxiWithCorner(lat, lon, kT0, 300);
        at = 30 + spread * 250;
        break;
    case 5:  // taxiing when its data stopped: it holds
        f = rtsim::taxiWithStop(lat, lon, kT0, 300, 20);
        at = 60 + spread * 200;
        dropOutAt = at - 20;
        break;
    default:  // flying when its data stopped: it flies on, guessed
        f = rtsim::enRouteTurning(lat, lon, kT0, 300, 40);
        at = 60 + spread * 200;
        dropOutAt = at - 20;
        break;
    }
    f.start = kT0 + kWarmUpSeconds - 30 - at;
    if (dropOutAt)
        f.dropOuts.push_back({f.start + *dropOutAt, f.start + 10000});
    for (rtsim::Waypoint& w : f.points)  // the taxi tracks lie at 0 ft
        w.altitudeFt = std::max(w.altitudeFt, kElevation);
    f.hexId = 0x480000u + static_cast<uint32_t>(i);
    f.callsign = "KLM" + std::to_string(2000 + i);
    f.registration = registrationOf(i);
    return f;
}

class Phases {
public:
    Phases()
    {
        m_cwd.emplace(m_dir.path());
        tvnk_test::writeBytes("dbase.xml", dbaseXml(DbaseTable::sample()));
        gf_resetDbase();
        gf_readDbaseFile("dbase.xml");
        gf_seedRandom(3);
        tvnk_test::simLinkSetUp();
        tvnk_test::simConnect();
        gf_resetTraffic();
        m_world.emplace(kTitle, kLat, kLon, kElevation, 0.5, 80);
        MAX_LIVE.setValue(-1);
        {
            std::lock_guard lock(g_parkAirportMutex);
            g_parkAirport = Airport{"EHAM", "AMS", kLat, kLon, kElevation};
        }
        for (int i = 0; i < kFlights; ++i) {
            m_traffic.flights.push_back(flightOf(i));
            if (i % 7 <= 1) {  // the departures' stands
                const rtsim::Waypoint& at = m_traffic.flights.back().points.front();
                Parkpos stand("B" + std::to_string(i), {}, at.lat, at.lon, 90 * k_degToRad, 40, false, false, false);
                stand.number = static_cast<int32_t>(g_parkposList.size()) + 1;
                g_parkposList.push_back(std::move(stand));
            }
        }
        m_driver.emplace(m_traffic, kT0);
        m_driver->client.setOwnPosition(kLat + 0.5, kLon);
        m_driver->client.setAirportElevation(kElevation);
        m_driver->run(static_cast<int32_t>(100 * kWarmUpSeconds));
    }
    ~Phases()
    {
        gf_setRtHandOver(false);
        MAX_LIVE.resetToDefault();
        {
            std::lock_guard lock(g_parkAirportMutex);
            g_parkAirport = Airport{};
        }
        g_parkposList.clear();
        gf_resetTraffic();
        m_world.reset();
        tvnk_test::simLinkTearDown();
        gf_resetDbase();
        m_cwd.reset();
    }

    tvnk_test::ReplayDriver& driver() { return *m_driver; }

private:
    tvnk_test::TempDir m_dir;
    std::optional<tvnk_test::ScopedCwd> m_cwd;
    rtsim::ScriptedTraffic m_traffic;
    std::optional<tvnk_test::ReplayDriver> m_driver;
    std::optional<tvnk_test::ScriptedWorld> m_world;
};

void BM_FlightPhasesCycle(benchmark::State& state)
{
    Phases phases;
    Clock::duration total{};
    int64_t cycles = 0;
    std::map<int32_t, int> byPhase;
    int holding = 0, guessing = 0, flaring = 0, rolling = 0, rollingOut = 0;
    phases.driver().cycle = [&] {
        const auto start = Clock::now();
        gf_trafficCycle();
        total += Clock::now() - start;
        ++cycles;
    };
    for (auto _ : state)
        phases.driver().run(1);
    for (const LiveAct& act : g_liveActs) {
        if (act.status != InSim)
            continue;
        ++byPhase[act.phase];
        holding += act.holding != 0;
        guessing += act.extrapolationCount > 0;
        flaring += act.flareStage > 0 && !act.onGround;
        rolling += act.takeOffRoll && act.phase == Taxi;
        rollingOut += act.rollingOut != 0;
    }
    state.counters["cycle_share"] = std::chrono::duration<double>(total).count() / static_cast<double>(cycles) / kCycleSeconds;
    state.counters["cycle_share_target"] = 0.01;
    int inSim = 0;
    for (const auto& [phase, n] : byPhase)
        inSim += n;
    state.counters["live_in_sim"] = inSim;
    state.counters["pushing"] = byPhase[PushBack] + byPhase[PushedBack];
    state.counters["taxiing"] = byPhase[Taxi];
    state.counters["airborne"] = byPhase[TakeOff] + byPhase[Airborne];
    state.counters["holding"] = holding;
    state.counters["guessing"] = guessing;
    state.counters["flaring"] = flaring;
    state.counters["take_off_roll"] = rolling;
    state.counters["rolling_out"] = rollingOut;
}
BENCHMARK(BM_FlightPhasesCycle)->Unit(benchmark::kMicrosecond)->Iterations(3000);

}  // namespace
