// Reading the registration-code sources: the user's text files and AIG-regcodes.xml, and the
// don't-use titles they name.

#include <fmt/format.h>
#include <pugixml.hpp>

#include "foundation/folders.h"
#include "foundation/log.h"
#include "foundation/strings.h"
#include "foundation/text_file.h"
#include "liveries/livery_log.h"
#include "liveries/regcodes.h"
#include "liveries/scan_lists.h"
#include "refdata/scrambling.h"

namespace fs = std::filesystem;

// Turns the user's text files and the AIG file into one common form, a list of RegcodeEntry. Text
// lines go through lf_readRegcodeFolder and lf_readRegcodeLine, XML elements through
// lf_readAigRegcodes. The two don't-use readers call the same functions but keep just the titles
// without codes, appending them to g_dontUseTitles. Problems with single lines or codes go to the
// log and reading continues. This list collects the messages meant for the result file and is
// shared with the code that applies the entries.
std::vector<std::string> g_offlineRegcodeLines;

namespace {

std::string lf_liveriesRead(std::size_t n) { return fmt::format("{} liverie{} read", n, n == 1 ? "" : "s"); }

bool lf_isTxtFile(const fs::path& file)
{
    return gf_equalsUpperCased(".TXT", file.extension().string());
}

// Appends the titles without codes to g_dontUseTitles; their number.
std::size_t lf_takeDontUseTitles(const RegcodeEntries& entries)
{
    std::size_t added = 0;
    for (const RegcodeEntry& entry : entries)
        if (entry.regs.empty()) {
            // Repeated titles are appended and counted again; the lookup built from this list
            // holds each one once.
            g_dontUseTitles.push_back(entry.title);
            ++added;
        }
    return added;
}

} // namespace

// Sets ok to false on a bad length but never back to true, so one flag can cover many lines and
// files. The codes "AB", "D-ABCD" and "N123" give "D-ABCD,N123," and clear ok, because "AB" has
// only two characters.
std::string lf_joinRegcodes(const std::list<std::string>& regs, const fs::path& file, bool& ok)
{
    std::string joined;
    for (const std::string& reg : regs) {
        if (reg.size() >= 3 && reg.size() <= 12) {
            joined += reg;
            joined += ',';
        } else {
            gf_logWarning(fmt::format("wrong regcode length \"{}\" in {}", reg, file.string()));
            ok = false;
        }
    }
    return joined;
}

void lf_readRegcodeLine(const fs::path& file, RegcodeEntries& entries, bool& ok, const std::string& line)
{
    if (line.empty())
        return;
    const std::vector<std::string> fields = gf_splitSemicolon(line);
    if (fields.size() == 1) {
        // A title alone is an entry without codes: lf_takeDontUseTitles picks it up, while
        // lf_applyRegcodeEntries finds no code in it to add.
        if (!fields[0].empty())
            entries.push_back({fields[0], {}, false});
        return;
    }
    if (fields.size() != 2 && fields.size() != 3) {
        gf_logWarning(fmt::format("{}: wrong format \"{}\"", file.string(), line));
        ok = false;
        return;
    }
    std::list<std::string> regs = gf_splitCommaSortedUnique(fields[1]);
    // A title followed by an empty code field is ignored without an error. It must not become an
    // entry, since empty regs would mark it as a don't-use title.
    if (regs.empty())
        return;
    if (regs.size() == 1) {
        if (fields[1].size() > 12) {
            gf_logWarning(fmt::format("wrong regcode length \"{}\" in {}", fields[1], file.string()));
            ok = false;
            return;
        }
        // A title with exactly one code is marked special without needing a "#".
        entries.push_back({fields[0], std::move(regs), true});
        return;
    }
    // With several codes the mark needs a third field of exactly "#"; other text there is neither
    // special nor an error.
    const bool special = fields.size() == 3 && fields[2] == "#";
    std::string joined = lf_joinRegcodes(regs, file, ok);
    // Empty when no code had a valid length; ok is already cleared then. Returning here also
    // protects pop_back, which must not be called on an empty string.
    if (joined.empty()) {
        gf_logWarning(fmt::format("{} ; regs empty? ", file.string()));
        return;
    }
    // Drops the comma after the last code before the text is split again.
    joined.pop_back();
    entries.push_back({fields[0], gf_splitCommaSortedUnique(joined), special});
}

bool lf_readRegcodeFolder(const fs::path& folder, RegcodeEntries& entries)
{
    bool ok = true;
    // The iterator throws when the folder is missing or cannot be read, and the catch turns that
    // into false. Entries gathered up to then stay in the list, and both callers go on to use
    // them.
    try {
        // The order of a directory_iterator is unspecified, so when two files give the same code
        // to different titles, their names do not decide which one is applied last.
        for (const fs::directory_entry& item : fs::directory_iterator(folder)) {
            if (!item.is_regular_file() || !lf_isTxtFile(item.path()))
                continue;
            lf_logInfo(fmt::format("Processing regcodes file \"{}\"", item.path().string()));
            TextFile text(item.path());
            if (std::vector<std::string>* lines = text.readLines(512))
                for (const std::string& line : *lines)
                    lf_readRegcodeLine(item.path(), entries, ok, line);
        }
        lf_logInfo(lf_liveriesRead(entries.size()));
    } catch (const std::exception& e) {
        gf_logWarning(fmt::format("Error in reading regcode file {}, what: {}", folder.string(), e.what()));
        return false;
    }
    return ok;
}

bool lf_readAigRegcodes(const fs::path& file, RegcodeEntries& entries)
{
    lf_logInfo("Reading " + file.string());
    pugi::xml_document document;
    if (!document.load_file(file.c_str())) {
        gf_logWarning(fmt::format("Failed to load {}", file.string()));
        return false;
    }
    // If the element is missing, pugixml returns a null node without children, and the result is
    // true with no entries added.
    const pugi::xml_node top = document.child("AIG-regcodes");
    for (const pugi::xml_node livery : top.children("livery")) {
        std::string title = gf_attributeString(livery, "title");
        if (title.empty())
            continue;
        // title is moved from here, so the warning below has to use entry.title.
        RegcodeEntry entry{std::move(title), {}, gf_attributeBool(livery, "special")};
        // Sorting and the removal of duplicates work on the stored, still scrambled text.
        for (const std::string& stored : gf_splitCommaSortedUnique(gf_attributeString(livery, "reg"))) {
            try {
                entry.regs.push_back(gf_decryptRegcode(stored));
            } catch (const std::out_of_range&) {
                // Longer than the unscrambling takes: this code only, the entry's others stay.
                gf_logWarning(fmt::format("regcode {} of \"{}\" skipped: too long", stored, entry.title));
            }
        }
        entries.push_back(std::move(entry));
    }
    gf_keepPreviousCopies(file);
    lf_logInfo(lf_liveriesRead(entries.size()));
    return true;
}

void lf_readAigDontUseTitles(const fs::path& file)
{
    RegcodeEntries entries;
    // After a failed load entries is empty, so the steps below report zero titles.
    if (!lf_readAigRegcodes(file, entries))
        g_offlineRegcodeLines.push_back(
            fmt::format("There were errors in processing the file \"{}\", see the Log.txt", file.string()));
    const std::size_t added = lf_takeDontUseTitles(entries);
    lf_logInfo(fmt::format("{} don't use title{} read", added, added == 1 ? "" : "s"));
}

void lf_readFolderDontUseTitles()
{
    RegcodeEntries entries;
    if (!lf_readRegcodeFolder(g_myRegcodesFolder, entries))
        g_offlineRegcodeLines.push_back(
            fmt::format("There were errors in processing the regcode files in folder \"{}\", see the Log.txt",
                        g_myRegcodesFolder.string()));
    // Titles from readable lines count even when other lines of the folder were reported as wrong.
    const std::size_t added = lf_takeDontUseTitles(entries);
    lf_logInfo(fmt::format("{} don't use title{} read from files in {}", added, added == 1 ? "" : "s",
                           g_myRegcodesFolder.string()));
}
