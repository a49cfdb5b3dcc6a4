// The report lists of a livery scan, their files and the summary; the don't-use titles and
// the dbase correction that run around the walk.

#include "liveries/scan_lists.h"

#include <algorithm>

#include <fmt/format.h>

#include "foundation/config_lines.h"
#include "foundation/folders.h"
#include "foundation/log.h"
#include "foundation/strings.h"
#include "foundation/text_file.h"
#include "liveries/livery_log.h"
#include "liveries/regcodes.h"
#include "refdata/dbase_queries.h"
#include "refdata/downloads.h"

namespace fs = std::filesystem;

// Holds the lists that a livery scan fills, and turns them into report files and log lines.
// lf_readDontUseTitles has to finish before the walk, because the scan tasks query its index
// without a lock. During the walk the tasks append through the lf_add functions, each of which
// locks the mutex of its own list. lf_writeScanSummary then reads the lists without locking, so
// the tasks must have ended by then. lf_clearScanLists comes last, since it empties what the
// summary reports.
std::unordered_set<std::string> g_livTitles;
std::mutex g_livTitlesMutex;
std::vector<std::string> g_dontUseTitles;
std::list<std::string> g_invalidAirlineCodes;
std::list<std::string> g_invalidModelCodes;
std::vector<std::string> g_codeFixes;
std::list<std::string> g_invalidCfgFiles;
std::list<std::string> g_incompleteSections;
std::list<std::string> g_emptyCfgFiles;
std::vector<std::string> g_conversionLines;

namespace {

// One mutex per list, so tasks that report different kinds of findings do not wait for each other.
std::mutex g_invalidAirlineCodesMutex;
std::mutex g_invalidModelCodesMutex;
std::mutex g_codeFixesMutex;
std::mutex g_invalidCfgFilesMutex;
std::mutex g_incompleteSectionsMutex;
std::mutex g_emptyCfgFilesMutex;

// Views into g_dontUseTitles: the walk asks once per section.
std::unordered_set<std::string_view> g_dontUseIndex;

// A template because the report lists are partly std::list and partly std::vector.
template <class List>
void lf_append(std::mutex& mutex, List& list, std::string line)
{
    // The callers have finished formatting the line by now, so the lock covers only the append.
    const std::lock_guard<std::mutex> lock(mutex);
    list.push_back(std::move(line));
}

// The file is written while the caller evaluates the first argument; this function only reports a
// failure.
void lf_writeReport(bool written, const fs::path& file)
{
    if (!written)
        gf_logWarning(fmt::format("could not write {}", file.string()));
}

// Does nothing for an empty list, so the summary text, which the caller builds in any case, is
// then not logged.
void lf_writeErrorList(std::list<std::string>& list, const fs::path& file, const std::string& summary)
{
    if (list.empty())
        return;
    // Tasks append in whatever order they run, so sorting gives the report a stable order. It
    // changes the caller's list itself.
    list.sort();
    if (!fs::exists(g_errorsFolder))
        fs::create_directory(g_errorsFolder);
    lf_writeReport(lf_writeLineList(list, file), file);
    lf_logInfo(summary);
}

} // namespace

// The index stores views, not copies. Appending to g_dontUseTitles can move its strings and leave
// the views dangling, so the index must be rebuilt after a change and before the next lookup.
void lf_indexDontUseTitles()
{
    g_dontUseIndex.clear();
    g_dontUseIndex.reserve(g_dontUseTitles.size());
    for (const std::string& title : g_dontUseTitles)
        g_dontUseIndex.insert(title);
}

// Compares exactly, including upper and lower case. Concurrent calls need no lock as long as
// nobody rebuilds or clears the index.
bool lf_isDontUseTitle(std::string_view title) { return g_dontUseIndex.count(title) != 0; }

void lf_addInvalidAirlineCode(const std::string& code, const fs::path& file, const std::string& suffix)
{
    // The code comes first, so sorting the list later brings the lines of one code together. A
    // three-letter code is padded with nine spaces to keep the paths aligned.
    lf_append(g_invalidAirlineCodesMutex, g_invalidAirlineCodes, fmt::format("{:12} in {} ", code, file.string()) + suffix);
}

void lf_addInvalidModelCode(const std::string& code, const fs::path& file)
{
    lf_append(g_invalidModelCodesMutex, g_invalidModelCodes, fmt::format("{:16} in {}", code, file.string()));
}

void lf_addCodeFix(std::string line) { lf_append(g_codeFixesMutex, g_codeFixes, std::move(line)); }
void lf_addInvalidCfgFile(std::string line) { lf_append(g_invalidCfgFilesMutex, g_invalidCfgFiles, std::move(line)); }
void lf_addIncompleteSection(std::string line)
{
    lf_append(g_incompleteSectionsMutex, g_incompleteSections, std::move(line));
}
void lf_addEmptyCfgFile(std::string line) { lf_append(g_emptyCfgFilesMutex, g_emptyCfgFiles, std::move(line)); }

bool lf_writeLineList(const std::list<std::string>& lines, const fs::path& file)
{
    // The whole text is built in memory and handed over in one call; an empty list gives an empty
    // text.
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += '\n';
    }
    return gf_writeTextFile(text, file, false);
}

void lf_removeScanOutputFiles()
{
    // The errors folder stands last because fs::remove deletes a directory only when it is empty,
    // so the reports inside it have to go first.
    const FsPath* const files[] = {&g_aircraftCfgWithNoFltsimSectionFile, &g_liveriesScannedFile,
                                   &g_liveriesSkippedOnPriorityFile,      &g_inlineRegcodesFile,
                                   &g_invalidAirlineCodesFile,            &g_invalidAircraftCodesFile,
                                   &g_fixesFile,                          &g_invalidAircraftCfgFilesFile,
                                   &g_incompleteFltsimSectionsFile,       &g_errorsFolder};
    // The first removal that throws, for example on a folder that still holds other files, ends
    // the loop; the entries after it stay.
    try {
        for (const FsPath* file : files)
            if (fs::exists(*file))
                fs::remove(*file);
    } catch (const std::exception& e) {
        gf_logWarning(fmt::format("problems with removing previous files: {}", e.what()));
    }
}

// Appends to g_dontUseTitles without emptying it first; lf_clearScanLists does that. Either source
// may be missing, and the titles of the other still count.
void lf_readDontUseTitles()
{
    if (gf_downloadAigRegcodes(g_aigRegcodesFile)) {
        lf_readAigDontUseTitles(g_aigRegcodesFile);
        if (fs::exists(g_aigRegcodesFile))
            fs::remove(g_aigRegcodesFile);
    } else {
        gf_logWarning(fmt::format("reading {} failed?", g_aigRegcodesFile.string()));
    }
    if (gf_countFiles(g_myRegcodesFolder) > 0)
        lf_readFolderDontUseTitles();
    // Built after both sources, as each may append titles, and also when neither gave any, so that
    // the index matches the list.
    lf_indexDontUseTitles();
}

void lf_applyDbaseToLivery(LiveryData& livery)
{
    if (livery.atcid.empty())
        return;
    std::optional<DbaseRecord> record;
    // Stops at the first variant that the dbase knows, so the order of the variants decides which
    // record is used.
    for (const std::string& variant : gf_regcodeVariants(livery.atcid))
        if (gf_dbaseLookup(record, variant))
            break;
    // A registration without a record leaves the livery as it was scanned.
    if (!record)
        return;
    // Each of the three fields is compared separately, and only a difference is recorded and taken
    // over. The line is built before the assignment so that it can show the old value beside the
    // new one.
    if (record->cargo != livery.cargo) {
        g_conversionLines.push_back(
            fmt::format("{:80} {} cargo {} => {}", livery.title, livery.atcid, livery.cargo, record->cargo));
        livery.cargo = record->cargo;
    }
    // The operator takes precedence over the airline: a record with opr "ABC" and airl "XYZ" gives
    // "ABC", one with an empty opr gives "XYZ".
    const std::string& airline = record->opr.empty() ? record->airl : record->opr;
    if (airline != livery.airl) {
        g_conversionLines.push_back(fmt::format("{:80} {} airl {} => {}", livery.title, livery.atcid, livery.airl, airline));
        livery.airl = airline;
    }
    if (record->type != livery.type) {
        g_conversionLines.push_back(
            fmt::format("{:80} {} model {} => {}", livery.title, livery.atcid, livery.type, record->type));
        livery.type = record->type;
    }
}

void lf_writeScanSummary()
{
    // Creating the folder or a file check can throw. The catch then skips the remaining reports,
    // but the caller carries on.
    try {
        // Empty cfg files and dbase conversions are left out of this test: they are listed under
        // "Information" and do not count as errors.
        const bool errors = !g_invalidAirlineCodes.empty() || !g_invalidModelCodes.empty() || !g_codeFixes.empty() ||
                            !g_invalidCfgFiles.empty() || !g_incompleteSections.empty();
        lf_logInfo(errors ? "\nErrors:" : "\nNo errors");
        const auto plural = [](std::size_t n) { return n == 1 ? std::string() : g_pluralSuffix; };
        lf_writeErrorList(g_invalidAirlineCodes, g_invalidAirlineCodesFile,
                          fmt::format("{} invalid airline code{}, see {}", g_invalidAirlineCodes.size(),
                                      plural(g_invalidAirlineCodes.size()), g_invalidAirlineCodesFile.string()));
        lf_writeErrorList(g_invalidModelCodes, g_invalidAircraftCodesFile,
                          fmt::format("{} invalid model code{}, see {}", g_invalidModelCodes.size(),
                                      plural(g_invalidModelCodes.size()), g_invalidAircraftCodesFile.string()));
        // Handled apart from lf_writeErrorList, which takes a std::list and sorts it; the fixes
        // are in a vector and keep the order in which they were added.
        if (!g_codeFixes.empty()) {
            if (!fs::exists(g_errorsFolder))
                fs::create_directory(g_errorsFolder);
            lf_writeReport(gf_writeLinesToFile(g_codeFixes, g_fixesFile), g_fixesFile);
            lf_logInfo(fmt::format("{} code fixes, see {}", g_codeFixes.size(), g_fixesFile.string()));
        }
        lf_writeErrorList(g_invalidCfgFiles, g_invalidAircraftCfgFilesFile,
                          fmt::format("{} invalid aircraft.cfg files, see {}", g_invalidCfgFiles.size(),
                                      g_invalidAircraftCfgFilesFile.string()));
        lf_writeErrorList(g_incompleteSections, g_incompleteFltsimSectionsFile,
                          fmt::format("{} incomplete [fltsim.x] sections, see {}", g_incompleteSections.size(),
                                      g_incompleteFltsimSectionsFile.string()));
        lf_logInfo("\nInformation:");
        if (!g_emptyCfgFiles.empty()) {
            // Filled by the scan tasks like the error lists, so it is sorted for the same reason.
            g_emptyCfgFiles.sort();
            lf_writeReport(lf_writeLineList(g_emptyCfgFiles, g_aircraftCfgWithNoFltsimSectionFile),
                           g_aircraftCfgWithNoFltsimSectionFile);
            lf_logInfo(fmt::format("{} empty aircraft.cfg files, see {}", g_emptyCfgFiles.size(),
                                   g_aircraftCfgWithNoFltsimSectionFile.string()));
        }
        if (!g_conversionLines.empty()) {
            lf_writeReport(gf_writeLinesToFile(g_conversionLines, g_airlineModelConversionsFile),
                           g_airlineModelConversionsFile);
            lf_logInfo(fmt::format("{} liveries updated with real live data from dbase, see {}",
                                   g_conversionLines.size(), g_airlineModelConversionsFile.string()));
        }
    } catch (const std::exception& e) {
        gf_logWarning(fmt::format("scan summary ended early: {}", e.what()));
    }
}

void lf_clearScanLists()
{
    g_conversionLines.clear();
    g_invalidAirlineCodes.clear();
    g_invalidModelCodes.clear();
    g_incompleteSections.clear();
    g_emptyCfgFiles.clear();
    g_invalidCfgFiles.clear();
    g_codeFixes.clear();
    g_livTitles.clear();
    g_dontUseTitles.clear();
    // Its views point into the strings destroyed just above, so both must be emptied together.
    // From here until the next indexing, lf_isDontUseTitle returns false for every title.
    g_dontUseIndex.clear();
}
