/*
 * Feeds scripted replies into a RealTraffic client and steps the traffic engine with them on the
 * calling thread. run fetches a live reply, takeReply parses it, and takeBatch passes each record
 * through processLine and schedules the batch; then the cycle and the frame follow. RealTraffic
 * time comes from g_cycleCount, not from a clock, so it moves only as that counter does.
 */
#include "tests/support/replay_driver.h"

#include "platform/simconnect/sim_control.h"
#include "realtraffic/live_records.h"
#include "simlink/sim_client.h"
#include "simlink/sim_link_internal.h"
#include "traffic/traffic.h"

namespace tvnk_test {

namespace {

constexpr double k_frameRate = 100.0 / 3;  // one frame every third 10-ms cycle

void lf_countedDispatch(SIMCONNECT_RECV* message, DWORD size, void* delivered)
{
    ++*static_cast<int*>(delivered);
    lf_dispatch(message, size, nullptr);
}

}  // namespace

void dispatchAllSim()
{
    int delivered = 0;
    // One pass may leave or cause further messages, so passes repeat until one delivers none.
    do {
        delivered = 0;
        SimConnect_CallDispatch(g_hSimConnect, &lf_countedDispatch, &delivered);
    } while (delivered > 0);
}

// The traffic is held by reference and must outlive the driver.
ReplayDriver::ReplayDriver(const rtsim::ScriptedTraffic& traffic, double t0)
    : m_traffic(traffic), m_t0(t0), m_c0(g_cycleCount.load()), m_simTime0(simstandin::simTime())
{
    gf_setRtHandOver(true);
}

double ReplayDriver::rtTime() const
{
    return m_t0 + (g_cycleCount.load() - m_c0) / 100.0;
}

double ReplayDriver::rtTimeAtSim(double simTime) const
{
    return m_t0 + (simTime - m_simTime0);
}

void ReplayDriver::takeBatch(const nlohmann::json& data, int32_t delaySeconds)
{
    for (const auto& [key, record] : data.items()) {
        client.record = record;
        processLine(client);
    }
    gf_scheduleRtBatch(client, delaySeconds);
}

void ReplayDriver::takeReply(const std::string& reply)
{
    const nlohmann::json j = nlohmann::json::parse(reply);
    takeBatch(j.at("data"), 30);
}

void ReplayDriver::bufferedStart()
{
    const nlohmann::json j = nlohmann::json::parse(m_traffic.bufferedReply(rtTime()));
    const nlohmann::json& data = j.at("data");
    // The delay grows as the buffer number falls: buffer_4 gets 0 seconds and buffer_0 gets 24, so
    // live replies follow on at 30.
    for (int i = 0; i < 5; ++i)
        takeBatch(data.at("buffer_" + std::to_string(4 - i)), 6 * i);
}

void ReplayDriver::run(int32_t cycles)
{
    // m_ran lasts between calls, so two runs of 100 cycles keep the same rhythm as one of 200.
    for (int32_t i = 0; i < cycles; ++i, ++m_ran) {
        if (m_ran % 200 == 0)
            takeReply(m_traffic.liveReply(rtTime()));
        if (cycle)
            cycle();
        else
            gf_trafficCycle();
        if (m_ran % 3 == 2) {
            simstandin::pumpFrame(static_cast<float>(k_frameRate));
            dispatchAllSim();
        }
    }
}

}  // namespace tvnk_test
