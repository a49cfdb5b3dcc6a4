#pragma once
// Builds input\airports_p3d.xml from a table of airports.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct AirportRow {
    // Attribute texts; an empty optional writes no attribute.
    std::optional<std::string> code, iata, lat, lon, alt;

    static AirportRow of(const std::string& code, const std::string& iata, double lat, double lon, double alt);
};

std::string airportsXml(const std::vector<AirportRow>& rows);
bool writeAirportsFile(const std::filesystem::path& path, const std::vector<AirportRow>& rows);
// n airports spread over the globe, deterministic for a seed, codes unique.
std::vector<AirportRow> airportsWorld(std::size_t n, unsigned seed);
