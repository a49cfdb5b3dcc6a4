// Archive links and generated stand files of decoded airports.

#include "scenery/archive_links.h"

#include <algorithm>
#include <map>
#include <memory>

#include <fmt/format.h>

#include "foundation/folders.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/strings.h"
#include "foundation/text_file.h"
#include "refdata/dbase.h"
#include "scenery/folder_search.h"
#include "scenery/scan_log.h"

namespace fs = std::filesystem;

// Decides for each decoded airport whether its stands come from the archive or from a generated
// file. The scan tasks share one stateless ScanAirportSink: link derives the publisher from the
// scenery path and writes a link file if the archive lists the airport, and finish later compares
// stand counts and generates a stand file if needed. g_archiveLinkMutex serialises the link step,
// while lf_writeInOrder gives each output file its own lock and lets the task launched later win.
// g_airportsScanSuccess turns true with the first link or stand file.
std::atomic<bool> g_airportsScanSuccess{false};
std::mutex g_archiveLinkMutex;

namespace {

const std::string k_simaddon = "simaddon";
const std::string k_unknown = "unknown";

// One output file: its lock and the launch order of the task that wrote it last.
struct OutputFile {
    std::mutex mutex;
    std::uint64_t writtenBy = 0;
};

std::mutex g_outputFilesMutex;
// Keyed by the path text, so writers share a lock only if they spell the path alike. The pointer
// keeps the OutputFile, whose mutex cannot be moved, at a fixed address.
std::map<std::string, std::unique_ptr<OutputFile>> g_outputFiles;

// The map's lock is held only for the lookup, so a slow write to one file does not hold up tasks
// writing others. The reference stays valid until gf_resetOutputFileOrder.
OutputFile& lf_outputFile(const fs::path& path)
{
    std::lock_guard lock(g_outputFilesMutex);
    auto& slot = g_outputFiles[path.string()];
    if (!slot)
        slot = std::make_unique<OutputFile>();
    return *slot;
}

// Runs write under the file's lock unless a task launched later already wrote the file; then the
// later one's file stays and this counts as written.
template <class Write>
bool lf_writeInOrder(const fs::path& path, Write write)
{
    OutputFile& file = lf_outputFile(path);
    const std::uint64_t order = gf_currentScanTaskOrder();
    std::lock_guard lock(file.mutex);
    // With task 7 as last writer, task 4 leaves the file alone, while task 7 itself or task 9 may
    // write it again.
    if (order < file.writtenBy)
        return true;
    const bool written = write();
    // A failed write leaves the order as it was, so that an earlier task can still deliver the
    // file.
    if (written)
        file.writtenBy = order;
    return written;
}

bool lf_writeLinkFile(const fs::path& folder, const std::string& icao, const std::string& serverPath)
{
    const fs::path file = folder / gf_icaoTxtPath(icao);
    if (lf_writeInOrder(file, [&] { return gf_writeTextFile(serverPath, file, true); }))
        return true;
    gf_addScanLogLine(fmt::format("{}could not write the link file {}", "===> ", file.string()));
    return false;
}

std::string lf_blanksAsPercent20(const std::string& text)
{
    std::string out;
    for (char c : text)
        out += c == ' ' ? std::string("%20") : std::string(1, c);
    return out;
}

bool lf_holdsName(const std::string& path, const std::string& name)
{
    // An empty name would be found in every path, so it is refused first.
    return !name.empty() && (path.find(name) != std::string::npos || gf_matchesIcase(path, name));
}

class ScanAirportSink : public AirportSink {
public:
    bool link(AirportFile& airport, int& archivedCount, const fs::path& bglPath) override
    {
        return lf_linkToArchive(airport, archivedCount, bglPath);
    }
    void finish(AirportFile& airport, bool linked, int archivedCount, int helipads) override
    {
        lf_applyGenerationRule(airport, linked, archivedCount, helipads);
    }
};

} // namespace

std::string gf_publisherFromPath(const std::string& pathText)
{
    if (pathText.find("ORBX") != std::string::npos || gf_matchesIcase(pathText, "ORBX")) {
        gf_addScanLogLine(fmt::format("from filename => publisher  {}", k_simaddon));
        return k_simaddon;
    }
    // The first list with a matching name wins and its front entry is the publisher: with the list
    // {Alpha, alf}, a path holding ALF gives Alpha.
    for (const auto& list : g_dbPublisherLists) {
        if (list.empty() || !std::any_of(list.begin(), list.end(), [&](const std::string& n) { return lf_holdsName(pathText, n); }))
            continue;
        // The name becomes a folder of the server path and of the learned files.
        if (gf_isSafePathComponent(list.front()))
            return list.front();
        gf_addScanLogLine(fmt::format("{}publisher \"{}\" is no safe folder name, passed over", "===> ", list.front()));
    }
    return k_unknown;
}

std::optional<std::string> lf_simaddonArchivePath(const std::string& icao)
{
    if (g_dbSimaddonAirports.count(icao) != 0)
        return "archive/" + k_simaddon + "/" + icao + ".xml";
    gf_addScanLogLine(fmt::format("{} does not exist as simaddon", icao));
    return std::nullopt;
}

bool lf_linkSimaddonAirport(const std::string& icao)
{
    const auto serverPath = lf_simaddonArchivePath(icao);
    if (!serverPath || !lf_writeLinkFile(g_myOrbxFolder, icao, *serverPath))
        return false;
    gf_addScanLogLine(fmt::format("{} airport {} linked to {}", k_simaddon, icao, *serverPath));
    return true;
}

bool lf_parseKeyIntLine(const std::string& entry, const std::string& publisher, const std::string& icao,
                        int& archivedCount)
{
    if (entry.compare(0, icao.size(), icao) != 0)
        return false;
    try {
        // stoi skips leading blanks, so "EDDF 12" gives 12; a bare "EDDF" leaves it nothing to
        // convert and it throws.
        archivedCount = std::stoi(entry.substr(icao.size()));
    } catch (const std::exception& e) {
        archivedCount = 0;
        gf_logWarning(fmt::format("{} {} {} {}", publisher, icao, entry, e.what()));
    }
    return true;
}

std::optional<std::string> lf_thirdpartyArchivePath(const std::string& publisher, const std::string& icao,
                                                    int& archivedCount)
{
    const std::string serverPath = "archive/thirdparty/" + lf_blanksAsPercent20(publisher) + "/" + icao + ".xml";
    // The index is compared with the publisher's plain name; only the server path uses the form
    // with %20. The search goes on past an entry without the airport, so a publisher can be spread
    // over several.
    for (const auto& entry : g_dbThirdParties) {
        if (entry.pub != publisher)
            continue;
        for (const auto& airport : entry.arpts)
            if (lf_parseKeyIntLine(airport, publisher, icao, archivedCount))
                return serverPath;
    }
    gf_addScanLogLine(fmt::format("thirdparty {} {} does not exist", publisher, icao));
    return std::nullopt;
}

bool lf_linkThirdpartyAirport(const std::string& publisher, const std::string& icao, int& archivedCount)
{
    const auto serverPath = lf_thirdpartyArchivePath(publisher, icao, archivedCount);
    if (!serverPath || !lf_writeLinkFile(g_myThirdpartyFolder, icao, *serverPath))
        return false;
    gf_addScanLogLine(fmt::format("thirdparty airport {} linked to {}", icao, *serverPath));
    return true;
}

bool lf_linkToArchive(AirportFile& airport, int& archivedCount, const fs::path& bglPath)
{
    std::lock_guard lock(g_archiveLinkMutex);
    // Reset here because the simaddon and unknown branches never set a count.
    archivedCount = 0;
    airport.BGLpath = bglPath.string();
    airport.publisher = gf_publisherFromPath(airport.BGLpath);
    bool linked = false;
    if (airport.publisher == k_simaddon)
        linked = lf_linkSimaddonAirport(airport.icao);
    else if (airport.publisher != k_unknown)
        linked = lf_linkThirdpartyAirport(airport.publisher, airport.icao, archivedCount);
    if (linked)
        g_airportsScanSuccess.exchange(true);
    return linked;
}

void lf_applyGenerationRule(AirportFile& airport, bool linked, int archivedCount, int helipads)
{
    const auto decoded = static_cast<long>(airport.stands.size());
    // A linked airport still gets its own file when the scenery has more stands: 12 decoded
    // against 10 archived generates, 10 against 10 does not. Simaddon is left out because its link
    // step supplies no count, and 0 would lose against any decoded stand.
    const bool moreThanArchived = archivedCount < decoded && airport.publisher != k_simaddon;
    if (moreThanArchived)
        gf_addScanLogLine(fmt::format("{}{} has {} parkpos while archived one has {}", "===> ", airport.icao, decoded,
                                      archivedCount));
    if (!linked || moreThanArchived)
        lf_generateApf(airport, helipads);
}

void lf_generateApf(AirportFile& airport, int helipads)
{
    const std::size_t n = airport.stands.size();
    if (n == 0)
        return;
    // Airports with an unknown publisher go to the third party folder as well.
    const fs::path folder = airport.publisher == k_simaddon ? g_myOrbxFolder : g_myThirdpartyFolder;
    std::string line = fmt::format("Generated {}: {} position{}", airport.icao + ".xml", n, n >= 2 ? "s" : "");
    if (helipads >= 1)
        line += fmt::format(", of which {} helipad{}", helipads, helipads == 1 ? "" : "s");
    gf_addScanLogLine(line);

    std::sort(airport.stands.begin(), airport.stands.end(),
              [](const Parkpos& a, const Parkpos& b) { return a.id < b.id; });
    fs::create_directories(folder);
    const fs::path file = folder / gf_icaoXmlPath(airport.icao);
    if (lf_writeInOrder(file, [&] { return gf_writeApf(airport, file, 1); }))
        g_airportsScanSuccess.exchange(true);
    else
        gf_addScanLogLine(fmt::format("{}Generating {} did not succeed", "===> ", file.string()));
}

AirportSink& gf_scanAirportSink()
{
    static ScanAirportSink sink;
    return sink;
}

// No scan task may be running here, because clear destroys the OutputFile entries whose references
// tasks hold. Without the reset, an order left from an earlier scan could exceed a new task's, and
// its write would be skipped yet reported as done.
void gf_resetOutputFileOrder()
{
    std::lock_guard lock(g_outputFilesMutex);
    g_outputFiles.clear();
}

void lf_toParkingPositions(const fs::path& path) { lf_toParkingPositions(path, gf_scanAirportSink()); }
