// Where an airport's file lies (the user's folders or the distribution server), the fetches from
// the server with the run's memory of them, the learned file's path, and the nearest stand at a
// destination airport.
#include "parking/apf.h"

#include <deque>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include <fmt/format.h>

#include "foundation/folders.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/strings.h"
#include "foundation/text_file.h"
#include "refdata/downloads.h"

namespace fs = std::filesystem;

namespace {

// A fifth body pushes the oldest one out.
constexpr std::size_t kKeptBodies = 4;
const std::string kStockFolder = "archive/stock/";
const fs::path kParkAirportFile = g_airportsFolder / "park_airport.xml";
// Kept apart from kParkAirportFile, so looking up a destination does not overwrite the downloaded
// file of the park airport.
const fs::path kDestinationFile = "airport.xml";

// The server is asked about each stored path once a run; the last few bodies stay in memory so
// that a probe followed by a read makes one transfer.
struct FetchMemory {
    std::map<std::string, bool> present;  // stored path -> the server gave it
    // Pairs of stored path and file content, oldest first, with at most one entry for a path.
    std::deque<std::pair<std::string, std::string>> bodies;
    std::set<std::string> refused;        // stored paths whose file is unusable this run
};
FetchMemory g_fetchMemory;

// "Big%20Field" becomes "Big Field"; other escapes stay as they are.
std::string lf_decodeBlanks(std::string text)
{
    for (std::size_t at = text.find("%20"); at != std::string::npos; at = text.find("%20", at + 1))
        text.replace(at, 3, " ");
    return text;
}

// Empty parts are kept, so "a//b" gives "a", "" and "b", and even an empty text gives one part.
std::vector<std::string> lf_splitSlash(const std::string& text)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = text.find('/', start);
        parts.push_back(text.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos)
            return parts;
        start = slash + 1;
    }
}

// Checks the component as it will look on disk, since lf_learnedApfPath decodes the blanks before
// it builds a path.
bool lf_safeDecoded(const std::string& component)
{
    return gf_isSafePathComponent(lf_decodeBlanks(component));
}

// "archive/simaddon/<name>.xml" or "archive/thirdparty/<publisher>/<name>.xml", every part safe.
bool lf_isLinkServerPath(const std::string& text)
{
    const std::vector<std::string> parts = lf_splitSlash(text);
    const bool simaddon = parts.size() == 3 && parts[1] == "simaddon";
    const bool thirdparty = parts.size() == 4 && parts[1] == "thirdparty";
    if (parts.empty() || parts[0] != "archive" || !(simaddon || thirdparty))
        return false;
    // The length test refuses a bare ".xml", which has no name before the extension.
    if (!parts.back().ends_with(".xml") || parts.back().size() <= 4)
        return false;
    // Starts at 1 because the first part has already been compared with "archive".
    for (std::size_t i = 1; i < parts.size(); ++i)
        if (!lf_safeDecoded(parts[i]))
            return false;
    return true;
}

// Binary mode keeps the bytes unchanged, so lf_downloadApf can later write out the same file. A
// file that cannot be opened gives an empty string.
std::string lf_readBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void lf_rememberBody(const std::string& storedPath, std::string body)
{
    // Dropping an older copy first keeps one entry for each path and makes this one the newest.
    std::erase_if(g_fetchMemory.bodies, [&](const auto& entry) { return entry.first == storedPath; });
    g_fetchMemory.bodies.emplace_back(storedPath, std::move(body));
    if (g_fetchMemory.bodies.size() > kKeptBodies)
        g_fetchMemory.bodies.pop_front();
}

// The pointer leads into the memory itself, so use it before the next lf_rememberBody or
// lf_resetFetchMemory. A null pointer means not kept; an empty body still gives a valid pointer.
const std::string* lf_keptBody(const std::string& storedPath)
{
    for (const auto& [path, body] : g_fetchMemory.bodies)
        if (path == storedPath)
            return &body;
    return nullptr;
}

// One transfer of the stored path into the target; the answer is remembered.
bool lf_fetch(const std::string& storedPath, const fs::path& target)
{
    CurlHandle handle;
    const bool ok = gf_downloadToFile(handle.get(), gf_p3dDownloadBase() + storedPath, target, false);
    // A failure is remembered too, so a path the server did not give is not asked for again in
    // this run.
    g_fetchMemory.present[storedPath] = ok;
    // The body is read back from the target, so this has to happen before lf_probeStockApf removes
    // that file.
    if (ok)
        lf_rememberBody(storedPath, lf_readBytes(target));
    return ok;
}

// A link file goes before an XML file in the same folder, and a refused link falls through to the
// XML. The result is a server path in the first case, a local path in the second and empty when
// there is neither.
std::string lf_localOrLinked(const fs::path& folder, const std::string& icao)
{
    const fs::path link = folder / gf_icaoTxtPath(icao);
    std::string text;
    if (fs::exists(link) && lf_readApfLink(link, text))
        return text;
    const fs::path xml = folder / gf_icaoXmlPath(icao);
    if (fs::exists(xml))
        return xml.string();
    return {};
}

} // namespace

bool lf_readApfLink(const fs::path& linkFile, std::string& text)
{
    TextFile file(linkFile);
    const std::vector<std::string>* lines = file.readLines(1);
    if (!lines)
        return false;
    std::string line = lines->front();
    // Cuts whatever follows the last 'l', such as blanks or a carriage return after ".xml". A line
    // without that letter ends up empty and is refused below.
    while (!line.empty() && line.back() != 'l')
        line.pop_back();
    if (!lf_isLinkServerPath(line)) {
        gf_logWarning(fmt::format("link file {} holds no usable server path", linkFile.string()));
        return false;
    }
    text = std::move(line);
    return true;
}

// Tells whether the server has a stock file. The transferred file is removed again, but its body
// stays in memory, so a following lf_downloadApf can write it without a second transfer.
bool lf_probeStockApf(const std::string& icao)
{
    if (!gf_isSafePathComponent(icao))
        return false;
    const std::string storedPath = kStockFolder + icao + ".xml";
    if (const auto known = g_fetchMemory.present.find(storedPath); known != g_fetchMemory.present.end())
        return known->second;
    const fs::path target = gf_icaoXmlPath(icao);
    const bool ok = lf_fetch(storedPath, target);
    gf_removeFileIfExists(target);  // whatever the outcome
    return ok;
}

// The user's folders go before the stock archive, and the server is asked just when both have
// nothing.
std::string lf_locateApf(const std::string& icao)
{
    if (!gf_isSafePathComponent(icao))
        return {};
    std::string stored = lf_localOrLinked(g_myThirdpartyFolder, icao);
    if (stored.empty())
        stored = lf_localOrLinked(g_myOrbxFolder, icao);
    if (stored.empty() && lf_probeStockApf(icao))
        stored = kStockFolder + icao + ".xml";
    // A refused path ends the search with an empty answer; no other source is tried in its place.
    if (g_fetchMemory.refused.contains(stored))
        return {};
    return stored;
}

// Locate and exists never disagree: a link file counts only when it is accepted.
bool lf_apfExists(const std::string& icao)
{
    return !lf_locateApf(icao).empty();
}

// Returns an empty text on success and the failure message otherwise.
std::string lf_downloadApf(const std::string& storedPath, const fs::path& localPath)
{
    const std::string url = gf_p3dDownloadBase() + storedPath;
    bool ok = false;
    if (const std::string* body = lf_keptBody(storedPath)) {
        std::ofstream out(localPath, std::ios::binary | std::ios::trunc);
        out.write(body->data(), static_cast<std::streamsize>(body->size()));
        // Closing first flushes the stream, so a write that fails at the end still shows in
        // good().
        out.close();
        ok = out.good();
    } else if (const auto known = g_fetchMemory.present.find(storedPath); known != g_fetchMemory.present.end()) {
        // A path known to be absent fails without a transfer; one that was present but whose body
        // has been pushed out is fetched again.
        ok = known->second && lf_fetch(storedPath, localPath);
    } else {
        ok = lf_fetch(storedPath, localPath);
    }
    if (ok)
        return {};
    const std::string text = fmt::format("failed to download: \"{}\"", url);
    gf_logLine(text);
    return text;
}

// Maps a stored path to its place under g_learnedFolder: "archive/thirdparty/P/Big%20Field.xml"
// becomes "thirdparty/P/Big Field.xml", and "airports/my_ORBX/ABCD.xml" becomes
// "simaddon/ABCD.xml". Other roots, a root alone or a refused component give no path.
std::optional<fs::path> lf_learnedApfPath(const std::string& storedPath, const std::string& publisher)
{
    const std::vector<std::string> parts = lf_splitSlash(storedPath);
    fs::path learned = g_learnedFolder;
    if (!parts.empty() && parts[0] == "archive") {
        for (std::size_t i = 1; i < parts.size(); ++i) {
            const std::string part = lf_decodeBlanks(parts[i]);
            if (!gf_isSafePathComponent(part))
                return std::nullopt;
            learned /= part;
        }
        return parts.size() > 1 ? std::optional(learned) : std::nullopt;
    }
    if (parts.empty() || parts[0] != "airports" || parts.size() < 2)
        return std::nullopt;
    for (std::size_t i = 1; i < parts.size(); ++i) {
        const std::string& part = parts[i];
        // The folder names are translated just in second place. With publisher "P",
        // "airports/my_thirdparty/ABCD.xml" leads to "thirdparty/P/ABCD.xml".
        if (i == 1 && (part == "my_thirdparty" || part == "my_thirdparty2024")) {
            learned /= "thirdparty";
            // An empty publisher gives the thirdparty folder itself.
            if (!publisher.empty()) {
                if (!gf_isSafePathComponent(publisher))
                    return std::nullopt;
                learned /= publisher;
            }
        } else if (i == 1 && part == "my_ORBX") {
            learned /= "simaddon";
        } else {
            if (!gf_isSafePathComponent(part))
                return std::nullopt;
            learned /= part;
        }
    }
    return learned;
}

// Returns the distance in nautical miles. 100 stands for no file, no stand within that distance or
// an error.
double gf_readDestApfForClosestStand(const std::string& icao, const LatLon& position, std::string& standId)
{
    try {
        const std::string stored = lf_locateApf(icao);
        if (stored.empty())
            return 100;
        fs::path file = stored;
        if (!stored.starts_with("airports")) {
            file = kDestinationFile;
            if (!lf_downloadApf(stored, file).empty()) {
                gf_removeFileIfExists(file);
                return 100;
            }
        }
        double best = 100;
        pugi::xml_document document;
        if (document.load_file(file.c_str())) {
            for (const pugi::xml_node parkpos : document.child("parkpositions").children("parkpos")) {
                const LatLon stand{parkpos.attribute("latitude").as_double(), parkpos.attribute("longitude").as_double()};
                const double d = gf_distanceNm(position, stand);
                // standId is written just when a stand is nearer than the best so far, so it keeps
                // the caller's value if no stand is closer than 100; of two equally near stands
                // the first wins.
                if (d < best) {
                    best = d;
                    standId = parkpos.attribute("id").as_string();
                }
            }
        }
        // Removes the downloaded copy and leaves a file from the user's own folders in place.
        if (file == kDestinationFile)
            gf_removeFileIfExists(file);
        return best;
    } catch (const std::exception& e) {
        gf_logLine(fmt::format("exception in gf_readDestApfForClosestStand: {}", e.what()));
        return 100;
    }
}

const fs::path& lf_parkAirportFilePath()
{
    return kParkAirportFile;
}

void lf_refuseStoredPath(const std::string& storedPath)
{
    g_fetchMemory.refused.insert(storedPath);
}

// Clears the answers, the bodies and the refusals together, so the server is asked again and
// refused files get another chance.
void lf_resetFetchMemory()
{
    g_fetchMemory = FetchMemory{};
}
