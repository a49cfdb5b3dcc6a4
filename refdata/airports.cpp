/*
 * Loads the airport list from an XML file into one global vector, sorts it by code and builds the
 * position index over it. Lookup by code is a binary search and relies on that sort. The index
 * holds positions into the vector, so it is built last, once the order and the storage are final.
 * A flag marks a finished load; a failure empties list and index together and is thrown on as one
 * user error.
 */
#include "refdata/airports.h"

#include "refdata/airport_index.h"

#include "foundation/errors.h"
#include "foundation/folders.h"
#include "foundation/log.h"
#include "foundation/text_file.h"

#include <fmt/format.h>
#include <pugixml.hpp>

#include <algorithm>
#include <stdexcept>

namespace {

// std::stof / std::stod with the exception texts the program reports ("invalid stof
// argument", "stod argument out of range"); the standard library's own are terser.
template <class F>
auto lf_convert(const std::string& text, const char* name, F convert)
{
    try {
        // Text after a leading number is ignored: "12.5ft" converts to 12.5, while "" or "abc"
        // throws invalid_argument.
        return convert(text);
    } catch (const std::invalid_argument&) {
        throw std::invalid_argument(std::string("invalid ") + name + " argument");
    } catch (const std::out_of_range&) {
        throw std::out_of_range(std::string(name) + " argument out of range");
    }
}

} // namespace

std::vector<Airport> g_airports;
bool g_airportsRead = false;

std::string Airport::displayName() const
{
    std::string out = code.empty() ? "?" : code;
    if (!iata.empty())
        out += " (" + iata + ")";
    return out;
}

bool gf_readAirports()
{
    // A readable file without airports counts as read too: later calls return false without
    // opening it again.
    if (g_airportsRead)
        return !g_airports.empty();
    if (g_airports.capacity() < 44000)
        g_airports.reserve(44000);
    try {
        const std::filesystem::path path = g_inputFolder / g_airportsXmlName;
        const std::string p = path.string();
        {
            pugi::xml_document doc;
            const pugi::xml_parse_result loaded = doc.load_file(p.c_str());
            if (!loaded)
                throw std::runtime_error(p + " not loaded " + loaded.description());
            const auto airports = doc.child("airports");
            if (!airports)
                throw std::runtime_error(p + " not found");
            for (const auto& a : airports.children("airport")) {
                Airport ap;
                const auto toFloat = [](const std::string& t) { return std::stof(t); };
                const auto toDouble = [](const std::string& t) { return std::stod(t); };
                ap.alt = static_cast<double>(lf_convert(gf_attributeString(a, "alt"), "stof", toFloat));
                ap.lat = lf_convert(gf_attributeString(a, "lat"), "stod", toDouble);
                ap.lon = lf_convert(gf_attributeString(a, "lon"), "stod", toDouble);
                ap.iata = gf_attributeString(a, "iata");
                ap.code = gf_attributeString(a, "code");
                g_airports.push_back(std::move(ap));
            }
        }
        std::sort(g_airports.begin(), g_airports.end(),
                  [](const Airport& x, const Airport& y) { return x.code < y.code; });
        gf_logLine(fmt::format("{} airports read from \"{}\"", g_airports.size(), p));
        // May move the list to new storage, so it has to come before the build: covers() compares
        // storage and length.
        g_airports.shrink_to_fit();
        g_airportIndex.build(g_airports);
        g_airportsRead = true;
        return !g_airports.empty();
    } catch (const std::exception& e) {
        // A half-read list is of no use; the next start reads it anew.
        g_airports.clear();
        g_airportIndex.clear();
        throw zor::UserErrorException(88, e.what());
    }
}

std::optional<Airport> gf_findAirport(const std::string& code)
{
    // The list is sorted by code: the first of equal codes is the lower bound.
    const auto it = std::lower_bound(g_airports.begin(), g_airports.end(), code,
                                     [](const Airport& a, const std::string& c) { return a.code < c; });
    // A miss lands on the next larger code or the end: "EHAN" sought among "EHAM" and "EHRD" stops
    // at "EHRD" and gives nullopt.
    if (it == g_airports.end() || it->code != code)
        return std::nullopt;
    return *it;
}

void gf_resetAirports()
{
    g_airportIndex.clear();
    g_airports.clear();
    // Without this the next gf_readAirports would answer false for the empty list instead of
    // loading it.
    g_airportsRead = false;
}
