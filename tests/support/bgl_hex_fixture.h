#pragma once
// One airport file of 284 bytes written out by hand as hex, its description for the BGL writer
// and its decode worked out by hand. Neither is derived from the other or from the decoder.
#include <string>
#include <vector>

#include "tests/support/bgl_writer.h"

namespace bglfix {

// The bytes, from the literal hex.
std::string hexFixtureBytes();
// The same file described for bglw::bytes.
bglw::File hexFixtureDescription();

struct ExpectedStand {
    std::string id;
    double lat, lon;     // degrees
    double heading;      // radians
    double radiusMetres;
    bool cargo, ramp, heli;
};

struct ExpectedAirport {
    std::string icao, name;
    int altitudeFt;
    std::vector<ExpectedStand> stands; // in decoded order
};

ExpectedAirport hexFixtureDecode();

} // namespace bglfix
