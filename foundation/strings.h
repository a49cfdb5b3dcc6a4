#pragma once
// Small text helpers shared by every part, and the scan-task counter. Texts are 8-bit; upper
// case and letters mean ASCII only. All text helpers are pure and may run on any thread.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <list>
#include <string>
#include <string_view>
#include <vector>

// Shared text constants. Not for use in the initialisers of other globals.
extern const std::string g_emptyText;   // ""
extern const std::string g_blank;       // " "
extern const std::string g_lineFeed;    // "\n"
extern const std::string g_pluralSuffix; // "s"
extern const std::string g_trimSet;     // " \t\n\r"
extern const std::string g_towPrefix;   // "TOW ", callsign prefix of towing vehicles

std::string gf_trim(std::string_view text);
std::vector<std::string> gf_splitSemicolon(std::string_view text);
std::vector<std::string> gf_splitComma(std::string_view text);
std::list<std::string> gf_splitCommaSortedUnique(std::string_view text);
// A text holding a blank, tab, CR or LF becomes its trimmed comma tokens joined by ','.
void gf_normalizeCommaList(std::string& text);
// The part before the first ':'; second gets the part after it when there is exactly one ':',
// "" when there is none, and is left alone when there are more.
std::string gf_splitAtColon(std::string_view text, std::string& second);
// The text between the first "<Path>" and the first "</Path>"; "" when either is missing.
std::string gf_pathElementText(std::string_view text);
// True when a equals b with every a-z of b turned into A-Z ("ABC", "abc" gives true).
bool gf_equalsUpperCased(std::string_view a, std::string_view b);
bool gf_equalsWithStar(std::string_view text, std::string_view other);
std::string gf_pluralS(int n);
std::string gf_starBanner(std::int64_t width, std::int64_t extra, bool lineEndBefore, bool lineEndAfter,
                          std::string_view text);
std::string gf_floatText(float value);
// True when the text contains the name, ignoring ASCII case. The names come from downloaded
// data and mean literal names, so they are not compiled as patterns.
bool gf_matchesIcase(std::string_view text, std::string_view pattern);

// True when the file did not exist or was removed; throws std::filesystem::filesystem_error.
bool gf_removeFileIfExists(const std::filesystem::path& path);

// Scan tasks in flight and the most allowed at once (hardware threads, never below 1).
extern std::atomic<int> g_scanTaskCount;
extern std::atomic<int> g_scanTaskLimit;
void gf_initScanTasks(); // count := 0, limit := hardware threads (at least 1)
void gf_scanTaskDone();
void gf_waitForScanSlot(); // polls every 10 microseconds of the steady clock
