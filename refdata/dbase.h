#pragma once
// The reference database dbase.xml: types by category, airlines, similar types, wing
// spans, fixes, publishers, add-on airports and registrations. Filled once by
// gf_readDbase at start-up, only read afterwards.
#include <list>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include <pugixml.hpp>

// Aircraft size category: 0 Light, 1 Buzjets, 2 Large, 3 Heavy, 4 HighPerf, 5 Rotorcraft.
using AcCategory = int;

struct DbaseRecord {
    std::string airl;   // airline code; "PVT" a private aircraft
    std::string type;   // ICAO type code
    std::string opr;    // operating airline's code
    bool cargo = false;

    friend bool operator==(const DbaseRecord&, const DbaseRecord&) = default;
};

struct ThirdPartyEntry {
    std::string pub;                 // the scenery publisher's name
    std::vector<std::string> arpts;  // airport codes of the package
};

extern std::set<std::string> g_validModels;
extern std::set<std::string> g_dbHighPerfTypes;
extern std::set<std::string> g_dbHeavyTypes;
extern std::set<std::string> g_dbLargeTypes;
extern std::set<std::string> g_dbBuzjetTypes;
extern std::set<std::string> g_dbRotorcraftTypes;
extern std::set<std::string> g_dbCargoTypes;
extern std::vector<std::vector<std::string>> g_dbSimilarGroups;
extern std::set<std::string> g_dbIcaoAirlines;
extern std::set<std::string> g_dbCargoOperators;
extern std::vector<std::vector<std::string>> g_dbPublisherLists;
extern std::map<std::string, double> g_dbHalfSpans;          // nautical miles
extern double g_maxHalfSpan;                                  // nautical miles
extern double g_avgHalfSpanByCategory[6];                     // nautical miles
extern std::unordered_map<std::string, std::string> g_modelFixes;
extern std::set<std::string> g_dbSimaddonAirports;
extern std::vector<ThirdPartyEntry> g_dbThirdParties;
extern std::unordered_map<std::string, DbaseRecord> g_dbase;
// Set by the start-up once gf_readDbase has run in this process.
extern bool g_dbaseRead;

// Half span of a type whose category has no wing-span row at all (nautical miles).
inline constexpr double kDefaultHalfSpanNm = 0.0;

// Fetches dbase.zip and reads it into the tables; throws on failure.
bool gf_readDbase();
// Reads an already present dbase.xml into the tables (the second half of gf_readDbase).
void gf_readDbaseFile(const std::string& path);
// Empties every table (tests; the program reads once per process).
void gf_resetDbase();

void lf_readSectionList(const pugi::xml_document& doc, const std::string& section, std::set<std::string>& target,
                        const std::string& element, const std::string& attribute);
void lf_readTypeSection(const pugi::xml_document& doc, const std::string& section, std::set<std::string>& target,
                        const std::string& element);
void lf_readAirlineSection(const pugi::xml_document& doc, const std::string& section, std::set<std::string>& target);
void lf_readThirdParties(const pugi::xml_document& doc);
void lf_decryptTypeList(std::vector<std::string>& codes);
void lf_addPublisherLists(const std::list<std::string>& texts);

std::vector<std::string> gf_splitCommaList(const std::string& text);
double gf_attributeAsDouble(const pugi::xml_node& node, const std::string& name);
