#include "tools/rtserver/rt_serve_scenario.h"

#include <string>

namespace rtsim {

Box boxOf(const std::string& body)
{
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

void serveScenario(Server& server, std::shared_ptr<const TrafficScenario> scenario,
                   std::function<double()> epochSeconds, int rrl, int parkedStands)
{
    server.setFallback(Route::LiveTraffic, [=](const Recorded& rec) {
        return Reply::json(scenario->liveReply(epochSeconds(), boxOf(rec.body), rrl));
    });
    server.setFallback(Route::BufferedTraffic, [=](const Recorded& rec) {
        return Reply::json(scenario->bufferedReply(epochSeconds(), boxOf(rec.body), 5, 6, rrl));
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
    server.setFallback(Route::BufferedTraffic, [=](const Recorded& rec) {
        return Reply::json(traffic->bufferedReply(epochSeconds(), 5, 6, rrl, boxOf(rec.body)));
    });
}

}  // namespace rtsim
