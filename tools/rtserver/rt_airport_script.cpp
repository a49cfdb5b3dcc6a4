#include "tools/rtserver/rt_airport_script.h"

#include <cmath>

namespace rtsim {
namespace {

constexpr double kPi = 3.14159265358979323846;

struct Point {
    double lat, lon;
};

// Flat-earth offset, as the generated traffic moves: good for the few miles around an airport.
Point moved(Point p, double bearingDeg, double nm)
{
    const double b = bearingDeg * kPi / 180;
    return {p.lat + nm * std::cos(b) / 60.0, p.lon + nm * std::sin(b) / (60.0 * std::cos(p.lat * kPi / 180))};
}

// Bearing (degrees) and distance (nm) from a to b, flat earth.
void towards(Point a, Point b, double& bearingDeg, double& nm)
{
    const double north = (b.lat - a.lat) * 60;
    const double east = (b.lon - a.lon) * 60 * std::cos(a.lat * kPi / 180);
    nm = std::hypot(north, east);
    bearingDeg = std::fmod(std::atan2(east, north) * 180 / kPi + 360, 360);
}

// Appends a track that starts where the flight ends, its times running on from the last point.
void append(ScriptedFlight& f, const TrackBuilder& more)
{
    const double t0 = f.points.empty() ? 0 : f.points.back().t;
    for (size_t i = 1; i < more.points().size(); ++i) {
        Waypoint w = more.points()[i];
        w.t += t0;
        f.points.push_back(w);
    }
}

// Taxis at speedKt from the flight's end to the point, then stands there until `untilT`.
void taxiTo(ScriptedFlight& f, Point to, double speedKt, double untilT)
{
    const Waypoint& last = f.points.back();
    double bearing = 0, nm = 0;
    towards({last.lat, last.lon}, to, bearing, nm);
    TrackBuilder b(last.lat, last.lon, last.altitudeFt, speedKt, bearing);
    b.straight(std::round(nm / speedKt * 3600));
    b.hold(std::max(1.0, untilT - last.t - std::round(nm / speedKt * 3600)));
    append(f, b);
}

}  // namespace

std::vector<ScriptStand> scriptStands(const Airport& airport)
{
    const Point ref{airport.lat, airport.lon};
    const double rwy = airport.runwayHeadingDeg;
    // East of the user's gate, clear of the parked traffic's stands and of the option gates.
    const Point d1 = moved(ref, rwy - 180, 0.35);
    const Point a1 = moved(ref, rwy - 210, 0.35);
    const Point a2 = moved(a1, rwy, 0.05);
    return {{"D1", d1.lat, d1.lon, std::fmod(rwy + 90, 360)},
            {"A1", a1.lat, a1.lon, std::fmod(rwy + 90, 360)},
            {"A2", a2.lat, a2.lon, std::fmod(rwy + 90, 360)}};
}

ScriptedTraffic scriptCycle(const Airport& airport, double cycleStart, long cycle, double qnhHpa)
{
    const std::vector<ScriptStand> stands = scriptStands(airport);
    const int n = static_cast<int>(cycle % 100);
    ScriptedTraffic traffic;

    // Pushed back tail first with its nose swinging right, then taxiing on and away. It stands
    // long enough for a program that plays tracks 30 s late to have it parked before it moves;
    // the phases after that are short but whole, so that one cycle is watched in a few minutes.
    StandDeparture d;
    d.standHeadingDeg = stands[0].headingDeg;
    d.parkedSeconds = 38;
    d.pushMetres = 30;
    d.pushSpeedKt = 3;
    d.pushTurnDeg = 90;
    d.pushedSeconds = 5;
    d.taxiSeconds = 10;
    d.rollSeconds = 25;
    d.climbSeconds = 60;
    ScriptedFlight departure = standDeparture(stands[0].lat, stands[0].lon, airport.elevationFt, cycleStart, d);
    departure.hexId = 0x4B0000 + static_cast<uint32_t>(n);
    departure.callsign = "KLM" + std::to_string(5100 + n);
    departure.registration = "PH-BQ" + std::string(1, static_cast<char>('A' + n % 26));
    traffic.flights.push_back(departure);

    // Lands, leaves the runway by a 45-degree exit and taxis on that way to about 5 m short of its
    // stand, where the program rolls it on; it stands there to the end of the cycle. Whatever it
    // reports in the 30 s a program plays it late stays within 90 degrees of the runway heading,
    // the way a rapid exit does: the roll-out filter drops entries turned 90 degrees or more from
    // the heading the act still rolls on. With records 2 s apart a program may keep the last moving
    // position, up to about 11 m before the stop (a record within 0.00015 degrees of the one
    // before counts as standing there): still within the 20 m in which a stopped aircraft is given
    // a stand.
    const ScriptStand& stand = stands[1 + static_cast<size_t>(cycle % 2)];
    const double rwy = airport.runwayHeadingDeg;
    const Point nearStand = moved({stand.lat, stand.lon}, rwy + 45 + 180, 0.003);
    const Point exitEnd = moved(nearStand, rwy + 45 + 180, 0.1);
    RunwayArrival a;
    a.runwayHeadingDeg = rwy;
    a.approachSeconds = 45;  // a short final from about 450 ft
    a.rollSeconds = 20;
    a.turnOffDeg = 45;
    a.turnOffSeconds = 0;
    // The touchdown point from where the exit of a trial track ends.
    const ScriptedFlight trial = runwayArrival(airport.lat, airport.lon, airport.elevationFt, cycleStart, a);
    const Waypoint& trialEnd = trial.points.back();
    ScriptedFlight arrival = runwayArrival(airport.lat + exitEnd.lat - trialEnd.lat,
                                           airport.lon + exitEnd.lon - trialEnd.lon, airport.elevationFt,
                                           cycleStart, a);
    taxiTo(arrival, nearStand, 20, kScriptPeriod - 1);
    arrival.hexId = 0x4B0100 + static_cast<uint32_t>(n);
    arrival.callsign = "KLM" + std::to_string(5200 + n);
    arrival.registration = "PH-BR" + std::string(1, static_cast<char>('A' + n % 26));
    traffic.flights.push_back(arrival);
    for (ScriptedFlight& f : traffic.flights)
        f.qnhHpa = qnhHpa;
    return traffic;
}

ScriptedTraffic AirportScript::at(double t) const
{
    if (t < start_)
        return {};
    const long cycle = static_cast<long>(std::floor((t - start_) / kScriptPeriod));
    return scriptCycle(airport_, start_ + cycle * kScriptPeriod, cycle, qnh_);
}

bool AirportScript::isScripted(const std::string& callsign)
{
    return callsign.size() == 7 && callsign.rfind("KLM5", 0) == 0 && (callsign[4] == '1' || callsign[4] == '2');
}

}  // namespace rtsim
