// Synthetic RealTraffic traffic around one airport: departures, arrivals, taxiing
// and en-route aircraft, as location-traffic and parked-traffic records.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace rtsim {

struct Airport {
    std::string icao = "EHAM";
    double lat = 52.3086;
    double lon = 4.7639;
    double elevationFt = -11;
    double runwayHeadingDeg = 240;
};

enum class Kind { Departure, Arrival, Taxiing, EnRoute };

struct Flight {
    Kind kind = Kind::EnRoute;
    uint32_t hexId = 0;
    std::string type, registration, callsign, origin, destination, category;
    double phaseOffset = 0;   // seconds into the flight's cycle at time 0
    double bearingDeg = 0;    // en-route course or taxi start angle
};

// One aircraft state as the record parser reads it.
struct Sample {
    double lat = 0, lon = 0, trackDeg = 0, altitudeFt = 0, groundSpeedKt = 0, verticalFpm = 0;
    double airspeedKt = -1, bankDeg = 0;
};

struct Box {
    double top = 90, bottom = -90, left = -180, right = 180;
    bool contains(double lat, double lon) const;
};

// A stand of the parked traffic: "S1".."Sn" on the bearing runway + 90 degrees from the airport's
// point, 0.3 + 0.02 i nm out (37 m apart). The run's airport file holds stands at these places.
struct ParkedStand {
    std::string name;
    double lat = 0, lon = 0;
};
std::vector<ParkedStand> parkedStands(const Airport& airport, int count = 12);

class TrafficScenario {
public:
    // count flights of each kind, drawn from a seeded engine.
    TrafficScenario(Airport airport, int departures, int arrivals, int taxiing, int enRoute,
                    uint32_t seed = 1);

    const Airport& airport() const { return airport_; }
    const std::vector<Flight>& flights() const { return flights_; }

    Sample sampleAt(const Flight& f, double epochSeconds) const;
    // One 29-element record array of a flight at a time.
    nlohmann::json record(const Flight& f, double epochSeconds) const;
    // Object of hex key -> record of every flight inside the box.
    nlohmann::json liveData(double epochSeconds, const Box& box = {}) const;

    std::string liveReply(double epochSeconds, const Box& box = {}, int rrl = 2000) const;
    // buffer_0 is the newest snapshot, buffer_4 the oldest (spacing seconds apart).
    std::string bufferedReply(double epochSeconds, const Box& box = {}, int count = 5,
                              int spacing = 6, int rrl = 2000) const;
    // Parked aircraft at named stands of the airport, observed over the last hours.
    std::string parkedReply(double epochSeconds, int stands = 12) const;

private:
    Airport airport_;
    std::vector<Flight> flights_;
};

// A record of the parser's field layout with every field given; for fixtures.
struct RecordFields {
    std::string hex = "4ca7b5";
    double lat = 52.3086, lon = 4.7639, track = 270.5, altitude = 1500, groundSpeed = 145.2;
    std::string flag, type = "A320", registration = "PH-ABC";
    double time = 1700000000.25;
    std::string origin = "EHAM", destination = "LFPG", callsign = "KLM1234";
    double verticalSpeed = -640;
    std::string source = "adsb_icao";
    double altitude2 = 1525, airspeed = 160, bank = 5.0, trueHeading = 271.0;
    std::string category = "A3";
};
nlohmann::json makeRecord(const RecordFields& f);

}  // namespace rtsim
