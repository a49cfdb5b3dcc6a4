#pragma once
// Registration codes: the user's regcode text files in input/my_regcodes, the downloaded
// AIG-regcodes.xml, the don't-use titles they name, and their application to g_regcodeMap
// (after the in-line codes of the scanned liveries). Start-up thread only; no lock.

#include <filesystem>
#include <list>
#include <string>
#include <vector>

#include "liveries/livery_data.h"

struct RegcodeEntry {
    std::string title;
    std::list<std::string> regs; // sorted, unique; empty: a don't-use title
    bool special = false;
};
using RegcodeEntries = std::list<RegcodeEntry>;

// Result lines of the file processing, written to output/info/OfflineRegcodes.txt.
extern std::vector<std::string> g_offlineRegcodeLines;

// One line of a regcode text file of that path; clears ok on a format or length error.
void lf_readRegcodeLine(const std::filesystem::path& file, RegcodeEntries& entries, bool& ok, const std::string& line);
// The codes of 3 to 12 characters, each followed by ","; the others are reported (ok cleared).
std::string lf_joinRegcodes(const std::list<std::string>& regs, const std::filesystem::path& file, bool& ok);
// Every .txt file directly in the folder (any case of the extension); false when a line or
// the folder failed.
bool lf_readRegcodeFolder(const std::filesystem::path& folder, RegcodeEntries& entries);
// AIG-regcodes.xml with its codes unscrambled; false when it cannot be loaded.
bool lf_readAigRegcodes(const std::filesystem::path& file, RegcodeEntries& entries);

void lf_readAigDontUseTitles(const std::filesystem::path& file);
void lf_readFolderDontUseTitles();

// The in-line codes of g_liveries into g_regcodeMap; clashes to output/errors/InlineRegcodes.txt.
void lf_checkInlineRegcodes();
void lf_checkInlineRegcode(std::list<std::string>& lines, const LiveryData& livery);
// AIG-regcodes.xml, then input/my_regcodes, then OfflineRegcodes.txt.
void lf_processRegcodeFiles();
void lf_processAigRegcodes(const std::filesystem::path& file);
void lf_processRegcodeFolder();
// Applies and empties the entries; one result line.
void lf_applyRegcodeEntries(RegcodeEntries& entries);
