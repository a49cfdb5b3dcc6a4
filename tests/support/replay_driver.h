#pragma once
// Plays scripted RealTraffic flights through the real record parser, the real
// traffic engine and the simulator link into the stand-in simulator, on the
// test's thread and deterministically: RealTraffic time runs with the cycle
// counter (100 cycles a second), a live batch every 200 cycles, a simulator
// frame and the link's dispatch every third cycle.

#include <cstdint>
#include <functional>
#include <vector>

#include "realtraffic/rt_client.h"
#include "tools/rtserver/rt_scripted.h"

namespace tvnk_test {

class ReplayDriver {
public:
    ReplayDriver(const rtsim::ScriptedTraffic& traffic, double t0);

    // RealTraffic time of the current cycle.
    double rtTime() const;
    // RealTraffic time at a simulated time of the stand-in.
    double rtTimeAtSim(double simTime) const;
    // The five buffered snapshots of a first request, oldest (delay 0) first.
    void bufferedStart();
    // Runs cycles: the live batch every 200th cycle from the start, the traffic
    // cycle, and every third cycle a frame of the stand-in and the dispatch.
    void run(int32_t cycles);

    zor::RtTrafficClient client;
    // The engine's cycle, gf_trafficCycle when empty; a benchmark wraps it to time it.
    std::function<void()> cycle;

private:
    void takeReply(const std::string& reply);
    void takeBatch(const nlohmann::json& data, int32_t delaySeconds);

    const rtsim::ScriptedTraffic& m_traffic;
    double m_t0;
    int32_t m_c0;
    double m_simTime0;
    int32_t m_ran = 0;
};

// Dispatches the link's connection until no message waits.
void dispatchAllSim();

}  // namespace tvnk_test
