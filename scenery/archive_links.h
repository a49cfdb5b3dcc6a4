#pragma once
// Where a decoded airport's stands come from: a link file naming the archived stand file on the
// distribution server, or a generated stand file of its own, in airports/my_ORBX (publisher
// "simaddon") or airports/my_thirdparty. Called from the scan tasks: the link step holds
// g_archiveLinkMutex; writes of one output file are serialised by a lock of that file, and of
// two tasks writing the same file the one launched later wins.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "parking/apf.h"
#include "scenery/bgl_decode.h"

extern std::atomic<bool> g_airportsScanSuccess; // an airport of this scan was linked or written
extern std::mutex g_archiveLinkMutex;

// "simaddon" (the path holds "ORBX" in any case), the publisher of the first dbase list one of
// whose names the path holds (ignoring case), else "unknown".
std::string gf_publisherFromPath(const std::string& pathText);

std::optional<std::string> lf_simaddonArchivePath(const std::string& icao);
bool lf_linkSimaddonAirport(const std::string& icao);
std::optional<std::string> lf_thirdpartyArchivePath(const std::string& publisher, const std::string& icao,
                                                    int& archivedCount);
bool lf_linkThirdpartyAirport(const std::string& publisher, const std::string& icao, int& archivedCount);
// True when the index string begins with the ICAO; the count is the number after it (0 and a
// Log.txt warning when there is none).
bool lf_parseKeyIntLine(const std::string& entry, const std::string& publisher, const std::string& icao,
                        int& archivedCount);

// Sets BGLpath and publisher and writes the link file when the archive has the airport.
bool lf_linkToArchive(AirportFile& airport, int& archivedCount, const std::filesystem::path& bglPath);
// After decoding: the stand-count comparison and, when needed, the stand file.
void lf_applyGenerationRule(AirportFile& airport, bool linked, int archivedCount, int helipads);
void lf_generateApf(AirportFile& airport, int helipads);

// The sink of the scan tasks: lf_linkToArchive and lf_applyGenerationRule.
AirportSink& gf_scanAirportSink();

// Forgets which task wrote which output file; the scan driver calls it before each scan.
void gf_resetOutputFileOrder();
