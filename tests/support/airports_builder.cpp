/*
 * Turns a table of airports into the XML text of an airports element with an airport child per
 * row, for use as test input. Rows come from AirportRow::of or from airportsWorld, which calls it;
 * airportsXml serialises them through pugixml, and writeAirportsFile puts that text on disk.
 */
#include "tests/support/airports_builder.h"

#include <fmt/format.h>
#include <pugixml.hpp>

#include <fstream>
#include <random>
#include <sstream>

AirportRow AirportRow::of(const std::string& code, const std::string& iata, double lat, double lon, double alt)
{
    AirportRow r;
    r.code = code;
    // An empty iata leaves the optional unset, so airportsXml omits the attribute instead of
    // writing an empty one.
    if (!iata.empty())
        r.iata = iata;
    r.lat = fmt::format("{:.6f}", lat);
    r.lon = fmt::format("{:.6f}", lon);
    r.alt = fmt::format("{:.1f}", alt);
    return r;
}

std::string airportsXml(const std::vector<AirportRow>& rows)
{
    pugi::xml_document doc;
    auto root = doc.append_child("airports");
    for (const auto& r : rows) {
        auto a = root.append_child("airport");
        const auto put = [&](const char* name, const std::optional<std::string>& v) {
            if (v)
                a.append_attribute(name) = v->c_str();
        };
        put("code", r.code);
        put("iata", r.iata);
        put("lat", r.lat);
        put("lon", r.lon);
        put("alt", r.alt);
    }
    std::ostringstream out;
    doc.save(out, "  ");
    return out.str();
}

bool writeAirportsFile(const std::filesystem::path& path, const std::vector<AirportRow>& rows)
{
    // The parent folder must exist already: a failed open makes the result false.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << airportsXml(rows);
    return static_cast<bool>(out);
}

std::vector<AirportRow> airportsWorld(std::size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> lat(-60.0, 70.0), lon(-180.0, 180.0), alt(0.0, 8000.0);
    std::vector<AirportRow> rows;
    rows.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        // Base-26 numbering keeps the codes unique.
        std::string code(4, 'A');
        // Digits fill from the right: i = 27 gives "AABB". Codes repeat only from 26^4 = 456976
        // rows on.
        std::size_t v = i;
        for (int k = 3; k >= 0; --k) {
            code[static_cast<std::size_t>(k)] = static_cast<char>('A' + v % 26);
            v /= 26;
        }
        // Rows 0, 3, 6 and so on get an iata, the code without its first letter: "AABB" gives
        // "ABB".
        rows.push_back(AirportRow::of(code, i % 3 ? "" : code.substr(1), lat(rng), lon(rng), alt(rng)));
    }
    return rows;
}
