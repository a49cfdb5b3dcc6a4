// Ground curves (quadratic Bezier in local metres around the act's position)
// and the midpoints inserted into a leg.

#include <cmath>

#include "traffic/motion.h"

namespace {

// Builds and evaluates the curve that rounds off a ground turn, and halves legs whose speed
// changes much. startCurve stores the control and end points as metres north and east of the act,
// and positionAt turns a progress value back into a position and a tangent bearing. startCurve and
// insertMidpoint change the buffer, so references that callers hold into it are invalid
// afterwards.
double lf_cosLat(double latDeg)
{
    return std::cos(latDeg * k_degToRad);
}

}  // namespace

double lf_lonDelta(double a, double b)
{
    // From 179.9 to -179.9 the plain difference is -359.8, which becomes 0.2 degrees eastward.
    double d = b - a;
    if (d > 180)
        d -= 360;
    else if (d < -180)
        d += 360;
    return d;
}

void startCurve(LiveAct& act)
{
    PosEntry& e0 = act.buffer.at(0);
    PosEntry& e1 = act.buffer.at(1);
    PosEntry& e2 = act.buffer.at(2);
    // The end entry's speed feeds the leg's mean speed, so a zero is filled in: 20 and 10 knots
    // give 15.
    if (e2.groundSpeed == 0)
        e2.groundSpeed = (e0.groundSpeed + e1.groundSpeed) / 2;

    CurveSegment& c = act.curve;
    // The curve starts where the act really is, not at entry 0, so the act does not jump.
    c.originLat = act.lat;
    c.originLon = act.lon;
    c.t0 = 0;
    c.t1 = 1;
    const double east = lf_cosLat(c.originLat) * k_metresPerDegree;
    c.controlNorth = (e1.lat - c.originLat) * k_metresPerDegree;
    c.controlEast = east * lf_lonDelta(c.originLon, e1.lon);
    c.endNorth = (e2.lat - c.originLat) * k_metresPerDegree;
    c.endEast = east * lf_lonDelta(c.originLon, e2.lon);
    // Entry 2 thereby becomes the leg's target. This must come last because e1 and e2 refer into
    // the buffer.
    act.buffer.erase(act.buffer.begin() + 1);
}

CurvePoint positionAt(const CurveSegment& c, double t)
{
    CurvePoint out;
    if (std::isnan(c.controlEast) || std::isnan(c.controlNorth))
        return out;
    // The negated comparisons also refuse a NaN progress or bound.
    if (!(t >= c.t0) || !(t <= c.t1))
        return out;
    const double u = (t - c.t0) / (c.t1 - c.t0);
    if (!(u >= 0) || !(u <= 1))
        return out;
    const double v = 1 - u;
    // The start point is the local origin, so its term drops out. With control 100 m north and end
    // 100 m north and east, u = 0.5 gives 75 m north, 25 m east and a heading of 45 degrees.
    const double east = 2 * u * v * c.controlEast + u * u * c.endEast;
    const double north = 2 * u * v * c.controlNorth + u * u * c.endNorth;
    out.position.lat = c.originLat + north / k_metresPerDegree;
    out.position.lon = c.originLon + east / (lf_cosLat(c.originLat) * k_metresPerDegree);
    double heading = std::atan2(2 * u * (c.endEast - c.controlEast) + 2 * v * c.controlEast,
                                2 * u * (c.endNorth - c.controlNorth) + 2 * v * c.controlNorth);
    if (heading < 0)
        heading += 2 * k_pi;
    else if (heading >= 2 * k_pi)
        heading -= 2 * k_pi;
    out.heading = heading;
    out.ok = true;
    return out;
}

void splitOnSpeedChange(LiveAct& act)
{
    const PosEntry& front = act.buffer.at(0);
    const PosEntry& next = act.buffer.at(1);
    if ((front.groundSpeed > 0 || next.groundSpeed > 0) && std::abs(front.groundSpeed - next.groundSpeed) > 5 &&
        gf_distanceNm({front.lat, front.lon}, {next.lat, next.lon}) * 1852 >= 100)
        insertMidpoint(act);
}

void insertMidpoint(LiveAct& act)
{
    const PosEntry& front = act.buffer.at(0);
    const PosEntry& next = act.buffer.at(1);
    PosEntry mid = front;
    // The sum is taken in 64 bits because two large cycle counts could overflow int32.
    mid.dueCycle = static_cast<int32_t>((static_cast<int64_t>(front.dueCycle) + next.dueCycle) / 2);
    mid.lat = (front.lat + next.lat) / 2;
    mid.lon = front.lon + lf_lonDelta(front.lon, next.lon) / 2;
    if (mid.lon > 180)
        mid.lon -= 360;
    else if (mid.lon < -180)
        mid.lon += 360;
    mid.groundSpeed = (front.groundSpeed + next.groundSpeed) / 2;
    mid.altitude = (front.altitude + next.altitude) / 2;
    mid.airborne = mid.altitude > 0;
    if (!mid.airborne)
        mid.altitude = 0;
    mid.stationary = 0;
    act.buffer.insert(act.buffer.begin() + 1, mid);
}
