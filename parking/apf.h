#pragma once
// Airport files: the stand file of one airport (meta, parameters, parkpositions, three top-level
// elements without a common root), their writer and readers, where they are found, the learned
// file, the quality factor and the offline-learning test.
//
// Threads: everything here belongs to the start-up / main-loop thread, except gf_writeApf in
// mode 1, gf_icaoXmlPath, gf_icaoTxtPath and gf_suitableForOfflineLearning, which the scenery
// scan calls on its worker threads; those touch neither g_parkposList, the fetch memory nor
// g_handmade.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "foundation/geometry.h"
#include "parking/parking.h"

// One airport file as written. `icao` names the file and is not written into it;
// `RT_traffic_week` is carried but not written.
struct AirportFile {
    std::string icao;
    std::string airport_name;
    std::string BGLpath;    // scenery file the stands came from; written when publisher is "unknown"
    std::string publisher;  // "stock", "simaddon", a scenery publisher's name, or "unknown"
    int32_t RT_traffic_week = 0;
    int32_t Qf_real = -1;   // 0..100, -1 none
    int32_t Qf_soft = -1;
    int32_t altitude = 0;   // feet
    std::vector<Parkpos> stands;
};

// The loaded park airport file.
struct ParkAirportFile {
    std::string airport_name;
    std::string publisher;
    int32_t altitude = -1;  // feet, -1 while none is loaded
};

extern ParkAirportFile g_parkAirportFile;
extern uint8_t g_handmade;  // the loaded learned file is handmade and replaced the stands

// ---- File format ----

// Bare file names: the code + ".xml" / ".txt".
std::filesystem::path gf_icaoXmlPath(const std::string& icao);
std::filesystem::path gf_icaoTxtPath(const std::string& icao);

// Writes the record as an airport file: mode 0 a learned file, mode 1 a generated one (every
// stand in full, no options, altitude written, handmade taken as false). True when the whole
// file was written and replaced the previous one. Logs nothing.
bool gf_writeApf(const AirportFile& record, const std::filesystem::path& path, int mode);
bool lf_writeApfParameters(pugi::xml_document& document, int mode, const AirportFile& record);
void lf_writeParkpos(pugi::xml_node& parkpositions, int mode, const Parkpos& stand);
void lf_writeOpt(pugi::xml_node& parkpos, const ParkposOpt& option);

// Appends the document's stands to g_parkposList (not cleared here). Throws
// zor::UserErrorException 94 on a repeated id; the stands before it stay.
void lf_readParkpositions(const pugi::xml_document& document);
// One `opt` element as a stand reads it (callsign split, registration override, day, hh).
ParkposOpt lf_readOpt(const pugi::xml_node& opt, int32_t number, int32_t fromFile);
// (airline, type) of the `airl` and `type` attributes, "" when absent.
std::pair<std::string, std::string> lf_readAirlineType(const pugi::xml_node& opt);

std::optional<bool> lf_readBoolApfParameter(const pugi::xml_document& document, std::string_view name);
std::optional<int> lf_readIntApfParameter(const pugi::xml_document& document, std::string_view name);
std::optional<std::string> lf_readStringApfParameter(const pugi::xml_document& document, std::string_view name);

// Half-hour set <-> "14,15,40". A bad token logs "exception {} in lf_hours2bitset" and ends the
// reading; the bits before it stay.
uint64_t lf_hours2bitset(const std::string& text);
std::string lf_bitset2hours(uint64_t set);

// The registration's record in the registration table (first variant found): airline (the
// operator when there is one) and type.
std::optional<std::pair<std::string, std::string>> lf_registeredAirlineType(const std::string& registration);

// ---- Locating and reading ----

// Where the airport's file lies: a local path beginning with "airports", a server path below
// the simulator folder of the download base, or "" when there is none.
std::string lf_locateApf(const std::string& icao);
bool lf_apfExists(const std::string& icao);
bool lf_probeStockApf(const std::string& icao);
// "" on success, else "failed to download: \"<url>\"".
std::string lf_downloadApf(const std::string& storedPath, const std::filesystem::path& localPath);
// Accepts only "archive/simaddon/<name>.xml" and "archive/thirdparty/<publisher>/<name>.xml".
bool lf_readApfLink(const std::filesystem::path& linkFile, std::string& text);
// The learned file that belongs to a stored path; none when a component is unsafe.
std::optional<std::filesystem::path> lf_learnedApfPath(const std::string& storedPath, const std::string& publisher);

// Reads the park airport's file into g_parkposList (empty on entry) with its learned file;
// "" on success, else why the park airport has no stands. quality: Qf_soft << 32 | Qf_real.
std::string gf_readApf(const std::string& storedPath, ParkAirportFile& file, uint64_t& quality);
void lf_readLearned(const std::filesystem::path& learnedPath, ParkAirportFile& file, std::vector<Parkpos>& stands,
                    uint8_t& handmade);
bool lf_mergeLearnedStand(const pugi::xml_node& parkpos, Parkpos& stand);
bool lf_sameOpt(const ParkposOpt& a, const ParkposOpt& b);
void lf_appendStand(std::string id, std::vector<ParkposOpt> options, double latitude, double longitude,
                    double headingRad, double radiusMetres, bool cargo, bool ramp, bool heli);
void lf_computeOverlaps();
void lf_setMaxFit(int halfHours);
// The traffic radius follows AUTO_RANGE: chosen by the situation when on, the manual one when off.
void lf_applyAutoRange(bool on);

// ---- Quality factor, offline learning ----

uint64_t lf_QualityFactor();
uint64_t gf_packQuality(int32_t real, int32_t soft);
int32_t gf_qualityReal(uint64_t quality);
int32_t gf_qualitySoft(uint64_t quality);
std::string lf_qfText(uint64_t quality);
bool gf_suitableForOfflineLearning(const std::string& icao);

// ---- Saving ----

void lf_saveLearnedApf();

// ---- Run state ----

// Empties what this run learned about airport files (the loaded file, the fetch memory, the
// learned elements kept for the save); called by the traffic reset.
void gf_resetAirportFiles();

// Internal to the airport-file services.
const std::filesystem::path& lf_parkAirportFilePath();  // airports/park_airport.xml
void lf_refuseStoredPath(const std::string& storedPath); // counts as having no file this run
void lf_resetFetchMemory();
// The loaded airport's learned file: its path (none when no safe one exists), whether it was
// read only in part (did not parse, meta refused, reading stopped), and its learned stands that
// were not applied, written back unchanged after the others.
void lf_forgetLearnedFile();
void lf_keepLearnedPath(const std::optional<std::filesystem::path>& path);
const std::optional<std::filesystem::path>& lf_loadedLearnedPath();
void lf_learnedReadInPart(const std::filesystem::path& path);
void lf_markLearnedWhole();
bool lf_learnedWasReadInPart();
void lf_keepUnappliedStand(const pugi::xml_node& parkpos);
pugi::xml_node lf_keptLearnedStands();
// gf_writeApf in mode 0 with the kept learned stands appended after the record's.
bool lf_writeApfKeeping(const AirportFile& record, const std::filesystem::path& path, const pugi::xml_node& kept);

// Informational lines of static parking reach Log.txt only while LOG is ticked.
void gf_parkingInfo(std::string_view text);
void gf_parkingInfoIndented(std::string_view text);
