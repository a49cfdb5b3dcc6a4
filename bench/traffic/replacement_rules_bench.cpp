// The per-second replacement rules with 500 live acts taxiing and 1000 static
// acts parked, none of them close enough to be removed, so every rule visits
// everything: the live check of one new act against the statics, the
// parked-static collision for every taxiing act (each on its own copy, as the
// main loop hands it over), and both user rules with the user moving every
// second. Printed as the share of the one-second step ("second_share");
// target: below 0.01.

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "foundation/settings_catalogue.h"
#include "simlink/user_aircraft.h"
#include "traffic/acts.h"
#include "traffic/traffic.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kLive = 500;
constexpr int kStatic = 1000;

class Traffic {
public:
    Traffic()
    {
        gf_resetTraffic();
        LOG.setValue(false);
        // Live acts on a 25 x 20 grid 0.01 degrees apart, each with a ten-entry buffer.
        for (int i = 0; i < kLive; ++i) {
            LiveAct act;
            act.id = 0x400000 + i;
            act.objectId = 1000 + i;
            act.status = InSim;
            act.phase = Taxi;
            act.onGround = 1;
            act.radius = 0.018;
            act.identity.callsign = "BNC" + std::to_string(i);
            act.identity.registration = "PH-L" + std::to_string(i);
            act.lat = 52 + (i % 25) * 0.01;
            act.lon = 4 + (i / 25) * 0.01;
            for (int k = 0; k < 10; ++k) {
                PosEntry e;
                e.lat = act.lat;
                e.lon = act.lon;
                e.dueCycle = k * 100;
                act.buffer.push_back(e);
            }
            g_liveActs.push_back(std::move(act));
        }
        // Statics in rows at the live acts' latitudes, half-way between them in longitude.
        for (int i = 0; i < kStatic; ++i) {
            StaticAct act;
            act.id = i;
            act.objectId = 5000 + i;
            act.status = InSim;
            act.radius = 0.018;
            act.standId = i + 1;
            act.identity.callsign = "STA" + std::to_string(i) + "*";
            act.identity.previousCallsign = "STA" + std::to_string(i);
            act.identity.registration = "PH-S" + std::to_string(i);
            act.standLat = 52 + (i % 40) * 0.01;
            act.standLon = 4.005 + (i / 40) * 0.01;
            g_staticActs.push_back(act);
        }
    }
    ~Traffic()
    {
        LOG.resetToDefault();
        gf_resetTraffic();
        gf_setUserSnapshot(UserAircraft{});
    }
};

void BM_PerSecondRules(benchmark::State& state)
{
    Traffic traffic;
    UserAircraft user;
    user.lat = 51.5;
    user.lon = 4;
    user.altitude = 3000;
    user.altAboveGround = 3000;
    int removed = 0;
    size_t next = 0;
    Clock::duration total{};
    for (auto _ : state) {
        user.lon += 1e-6;
        gf_setUserSnapshot(user);
        const auto start = Clock::now();

        const LiveAct& fresh = g_liveActs[next++ % g_liveActs.size()];
        const std::string& callsign = fresh.identity.callsign;
        const LiveDuplicateRule rule{fresh, callsign.substr(0, callsign.size() - 1), fresh.onGround != 0};
        for (StaticAct& statik : g_staticActs)
            if (gf_staticDuplicatesLive(statik, rule)) {
                ++removed;
                break;
            }

        for (LiveAct& act : g_liveActs) {
            const LiveAct copy = act;
            for (StaticAct& statik : g_staticActs)
                if (removeStaticIfColliding(copy, statik)) {
                    ++removed;
                    break;
                }
        }

        gf_avoidUserOnGround();
        for (LiveAct& act : g_liveActs)
            if (gf_avoidUserInAir(act)) {
                ++removed;
                break;
            }
        total += Clock::now() - start;
    }
    // Seconds per step over the one-second period.
    state.counters["second_share"] =
        std::chrono::duration<double>(total).count() / static_cast<double>(state.iterations());
    state.counters["second_share_target"] = 0.01;
    state.counters["removed"] = removed;
}
BENCHMARK(BM_PerSecondRules)->Unit(benchmark::kMillisecond)->Iterations(50);

}  // namespace
