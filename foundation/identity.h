#pragma once
// The identity head of every aircraft record and its fixed-width texts for log and report columns.
#include <cstdint>
#include <string>
#include <string_view>

struct AcRoute {
    std::string origin;
    std::string destination;

    // "{:3}->{:3}" of origin and destination; 8 blanks when both are empty.
    std::string routeText() const;
};

struct AcIdentity {
    std::string airline;  // ICAO airline code; "PVT" private, "ZZZ" generic
    std::string type;     // ICAO aircraft type code
    AcRoute route;
    std::string callsign;
    std::string previousCallsign; // first callsign of the stand pairing found by static parking
    std::string coupledCallsign;  // second callsign of that pairing
    std::string registration;
    std::uint8_t coupledSearchDone = 0;

    std::string airlineTypeText() const;    // "{:3} {:4}" of airline and type
    std::string callsignText() const;       // "{:8}" of the callsign
    std::string idText() const;             // callsign, registration, airline, type
    std::string logText() const;            // callsign, registration, route, airline, type
    std::string airlineTypeRegText() const; // airline, type, registration

    // Not empty, not "@@@@@@@@", at most 8 characters.
    bool hasValidCallsign() const;
    // Three letters A-Z and a digit at the start: the airline becomes the three letters.
    bool airlineFromCallsign();
};

// 0 "Light" .. 5 "Rotorcraft"; another number throws std::out_of_range.
std::string_view gf_categoryName(int category);
