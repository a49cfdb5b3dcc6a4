// The scan task of one aircraft.cfg / sim.cfg and the section rules it shares with the IVAO task.

#include "liveries/aircraft_cfg.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include <fmt/format.h>

#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/strings.h"
#include "liveries/cfg_keys.h"
#include "liveries/livery_log.h"
#include "liveries/scan_lists.h"
#include "refdata/dbase.h"
#include "refdata/dbase_queries.h"

namespace fs = std::filesystem;

namespace {

// An empty value counts as no match and leaves target unchanged, so a later line with the same key
// can still fill it.
bool lf_takeKey(const std::string& line, std::string_view key, std::string& target)
{
    const std::string_view value = lf_matchKey(line, key);
    if (value.empty())
        return false;
    target.assign(value);
    return true;
}

bool lf_contains(const std::string& line, std::string_view text) { return line.find(text) != std::string::npos; }

void lf_dropSection(std::string text) { lf_addIncompleteSection(std::move(text)); }

// The registration of an atc_id value: its only token when every token is good, else "".
std::string lf_registrationOf(const std::string& value, bool ivao, const std::string& title)
{
    // Outside IVAO everything from the first ';' is cut off as a remark: "N123AB;old" gives
    // "N123AB". Without a ';' find gives npos and substr keeps the whole value.
    const std::string cut = ivao ? value : value.substr(0, value.find(';'));
    const std::vector<std::string> tokens = gf_splitComma(cut);
    if (tokens.empty()) {
        lf_logInfo(fmt::format("invalid atc_id={} ==> in: {}", value, title));
        return {};
    }
    // One bad token discards the whole value, including good tokens before it.
    for (const std::string& token : tokens) {
        if (token.empty()) {
            lf_logInfo(ivao ? fmt::format(" empty regcode in: {}", value)
                            : fmt::format("empty regcode in {} {}", title, value));
            return {};
        }
        if (token.size() > 12) {
            lf_logInfo(ivao ? fmt::format("regcode: {}, has more than 12 chars in title: {}", token.size(), title)
                            : fmt::format("regcode: {}, has more than 12 chars or contains UTF16 chars in \"{}\"?",
                                          token, title));
            return {};
        }
        if (lf_contains(token, "*")) {
            gf_logWarning(fmt::format("{} {} wild cards no longer supported, atc_id skipped ", title, token));
            return {};
        }
    }
    // Several good tokens, as in "N1,N2", do not identify one aircraft, so they give "" without a
    // log line.
    return tokens.size() == 1 ? tokens.front() : std::string();
}

// The airline code of an atc_parking_codes value; "" when it is no dbase airline (reported).
// RFO sets rfo.
std::string lf_parkingAirline(const std::string& value, const fs::path& file, const std::string& header, bool& rfo)
{
    const std::vector<std::string> items = gf_splitCommaList(value);
    // Only the first code of the list counts. A four-character code ending in X or C loses that
    // letter before the lookup, so "DLHC" is looked up as "DLH".
    std::string code = items.empty() ? std::string() : items.front();
    if (code.size() == 4 && (code.back() == 'X' || code.back() == 'C'))
        code.pop_back();
    if (!code.empty() && g_dbIcaoAirlines.count(code) != 0)
        return code;
    // Tested after the dbase lookup and before the report, so RFO is not listed as an invalid
    // code; the caller drops the section instead.
    if (code == "RFO") {
        rfo = true;
        return {};
    }
    // An unknown code does not drop the section: it goes on without an airline, which may still
    // come from the registration.
    lf_addInvalidAirlineCode(code, file, header);
    return {};
}

} // namespace

ScanTaskGuard::~ScanTaskGuard() { gf_scanTaskDone(); }

fs::path lf_cfgFolderOf(const fs::path& file) { return file.parent_path(); }

bool lf_readCfgLines(const fs::path& file, FileEncoding encoding, std::vector<std::string>& lines)
{
    // An estimate of the lines, not one per byte: a string per byte would cost more than the file.
    lines.reserve(static_cast<std::size_t>(fs::file_size(file) / 16 + 1024));
    return gf_readLinesByEncoding(encoding, file, lines);
}

bool lf_existsIcase(const fs::path& folder, const std::string& name, bool directory)
{
    const auto wanted = [directory](const fs::file_status& st) {
        return directory ? fs::is_directory(st) : fs::is_regular_file(st);
    };
    const fs::path exact = folder / name;
    if (wanted(fs::status(exact)))
        return true;
    // When the search returns the exact path again, it has already failed the type test, for
    // example a plain file named "texture" where a folder is wanted. Only a different spelling is
    // tested anew.
    const std::optional<fs::path> found = gf_findIcase(folder, name);
    return found && *found != exact && wanted(fs::status(*found));
}

bool lf_isLargeOrHeavy(const std::string& type)
{
    const int category = gf_acCategory(type);
    return category == 2 || category == 3;
}

std::string lf_fltSimNumberOfLine(const std::string& line)
{
    // Only slashes in the first two columns make a comment, so a commented-out header does not
    // open a section.
    if (line.size() >= 2 && line[0] == '/' && line[1] == '/')
        return {};
    const std::string_view digits = lf_matchFltSimHeader(line);
    if (!digits.empty())
        return std::string(digits);
    // A line that looks like a header but yields no digits gets a number that breaks the 0..n-1
    // sequence, unless ten thousand proper sections stand beside it. lf_checkFltSimNumbers
    // recognises the same number to word its message.
    if (lf_contains(line, "[fltsim.") || lf_contains(line, "[FLTSIM."))
        return "10000";
    return {};
}

// Sorts the caller's vector, so the order of the sections in the file does not matter. Each number
// must then equal its index, which catches gaps and duplicates alike: {0,2,3} gives 2, and {0,1,1}
// gives the second 1.
std::optional<int> lf_checkFltSimSequence(std::vector<int>& numbers)
{
    std::sort(numbers.begin(), numbers.end());
    for (std::size_t i = 0; i < numbers.size(); ++i)
        if (numbers[i] != static_cast<int>(i))
            return numbers[i];
    return std::nullopt;
}

bool lf_checkFltSimNumbers(const std::vector<std::string>& lines, const fs::path& file)
{
    std::vector<int> numbers;
    for (const std::string& line : lines) {
        const std::string number = lf_fltSimNumberOfLine(line);
        if (number.empty())
            continue;
        std::int32_t value = 0;
        const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
        // from_chars reports a number too big for 32 bits through ec, and stops early at a
        // character that is no digit; both reject the file.
        if (ec != std::errc() || end != number.data() + number.size()) {
            gf_logWarning(fmt::format("fltsim num {} incorrect", line));
            return false;
        }
        numbers.push_back(value);
    }
    // A file without sections is listed but not refused: the scan goes on and simply collects
    // nothing.
    if (numbers.empty()) {
        lf_addEmptyCfgFile(file.string());
        return true;
    }
    const std::optional<int> failing = lf_checkFltSimSequence(numbers);
    if (!failing)
        return true;
    lf_addInvalidCfgFile(file.string() + " contains " +
                         (*failing == 10000 ? std::string("a [fltsim.] section without a number")
                                            : fmt::format("non-consecutive [fltsim.x] numbers at .x={}", *failing)));
    return false;
}

std::string lf_validTypeOrFix(const std::string& code, const fs::path& file)
{
    // The valid list is asked first, so a model fix has no effect on a code that is already valid.
    if (g_validModels.count(code) != 0)
        return code;
    if (const auto fix = g_modelFixes.find(code); fix != g_modelFixes.end()) {
        lf_addCodeFix(fmt::format("Model fix: {} found in {} changed into {}", code, file.string(), fix->second));
        return fix->second;
    }
    lf_addInvalidModelCode(code, file);
    return {};
}

// The first atc_model line with a value decides, even when its code turns out invalid; later ones
// are not tried. Lines of every section are looked at, not just those of [General].
std::string lf_atcModelOfFile(const fs::path& file, const std::vector<std::string>& lines)
{
    for (const std::string& line : lines) {
        const std::string_view value = lf_matchKey(line, "atc_model");
        if (value.empty())
            continue;
        return lf_validTypeOrFix(std::string(value), file);
    }
    lf_addInvalidCfgFile("Line atc_model= is missing in [General] section of " + file.string());
    return {};
}

// Buffers lines from one [fltsim.N] header until the next header and then hands them over as one
// section. Another kind of header ends the collecting until the next fltsim header. A section
// still open at the end of the file is left to the caller.
void lf_collectFltSimLine(FltSimCollector& collector, const std::string& line)
{
    const auto processWaiting = [&collector] {
        if (collector.sectionLines.empty())
            return;
        LiveryList found = lf_procesFltSimSection(collector.priority, collector.sectionLines, collector.type,
                                                  collector.file, collector.folder);
        // list::merge moves the nodes without copying and needs both lists sorted. A section gives
        // at most one livery, so found is sorted by itself and the result stays in order.
        collector.result->merge(found);
        collector.sectionLines.clear();
    };
    if (!lf_fltSimNumberOfLine(line).empty()) {
        collector.inSection = true;
        // Must run before the new header is stored, or that header would be added to the previous
        // section.
        processWaiting();
        collector.sectionLines.push_back(line);
    } else if (!line.empty() && line.find('[') <= 5) {
        if (collector.inSection) {
            processWaiting();
            collector.inSection = false;
        }
    } else if (collector.inSection) {
        collector.sectionLines.push_back(line);
    }
}

// Goes once through the lines, and each key fills its field only while that field is empty. A
// second title, parking codes, parking types or atc_id drops the section, whereas for model, sim
// and texture the first value stays and repeats are ignored. Since a filled field is the sign of a
// key already seen, one whose value was rejected does not count and may be given again.
bool lf_readSectionKeys(const std::vector<std::string>& section, bool ivao, const fs::path& file,
                        const fs::path& folder, SectionValues& v)
{
    const std::string& header = section.front();
    const std::string folderText = folder.string();
    for (const std::string& line : section) {
        if (!v.title.empty()) {
            // Once the title is known, other lines fall through to the tests below; only a taken
            // line skips them.
            if (!lf_matchKey(line, "title").empty()) {
                lf_dropSection(fmt::format("{} {} has more than one title key", folderText, header));
                return false;
            }
        } else if (lf_takeKey(line, "title", v.title)) {
            continue;
        }
        if (!ivao) {
            if (!v.airline.empty()) {
                if (lf_contains(line, "atc_parking_codes")) {
                    lf_dropSection(fmt::format("{} {} has more than one ", folderText, header) + "atc_parking_codes" +
                                   " key");
                    return false;
                }
            } else if (const std::string_view codes = lf_matchKey(line, "atc_parking_codes"); !codes.empty()) {
                bool rfo = false;
                v.airline = lf_parkingAirline(std::string(codes), file, header, rfo);
                // An RFO section ends here without an entry among the incomplete sections.
                if (rfo)
                    return false;
                continue;
            }
        }
        if (!v.types.empty()) {
            if (lf_contains(line, "atc_parking_types")) {
                lf_dropSection(fmt::format("{} {} has more than one atc_parking_types key", folderText, header));
                return false;
            }
        } else if (lf_takeKey(line, "atc_parking_types", v.types)) {
            gf_normalizeCommaList(v.types);
            // Upper case lets the later search for "CARGO" find "cargo" or "Cargo" too. Only ASCII
            // letters are changed.
            for (char& c : v.types)
                if (c >= 'a' && c <= 'z')
                    c = static_cast<char>(c - 'a' + 'A');
            continue;
        }
        if (!v.registration.empty()) {
            if (lf_contains(line, "atc_id=")) {
                lf_dropSection(fmt::format("{}, {}, has more than one atc_id key", folderText, header));
                return false;
            }
        } else if (const std::string_view id = lf_matchKey(line, "atc_id"); !id.empty()) {
            // The title is passed for the log text only and is still empty when atc_id stands
            // above the title line.
            v.registration = lf_registrationOf(std::string(id), ivao, v.title);
            continue;
        }
        if (v.model.empty() && lf_takeKey(line, "model", v.model))
            continue;
        if (v.sim.empty() && lf_takeKey(line, "sim", v.sim))
            continue;
        if (v.texture.empty())
            lf_takeKey(line, "texture", v.texture);
    }
    return true;
}

bool lf_checkSectionFiles(const SectionValues& v, bool ivao, const fs::path& folder, const std::string& header)
{
    // The simulator's naming rule: "model=" without a value means the folder "model", while
    // "model=GE" means "model.GE"; textures work the same way. There is no such default for sim,
    // so without it the file looked for is ".air".
    const std::string model = v.model.empty() ? std::string("model") : "model." + v.model;
    const std::string texture = v.texture.empty() ? std::string("texture") : "texture." + v.texture;
    const std::string air = v.sim + ".air";
    const auto missing = [&folder, &header](const std::string& name) {
        lf_dropSection((folder / name).string() + " " + header + " does not exist");
        return false;
    };
    if (!lf_existsIcase(folder, model, true))
        return missing(model);
    // The function stops at the first missing item, so the order decides which one is reported.
    if (ivao) {
        if (!lf_existsIcase(folder, air, false))
            return missing(air);
        if (!lf_existsIcase(folder, texture, true))
            return missing(texture);
        return true;
    }
    if (!lf_existsIcase(folder, texture, true))
        return missing(texture);
    if (!lf_existsIcase(folder, air, false))
        return missing(air);
    return true;
}

std::optional<LiveryData> lf_makeLivery(int priority, const std::string& airline, const std::string& type, bool cargo,
                                        const std::string& title, const std::string& registration)
{
    {
        // Many tasks share the titles. The insert tests and claims the title in one step under the
        // lock; a separate look-up would let two tasks accept the same one. The first task to
        // arrive keeps it, whatever the priorities, and the lock is released before the record is
        // built.
        const std::lock_guard<std::mutex> lock(g_livTitlesMutex);
        if (!g_livTitles.insert(title).second)
            return std::nullopt;
    }
    return LiveryData(airline, type, title, registration, priority, cargo);
}

LiveryList lf_procesFltSimSection(int priority, const std::vector<std::string>& section, const std::string& type,
                                  const fs::path& file, const fs::path& folder)
{
    LiveryList result;
    try {
        const std::string& header = section.front();
        const std::string folderText = folder.string();
        SectionValues v;
        // The keys are read first because the file check builds its names from them. Both have
        // dealt with their own reporting, so the section just ends here.
        if (!lf_readSectionKeys(section, false, file, folder, v) || !lf_checkSectionFiles(v, false, folder, header))
            return result;
        if (v.title.empty()) {
            lf_dropSection(fmt::format("{} {} misses title", folderText, header));
            return result;
        }
        // Titles on the do-not-use list are left out on purpose and not reported as incomplete.
        if (lf_isDontUseTitle(v.title))
            return result;
        // The airline is set in this case, so the branches below are passed over and the livery is
        // kept without a registration.
        if (v.airline == "ZZZ")
            v.registration.clear();
        std::string airline = v.airline;
        // An airline from the parking codes wins. Failing that, the registration's dbase record
        // supplies it. If the dbase does not know the registration, a large or heavy type is
        // dropped, and a smaller one becomes private, "PVT".
        if (airline.empty() && !v.registration.empty()) {
            if (const std::optional<DbaseRecord> record = gf_dbaseRecord(v.registration)) {
                airline = record->airl;
            } else if (lf_isLargeOrHeavy(type)) {
                lf_dropSection(fmt::format("\"{}\" \"{}\" has no airline and its regcode is not in my dbase (very old liv?)",
                                           folderText, header));
                return result;
            } else {
                airline = "PVT";
            }
        } else if (airline.empty()) {
            if (lf_isLargeOrHeavy(type)) {
                lf_dropSection(fmt::format("\"{}\" \"{}\" has no airline and no regcode info", folderText, header));
                return result;
            }
            // With neither airline nor registration a smaller aircraft is still usable as private;
            // its registration is then looked for in the title.
            airline = "PVT";
            v.registration = gf_findPrivateRegcode(v.title);
        }
        const bool cargo = lf_contains(v.types, "CARGO");
        // The title is claimed only after the other tests, so a section dropped earlier does not
        // block the same title elsewhere.
        std::optional<LiveryData> livery = lf_makeLivery(priority, airline, type, cargo, v.title, v.registration);
        if (!livery)
            lf_dropSection(fmt::format("{} {} title \"{}\" already exists", folderText, header, v.title));
        else
            result.push_back(std::move(*livery));
    } catch (const std::exception& e) {
        gf_logWarning(fmt::format("exception in lf_procesFltSimSection: {}, file: {}", e.what(), file.string()));
        // The exception goes on to lf_searchLiveriesinFile, which logs it again with its own text
        // and passes it to whoever collects the task's result.
        throw;
    }
    return result;
}

LiveryList lf_searchLiveriesinFile(int priority, const fs::path& file)
{
    // Declared first, so that the early returns below and the rethrow also count the task as done.
    const ScanTaskGuard guard;
    LiveryList result;
    try {
        if (!fs::exists(file))
            return result;
        FltSimCollector collector;
        collector.priority = priority;
        collector.result = &result;
        collector.file = file;
        collector.folder = lf_cfgFolderOf(file);
        const FileEncoding encoding = gf_detectEncoding(file);
        if (encoding == FileEncoding::none_found)
            return result;
        std::vector<std::string> lines;
        // The numbering of the whole file is checked before any section is processed, so a refused
        // file neither adds liveries nor claims titles.
        if (!lf_readCfgLines(file, encoding, lines) || !lf_checkFltSimNumbers(lines, file))
            return result;
        // Needed before the sections, since each livery takes the type of its file; without a
        // valid type the whole file is given up.
        collector.type = lf_atcModelOfFile(file, lines);
        if (collector.type.empty())
            return result;
        // clear() keeps the capacity, so this one reservation serves the sections of the whole
        // file.
        collector.sectionLines.reserve(48);
        for (const std::string& line : lines)
            lf_collectFltSimLine(collector, line);
        // The last section has no header after it to trigger its processing. If another kind of
        // header has closed it, inSection is false and nothing is left to do.
        if (collector.inSection && !collector.sectionLines.empty()) {
            LiveryList last = lf_procesFltSimSection(priority, collector.sectionLines, collector.type, file,
                                                     collector.folder);
            result.merge(last);
        }
    } catch (const std::exception& e) {
        gf_logWarning(fmt::format("exception in lf_searchLiveriesinFile {}: {}", file.string(), e.what()));
        throw;
    }
    return result;
}
