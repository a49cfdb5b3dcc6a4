#include "phase_scenario.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "foundation/geometry.h"
#include "foundation/settings_catalogue.h"
#include "parking/parking.h"
#include "platform/simconnect/sim_control.h"
#include "simlink/sim_ids.h"
#include "traffic/traffic.h"

using namespace phase_scenario;

void PhaseScenario::SetUp()
{
    ScriptedTest::SetUp();
    {
        std::lock_guard lock(g_parkAirportMutex);
        g_parkAirport = Airport{"EHAM", "AMS", kLat, kLon, kElevation};
    }
    // The stand takes its heading in radians and its radius in metres: 0.02 nm x 1852 = 37.04 m.
    Parkpos stand("S1", {}, kLat, kLon, kStandHeadingDeg * k_degToRad, kStandRadiusNm * 1852, false, false, false);
    stand.number = 1;
    g_parkposList.push_back(std::move(stand));
    LOG.setValue(true);
}

void PhaseScenario::TearDown()
{
    {
        std::lock_guard lock(g_parkAirportMutex);
        g_parkAirport = Airport{};
    }
    ScriptedTest::TearDown();
}

void PhaseScenario::start(std::vector<rtsim::ScriptedFlight> flights)
{
    m_traffic.flights = std::move(flights);
    m_driver.emplace(m_traffic, kT0);
    // 0.3 degrees of latitude puts the own position 18 nm north of the stand.
    m_driver->client.setOwnPosition(kLat + 0.3, kLon);
    m_driver->client.setAirportElevation(kElevation);
}

void PhaseScenario::runTo(double rtSeconds, const std::function<void()>& each)
{
    // The target counts from the start, not from now: at 10 s, a call with 12.5 runs 250 cycles of
    // a hundredth of a second. Rounding keeps a floating-point remainder from costing a cycle.
    const auto cycles = static_cast<int32_t>(std::lround((kT0 + rtSeconds - m_driver->rtTime()) * 100));
    if (!each) {
        m_driver->run(cycles);
        return;
    }
    for (int32_t i = 0; i < cycles; ++i) {
        m_driver->run(1);
        each();
    }
}

// The pointer leads into g_liveActs, so runWatching fetches it anew in every cycle instead of
// keeping it.
const LiveAct* PhaseScenario::act(const rtsim::ScriptedFlight& flight) const
{
    for (const LiveAct& a : g_liveActs)
        if (static_cast<uint32_t>(a.id) == flight.hexId && a.status == InSim)
            return &a;
    return nullptr;
}

std::vector<int32_t> PhaseScenario::Seen::phaseList() const
{
    std::vector<int32_t> out;
    for (const auto& [cycle, phase] : phases)
        out.push_back(phase);
    return out;
}

std::vector<std::string> PhaseScenario::Seen::words(const std::vector<std::string>& names,
                                                    int32_t fromCycle) const
{
    // A light set is seven events from NAV_LIGHTS_SET on; it reads "LIGHTS 1111110".
    std::vector<std::string> all;
    for (size_t i = 0; i < events.size(); ++i) {
        if (events[i].cycle < fromCycle)
            continue;
        if (events[i].word.rfind("NAV_LIGHTS_SET", 0) == 0 && i + 6 < events.size()) {
            std::string bits;
            for (size_t k = i; k < i + 7; ++k)
                bits += events[k].word.substr(events[k].word.find(' ') + 1);
            all.push_back("LIGHTS " + bits);
            i += 6;
        } else {
            all.push_back(events[i].word);
        }
    }
    std::vector<std::string> out;
    for (const std::string& word : all) {
        // Compares the whole first word, so a folded set is found as "LIGHTS" and not as
        // "NAV_LIGHTS_SET". An empty list of names yields nothing here, while eventsOf takes it as
        // no filter.
        if (std::find(names.begin(), names.end(), word.substr(0, word.find(' '))) != names.end())
            out.push_back(word);
    }
    return out;
}

int32_t PhaseScenario::Seen::firstCycle(int32_t phase) const
{
    for (const auto& [cycle, p] : phases)
        if (p == phase)
            return cycle;
    return -1;
}

void PhaseScenario::runWatching(const rtsim::ScriptedFlight& flight, double rtSeconds, Seen& seen,
                                const std::function<void(const LiveAct&)>& each)
{
    // Both baselines are taken before the run, so events from before this call are left out. A
    // Seen that is passed again is continued, not cleared.
    unsigned sent = simstandin::callCount(simstandin::Call::TransmitClientEvent);
    size_t known = simstandin::clientEvents().size();
    runTo(rtSeconds, [&] {
        const LiveAct* a = act(flight);
        // While the act is absent the baselines stay put, so events sent to its object meanwhile
        // are picked up in the first cycle that finds it, and carry that cycle and phase.
        if (a == nullptr)
            return;
        const int32_t cycle = g_cycleCount.load();
        if (seen.phases.empty() || seen.phases.back().second != a->phase)
            seen.phases.emplace_back(cycle, a->phase);
        if (const unsigned now = simstandin::callCount(simstandin::Call::TransmitClientEvent); now != sent) {
            sent = now;
            const std::vector<simstandin::ClientEventRecord> all = simstandin::clientEvents();
            for (size_t i = known; i < all.size(); ++i)
                if (all[i].objectId == static_cast<DWORD>(a->objectId))
                    seen.events.push_back({cycle, a->phase, all[i].eventName + " " + std::to_string(all[i].data)});
            // Moves past the events of other objects too, so that none is looked at twice.
            known = all.size();
        }
        if (const auto o = simstandin::object(static_cast<DWORD>(a->objectId))) {
            const auto controls = o->setData.find(DEF_CONTROLS);
            if (controls != o->setData.end() &&
                (seen.controls.empty() || seen.controls.back().second != controls->second.values))
                seen.controls.emplace_back(cycle, controls->second.values);
        }
        if (each)
            each(*a);
    });
}

std::optional<DWORD> PhaseScenario::objectOf(const std::string& callsign) const
{
    // Scans object ids 100 to 199; of several objects with the callsign, the lowest id is
    // returned.
    for (DWORD id = 100; id < 200; ++id)
        if (const auto o = simstandin::object(id); o && o->atcId == callsign)
            return id;
    return std::nullopt;
}

std::vector<std::string> PhaseScenario::eventsOf(DWORD objectId, const std::vector<std::string>& names) const
{
    std::vector<std::string> out;
    const auto o = simstandin::object(objectId);
    if (!o)
        return out;
    for (const simstandin::ClientEventRecord& e : o->events) {
        if (!names.empty() && std::find(names.begin(), names.end(), e.eventName) == names.end())
            continue;
        out.push_back(e.eventName + " " + std::to_string(e.data));
    }
    return out;
}

void PhaseScenario::checkTrace(DWORD objectId, double maxKnots) const
{
    const std::vector<simstandin::TracePoint> trace = simstandin::objectTrace(objectId);
    // A failed ASSERT leaves checkTrace but not the test that called it. The minimum length keeps
    // an empty trace from passing as faultless.
    ASSERT_GT(trace.size(), 100u);
    std::ostringstream faults;
    int count = 0;
    auto fault = [&](const std::string& text) {
        if (++count <= 5)
            faults << text << "\n";
    };
    const simstandin::TracePoint* previous = nullptr;
    for (const simstandin::TracePoint& p : trace) {
        // A comparison with NaN is false, so a NaN altitude would slip through the check below.
        if (std::isnan(p.lat) || std::isnan(p.lon) || std::isnan(p.altitude) || std::isnan(p.pitch) ||
            std::isnan(p.bank) || std::isnan(p.heading))
            fault("NaN at " + std::to_string(p.simTime));
        if (p.altitude < kElevation + kStaticCg - 1)
            fault("altitude " + std::to_string(p.altitude) + " at " + std::to_string(p.simTime));
        if (previous) {
            const double moved = gf_distanceNm({p.lat, p.lon}, {previous->lat, previous->lon}) * 1852;
            // Knots become metres per second, with one metre of slack: 180 knots over 0.1 s allow
            // 9.26 + 1 = 10.26 m.
            const double allowed = maxKnots * 1852 / 3600 * (p.simTime - previous->simTime) + 1;
            if (moved > allowed)
                fault("jump of " + std::to_string(moved) + " m at " + std::to_string(p.simTime));
        }
        previous = &p;
    }
    EXPECT_EQ(count, 0) << faults.str();
}
