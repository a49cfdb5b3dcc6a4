// Scripted flights at the stand-in's airport, next to its random traffic, repeating every
// kScriptPeriod seconds from a start time: a departure from stand D1 (parked, pushed back,
// taxiing, rolling, climbing away) and an arrival (approach, landing, roll-out, taxi to just short
// of stand A1 or A2 in turn, standing there to the end of its cycle). The run's airport file holds
// the stands.
#pragma once

#include <string>
#include <vector>

#include "tools/rtserver/rt_scripted.h"
#include "tools/rtserver/rt_traffic_gen.h"

namespace rtsim {

inline constexpr double kScriptPeriod = 300;

struct ScriptStand {
    std::string name;
    double lat = 0, lon = 0, headingDeg = 0;
};
// D1, A1 and A2.
std::vector<ScriptStand> scriptStands(const Airport& airport);

// The departure and the arrival of the cycle that begins at cycleStart, number `cycle`, their
// altitudes reported for the QNH.
ScriptedTraffic scriptCycle(const Airport& airport, double cycleStart, long cycle, double qnhHpa = 1013);

class AirportScript {
public:
    AirportScript(Airport airport, double start, double qnhHpa = 1013)
        : airport_(std::move(airport)), start_(start), qnh_(qnhHpa)
    {
    }
    // The flights of the cycle holding this time (none before the start).
    ScriptedTraffic at(double epochSeconds) const;
    // Whether a callsign is one the script gives its aircraft.
    static bool isScripted(const std::string& callsign);

private:
    Airport airport_;
    double start_, qnh_;
};

}  // namespace rtsim
