// Applying the registration codes: the in-line codes of the scanned liveries, then
// AIG-regcodes.xml, then the user's files, each later source overriding an earlier one.

#include <fmt/format.h>

#include "foundation/config_lines.h"
#include "foundation/folders.h"
#include "foundation/log.h"
#include "foundation/text_file.h"
#include "liveries/liveries.h"
#include "liveries/livery_index.h"
#include "liveries/livery_log.h"
#include "liveries/regcodes.h"
#include "liveries/scan_lists.h"
#include "refdata/downloads.h"
#include "shell/ui_status_lines.h"

namespace fs = std::filesystem;

namespace {

// Fills g_regcodeMap, which leads from a registration code to a livery title, one source at a
// time. Among the in-line codes the first livery to claim a code keeps it, while an entry from a
// file takes the code over from whichever title holds it. lf_checkInlineRegcodes therefore has to
// run before lf_processRegcodeFiles. Both file sources become RegcodeEntries and pass through
// lf_applyRegcodeEntries, which counts the outcome here. Their messages gather in
// g_offlineRegcodeLines until lf_processRegcodeFiles writes and clears it.
struct RegcodeCounters {
    int added = 0;
    int replaced = 0;
    int special = 0;
};

void lf_addRegcode(RegcodeCounters& counters, std::string_view title, const std::string& code)
{
    const auto found = g_regcodeMap.find(code);
    if (found != g_regcodeMap.end() && found->second != title) {
        // The message quotes the title that loses the code, so it is built before found->second is
        // overwritten.
        g_offlineRegcodeLines.push_back(
            fmt::format("   regcode {} for \"{}\", instead of the same for \"{}\"", code, title, found->second));
        found->second = title;
        ++counters.replaced;
        return;
    }
    if (found == g_regcodeMap.end())
        g_regcodeMap.emplace(code, title);
    ++counters.added;
}

} // namespace

void lf_checkInlineRegcode(std::list<std::string>& lines, const LiveryData& livery)
{
    const std::string_view title = lf_findLiveryTitle(livery.title);
    if (title.empty()) {
        lines.push_back(fmt::format("==> [{}] {} \"{}\" not available?", fmt::format("{:3} {:4}", livery.airl, livery.type),
                                    livery.atcid, livery.title));
        return;
    }
    // try_emplace leaves an existing entry alone and returns it, so the clash line can name the
    // holder. If two liveries carry the same code, the first gets it and the second yields only a
    // line.
    const auto [entry, inserted] = g_regcodeMap.try_emplace(livery.atcid, title);
    if (!inserted)
        lines.push_back(fmt::format("{} \"{}\" => already in use by \"{}\"", livery.atcid, livery.title, entry->second));
}

void lf_checkInlineRegcodes()
{
    std::list<std::string> lines;
    for (const LiveryData& livery : g_liveries)
        if (!livery.atcid.empty())
            lf_checkInlineRegcode(lines, livery);
    // With nothing to report, neither the errors folder nor the file is created.
    if (lines.empty())
        return;
    if (!fs::exists(g_errorsFolder))
        fs::create_directory(g_errorsFolder);
    if (!lf_writeLineList(lines, g_inlineRegcodesFile))
        gf_logWarning(fmt::format("could not write {}", g_inlineRegcodesFile.string()));
    lf_logInfo(fmt::format("{} in-line regcode clashes, see \"{}\"", lines.size(), g_inlineRegcodesFile.string()));
}

void lf_applyRegcodeEntries(RegcodeEntries& entries)
{
    RegcodeCounters counters;
    for (const RegcodeEntry& entry : entries) {
        // Entries whose title is not found are passed over without a message; their codes and
        // special mark have no effect.
        const std::string_view title = lf_findLiveryTitle(entry.title);
        if (title.empty())
            continue;
        for (const std::string& code : entry.regs)
            lf_addRegcode(counters, title, code);
        // Counted once per entry, however many codes it has.
        if (entry.special) {
            g_specialLiveries.push_back(title);
            ++counters.special;
        }
    }
    // The first part is present even for zero, the others only when they apply: 2 added, 1
    // replaced and 0 special give "2 new regcodes added, 1 regcode replaced".
    std::string line = fmt::format("{} new regcode{} added", counters.added, counters.added == 1 ? "" : "s");
    if (counters.replaced > 0)
        line += fmt::format(", {} regcode{} replaced", counters.replaced, counters.replaced > 1 ? "s" : "");
    if (counters.special > 0)
        line += fmt::format(", {} regcode{} defined as special", counters.special, counters.special > 1 ? "s" : "");
    g_offlineRegcodeLines.push_back(std::move(line));
    entries.clear();
}

void lf_processAigRegcodes(const fs::path& file)
{
    g_offlineRegcodeLines.push_back("Processing file " + file.string());
    RegcodeEntries entries;
    // A file that fails to load leaves entries empty, so the call below then just adds the line "0
    // new regcodes added".
    if (!lf_readAigRegcodes(file, entries))
        g_offlineRegcodeLines.push_back(
            fmt::format("There were errors in processing the AIG-regcode file \"{}\", see the Log.txt", file.string()));
    lf_applyRegcodeEntries(entries);
}

void lf_processRegcodeFolder()
{
    if (gf_countFiles(g_myRegcodesFolder) == 0)
        return;
    g_offlineRegcodeLines.push_back("Processing files in " + g_myRegcodesFolder.string());
    RegcodeEntries entries;
    // An error does not discard the rest: the lines that could be read are in entries and are
    // still applied.
    if (!lf_readRegcodeFolder(g_myRegcodesFolder, entries))
        gf_setStatus(fmt::format("There were errors in processing the regcode files in folder \"{}\", see the Log.txt",
                                 g_myRegcodesFolder.string()),
                     true);
    lf_applyRegcodeEntries(entries);
}

void lf_processRegcodeFiles()
{
    if (gf_downloadAigRegcodes(g_aigRegcodesFile)) {
        lf_processAigRegcodes(g_aigRegcodesFile);
        if (fs::exists(g_aigRegcodesFile))
            fs::remove(g_aigRegcodesFile);
    } else {
        // A failed download costs only this source; the user's folder is processed regardless.
        gf_logWarning("reading AIG-regcodes failed?");
    }
    lf_processRegcodeFolder();
    // The old result file goes first, so a run without result lines leaves no outdated one behind.
    if (fs::exists(g_offlineRegcodesFile))
        fs::remove(g_offlineRegcodesFile);
    // The don't-use readers add their error messages to the same list, so those not yet written
    // come out here too.
    if (!g_offlineRegcodeLines.empty()) {
        if (!gf_writeLinesToFile(g_offlineRegcodeLines, g_offlineRegcodesFile))
            gf_logWarning(fmt::format("could not write {}", g_offlineRegcodesFile.string()));
        lf_logInfo(fmt::format("Offline regcode files processed, results can be found in \"{}\"",
                               g_offlineRegcodesFile.string()));
        if (!g_specialLiveries.empty())
            lf_logInfo(fmt::format("{} special liveries", g_specialLiveries.size()));
    }
    g_offlineRegcodeLines.clear();
}
