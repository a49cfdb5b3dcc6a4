// The park-airport list: read from my_park_airports.txt and the my_thirdparty folder, the
// front airport's reserved stand written back, a new destination put in front.
#include "parking/park_airport_list.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <fstream>
#include <vector>

#include <fmt/format.h>

#include "foundation/folders.h"
#include "foundation/log.h"
#include "foundation/strings.h"
#include "foundation/text_file.h"
#include "parking/apf.h"
#include "refdata/airports.h"
#include "shell/ui_status_lines.h"

namespace fs = std::filesystem;

namespace {

// Keeps g_parkAirports and its text file in step. Reading clears the list, parses the file line by
// line and then adds codes found as file names in a folder; writing goes the other way, but only
// for the front entry. Position therefore carries meaning: the front airport is the one whose line
// gets rewritten, and a new destination moves there first. The functions lock g_parkAirportMutex
// themselves and call each other while holding it, which works because it is a recursive mutex.
constexpr const char* kFileName = "my_park_airports.txt";
// Only a warning threshold: 3000 airports pass silently, 3001 show the status text, and no entry
// is dropped either way.
constexpr std::size_t kManyAirports = 3000;

const char* lf_plural(std::size_t n)
{
    return n > 1 ? "s" : "";
}

// A blank line gives an empty vector, which callers must test before using tokens[0]. " EDDF , A12
// " gives "EDDF" and "A12".
std::vector<std::string> lf_tokens(const std::string& line)
{
    std::vector<std::string> tokens = gf_splitComma(line);
    for (std::string& token : tokens)
        token = gf_trim(token);
    // "EDDF," counts as one token.
    while (!tokens.empty() && tokens.back().empty())
        tokens.pop_back();
    return tokens;
}

// The caller holds g_parkAirportMutex and has checked that the code is not listed yet, since
// nothing here prevents a second entry. Appending at the back leaves the front airport in place.
void lf_append(const std::string& icao, const std::string& stand, const Airport& airport)
{
    g_parkAirports.push_back(ParkAirport{icao, stand, airport.lat, airport.lon, 0});
}

// Gives "EDDF" without a stand and "EDDF,A12" with one, the two forms lf_parseParkAirportLine
// accepts.
std::string lf_frontLine(const ParkAirport& front)
{
    return front.reservedStand.empty() ? front.icao : front.icao + "," + front.reservedStand;
}

} // namespace

bool lf_isParkAirportListed(const std::string& icao)
{
    std::lock_guard lock(g_parkAirportMutex);
    return std::any_of(g_parkAirports.begin(), g_parkAirports.end(),
                       [&](const ParkAirport& p) { return p.icao == icao; });
}

// Only an unknown airport clears ok. Lines with wrong syntax and doubles are logged and leave it
// alone, and ok is never set back to true, so one unknown airport marks the whole read as failed.
void lf_parseParkAirportLine(const std::string& line, bool& ok)
{
    const std::vector<std::string> tokens = lf_tokens(line);
    if (tokens.empty())
        return;
    if (tokens.size() > 2) {
        gf_logWarning(fmt::format("{}:{} wrong syntax, skipped", kFileName, line));
        return;
    }
    const std::optional<Airport> airport = gf_findAirport(tokens[0]);
    if (!airport) {
        gf_setStatus(fmt::format("airport {} is unknown", tokens[0]), true);
        ok = false;
        return;
    }
    // Held over both the check and the append, so that no other thread can add the same airport in
    // between.
    std::lock_guard lock(g_parkAirportMutex);
    // The first line of an airport wins: "EDDF,A12" followed by "EDDF,B3" keeps stand A12.
    if (lf_isParkAirportListed(tokens[0])) {
        gf_logWarning(fmt::format("{}:{} double, skipped", kFileName, tokens[0]));
        return;
    }
    lf_append(tokens[0], tokens.size() == 2 ? tokens[1] : std::string(), *airport);
}

void lf_addThirdpartyParkAirports()
{
    std::vector<std::string> codes;
    // The file name without its extension is taken as the airport code, so "EDDF.txt" stands for
    // EDDF. Subfolders are skipped, and two files that differ only in extension give one entry
    // because the second is already listed.
    for (const fs::directory_entry& entry : fs::directory_iterator(g_myThirdpartyFolder))
        if (entry.is_regular_file())
            codes.push_back(entry.path().stem().string());
    // Directory order differs between file systems; the list should not.
    std::sort(codes.begin(), codes.end());
    std::lock_guard lock(g_parkAirportMutex);
    std::size_t added = 0;
    for (const std::string& code : codes) {
        // An airport from the text file keeps its entry, and with it the reserved stand that a
        // folder file could not supply.
        if (lf_isParkAirportListed(code))
            continue;
        const std::optional<Airport> airport = gf_findAirport(code);
        // Unlike a line of the text file, a file name that is no known airport is passed over
        // without a message and does not count as an error.
        if (!airport)
            continue;
        lf_append(code, "", *airport);
        ++added;
    }
    if (added > 0)
        gf_parkingInfo(fmt::format("{} park airport{} added from my_thirdparty folder(-s) ", added, lf_plural(added)));
}

// A missing text file is not a failure: the folder airports are still added and the result stays
// true. An exception gives false, but the entries read up to then remain in the list.
bool lf_readMyParkAirports()
{
    std::lock_guard lock(g_parkAirportMutex);
    bool ok = true;
    try {
        // The lock is held from here to the end of the read, so other threads that lock never see
        // the emptied or half-filled list.
        g_parkAirports.clear();
        std::ifstream in;
        if (!gf_openInputFile(in, g_myParkAirportsFile)) {
            gf_parkingInfo(g_myParkAirportsFile.string() + " not found");
        } else {
            std::vector<std::string> lines;
            gf_readStreamLines(in, lines);
            for (const std::string& line : lines)
                lf_parseParkAirportLine(line, ok);
        }
        // Counted before the folder airports are added, so both messages below concern the text
        // file alone.
        const std::size_t count = g_parkAirports.size();
        if (count > 0)
            gf_parkingInfo(fmt::format("{} park airport{} read from \"{}\"", count, lf_plural(count), kFileName));
        if (count > kManyAirports)
            gf_setStatus(fmt::format("Warning: There are ({}) airports in {}: so many cost much processor time "
                                     "and may give stutters",
                                     count, kFileName),
                         true);
        lf_addThirdpartyParkAirports();
    } catch (const std::exception& e) {
        gf_logWarning(fmt::format("lf_readMyParkAirports {}", e.what()));
        ok = false;
    }
    return ok;
}

// The list must not be empty, because front() is read without a check; gf_writeMyParkAirports
// returns early in that case. True means the line names the front airport, even when its text
// comes out the same.
bool lf_updateReservedStandLine(std::string& line)
{
    std::lock_guard lock(g_parkAirportMutex);
    const ParkAirport& front = g_parkAirports.front();
    const std::vector<std::string> tokens = lf_tokens(line);
    if (tokens.empty() || tokens[0] != front.icao)
        return false;
    line = front.icao + "," + front.reservedStand;
    gf_parkingInfo(fmt::format("{}:{},{} updated stand", kFileName, tokens[0], front.reservedStand));
    return true;
}

void gf_writeMyParkAirports()
{
    // The read, the change and the rewrite form one step: another thread's write in between
    // would be lost.
    std::lock_guard lock(g_parkAirportMutex);
    if (g_parkAirports.empty())
        return;
    // Built before the file is read, for the two cases that need a new line: no file yet, or no
    // line for this airport.
    const std::string newLine = lf_frontLine(g_parkAirports.front());
    std::vector<std::string> lines;
    std::error_code error;
    if (fs::exists(g_myParkAirportsFile, error)) {
        std::ifstream in;
        if (!gf_openInputFile(in, g_myParkAirportsFile)) {
            // Writing now would drop every other airport of the file.
            gf_logWarning(fmt::format("{} could not be read, not rewritten", g_myParkAirportsFile.string()));
            return;
        }
        gf_readStreamLines(in, lines);
        // The search stops at the first line it updates, so at most one line is changed in place.
        const bool updated =
            std::any_of(lines.begin(), lines.end(), [](std::string& line) { return lf_updateReservedStandLine(line); });
        if (!updated) {
            lines.push_back(newLine);
            gf_parkingInfo(fmt::format("{}:{} new entry", kFileName, newLine));
        }
    } else {
        lines.push_back(newLine);
        gf_parkingInfo(fmt::format("{} created with {}", kFileName, newLine));
    }
    // std::unique drops only neighbouring equal lines, so the sort has to come first. The file
    // thus ends up in alphabetical order, whatever the order of the list in memory.
    std::sort(lines.begin(), lines.end());
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    if (!gf_writeTextFile(text, g_myParkAirportsFile, false))
        gf_logWarning(fmt::format("{} could not be written", g_myParkAirportsFile.string()));
}

// A listed airport only moves to the front: it keeps its reserved stand and the file is left
// alone. An unlisted one is inserted without a stand and gets its line in the file.
void gf_newDestination(const std::string& icao, double latitude, double longitude)
{
    std::lock_guard lock(g_parkAirportMutex);
    const auto it = std::find_if(g_parkAirports.begin(), g_parkAirports.end(),
                                 [&](const ParkAirport& p) { return p.icao == icao; });
    if (it != g_parkAirports.end()) {
        // Splicing relinks the existing node, so the entry is neither copied nor changed and
        // iterators to it stay valid.
        g_parkAirports.splice(g_parkAirports.begin(), g_parkAirports, it);
        return;
    }
    g_parkAirports.push_front(ParkAirport{icao, "", latitude, longitude, 0});
    gf_writeMyParkAirports();
}
