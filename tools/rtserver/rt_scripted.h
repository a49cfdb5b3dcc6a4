// Scripted RealTraffic flights: a given identity flying a track of timed
// waypoints, interpolated in between, for tests that check where an aircraft
// should be at any time.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <vector>

#include "tools/rtserver/rt_traffic_gen.h"

namespace rtsim {

struct Waypoint {
    double t = 0;  // seconds after the flight's start
    double lat = 0, lon = 0, altitudeFt = 0, groundSpeedKt = 0, trackDeg = 0, verticalFpm = 0;
};

struct ScriptedFlight {
    uint32_t hexId = 0x4A0001;
    std::string callsign = "KLM1001", type = "B738", registration = "PH-BXA", origin = "EHAM",
                destination = "EGLL", category = "A3";
    double start = 0;               // epoch seconds of the first waypoint
    std::vector<Waypoint> points;   // ascending t
    double dataLag = 0;             // seconds the record's data time lies behind the reply time
    std::vector<std::pair<double, double>> dropOuts;  // [from, to) epoch seconds without records

    double end() const { return points.empty() ? start : start + points.back().t; }
    // The flight exists only between its first and last waypoint (and outside drop-outs).
    bool reportedAt(double epochSeconds) const;
    // The interpolated state at a time inside the flight (clamped to its ends).
    Sample sampleAt(double epochSeconds) const;
    // The record a reply at this time holds (data time = time - dataLag).
    nlohmann::json record(double epochSeconds) const;
};

// Builds a track second by second from a start state.
class TrackBuilder {
public:
    TrackBuilder(double lat, double lon, double altitudeFt, double groundSpeedKt, double trackDeg);
    TrackBuilder& straight(double seconds);
    TrackBuilder& turn(double degrees, double seconds);  // positive: right
    TrackBuilder& climb(double fpm, double seconds);
    TrackBuilder& stop(double seconds);                  // stands still, then moves on at the old speed
    const std::vector<Waypoint>& points() const { return m_points; }

private:
    void step(double turnRateDegPerSec, double fpm, double speed);
    std::vector<Waypoint> m_points;
    Waypoint m_now;
};

// Ready-made tracks starting at (lat, lon), each lasting about `seconds` in total.
ScriptedFlight enRouteStraight(double lat, double lon, double start, double seconds);
ScriptedFlight enRouteTurning(double lat, double lon, double start, double seconds, double turnDeg = 30);
ScriptedFlight climbing(double lat, double lon, double start, double seconds);
ScriptedFlight taxiWithCorner(double lat, double lon, double start, double seconds);
ScriptedFlight taxiWithStop(double lat, double lon, double start, double seconds, double stopSeconds = 20);

class ScriptedTraffic {
public:
    std::vector<ScriptedFlight> flights;

    nlohmann::json liveData(double epochSeconds) const;
    std::string liveReply(double epochSeconds, int rrl = 2000) const;
    // buffer_0 is the newest snapshot, buffer_4 the oldest (spacing seconds apart).
    std::string bufferedReply(double epochSeconds, int count = 5, int spacing = 6, int rrl = 2000) const;
};

}  // namespace rtsim
