#include "tools/rtserver/rt_scripted.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace rtsim {
namespace {

constexpr double kPi = 3.14159265358979323846;

double wrap360(double d)
{
    d = std::fmod(d, 360.0);
    return d < 0 ? d + 360 : d;
}

// b - a the short way round, degrees.
double deltaDeg(double a, double b)
{
    double d = std::fmod(b - a, 360.0);
    if (d > 180) d -= 360;
    if (d < -180) d += 360;
    return d;
}

std::string hexText(uint32_t v)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%06x", v);
    return buf;
}

ScriptedFlight withPoints(double start, const TrackBuilder& track, const std::string& callsign, uint32_t hex)
{
    ScriptedFlight f;
    f.start = start;
    f.points = track.points();
    f.callsign = callsign;
    f.hexId = hex;
    return f;
}

}  // namespace

bool ScriptedFlight::reportedAt(double t) const
{
    if (points.empty() || t < start || t > end()) return false;
    for (const auto& [from, to] : dropOuts)
        if (t >= from && t < to) return false;
    return true;
}

Sample ScriptedFlight::sampleAt(double t) const
{
    Sample s;
    if (points.empty()) return s;
    const double x = std::clamp(t - start, points.front().t, points.back().t);
    auto after = std::upper_bound(points.begin(), points.end(), x, [](double v, const Waypoint& w) { return v < w.t; });
    const Waypoint& b = after == points.end() ? points.back() : *after;
    const Waypoint& a = after == points.begin() ? points.front() : *(after - 1);
    const double span = b.t - a.t;
    const double u = span > 0 ? (x - a.t) / span : 0;
    s.lat = a.lat + (b.lat - a.lat) * u;
    s.lon = a.lon + deltaDeg(a.lon, b.lon) * u;
    if (s.lon > 180) s.lon -= 360;
    if (s.lon < -180) s.lon += 360;
    s.altitudeFt = a.altitudeFt + (b.altitudeFt - a.altitudeFt) * u;
    s.groundSpeedKt = a.groundSpeedKt + (b.groundSpeedKt - a.groundSpeedKt) * u;
    s.trackDeg = wrap360(a.trackDeg + deltaDeg(a.trackDeg, b.trackDeg) * u);
    s.verticalFpm = a.verticalFpm + (b.verticalFpm - a.verticalFpm) * u;
    s.airspeedKt = s.altitudeFt > 0 ? s.groundSpeedKt : -1;
    return s;
}

nlohmann::json ScriptedFlight::record(double t) const
{
    const double dataTime = t - dataLag;
    const Sample s = sampleAt(dataTime);
    RecordFields r;
    r.hex = hexText(hexId);
    r.lat = s.lat;
    r.lon = s.lon;
    r.track = s.trackDeg;
    r.altitude = std::round(s.altitudeFt);
    r.groundSpeed = s.groundSpeedKt;
    r.type = type;
    r.registration = registration;
    r.time = dataTime;
    r.origin = origin;
    r.destination = destination;
    r.callsign = callsign;
    r.verticalSpeed = s.verticalFpm;
    r.altitude2 = std::round(s.altitudeFt) + 25;
    r.airspeed = s.airspeedKt;
    r.bank = 0;
    r.trueHeading = s.trackDeg == 0 ? 360 : s.trackDeg;
    r.category = category;
    return makeRecord(r);
}

TrackBuilder::TrackBuilder(double lat, double lon, double altitudeFt, double groundSpeedKt, double trackDeg)
{
    m_now.lat = lat;
    m_now.lon = lon;
    m_now.altitudeFt = altitudeFt;
    m_now.groundSpeedKt = groundSpeedKt;
    m_now.trackDeg = trackDeg;
    m_points.push_back(m_now);
}

void TrackBuilder::step(double turnRate, double fpm, double speed)
{
    // Half the turn before and half after the second's move: the chord of the arc.
    const double mid = m_now.trackDeg + turnRate / 2;
    const double nm = speed / 3600;
    const double b = mid * kPi / 180;
    m_now.lat += nm * std::cos(b) / 60;
    m_now.lon += nm * std::sin(b) / (60 * std::cos(m_now.lat * kPi / 180));
    if (m_now.lon > 180) m_now.lon -= 360;
    if (m_now.lon < -180) m_now.lon += 360;
    m_now.trackDeg = wrap360(m_now.trackDeg + turnRate);
    m_now.altitudeFt += fpm / 60;
    m_now.verticalFpm = fpm;
    m_now.groundSpeedKt = speed;
    m_now.t += 1;
    m_points.push_back(m_now);
}

TrackBuilder& TrackBuilder::straight(double seconds)
{
    for (int i = 0; i < static_cast<int>(seconds); ++i) step(0, 0, m_now.groundSpeedKt);
    return *this;
}

TrackBuilder& TrackBuilder::turn(double degrees, double seconds)
{
    const int n = std::max(1, static_cast<int>(seconds));
    for (int i = 0; i < n; ++i) step(degrees / n, 0, m_now.groundSpeedKt);
    return *this;
}

TrackBuilder& TrackBuilder::climb(double fpm, double seconds)
{
    for (int i = 0; i < static_cast<int>(seconds); ++i) step(0, fpm, m_now.groundSpeedKt);
    m_now.verticalFpm = 0;
    m_points.back().verticalFpm = 0;
    return *this;
}

TrackBuilder& TrackBuilder::stop(double seconds)
{
    const double speed = m_now.groundSpeedKt;
    m_now.groundSpeedKt = 0;
    m_points.back().groundSpeedKt = 0;
    for (int i = 0; i < static_cast<int>(seconds); ++i) step(0, 0, 0);
    m_now.groundSpeedKt = speed;
    return *this;
}

ScriptedFlight enRouteStraight(double lat, double lon, double start, double seconds)
{
    return withPoints(start, TrackBuilder(lat, lon, 24000, 420, 90).straight(seconds), "KLM1001", 0x4A0001);
}

ScriptedFlight enRouteTurning(double lat, double lon, double start, double seconds, double turnDeg)
{
    TrackBuilder b(lat, lon, 24000, 420, 90);
    b.straight(seconds * 0.4).turn(turnDeg, 20).straight(seconds * 0.6 - 20);
    return withPoints(start, b, "KLM1002", 0x4A0002);
}

ScriptedFlight climbing(double lat, double lon, double start, double seconds)
{
    TrackBuilder b(lat, lon, 4000, 250, 0);
    b.straight(seconds * 0.25).climb(1200, seconds * 0.5).straight(seconds * 0.25);
    return withPoints(start, b, "KLM1003", 0x4A0003);
}

ScriptedFlight taxiWithCorner(double lat, double lon, double start, double seconds)
{
    TrackBuilder b(lat, lon, 0, 15, 0);
    b.straight(seconds / 2).turn(90, 1).straight(seconds / 2);
    ScriptedFlight f = withPoints(start, b, "KLM1004", 0x4A0004);
    f.category = "A3";
    return f;
}

ScriptedFlight taxiWithStop(double lat, double lon, double start, double seconds, double stopSeconds)
{
    TrackBuilder b(lat, lon, 0, 20, 90);
    b.straight((seconds - stopSeconds) / 2).stop(stopSeconds).straight((seconds - stopSeconds) / 2);
    return withPoints(start, b, "KLM1005", 0x4A0005);
}

nlohmann::json ScriptedTraffic::liveData(double t) const
{
    nlohmann::json data = nlohmann::json::object();
    for (const ScriptedFlight& f : flights)
        if (f.reportedAt(t - f.dataLag)) data[hexText(f.hexId)] = f.record(t);
    return data;
}

std::string ScriptedTraffic::liveReply(double t, int rrl) const
{
    nlohmann::json j = {{"status", 200}, {"rrl", rrl}, {"data", liveData(t)}};
    return j.dump();
}

std::string ScriptedTraffic::bufferedReply(double t, int count, int spacing, int rrl) const
{
    nlohmann::json data = nlohmann::json::object();
    for (int i = 0; i < count; ++i) data["buffer_" + std::to_string(i)] = liveData(t - i * spacing);
    nlohmann::json j = {{"status", 200}, {"rrl", rrl}, {"data", data}};
    return j.dump();
}

}  // namespace rtsim
