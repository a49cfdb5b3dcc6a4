// Parsing one location-traffic reply of 2000 aircraft into live records.
#include <benchmark/benchmark.h>

#include <chrono>

#include "parking/parking.h"
#include "realtraffic/live_records.h"
#include "realtraffic/query_box.h"
#include "realtraffic/rt_client.h"
#include "tools/rtserver/rt_traffic_gen.h"

namespace {

// The reply is built once before the loop. Five parses of it are timed first as the yardstick,
// then each iteration parses the same text again and passes its records through processLine. The
// reported factor therefore contains one whole parse, and only what exceeds 1 is the cost of the
// records.
void BM_ParseTrafficReply2000(benchmark::State& state)
{
    rtsim::Airport ap;
    // The four counts add up to the 2000 aircraft named in the label: 300 + 300 + 200 + 1200.
    const rtsim::TrafficScenario scenario(ap, 300, 300, 200, 1200, 7);
    const double t = 1745488800;
    const std::string text = scenario.liveReply(t);
    zor::RtTrafficClient& c = g_rtTrafficClient;
    c.setOwnPosition(ap.lat, ap.lon);
    g_trafficRangeNm = 1000.0;
    {
        // Aircraft on the ground pass only around the park airport.
        std::lock_guard lock(g_parkAirportMutex);
        g_parkAirport.code = ap.icao;
        g_parkAirport.lat = ap.lat;
        g_parkAirport.lon = ap.lon;
    }
    size_t accepted = 0;
    // Yardstick: the JSON parse alone of the same reply.
    const auto parseStart = std::chrono::steady_clock::now();
    for (int i = 0; i < 5; ++i)
        benchmark::DoNotOptimize(nlohmann::json::parse(text));
    const double parseOnly = std::chrono::duration<double>(std::chrono::steady_clock::now() - parseStart).count() / 5;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const nlohmann::json reply = nlohmann::json::parse(text);
        for (const auto& rec : reply["data"]) {
            // processLine is handed only the client, so the record has to be placed in it before
            // the call.
            c.record = rec;
            processLine(c);
        }
        // The count must be taken before the clear below, which keeps the live list from growing
        // from one iteration to the next.
        accepted = c.live.size();
        benchmark::DoNotOptimize(c.live.data());
        c.live.clear();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetLabel("RealTraffic reply of 2000 aircraft against its JSON parse alone");
    // With 30 ms per iteration and 10 ms for the parse alone this gives 3.
    state.counters["x_json_parse"] = seconds / static_cast<double>(state.iterations()) / parseOnly;
    state.counters["x_json_parse_target"] = -1;  // none stated
    state.counters["aircraft"] = static_cast<double>(scenario.flights().size());
    state.counters["accepted"] = static_cast<double>(accepted);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(scenario.flights().size()));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ParseTrafficReply2000)->Unit(benchmark::kMillisecond);

}  // namespace
