// The IVAO variant of the per-file scan task.

#include "liveries/ivao_files.h"

#include <algorithm>
#include <array>
#include <string_view>

#include <fmt/format.h>

#include "foundation/log.h"
#include "foundation/strings.h"
#include "liveries/cfg_keys.h"
#include "liveries/scan_lists.h"
#include "refdata/dbase.h"
#include "refdata/dbase_queries.h"

namespace fs = std::filesystem;

namespace {

// Folder codes whose last character is a variant letter, not part of the type.
constexpr std::array<std::string_view, 9> k_cutCodes = {"B744F",    "T154M",    "T154B2",   "GLID_SH", "GLID_A13",
                                                        "GLID_A25", "GLID_KA6", "GLID_KA8", "GLID_L13"};

} // namespace

// Takes the code from the folder name, shortens it where needed and lets lf_validTypeOrFix decide
// the final type. An empty result makes lf_searchIvaoLiveriesInFile skip the whole file.
std::string lf_ivaoModelFromPath(const fs::path& file)
{
    std::string code = lf_matchIvaoTypeFolder(file.string());
    if (code.empty()) {
        lf_addInvalidModelCode("  ", file);
        return {};
    }
    // Both tests are case-sensitive although the folder match is not: "B744F" becomes "B744",
    // while "b744f" stays whole. One character at most is removed, and back() is valid because an
    // empty code has already returned.
    if (code.back() == 'w' || std::find(k_cutCodes.begin(), k_cutCodes.end(), code) != k_cutCodes.end())
        code.pop_back();
    return lf_validTypeOrFix(code, file);
}

// Turns one collected section into a livery, or nullopt when it yields none. The section must not
// be empty, as its first line is taken as the header and used in the reports.
std::optional<LiveryData> lf_procesIvaoFltSimSection(int priority, const std::vector<std::string>& section,
                                                     const std::string& type, const fs::path& file,
                                                     const fs::path& folder)
{
    const std::string& header = section.front();
    const std::string folderText = folder.string();
    SectionValues v;
    // The order matters: the file check works on the values that the key reading has just put into
    // v.
    if (!lf_readSectionKeys(section, true, file, folder, v) || !lf_checkSectionFiles(v, true, folder, header))
        return std::nullopt;
    if (v.title.empty()) {
        lf_addIncompleteSection(folderText + " " + header + " misses title");
        return std::nullopt;
    }
    if (lf_isDontUseTitle(v.title))
        return std::nullopt;
    std::string airline;
    const std::string_view candidate = lf_matchIvaoTitleAirline(v.title);
    // A code in the title takes precedence over the registration. Once three word characters are
    // found, an unknown airline rejects the section, even if the registration could have supplied
    // one.
    if (!candidate.empty()) {
        airline.assign(candidate);
        if (!gf_isIcaoAirline(airline)) {
            lf_addInvalidAirlineCode(airline, file, header);
            return std::nullopt;
        }
        // A generic livery stands for no single aircraft, so its registration is dropped before
        // the livery is made.
        if (airline == "ZZZ")
            v.registration.clear();
    } else if (!v.registration.empty()) {
        // Reached only when the title gives no candidate; the registration's database record then
        // supplies the airline.
        const std::optional<DbaseRecord> record = gf_dbaseRecord(v.registration);
        if (!record) {
            lf_addIncompleteSection(folderText + " " + header + " misses airlinecode in title: " + v.title +
                                    ", and regcode unknown" + v.registration);
            return std::nullopt;
        }
        airline = record->airl;
    } else {
        lf_addIncompleteSection(folderText + " " + header + " misses airlinecode in title: " + v.title +
                                ", and no regcode");
        return std::nullopt;
    }
    std::optional<LiveryData> livery = lf_makeLivery(priority, airline, type, false, v.title, v.registration);
    if (!livery)
        lf_addIncompleteSection(folderText + " " + header + " title already exists: " + v.title);
    return livery;
}

// Feeds one line into the collector. A section can be processed only once the line that ends it
// arrives, so its lines wait in sectionLines, with the header first.
void lf_collectIvaoFltSimLine(FltSimCollector& collector, const std::string& line)
{
    const auto processWaiting = [&collector] {
        if (collector.sectionLines.empty())
            return;
        if (std::optional<LiveryData> livery = lf_procesIvaoFltSimSection(
                collector.priority, collector.sectionLines, collector.type, collector.file, collector.folder))
            collector.result->push_back(std::move(*livery));
        // Cleared whether or not a livery came out, so that a rejected section cannot leak its
        // lines into the next one.
        collector.sectionLines.clear();
    };
    if (!lf_fltSimNumberOfLine(line).empty()) {
        collector.inSection = true;
        // Must run before the new header is stored, otherwise the header would join the previous
        // section and be cleared with it.
        processWaiting();
        collector.sectionLines.push_back(line);
    } else if (line.find('[') != std::string::npos) {
        // A "[" anywhere in the line counts as the start of another section. Lines after it are
        // ignored until the next fltsim header.
        if (collector.inSection) {
            processWaiting();
            collector.inSection = false;
        }
    } else if (collector.inSection) {
        collector.sectionLines.push_back(line);
    }
}

// Each check that fails ends the task with an empty list, the type coming first so that a file
// without one is never read. The collector points at the local result, so it must not outlive this
// call.
LiveryList lf_searchIvaoLiveriesInFile(int priority, const fs::path& file)
{
    const ScanTaskGuard guard;
    LiveryList result;
    FltSimCollector collector;
    collector.priority = priority;
    collector.result = &result;
    collector.file = file;
    collector.type = lf_ivaoModelFromPath(file);
    if (collector.type.empty())
        return result;
    collector.folder = lf_cfgFolderOf(file);
    const FileEncoding encoding = gf_detectEncoding(file);
    if (encoding == FileEncoding::none_found) {
        gf_logWarning(fmt::format("no character set found for {}", file.string()));
        return result;
    }
    std::vector<std::string> lines;
    if (!lf_readCfgLines(file, encoding, lines) || !lf_checkFltSimNumbers(lines, file))
        return result;
    collector.sectionLines.reserve(48);
    for (const std::string& line : lines)
        lf_collectIvaoFltSimLine(collector, line);
    // No header follows the last section, so it is still waiting when the lines run out and is
    // processed here.
    if (collector.inSection && !collector.sectionLines.empty())
        if (std::optional<LiveryData> livery = lf_procesIvaoFltSimSection(priority, collector.sectionLines,
                                                                         collector.type, file, collector.folder))
            result.push_back(std::move(*livery));
    return result;
}
