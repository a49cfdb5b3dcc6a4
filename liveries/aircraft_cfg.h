#pragma once
// The scan task of one aircraft.cfg or sim.cfg: reading it in any encoding, the section
// numbering check, the file's aircraft type, the [fltsim.N] sections and the livery each
// gives. Tasks run on detached threads; they share only g_livTitles and the report lists
// (scan_lists.h), each under its own mutex. The IVAO variant reuses the pieces declared here.

#include <filesystem>
#include <list>
#include <optional>
#include <string>
#include <vector>

#include "foundation/text_file.h"
#include "liveries/livery_data.h"

using LiveryList = std::list<LiveryData>;

// Ends a task's share of g_scanTaskCount exactly once, however the task ends.
struct ScanTaskGuard {
    ScanTaskGuard() = default;
    ScanTaskGuard(const ScanTaskGuard&) = delete;
    ScanTaskGuard& operator=(const ScanTaskGuard&) = delete;
    ~ScanTaskGuard();
};

// The per-file collecting state.
struct FltSimCollector {
    bool inSection = false;
    int priority = 0;
    std::vector<std::string> sectionLines; // header first, as read
    LiveryList* result = nullptr;
    std::string type;                      // the file's aircraft type
    std::filesystem::path file;
    std::filesystem::path folder;          // the file's folder
};

// The task of one file; decrements g_scanTaskCount once on every way out.
LiveryList lf_searchLiveriesinFile(int priority, const std::filesystem::path& file);

// The digits of a header, "10000" for a malformed one, "" for other lines and "//" comments.
std::string lf_fltSimNumberOfLine(const std::string& line);
// False when the file must be skipped (a number too big, or not numbered 0..n-1).
bool lf_checkFltSimNumbers(const std::vector<std::string>& lines, const std::filesystem::path& file);
// The first number of the sorted numbers that differs from 0, 1, 2...; nullopt when none.
std::optional<int> lf_checkFltSimSequence(std::vector<int>& numbers);
// The type when valid, else its model fix (listed), else "" (listed as an invalid model code).
std::string lf_validTypeOrFix(const std::string& code, const std::filesystem::path& file);
// The file's valid aircraft type from its first atc_model line; "" when none (reported).
std::string lf_atcModelOfFile(const std::filesystem::path& file, const std::vector<std::string>& lines);
void lf_collectFltSimLine(FltSimCollector& collector, const std::string& line);
LiveryList lf_procesFltSimSection(int priority, const std::vector<std::string>& section, const std::string& type,
                                  const std::filesystem::path& file, const std::filesystem::path& folder);
// The new record, or nullopt when the title is already taken in this scan.
std::optional<LiveryData> lf_makeLivery(int priority, const std::string& airline, const std::string& type, bool cargo,
                                        const std::string& title, const std::string& registration);

// Shared with the IVAO task.
std::filesystem::path lf_cfgFolderOf(const std::filesystem::path& file);
// Reads the file's lines (reserved for an estimate of their number); false when it cannot.
// A file size that cannot be told throws std::filesystem::filesystem_error "file_size".
bool lf_readCfgLines(const std::filesystem::path& file, FileEncoding encoding, std::vector<std::string>& lines);

// The keys of one section as the line scan holds them.
struct SectionValues {
    std::string title, airline, types, registration, model, sim, texture;
};
// The line scan of a section (IVAO: no parking codes, atc_id not cut at ';', its own log
// texts); false when the section is dropped (its message already given).
bool lf_readSectionKeys(const std::vector<std::string>& section, bool ivao, const std::filesystem::path& file,
                        const std::filesystem::path& folder, SectionValues& values);
// The "does not exist" test of the model folder, texture folder and air file, in the order
// given (IVAO: model, air, texture); false when one is missing (reported).
bool lf_checkSectionFiles(const SectionValues& values, bool ivao, const std::filesystem::path& folder,
                          const std::string& header);
// The folder, or the file, below folder named name in any case; false when there is none.
// An error other than "not found" throws std::filesystem::filesystem_error "status".
bool lf_existsIcase(const std::filesystem::path& folder, const std::string& name, bool directory);
// Section form of the type's category: true for Large or Heavy.
bool lf_isLargeOrHeavy(const std::string& type);
