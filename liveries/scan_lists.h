#pragma once
// What one new livery scan collects beside the liveries: the titles taken, the don't-use
// titles, the report lists and their files in output/errors and output/info. The adders run
// on the scan tasks' threads, each under its own list's mutex (never two held at once);
// everything else runs on the start-up thread while no scan task runs.

#include <filesystem>
#include <list>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "liveries/livery_data.h"

// Titles made into liveries by the running scan.
extern std::unordered_set<std::string> g_livTitles;
extern std::mutex g_livTitlesMutex;

// Titles that never become liveries; filled before the walk, only read during it.
extern std::vector<std::string> g_dontUseTitles;
// Rebuilds the lookup of g_dontUseTitles (after any change of it; lf_readDontUseTitles does).
void lf_indexDontUseTitles();
bool lf_isDontUseTitle(std::string_view title);

extern std::list<std::string> g_invalidAirlineCodes;
extern std::list<std::string> g_invalidModelCodes;
extern std::vector<std::string> g_codeFixes;
extern std::list<std::string> g_invalidCfgFiles;
extern std::list<std::string> g_incompleteSections;
extern std::list<std::string> g_emptyCfgFiles;
extern std::vector<std::string> g_conversionLines; // start-up thread only

// "{:12} in {} " with code and file, then the suffix (a section header).
void lf_addInvalidAirlineCode(const std::string& code, const std::filesystem::path& file, const std::string& suffix);
// "{:16} in {}" with code and file.
void lf_addInvalidModelCode(const std::string& code, const std::filesystem::path& file);
void lf_addCodeFix(std::string line);
void lf_addInvalidCfgFile(std::string line);
void lf_addIncompleteSection(std::string line);
void lf_addEmptyCfgFile(std::string line);

// Writes the lines, each with a line end, replacing the file; false when it cannot be written.
bool lf_writeLineList(const std::list<std::string>& lines, const std::filesystem::path& file);

// The previous scan's report files, LiveriesScanned.xml and the (then empty) errors folder.
void lf_removeScanOutputFiles();
// Fills g_dontUseTitles from a fresh AIG-regcodes.xml and input/my_regcodes.
void lf_readDontUseTitles();
// Takes cargo flag, airline and type of the livery's registration from the dbase.
void lf_applyDbaseToLivery(LiveryData& livery);
// The report files and the summary lines of Log.txt.
void lf_writeScanSummary();
// Empties the report lists, g_livTitles and g_dontUseTitles.
void lf_clearScanLists();
