/*
 * Generates aircraft whose state is a pure function of the flight and the time. The constructor
 * draws the fixed traits of each flight from a seeded engine; sampleAt then turns a time into
 * position, speed and altitude without stored state, so any moment can be asked for in any order.
 * record lays such a sample out as an array through makeRecord, liveData collects the records
 * inside a box, and the reply methods wrap these as JSON text. Parked aircraft are made
 * separately, from stands computed off the airport's point.
 */
#include "tools/rtserver/rt_traffic_gen.h"

#include <cmath>
#include <cstdio>
#include <random>

namespace rtsim {
namespace {

constexpr double kPi = 3.14159265358979323846;
// Seconds after which a flight of the kind starts over; at that moment it jumps back to its
// starting point.
constexpr double kDepartureCycle = 300, kArrivalCycle = 360, kEnRouteCycle = 1200;
constexpr double kTaxiRadiusNm = 0.4;

struct Pos { double lat, lon; };

// Flat-earth offset: good enough for the few tens of miles around one airport.
Pos offset(Pos p, double bearingDeg, double nm)
{
    // One degree of latitude is 60 nm, and a degree of longitude shrinks with the cosine of the
    // latitude: 6 nm due east at 60 degrees north is 6 / (60 * 0.5) = 0.2 degrees. A negative
    // distance goes backwards along the bearing, which the runway positions use. Unusable at the
    // poles, where the cosine is zero.
    double b = bearingDeg * kPi / 180;
    double dlat = nm * std::cos(b) / 60.0;
    double dlon = nm * std::sin(b) / (60.0 * std::cos(p.lat * kPi / 180));
    double lon = p.lon + dlon;
    if (lon > 180) lon -= 360;
    if (lon < -180) lon += 360;
    return {p.lat + dlat, lon};
}

double wrapDeg(double d)
{
    // fmod keeps the sign of its argument, so -30 stays -30 and needs the 360 added to become 330.
    d = std::fmod(d, 360.0);
    return d < 0 ? d + 360 : d;
}

struct TypeInfo { const char* type; const char* category; const char* airline; };
// Type, category and airline are drawn as one row, so a flight's category fits its type; the
// airline becomes the callsign's prefix.
constexpr TypeInfo kTypes[] = {
    {"A320", "A3", "KLM"}, {"B738", "A3", "TRA"}, {"E190", "A3", "KLC"}, {"B77W", "A5", "KLM"},
    {"A333", "A5", "DAL"}, {"DH8D", "A2", "BEE"}, {"A21N", "A3", "EZY"}, {"B789", "A5", "KLM"},
};
constexpr const char* kAirports[] = {"EGLL", "LFPG", "EDDF", "LEMD", "LIRF", "KJFK", "EKCH", "LOWW"};

std::string hexText(uint32_t v)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%06x", v);
    return buf;
}

}  // namespace

bool Box::contains(double lat, double lon) const
{
    if (lat > top || lat < bottom) return false;
    // Edges count as inside. With left 170 and right -170 the test below accepts 175 and -175 and
    // refuses 0.
    if (left <= right) return lon >= left && lon <= right;
    return lon >= left || lon <= right;  // box across the antimeridian
}

TrafficScenario::TrafficScenario(Airport airport, int departures, int arrivals, int taxiing,
                                 int enRoute, uint32_t seed)
    : airport_(std::move(airport))
{
    std::mt19937 rng(seed);
    // Takes the remainder of the raw engine output because the standard fixes mt19937's sequence
    // but not the results of its distributions. Adding, removing or moving a draw changes the
    // flights drawn after it.
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<uint32_t>(n)); };
    // Each seed gets a block of 256 ids, seed 1 starting at 0x400100. Seeds that differ by a
    // multiple of 0x1000 share a block.
    uint32_t hex = 0x400000 + (seed % 0x1000) * 0x100;
    auto add = [&](Kind kind, int n, double cycle) {
        for (int i = 0; i < n; ++i) {
            Flight f;
            f.kind = kind;
            f.hexId = hex++;
            const TypeInfo& t = kTypes[pick(std::size(kTypes))];
            f.type = t.type;
            f.category = t.category;
            int number = 100 + pick(8900);
            f.callsign = std::string(t.airline) + std::to_string(number);
            f.registration = "PH-" + std::string(1, char('A' + pick(26))) + char('A' + pick(26)) +
                             char('A' + pick(26));
            const char* other = kAirports[pick(std::size(kAirports))];
            f.origin = kind == Kind::Arrival ? other : airport_.icao;
            f.destination = kind == Kind::Arrival ? airport_.icao : other;
            if (kind == Kind::EnRoute) {
                f.origin = kAirports[pick(std::size(kAirports))];
                f.destination = other;
            }
            // Spreads the flights evenly over the cycle: three departures start at 50, 150 and 250
            // of 300 seconds. With n = 0 the loop does not run, so nothing is divided by zero.
            f.phaseOffset = cycle * (i + 0.5) / n;
            f.bearingDeg = pick(360);
            flights_.push_back(f);
        }
    };
    add(Kind::Departure, departures, kDepartureCycle);
    add(Kind::Arrival, arrivals, kArrivalCycle);
    // A cycle of 1 makes the offsets less than a second; taxiing aircraft are spread by their
    // drawn bearing instead.
    add(Kind::Taxiing, taxiing, 1);
    add(Kind::EnRoute, enRoute, kEnRouteCycle);
}

Sample TrafficScenario::sampleAt(const Flight& f, double t) const
{
    const Pos ref{airport_.lat, airport_.lon};
    const double rwy = airport_.runwayHeadingDeg, elev = airport_.elevationFt;
    Sample s;
    auto place = [&](Pos p) { s.lat = p.lat; s.lon = p.lon; };
    switch (f.kind) {
    case Kind::Departure: {
        // x is the second within the cycle. fmod keeps the sign, so the phases below expect t +
        // phaseOffset not to be negative.
        double x = std::fmod(t + f.phaseOffset, kDepartureCycle);
        const double a = 150.0 / 40;  // knots per second on the roll
        double dist;
        if (x < 40) {
            s.groundSpeedKt = a * x;
            // Speeds are in knots and times in seconds, so dividing by 3600 gives nautical miles.
            // The 40 second roll covers 0.5 * 3.75 * 1600 / 3600 = 0.83 nm.
            dist = 0.5 * a * x * x / 3600;
            s.altitudeFt = elev;
            s.airspeedKt = -1;
        } else {
            double dt = x - 40;
            s.groundSpeedKt = 150 + 0.4 * dt;
            // Roll distance plus the integral of the speed above, which keeps position and ground
            // speed consistent. After 60 seconds of climb the speed is 174 kt, the height 2200 ft
            // above the field and the distance 0.83 + 2.7 = 3.53 nm.
            dist = 0.5 * a * 1600 / 3600 + (150 * dt + 0.2 * dt * dt) / 3600;
            s.altitudeFt = elev + 2200 * dt / 60;
            s.verticalFpm = 2200;
            s.airspeedKt = s.groundSpeedKt - 5;
        }
        // The roll starts 1 nm before the airport's point, against the runway heading.
        place(offset(ref, rwy, dist - 1.0));
        s.trackDeg = rwy;
        break;
    }
    case Kind::Arrival: {
        double x = std::fmod(t + f.phaseOffset, kArrivalCycle);
        // Ten miles at 140 kt take 257 seconds, ending at the same point 1 nm before the airport
        // where departures begin. Losing 3000 ft in that time is about 700 ft a minute, hence the
        // fixed vertical speed.
        if (x < 257) {
            place(offset(ref, rwy, -1.0 - (10 - 140 * x / 3600)));
            s.altitudeFt = elev + 3000 * (1 - x / 257);
            s.verticalFpm = -700;
            s.groundSpeedKt = 140;
            s.airspeedKt = 138;
            s.trackDeg = rwy;
        } else if (x < 287) {
            double dt = x - 257;
            // Slows by 4 kt a second from 140 to 20 kt in 30 seconds; the 2 * dt * dt is half that
            // rate times the time squared.
            place(offset(ref, rwy, -1.0 + (140 * dt - 2 * dt * dt) / 3600));
            s.altitudeFt = elev;
            s.groundSpeedKt = 140 - 4 * dt;
            s.trackDeg = rwy;
        } else {
            double dt = x - 287;
            // The roll-out formula at its end, dt = 30: 2400 / 3600 = 0.67 nm past touchdown. It
            // must match the branch above, or the aircraft would jump when it turns off to the
            // right.
            Pos turnOff = offset(ref, rwy, -1.0 + (140 * 30 - 2 * 900) / 3600.0);
            place(offset(turnOff, rwy + 90, 15 * dt / 3600));
            s.altitudeFt = elev;
            s.groundSpeedKt = 15;
            s.trackDeg = wrapDeg(rwy + 90);
        }
        break;
    }
    case Kind::Taxiing: {
        // Speed over radius: 15 kt on a 0.4 nm circle turns about 0.6 degrees a second, a full
        // round in some 603 seconds. The bearing grows, so it moves clockwise and its track is the
        // bearing plus 90.
        double omega = 15.0 / 3600 / kTaxiRadiusNm;  // radians per second
        double ang = f.bearingDeg + (t + f.phaseOffset) * omega * 180 / kPi;
        place(offset(ref, ang, kTaxiRadiusNm));
        s.altitudeFt = elev;
        s.groundSpeedKt = 15;
        s.trackDeg = wrapDeg(ang + 90);
        break;
    }
    case Kind::EnRoute: {
        double x = std::fmod(t + f.phaseOffset, kEnRouteCycle);
        Pos start = offset(ref, f.bearingDeg, 60);
        // bearingDeg is where the flight starts, 60 nm out. Flying 12 degrees off the way back
        // makes it pass about 60 * sin(12) = 12.5 nm from the airport instead of overhead; in 1200
        // seconds it covers 150 nm.
        double course = wrapDeg(f.bearingDeg + 180 + 12);
        place(offset(start, course, 450 * x / 3600));
        s.altitudeFt = 35000;
        s.groundSpeedKt = 450;
        s.airspeedKt = 270;
        s.trackDeg = course;
        break;
    }
    }
    return s;
}

nlohmann::json TrafficScenario::record(const Flight& f, double t) const
{
    Sample s = sampleAt(f, t);
    RecordFields r;
    r.hex = hexText(f.hexId);
    r.lat = s.lat;
    r.lon = s.lon;
    r.track = s.trackDeg;
    r.altitude = std::round(s.altitudeFt);
    r.groundSpeed = s.groundSpeedKt;
    r.type = f.type;
    r.registration = f.registration;
    r.time = t;
    r.origin = f.origin;
    r.destination = f.destination;
    r.callsign = f.callsign;
    r.verticalSpeed = s.verticalFpm;
    // A second altitude, kept 25 ft above the first so that the two fields can be told apart.
    r.altitude2 = std::round(s.altitudeFt) + 25;
    r.airspeed = s.airspeedKt;
    r.bank = s.bankDeg;
    // North is given as 360 here, while the track field keeps 0.
    r.trueHeading = s.trackDeg == 0 ? 360 : s.trackDeg;
    r.category = f.category;
    return makeRecord(r);
}

nlohmann::json TrafficScenario::liveData(double t, const Box& box) const
{
    // Made an object at once, so a box without aircraft gives {} and not null.
    nlohmann::json data = nlohmann::json::object();
    for (const Flight& f : flights_) {
        Sample s = sampleAt(f, t);
        if (box.contains(s.lat, s.lon)) data[hexText(f.hexId)] = record(f, t);
    }
    return data;
}

std::string TrafficScenario::liveReply(double t, const Box& box, int rrl) const
{
    nlohmann::json j = {{"status", 200}, {"rrl", rrl}, {"data", liveData(t, box)}};
    return j.dump();
}

std::string TrafficScenario::bufferedReply(double t, const Box& box, int count, int spacing,
                                           int rrl) const
{
    nlohmann::json data = nlohmann::json::object();
    for (int i = 0; i < count; ++i)
        data["buffer_" + std::to_string(i)] = liveData(t - i * spacing, box);
    nlohmann::json j = {{"status", 200}, {"rrl", rrl}, {"data", data}};
    return j.dump();
}

std::vector<ParkedStand> parkedStands(const Airport& airport, int count)
{
    std::vector<ParkedStand> out;
    const Pos ref{airport.lat, airport.lon};
    for (int i = 0; i < count; ++i) {
        // Stand i = 2 lies 0.34 nm out. parkedReply takes its positions from here, so both agree
        // on names and places.
        const Pos p = offset(ref, airport.runwayHeadingDeg + 90, 0.3 + 0.02 * i);
        out.push_back({"S" + std::to_string(i + 1), p.lat, p.lon});
    }
    return out;
}

std::string TrafficScenario::parkedReply(double t, int stands) const
{
    // Seeded anew on each call, from the number of flights alone, so repeated requests show the
    // same types on the same stands.
    std::mt19937 rng(static_cast<uint32_t>(flights_.size()) * 7919u + 13u);
    nlohmann::json data = nlohmann::json::object();
    const std::vector<ParkedStand> spots = parkedStands(airport_, stands);
    for (int i = 0; i < stands; ++i) {
        const TypeInfo& ti = kTypes[rng() % std::size(kTypes)];
        const ParkedStand& p = spots[static_cast<size_t>(i)];
        // The last two letters count up with the stand, the first running fastest: i = 27 gives
        // PH-PBB. They repeat after 676 stands.
        std::string reg = "PH-P" + std::string(1, char('A' + i % 26)) + char('A' + (i / 26) % 26);
        std::string cs = std::string(ti.airline) + std::to_string(2000 + i);
        // Last seen 0 to 5.5 hours before t, in half-hour steps. The step for a stand is the same
        // at each call, so the time moves along with t.
        double seen = t - 1800.0 * static_cast<double>(rng() % 12);
        data[hexText(0x480000 + static_cast<uint32_t>(i))] =
            nlohmann::json::array({p.lat, p.lon, p.name, ti.type, reg,
                                   std::floor(seen), cs});
    }
    nlohmann::json j = {{"status", 200}, {"data", data}};
    return j.dump();
}

nlohmann::json makeRecord(const RecordFields& f)
{
    using nlohmann::json;
    // A field is known only by its position, so the order of the pushes is the format. The nulls
    // hold the places of fields not supplied; dropping one would shift all that follow. The result
    // has 29 elements, 0 to 28.
    json r = json::array();
    r.push_back(f.hex);            // 0
    r.push_back(f.lat);            // 1
    r.push_back(f.lon);            // 2
    r.push_back(f.track);          // 3
    r.push_back(f.altitude);       // 4
    r.push_back(f.groundSpeed);    // 5
    r.push_back(nullptr);          // 6
    r.push_back(f.flag);           // 7
    r.push_back(f.type);           // 8
    r.push_back(f.registration);   // 9
    r.push_back(f.time);           // 10
    r.push_back(f.origin);         // 11
    r.push_back(f.destination);    // 12
    r.push_back(f.callsign);       // 13
    r.push_back(nullptr);          // 14
    r.push_back(f.verticalSpeed);  // 15
    r.push_back(nullptr);          // 16
    r.push_back(f.source);         // 17
    r.push_back(f.altitude2);      // 18
    r.push_back(nullptr);          // 19
    r.push_back(f.airspeed);       // 20
    r.push_back(nullptr);          // 21
    r.push_back(nullptr);          // 22
    r.push_back(f.bank);           // 23
    r.push_back(nullptr);          // 24
    r.push_back(f.trueHeading);    // 25
    r.push_back(nullptr);          // 26
    r.push_back(nullptr);          // 27
    r.push_back(f.category);       // 28
    return r;
}

}  // namespace rtsim
