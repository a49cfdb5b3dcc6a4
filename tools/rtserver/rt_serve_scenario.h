// Wires a traffic scenario into the stand-in: the traffic requests get the scenario's
// aircraft inside the request's box at the time the clock function gives.
// The scenario or traffic is read-only and may be shared with the test's thread.
#pragma once

#include "tools/rtserver/rt_airport_script.h"
#include "tools/rtserver/rt_scripted.h"
#include "tools/rtserver/rt_server.h"
#include "tools/rtserver/rt_traffic_gen.h"

#include <functional>
#include <memory>

namespace rtsim {

// Box of a traffic request body (top, bottom, left, right); the whole world when absent.
Box boxOf(const std::string& body);

// The records of the scenario's traffic and of the script's flights inside the box at a time.
nlohmann::json scenarioLiveData(const TrafficScenario& scenario, const AirportScript& script, double epochSeconds,
                                const Box& box);
// The scenario's traffic and, at its airport, the scripted flights whose cycles start at
// scriptStart, flying in a weather of QNH scriptQnh (the weather reply itself is the caller's).
void serveScenario(Server& server, std::shared_ptr<const TrafficScenario> scenario,
                   std::function<double()> epochSeconds, int rrl = 2000, int parkedStands = 12,
                   double scriptStart = 0, double scriptQnh = 1013);
// The same for scripted flights: live and buffered traffic requests only.
void serveScripted(Server& server, std::shared_ptr<const ScriptedTraffic> traffic,
                   std::function<double()> epochSeconds, int rrl = 2000);

}  // namespace rtsim
