// Scripted RealTraffic flights: a given identity flying a track of timed
// waypoints, interpolated in between, for tests that check where an aircraft
// should be at any time. Ready-made tracks cover cruising, taxiing and the
// phases around a stand and a runway.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tools/rtserver/rt_traffic_gen.h"

namespace rtsim {

struct Waypoint {
    double t = 0;  // seconds after the flight's start
    double lat = 0, lon = 0, altitudeFt = 0, groundSpeedKt = 0, trackDeg = 0, verticalFpm = 0;
    std::optional<double> trueHeadingDeg;  // where the nose points; none: the record carries no ADS-B heading
    double bankDeg = 0;                    // as the record carries it; 0: none
};

// From `from` (epoch seconds of data time) on, the given fields replace the flight's own.
struct IdentityChange {
    double from = 0;
    std::optional<std::string> callsign, origin, destination;
};

struct ScriptedFlight {
    uint32_t hexId = 0x4A0001;
    std::string callsign = "KLM1001", type = "B738", registration = "PH-BXA", origin = "EHAM",
                destination = "EGLL", category = "A3";
    double start = 0;               // epoch seconds of the first waypoint
    std::vector<Waypoint> points;   // ascending t
    double dataLag = 0;             // seconds the record's data time lies behind the reply time
    // The weather's QNH: a record carries the barometric altitude, the true one less 30 ft per
    // hPa above 1013, as a reader that corrects by the QNH expects.
    double qnhHpa = 1013;
    std::vector<std::pair<double, double>> dropOuts;  // [from, to) epoch seconds without records
    std::vector<IdentityChange> identityChanges;     // ascending from

    double end() const { return points.empty() ? start : start + points.back().t; }
    // The flight exists only between its first and last waypoint (and outside drop-outs).
    bool reportedAt(double epochSeconds) const;
    // The interpolated state at a time inside the flight (clamped to its ends). The true
    // heading is interpolated where both waypoints around the time have one, else none.
    Sample sampleAt(double epochSeconds) const;
    std::optional<double> trueHeadingAt(double epochSeconds) const;
    // Callsign, origin and destination at a data time.
    IdentityChange identityAt(double epochSeconds) const;
    // The record a reply at this time holds (data time = time - dataLag).
    nlohmann::json record(double epochSeconds) const;
};

// Builds a track second by second from a start state. The true heading follows the
// track, or the track turned by 180 degrees while tail first, or is left out.
class TrackBuilder {
public:
    TrackBuilder(double lat, double lon, double altitudeFt, double groundSpeedKt, double trackDeg);
    TrackBuilder& straight(double seconds);
    TrackBuilder& turn(double degrees, double seconds, double bankDeg = 0);  // positive: right
    TrackBuilder& climb(double fpm, double seconds);
    TrackBuilder& stop(double seconds);                  // stands still, then moves on at the old speed
    TrackBuilder& hold(double seconds);                  // stands still and stays at speed 0
    TrackBuilder& speed(double kt);                      // from now on, at once
    // Any leg: turning, climbing or sinking, and the speed going linearly to `endSpeedKt`.
    TrackBuilder& leg(double seconds, double turnDeg, double fpm, double endSpeedKt, double bankDeg = 0);
    // Turns the track round while the nose stays: the aircraft moves tail first, or
    // nose first again.
    TrackBuilder& reverse();
    TrackBuilder& withTrueHeading(bool on);
    const std::vector<Waypoint>& points() const { return m_points; }
    const Waypoint& now() const { return m_now; }

private:
    void step(double turnRateDegPerSec, double fpm, double fromKt, double toKt, double bankDeg);
    std::optional<double> nose() const;
    std::vector<Waypoint> m_points;
    Waypoint m_now;
    bool m_tailFirst = false, m_trueHeading = true;
};

// Ready-made tracks starting at (lat, lon), each lasting about `seconds` in total.
ScriptedFlight enRouteStraight(double lat, double lon, double start, double seconds);
ScriptedFlight enRouteTurning(double lat, double lon, double start, double seconds, double turnDeg = 30);
ScriptedFlight climbing(double lat, double lon, double start, double seconds);
ScriptedFlight taxiWithCorner(double lat, double lon, double start, double seconds);
ScriptedFlight taxiWithStop(double lat, double lon, double start, double seconds, double stopSeconds = 20);

// Around a stand at (lat, lon) and an airport at `elevationFt`, whose IATA code is
// AMS in the routes of these flights.
struct StandDeparture {
    double standHeadingDeg = 90;
    double parkedSeconds = 60;      // standing at the stand before it moves
    bool pullOut = false;           // leaves nose first instead of being pushed
    double pushMetres = 90;         // tail first, at pushSpeedKt
    double pushSpeedKt = 3;
    double pushTurnDeg = 0;         // turn after the straight start of the push, positive: the nose swings right
    double pushStraightSeconds = 5; // before the turn of a turning push
    double pushedSeconds = 40;      // waiting after the push
    double taxiSeconds = 60;        // at 15 kt, straight on
    double rollSeconds = 40;        // 15 kt to the lift-off speed
    double liftOffKt = 150;
    double climbFpm = 2000;
    double climbSeconds = 90;
};
// Parked, pushed back (or pulled out), waiting, taxiing, rolling and climbing away.
ScriptedFlight standDeparture(double lat, double lon, double elevationFt, double start, const StandDeparture& d = {});

struct RunwayArrival {
    double runwayHeadingDeg = 0;
    double approachSeconds = 300;   // descending to the touchdown point (lat, lon)
    double approachKt = 140;
    double sinkFpm = 600;
    double goAroundFt = -1;         // above the airport: climbs away from there, never touching down
    double touchAndGoSeconds = -1;  // on the runway before lifting off again; below 0: a full stop
    double rollSeconds = 20;        // slowing to 20 kt, then the turn-off and a taxi of turnOffSeconds
    double turnOffDeg = 90;         // the turn-off's turn in 10 s, positive: right
    double turnOffSeconds = 20;
    double climbSeconds = 90;       // after a go-around or touch-and-go, at 1500 fpm
};
// An approach from about `approachSeconds` out onto (lat, lon), then a landing, a
// touch-and-go or a go-around.
ScriptedFlight runwayArrival(double lat, double lon, double elevationFt, double start, const RunwayArrival& a = {});
// Two arrivals onto parallel runways 0.3 nm apart, the second touching down `laterSeconds` after the first.
std::pair<ScriptedFlight, ScriptedFlight> arrivalsFlaringTogether(double lat, double lon, double elevationFt,
                                                                 double start, double laterSeconds = 1);
// Standing still at a stand for `seconds`.
ScriptedFlight parkedAtStand(double lat, double lon, double elevationFt, double start, double headingDeg,
                             double seconds);

class ScriptedTraffic {
public:
    std::vector<ScriptedFlight> flights;

    nlohmann::json liveData(double epochSeconds, const Box& box = {}) const;
    std::string liveReply(double epochSeconds, int rrl = 2000, const Box& box = {}) const;
    // buffer_0 is the newest snapshot, buffer_4 the oldest (spacing seconds apart).
    std::string bufferedReply(double epochSeconds, int count = 5, int spacing = 6, int rrl = 2000,
                              const Box& box = {}) const;
};

}  // namespace rtsim
