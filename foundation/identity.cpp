/*
 * Formats the identity fields into padded columns and derives an airline from a callsign. The
 * longer texts are built from the shorter ones, so a width changed in one of those moves the
 * columns in each text that uses it.
 */
#include "foundation/identity.h"

#include <map>

#include <fmt/format.h>

std::string AcRoute::routeText() const
{
    if (origin.empty() && destination.empty())
        return std::string(8, ' ');
    // The widths are minimums: a missing origin is padded to three blanks, but four-letter codes
    // give ten characters, not eight.
    return fmt::format("{:3}->{:3}", origin, destination);
}

std::string AcIdentity::airlineTypeText() const { return fmt::format("{:3} {:4}", airline, type); }

std::string AcIdentity::callsignText() const { return fmt::format("{:8}", callsign); }

std::string AcIdentity::idText() const { return callsignText() + fmt::format(" {} {}", registration, airlineTypeText()); }

std::string AcIdentity::logText() const
{
    return fmt::format("{} {:8} {} {}", callsignText(), registration, route.routeText(), airlineTypeText());
}

std::string AcIdentity::airlineTypeRegText() const { return airlineTypeText() + " " + registration; }

bool AcIdentity::hasValidCallsign() const
{
    return !callsign.empty() && callsign != "@@@@@@@@" && callsign.size() <= 8;
}

bool AcIdentity::airlineFromCallsign()
{
    // This length check makes the reads of index 0 to 3 below valid.
    if (callsign.size() < 4)
        return false;
    auto upper = [](char c) { return c >= 'A' && c <= 'Z'; };
    if (!upper(callsign[0]) || !upper(callsign[1]) || !upper(callsign[2]))
        return false;
    if (callsign[3] < '0' || callsign[3] > '9')
        return false;
    // "BAW12" sets "BAW"; "GABCD" fails at its fourth character and leaves the airline unchanged.
    airline = callsign.substr(0, 3);
    return true;
}

std::string_view gf_categoryName(int category)
{
    static const std::map<int, std::string_view> names = {{0, "Light"}, {1, "Buzjets"},  {2, "Large"},
                                                          {3, "Heavy"}, {4, "HighPerf"}, {5, "Rotorcraft"}};
    return names.at(category);
}
