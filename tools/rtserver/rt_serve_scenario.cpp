/*
 * Answers traffic requests by computing the aircraft at the moment each request arrives. The serve
 * functions only install fallbacks, so a reply queued with Server::script still goes first. Each
 * fallback reads the clock function, and the live and buffered ones also cut the traffic to the
 * box parsed from the request's raw body. Routes given no fallback here keep whatever the server
 * already answers.
 */
#include "tools/rtserver/rt_serve_scenario.h"

#include <string>

namespace rtsim {

Box boxOf(const std::string& body)
{
    // Starts as the whole world, and each edge is replaced only by a field that parses, so one bad
    // number leaves the other three edges intact.
    Box b;
    auto f = formFields(body);
    auto num = [&](const char* k, double& out) {
        auto it = f.find(k);
        if (it == f.end()) return;
        try {
            out = std::stod(it->second);
        } catch (const std::exception&) {
        }
    };
    num("top", b.top);
    num("bottom", b.bottom);
    num("left", b.left);
    num("right", b.right);
    return b;
}

nlohmann::json scenarioLiveData(const TrafficScenario& scenario, const AirportScript& script, double t, const Box& box)
{
    nlohmann::json data = scenario.liveData(t, box);
    const nlohmann::json scripted = script.at(t).liveData(t, box);
    // Scripted records are merged last, so on an equal hex key the script's aircraft replaces the
    // scenario's.
    for (const auto& [hex, record] : scripted.items())
        data[hex] = record;
    return data;
}

void serveScenario(Server& server, std::shared_ptr<const TrafficScenario> scenario,
                   std::function<double()> epochSeconds, int rrl, int parkedStands, double scriptStart,
                   double scriptQnh)
{
    const auto script = std::make_shared<const AirportScript>(scenario->airport(), scriptStart, scriptQnh);
    // Captures by value: the shared pointers keep scenario and script alive after this function
    // has returned, for as long as the server holds the fallback.
    server.setFallback(Route::LiveTraffic, [=](const Recorded& rec) {
        const nlohmann::json reply = {
            {"status", 200}, {"rrl", rrl}, {"data", scenarioLiveData(*scenario, *script, epochSeconds(), boxOf(rec.body))}};
        return Reply::json(reply.dump());
    });
    server.setFallback(Route::BufferedTraffic, [=](const Recorded& rec) {
        // The clock is read once, so the five snapshots are exactly 6 seconds apart: t, t-6, t-12,
        // t-18 and t-24.
        const double t = epochSeconds();
        const Box box = boxOf(rec.body);
        nlohmann::json data = nlohmann::json::object();
        for (int i = 0; i < 5; ++i)
            data["buffer_" + std::to_string(i)] = scenarioLiveData(*scenario, *script, t - i * 6, box);
        const nlohmann::json reply = {{"status", 200}, {"rrl", rrl}, {"data", data}};
        return Reply::json(reply.dump());
    });
    server.setFallback(Route::ParkedTraffic, [=](const Recorded&) {
        return Reply::json(scenario->parkedReply(epochSeconds(), parkedStands));
    });
    std::string icao = scenario->airport().icao;
    server.setFallback(Route::NearestMetar, [icao](const Recorded&) {
        return Reply::json(R"({"status":200,"data":[{"ICAO":")" + icao + R"(","Dist":0.5}]})");
    });
}

void serveScripted(Server& server, std::shared_ptr<const ScriptedTraffic> traffic,
                   std::function<double()> epochSeconds, int rrl)
{
    server.setFallback(Route::LiveTraffic, [=](const Recorded& rec) {
        return Reply::json(traffic->liveReply(epochSeconds(), rrl, boxOf(rec.body)));
    });
    // Five snapshots, 6 seconds apart, as in serveScenario.
    server.setFallback(Route::BufferedTraffic, [=](const Recorded& rec) {
        return Reply::json(traffic->bufferedReply(epochSeconds(), 5, 6, rrl, boxOf(rec.body)));
    });
}

}  // namespace rtsim
