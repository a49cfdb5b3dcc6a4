#pragma once
// Similar aircraft types of which liveries are installed: the fallback of livery matching.
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

struct AcIdentity;

extern std::unordered_map<std::string, std::vector<std::string>> g_similarInstalled;
extern std::unordered_map<std::string, std::unordered_map<std::string, std::vector<std::string>>> g_similarByAirline;
extern std::vector<std::string> g_noSimilarModels;      // always empty
extern std::vector<std::string> g_pickedSimilarModel;   // the last category pick

// Builds both tables from the database's groups and the installed liveries; once per process.
void gf_buildSimilarModels();
// The installed similar types, freshly shuffled; else a one-entry category pick; else
// g_noSimilarModels. The reference stays valid until the next call; main-loop thread only.
std::vector<std::string>& gf_similarModels(const std::string& type);
// The similar types of the identity's type of which its airline has liveries, shuffled.
std::vector<std::string>& gf_similarModelsOfAirline(const AcIdentity& identity);
// Empties the tables (tests; the program builds them once per process).
void gf_resetSimilarModels();

// What the build asks of the livery catalogue; the program passes the catalogue's own queries.
struct LiveryQueries {
    std::function<bool(const std::string&)> typeHasLivery;
    std::function<bool(const std::string&, const std::string&)> airlineHasLiveryType;
    std::function<std::vector<std::string>()> liveryAirlines;
};
void lf_buildSimilarModels(const LiveryQueries& liveries);

std::vector<std::string> lf_similarModelLines(const std::vector<std::string>& group, const LiveryQueries& liveries);
void lf_addSimilarInstalled(const std::string& line);
void lf_addSimilarForAirline(const std::string& airline, const LiveryQueries& liveries);
