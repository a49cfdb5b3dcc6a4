/*
 * Builds aircraft tracks second by second and answers for any moment with JSON replies in the
 * RealTraffic manner. TrackBuilder moves one current state forward and stores a waypoint for each
 * second; the ready-made functions chain its legs and copy the points into a ScriptedFlight. A
 * flight finds the two waypoints around a time and interpolates between them, and ScriptedTraffic
 * collects the records of the flights that are reported then and lie in the box. Waypoint times
 * count from the flight's start, while queries use epoch seconds.
 */
#include "tools/rtserver/rt_scripted.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace rtsim {
namespace {

constexpr double kPi = 3.14159265358979323846;

double wrap360(double d)
{
    // fmod keeps the sign of its input, so -90 stays -90 here and becomes 270 below.
    d = std::fmod(d, 360.0);
    return d < 0 ? d + 360 : d;
}

// b - a the short way round, degrees.
double deltaDeg(double a, double b)
{
    // From 350 to 10 the remainder is -340, which the correction below turns into 20, a small
    // right turn instead of a long left one.
    double d = std::fmod(b - a, 360.0);
    if (d > 180) d -= 360;
    if (d < -180) d += 360;
    return d;
}

double wrapLon(double lon)
{
    if (lon > 180) return lon - 360;
    if (lon < -180) return lon + 360;
    return lon;
}

// Flat-earth offset, as the track builder moves: good for the few miles around an airport.
std::pair<double, double> offset(double lat, double lon, double bearingDeg, double nm)
{
    // One nm is a minute of latitude, but a degree of longitude shrinks with the cosine of the
    // latitude: at 60 degrees north, 1 nm east is 1/30 of a degree.
    const double b = bearingDeg * kPi / 180;
    return {lat + nm * std::cos(b) / 60, wrapLon(lon + nm * std::sin(b) / (60 * std::cos(lat * kPi / 180)))};
}

std::string hexText(uint32_t v)
{
    // Six lower-case digits, padded with zeros. The same text is the key in liveData and the hex
    // field in the record.
    char buf[16];
    std::snprintf(buf, sizeof buf, "%06x", v);
    return buf;
}

// Type and category, and the route and registration unless the caller sets them, keep
// ScriptedFlight's defaults.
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
    // The time is data time, with the lag already taken off. Both ends of the flight count as
    // inside, while a drop-out's end is reported again.
    if (points.empty() || t < start || t > end()) return false;
    for (const auto& [from, to] : dropOuts)
        if (t >= from && t < to) return false;
    return true;
}

namespace {

// The pointers lead into the vector given to around(), so they hold only while it is unchanged.
struct Around {
    const Waypoint* a;
    const Waypoint* b;
    double u;  // 0 at a, 1 at b
};

Around around(const std::vector<Waypoint>& points, double x)
{
    // Finds the first waypoint later than x; the one before it is at or before x. For x = 2.25
    // between waypoints at 2 and 3, u is 0.25. At the last waypoint a and b are the same, the span
    // is 0 and so is u. The vector must not be empty.
    auto after = std::upper_bound(points.begin(), points.end(), x, [](double v, const Waypoint& w) { return v < w.t; });
    const Waypoint& b = after == points.end() ? points.back() : *after;
    const Waypoint& a = after == points.begin() ? points.front() : *(after - 1);
    const double span = b.t - a.t;
    return {&a, &b, span > 0 ? std::clamp((x - a.t) / span, 0.0, 1.0) : 0};
}

}  // namespace

Sample ScriptedFlight::sampleAt(double t) const
{
    Sample s;
    if (points.empty()) return s;
    const Around w = around(points, std::clamp(t - start, points.front().t, points.back().t));
    const Waypoint& a = *w.a;
    const Waypoint& b = *w.b;
    const double u = w.u;
    s.lat = a.lat + (b.lat - a.lat) * u;
    // Longitude and the angles go the short way round: halfway from 179.9 to -179.9 is 180, not 0.
    s.lon = wrapLon(a.lon + deltaDeg(a.lon, b.lon) * u);
    s.altitudeFt = a.altitudeFt + (b.altitudeFt - a.altitudeFt) * u;
    s.groundSpeedKt = a.groundSpeedKt + (b.groundSpeedKt - a.groundSpeedKt) * u;
    s.trackDeg = wrap360(a.trackDeg + deltaDeg(a.trackDeg, b.trackDeg) * u);
    s.verticalFpm = a.verticalFpm + (b.verticalFpm - a.verticalFpm) * u;
    s.bankDeg = a.bankDeg + (b.bankDeg - a.bankDeg) * u;
    // No wind is modelled, so the airspeed is the ground speed; at an altitude of 0 or below it is
    // -1.
    s.airspeedKt = s.altitudeFt > 0 ? s.groundSpeedKt : -1;
    return s;
}

std::optional<double> ScriptedFlight::trueHeadingAt(double t) const
{
    if (points.empty()) return std::nullopt;
    const Around w = around(points, std::clamp(t - start, points.front().t, points.back().t));
    // A heading on one side only cannot be interpolated, so the whole second between such
    // waypoints has none.
    if (!w.a->trueHeadingDeg || !w.b->trueHeadingDeg) return std::nullopt;
    return wrap360(*w.a->trueHeadingDeg + deltaDeg(*w.a->trueHeadingDeg, *w.b->trueHeadingDeg) * w.u);
}

IdentityChange ScriptedFlight::identityAt(double t) const
{
    // Starting from the flight's own values fills all three fields, which record() relies on when
    // it dereferences them. Later changes override earlier ones field by field, and the early
    // break needs them in ascending order.
    IdentityChange id{start, callsign, origin, destination};
    for (const IdentityChange& c : identityChanges) {
        if (c.from > t) break;
        if (c.callsign) id.callsign = c.callsign;
        if (c.origin) id.origin = c.origin;
        if (c.destination) id.destination = c.destination;
    }
    return id;
}

nlohmann::json ScriptedFlight::record(double t) const
{
    // The caller passes the reply time; position, identity and time stamp all belong to the
    // earlier data time.
    const double dataTime = t - dataLag;
    const Sample s = sampleAt(dataTime);
    const IdentityChange id = identityAt(dataTime);
    RecordFields r;
    r.hex = hexText(hexId);
    r.lat = s.lat;
    r.lon = s.lon;
    r.track = s.trackDeg;
    // With a QNH of 1023, a true altitude of 2000 ft is reported as 1700.
    r.altitude = std::round(s.altitudeFt - (qnhHpa - 1013) * 30);
    r.groundSpeed = s.groundSpeedKt;
    r.type = type;
    r.registration = registration;
    r.time = dataTime;
    r.origin = *id.origin;
    r.destination = *id.destination;
    r.callsign = *id.callsign;
    r.verticalSpeed = s.verticalFpm;
    r.altitude2 = std::round(s.altitudeFt) + 25;
    r.airspeed = s.airspeedKt;
    r.bank = s.bankDeg;
    // A negative heading is no heading to the reader; 0 would be read as north.
    const std::optional<double> heading = trueHeadingAt(dataTime);
    r.trueHeading = !heading ? -1 : *heading == 0 ? 360 : *heading;
    r.category = category;
    return makeRecord(r);
}

TrackBuilder::TrackBuilder(double lat, double lon, double altitudeFt, double groundSpeedKt, double trackDeg)
{
    // The start state becomes the waypoint at t = 0, so m_points.back() exists for the methods
    // that rewrite the last point.
    m_now.lat = lat;
    m_now.lon = lon;
    m_now.altitudeFt = altitudeFt;
    m_now.groundSpeedKt = groundSpeedKt;
    m_now.trackDeg = trackDeg;
    m_now.trueHeadingDeg = nose();
    m_points.push_back(m_now);
}

std::optional<double> TrackBuilder::nose() const
{
    if (!m_trueHeading) return std::nullopt;
    return wrap360(m_now.trackDeg + (m_tailFirst ? 180 : 0));
}

void TrackBuilder::step(double turnRate, double fpm, double fromKt, double toKt, double bankDeg)
{
    // Half the turn before and half after the second's move: the chord of the arc.
    const double mid = m_now.trackDeg + turnRate / 2;
    // The mean speed over one second: 180 kt moves 0.05 nm.
    const double nm = (fromKt + toKt) / 2 / 3600;
    const double b = mid * kPi / 180;
    m_now.lat += nm * std::cos(b) / 60;
    m_now.lon = wrapLon(m_now.lon + nm * std::sin(b) / (60 * std::cos(m_now.lat * kPi / 180)));
    m_now.trackDeg = wrap360(m_now.trackDeg + turnRate);
    m_now.trueHeadingDeg = nose();
    m_now.altitudeFt += fpm / 60;
    m_now.verticalFpm = fpm;
    m_now.groundSpeedKt = toKt;
    m_now.bankDeg = bankDeg;
    m_now.t += 1;
    m_points.push_back(m_now);
}

TrackBuilder& TrackBuilder::straight(double seconds)
{
    // Fractions of a second are cut off, and zero or less adds no waypoint.
    for (int i = 0; i < static_cast<int>(seconds); ++i) step(0, 0, m_now.groundSpeedKt, m_now.groundSpeedKt, 0);
    return *this;
}

TrackBuilder& TrackBuilder::turn(double degrees, double seconds, double bankDeg)
{
    // At least one step, so the full turn is made even for 0 seconds; 90 degrees in 10 s is 9 per
    // step.
    const int n = std::max(1, static_cast<int>(seconds));
    for (int i = 0; i < n; ++i) step(degrees / n, 0, m_now.groundSpeedKt, m_now.groundSpeedKt, bankDeg);
    m_now.bankDeg = 0;
    return *this;
}

TrackBuilder& TrackBuilder::climb(double fpm, double seconds)
{
    for (int i = 0; i < static_cast<int>(seconds); ++i) step(0, fpm, m_now.groundSpeedKt, m_now.groundSpeedKt, 0);
    // The last waypoint is levelled too, so the vertical speed fades to 0 during the final second
    // of the climb. leg() leaves its rate on the last point.
    m_now.verticalFpm = 0;
    m_points.back().verticalFpm = 0;
    return *this;
}

TrackBuilder& TrackBuilder::stop(double seconds)
{
    const double speed = m_now.groundSpeedKt;
    hold(seconds);
    // Only the current state gets the old speed back. The last waypoint stays at 0, so the sampled
    // speed rises over the first second of the next leg.
    m_now.groundSpeedKt = speed;
    return *this;
}

TrackBuilder& TrackBuilder::hold(double seconds)
{
    m_now.groundSpeedKt = 0;
    // Without this the sampled speed would still fade out over the first second of standing, while
    // the position no longer moves.
    m_points.back().groundSpeedKt = 0;
    for (int i = 0; i < static_cast<int>(seconds); ++i) step(0, 0, 0, 0, 0);
    return *this;
}

TrackBuilder& TrackBuilder::leg(double seconds, double turnDeg, double fpm, double endSpeedKt, double bankDeg)
{
    const int n = std::max(1, static_cast<int>(seconds));
    // Kept before the loop because step() changes the current speed. From 5 to 15 kt in 5 s the
    // steps end at 7, 9, 11, 13 and 15, each moving at its mean speed.
    const double v0 = m_now.groundSpeedKt;
    for (int i = 0; i < n; ++i)
        step(turnDeg / n, fpm, v0 + (endSpeedKt - v0) * i / n, v0 + (endSpeedKt - v0) * (i + 1) / n, bankDeg);
    m_now.bankDeg = 0;
    return *this;
}

TrackBuilder& TrackBuilder::speed(double kt)
{
    m_now.groundSpeedKt = kt;
    m_points.back().groundSpeedKt = kt;
    return *this;
}

TrackBuilder& TrackBuilder::reverse()
{
    m_tailFirst = !m_tailFirst;
    // Track and flag change together, so the nose stays: heading 90 becomes track 270 tail first,
    // and 270 + 180 is 90 again.
    m_now.trackDeg = wrap360(m_now.trackDeg + 180);
    m_points.back().trackDeg = m_now.trackDeg;
    return *this;
}

TrackBuilder& TrackBuilder::withTrueHeading(bool on)
{
    m_trueHeading = on;
    m_now.trueHeadingDeg = nose();
    // Only the last waypoint and later ones change; earlier ones keep what they had.
    m_points.back().trueHeadingDeg = m_now.trueHeadingDeg;
    return *this;
}

ScriptedFlight enRouteStraight(double lat, double lon, double start, double seconds)
{
    return withPoints(start, TrackBuilder(lat, lon, 24000, 420, 90).straight(seconds), "KLM1001", 0x4A0001);
}

ScriptedFlight enRouteTurning(double lat, double lon, double start, double seconds, double turnDeg)
{
    TrackBuilder b(lat, lon, 24000, 420, 90);
    // For 100 s this gives 40 s straight, 20 s turning and 40 s straight.
    b.straight(seconds * 0.4).turn(turnDeg, 20).straight(seconds * 0.6 - 20);
    return withPoints(start, b, "KLM1002", 0x4A0002);
}

ScriptedFlight climbing(double lat, double lon, double start, double seconds)
{
    TrackBuilder b(lat, lon, 4000, 250, 0);
    // For 200 s the middle 100 s climb 2000 ft, from 4000 to 6000.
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

ScriptedFlight standDeparture(double lat, double lon, double elevationFt, double start, const StandDeparture& d)
{
    TrackBuilder b(lat, lon, elevationFt, 0, d.standHeadingDeg);
    b.hold(d.parkedSeconds);
    if (d.pullOut) {
        b.leg(10, 0, 0, 5).leg(20, 90, 0, 10);
    } else {
        // 3 kt is about 1.54 m/s, so 90 m take about 58 s.
        const double pushSeconds = d.pushMetres / (d.pushSpeedKt * 1852 / 3600);
        // The hold above left the speed at 0, so the push needs its own speed or the aircraft
        // would stay at the stand.
        b.reverse().speed(d.pushSpeedKt);
        if (d.pushTurnDeg == 0)
            b.straight(std::round(pushSeconds));
        else
            b.straight(d.pushStraightSeconds).turn(d.pushTurnDeg, std::round(pushSeconds - d.pushStraightSeconds));
        // Stands still first, then turns the track back to where the nose points, so the taxi goes
        // forwards.
        b.hold(d.pushedSeconds).reverse();
    }
    b.leg(5, 0, 0, 15).straight(d.taxiSeconds);
    b.leg(d.rollSeconds, 0, 0, d.liftOffKt);
    b.leg(d.climbSeconds, 0, d.climbFpm, d.liftOffKt + 30);
    ScriptedFlight f = withPoints(start, b, "KLM1006", 0x4A0006);
    f.registration = "PH-BXF";
    f.origin = "AMS";
    f.destination = "LHR";
    return f;
}

ScriptedFlight runwayArrival(double lat, double lon, double elevationFt, double start, const RunwayArrival& a)
{
    // Starts this far back along the approach: 140 kt for 300 s is about 11.7 nm.
    const double outNm = a.approachKt * a.approachSeconds / 3600;
    const auto [lat0, lon0] = offset(lat, lon, a.runwayHeadingDeg + 180, outNm);
    // The descent ends at this altitude, the airport's own when goAroundFt is negative. Sinking at
    // 600 fpm for 300 s, it starts 3000 ft higher.
    const double lowest = elevationFt + std::max(a.goAroundFt, 0.0);
    TrackBuilder b(lat0, lon0, lowest + a.sinkFpm * a.approachSeconds / 60, a.approachKt, a.runwayHeadingDeg);
    b.climb(-a.sinkFpm, a.approachSeconds);
    // A go-around at 0 ft counts as one, and it takes precedence over a touch-and-go.
    if (a.goAroundFt >= 0) {
        b.leg(a.climbSeconds, 0, 1500, a.approachKt + 20);
    } else if (a.touchAndGoSeconds >= 0) {
        b.leg(a.touchAndGoSeconds, 0, 0, a.approachKt - 20).leg(10, 0, 0, a.approachKt);
        b.leg(a.climbSeconds, 0, 1500, a.approachKt + 20);
    } else {
        b.leg(a.rollSeconds, 0, 0, 20).turn(a.turnOffDeg, 10).straight(a.turnOffSeconds);
    }
    ScriptedFlight f = withPoints(start, b, "KLM1007", 0x4A0007);
    f.origin = "LHR";
    f.destination = "AMS";
    f.registration = "PH-BXG";
    return f;
}

std::pair<ScriptedFlight, ScriptedFlight> arrivalsFlaringTogether(double lat, double lon, double elevationFt,
                                                                 double start, double laterSeconds)
{
    ScriptedFlight first = runwayArrival(lat, lon, elevationFt, start);
    const RunwayArrival a;
    // Both arrivals use the default heading of 0, so this lies 0.3 nm east. Their tracks last
    // equally long, so the later start is also the gap between the touchdowns.
    const auto [lat2, lon2] = offset(lat, lon, a.runwayHeadingDeg + 90, 0.3);
    ScriptedFlight second = runwayArrival(lat2, lon2, elevationFt, start + laterSeconds);
    // liveData keys records by this number; with the same one the second aircraft would replace
    // the first.
    second.hexId = 0x4A0008;
    second.callsign = "KLM1008";
    second.registration = "PH-BXH";
    return {first, second};
}

ScriptedFlight parkedAtStand(double lat, double lon, double elevationFt, double start, double headingDeg,
                             double seconds)
{
    TrackBuilder b(lat, lon, elevationFt, 0, headingDeg);
    b.hold(seconds);
    ScriptedFlight f = withPoints(start, b, "KLM1009", 0x4A0009);
    f.registration = "PH-BXI";
    return f;
}

nlohmann::json ScriptedTraffic::liveData(double t, const Box& box) const
{
    // An explicit object, so that a reply without aircraft holds {} and not null.
    nlohmann::json data = nlohmann::json::object();
    for (const ScriptedFlight& f : flights) {
        const double dataTime = t - f.dataLag;
        if (!f.reportedAt(dataTime)) continue;
        const Sample s = f.sampleAt(dataTime);
        // Takes the reply time, not dataTime, since record() subtracts the lag itself.
        if (box.contains(s.lat, s.lon)) data[hexText(f.hexId)] = f.record(t);
    }
    return data;
}

std::string ScriptedTraffic::liveReply(double t, int rrl, const Box& box) const
{
    nlohmann::json j = {{"status", 200}, {"rrl", rrl}, {"data", liveData(t, box)}};
    return j.dump();
}

std::string ScriptedTraffic::bufferedReply(double t, int count, int spacing, int rrl, const Box& box) const
{
    nlohmann::json data = nlohmann::json::object();
    // With 5 snapshots 6 s apart, buffer_4 shows the traffic 24 s before t.
    for (int i = 0; i < count; ++i) data["buffer_" + std::to_string(i)] = liveData(t - i * spacing, box);
    nlohmann::json j = {{"status", 200}, {"rrl", rrl}, {"data", data}};
    return j.dump();
}

}  // namespace rtsim
