// Reading add-ons.cfg, the packages' add-on.xml files and simobjects.cfg for livery folders.
// None of them is parsed as an INI file: each line is tested for a fixed set of spellings.

#include "liveries/ai_packages.h"

#include <array>
#include <string_view>
#include <system_error>

#include <fmt/format.h>

#include "foundation/config_lines.h"
#include "foundation/folders.h"
#include "foundation/paths.h"
#include "foundation/settings_catalogue.h"
#include "foundation/strings.h"
#include "foundation/text_file.h"
#include "liveries/livery_log.h"
#include "platform/system/system.h"
#include "simlink/sim_detect.h"

namespace fs = std::filesystem;

namespace {

// Entries of simobjects.cfg below SimObjects that name one of these are the simulator's own and
// are skipped. The match is case-sensitive and may fall anywhere in the line.
constexpr std::array<std::string_view, 10> k_stockSimObjectsCategories = {
    "Airplanes", "Avatars", "Rotorcraft", "GroundVehicles", "Boats",
    "Animals",   "Misc",    "Submersible", "Weapons",       "Countermeasures"};

bool lf_has(const std::string& line, std::string_view text) { return line.find(text) != std::string::npos; }

bool lf_hasPath(const std::string& line) { return lf_has(line, "Path") || lf_has(line, "PATH") || lf_has(line, "path"); }

// The text after the first "="; "" when there is none.
std::string lf_afterEquals(const std::string& line)
{
    const std::size_t equals = line.find('=');
    return equals == std::string::npos ? std::string() : line.substr(equals + 1);
}

fs::path lf_simConfigPath(const fs::path& base, const char* name)
{
    return base / "Lockheed Martin" / ("Prepar3D v" + gf_simMajorVersion()) / name;
}

// The file's lines, reserved for an estimate of their number (one string per byte would cost
// far more than the file); false when it cannot be read, also when the name is a folder's.
bool lf_readConfigLines(const fs::path& file, std::vector<std::string>& lines)
{
    // The error_code form reports a missing file or a folder as an error instead of throwing,
    // which becomes the false result.
    std::error_code error;
    const std::uintmax_t size = fs::file_size(file, error);
    if (error)
        return false;
    // Assumes about 16 bytes a line, with 256 to spare: a file of 16,000 bytes reserves 1,256
    // strings. A wrong guess costs only memory or a reallocation.
    lines.reserve(static_cast<std::size_t>(size / 16) + 256);
    return gf_readExtTextFileToStringVector(file, lines);
}

// The lines of the section being collected.
struct SectionCollector {
    // Set by the first header and not reset in this file, so lines ahead of the first header are
    // ignored.
    bool inSection = false;
    std::vector<std::string> lines;
};

// The active line may come after the path line, which is why a section is buffered and judged as a
// whole. Without a line that turns the flag on, the section counts as inactive.
bool lf_isActive(const std::vector<std::string>& lines)
{
    bool active = false;
    for (const std::string& line : lines)
        gf_checkActiveTrue(active, line);
    return active;
}

void lf_addPackagePath(std::vector<std::string>& packages, const std::string& line)
{
    // Without "=" the value would be "" and an empty package path would be stored.
    if (!lf_hasPath(line) || line.find('=') == std::string::npos)
        return;
    const std::string value = lf_afterEquals(line);
    lf_logInfo("path found:" + value);
    packages.push_back(gf_trim(value));
}

// The lines are cleared for an inactive section too; otherwise its paths would be judged together
// with those of the next section.
void lf_closePackageSection(std::vector<std::string>& lines, std::vector<std::string>& packages)
{
    if (lf_isActive(lines))
        for (const std::string& line : lines)
            lf_addPackagePath(packages, line);
    lines.clear();
}

// A section is evaluated only when the next header arrives, and the header itself is not stored.
// With [Package.0], a path line, an active line and [Package.1], the second header closes package
// 0. The last section has no such header, so lf_readAddOnsCfg closes it after the loop.
void lf_collectPackageLine(SectionCollector& collector, std::vector<std::string>& packages, const std::string& line)
{
    if (lf_has(line, "Package") || lf_has(line, "PACKAGE")) {
        collector.inSection = true;
        if (!collector.lines.empty())
            lf_closePackageSection(collector.lines, packages);
    } else if (collector.inSection && !lf_has(line, "Required") && !lf_has(line, "REQUIRED")) {
        collector.lines.push_back(line);
    }
}

// Two-step reading: a line naming SimObjects sets component, and the line straight after it is
// taken as the path. The flag is tested first because the path line often contains SimObjects
// itself; the other way round it would be read as a new component and its folder lost. The flag
// falls after that one line, whether or not it gave a path.
void lf_takeSimObjectsPath(bool& component, std::vector<std::string>& folders, const std::string& line)
{
    if (component) {
        component = false;
        const std::string path = gf_pathElementText(line);
        // Packages whose path contains one of these two names are left out of the livery folders.
        if (!path.empty() && !lf_has(path, "Lights Reborn") && !lf_has(path, "Aerosoft Geneva Professional")) {
            lf_logInfo("      Simobjects found:" + path);
            folders.push_back(path);
        }
    } else if (lf_has(line, "SimObjects") || lf_has(line, "SIMOBJECTS") || lf_has(line, "Simobjects") ||
               lf_has(line, "simobjects")) {
        component = true;
    }
}

// add-on.xml of the package, found whatever the case of its name.
void lf_exploreAddOnXml(const std::string& package, std::vector<std::string>& folders)
{
    const fs::path folder = gf_windowsPath(package);
    fs::path manifest = folder / "add-on.xml";
    // The folder is searched only when the exact spelling is absent. A package without any
    // manifest is passed over without a log line, while one that cannot be read is logged.
    if (!fs::exists(manifest)) {
        const std::optional<fs::path> found = gf_findIcase(folder, "add-on.xml");
        if (!found)
            return;
        manifest = *found;
    }
    lf_logInfo(fmt::format("   exploring {}", manifest.string()));
    std::vector<std::string> lines;
    if (!lf_readConfigLines(manifest, lines)) {
        lf_logInfo(manifest.string() + " not found!");
        return;
    }
    // Starts afresh for each manifest, so a SimObjects line at the end of one file cannot claim
    // the first line of the next.
    bool component = false;
    for (const std::string& line : lines)
        lf_takeSimObjectsPath(component, folders, line);
}

// Handles three cases. "Path=D:\AI" has no SimObjects in it and is stored as it stands;
// "Path=SimObjects\Airplanes" names a stock category and is skipped; "Path=SimObjects\MyTraffic"
// is joined to the simulator's install folder.
void lf_addSimObjectsEntryPath(std::vector<std::string>& folders, const std::string& line)
{
    if (!lf_hasPath(line))
        return;
    if (!lf_has(line, "SimObjects")) {
        folders.push_back(gf_trim(lf_afterEquals(line)));
        return;
    }
    for (std::string_view category : k_stockSimObjectsCategories)
        if (lf_has(line, category))
            return;
    // With operator/ an absolute right side replaces the left one, so an entry that gives a full
    // path is not put below the install folder.
    const fs::path joined = gf_windowsPath(SIM_INSTALL_PATH.value()) / gf_windowsPath(gf_trim(lf_afterEquals(line)));
    folders.push_back(joined.string());
}

// Same scheme as lf_closePackageSection, but the paths go straight to the livery folders, with no
// manifest in between.
void lf_closeEntrySection(std::vector<std::string>& lines, std::vector<std::string>& folders)
{
    if (lf_isActive(lines))
        for (const std::string& line : lines)
            lf_addSimObjectsEntryPath(folders, line);
    lines.clear();
}

void lf_collectEntryLine(SectionCollector& collector, std::vector<std::string>& folders, const std::string& line)
{
    if (lf_has(line, "Entry") || lf_has(line, "ENTRY")) {
        collector.inSection = true;
        // Title text is free, so it is kept from the buffer: a title containing a word such as
        // "path" would otherwise pass the path test and be stored as a folder.
        if (!collector.lines.empty())
            lf_closeEntrySection(collector.lines, folders);
    } else if (collector.inSection && !lf_has(line, "Title") && !lf_has(line, "Required")) {
        collector.lines.push_back(line);
    }
}

// A configuration file found whatever the case of its name and folders.
std::optional<fs::path> lf_findConfigFile(const fs::path& file)
{
    // The cheap exact test comes first. The fallback starts at the root, so that a folder above
    // the file may differ in case as well.
    if (fs::exists(file))
        return file;
    return gf_resolveIcase(file.root_path(), file.relative_path());
}

} // namespace

fs::path lf_addOnsCfgPath() { return lf_simConfigPath(gf_appDataFolder(), "add-ons.cfg"); }

fs::path lf_simObjectsCfgPath() { return lf_simConfigPath(platform::programDataFolder(), "simobjects.cfg"); }

void lf_readAddOnsCfg(std::vector<std::string>& folders)
{
    const fs::path file = lf_addOnsCfgPath();
    lf_logInfo(fmt::format("\nReading {} for AI add-on packages...", file.string()));
    // The list may already hold folders, so the count logged at the end is taken as a difference
    // from this size.
    const std::size_t before = folders.size();
    std::vector<std::string> lines;
    const std::optional<fs::path> found = lf_findConfigFile(file);
    if (!found || !lf_readConfigLines(*found, lines)) {
        lf_logInfo(file.string() + " not found!");
    } else {
        SectionCollector collector;
        std::vector<std::string> packages;
        for (const std::string& line : lines)
            lf_collectPackageLine(collector, packages, line);
        // Closes the last section, which no further header has closed.
        if (collector.inSection)
            lf_closePackageSection(collector.lines, packages);
        // The manifests are opened only after the whole cfg has been read, in the order of its
        // active packages.
        for (const std::string& package : packages)
            lf_exploreAddOnXml(package, folders);
    }
    const std::size_t n = folders.size() - before;
    lf_logInfo(fmt::format("{} AI add-on package{} found", n, n == 1 ? "" : "s"));
}

void lf_readSimObjectsCfg(std::vector<std::string>& folders)
{
    const fs::path file = lf_simObjectsCfgPath();
    const std::optional<fs::path> found = lf_findConfigFile(file);
    // A missing simobjects.cfg ends the step without a log line, unlike a missing add-ons.cfg.
    if (!found)
        return;
    lf_logInfo(fmt::format("\nReading {} for AI add-on packages...", file.string()));
    const std::size_t before = folders.size();
    std::vector<std::string> lines;
    if (!lf_readConfigLines(*found, lines)) {
        lf_logInfo(file.string() + " not found!");
    } else {
        SectionCollector collector;
        for (const std::string& line : lines)
            lf_collectEntryLine(collector, folders, line);
        // As with the packages, the final entry is still waiting in the collector here.
        if (collector.inSection)
            lf_closeEntrySection(collector.lines, folders);
    }
    lf_logInfo(fmt::format("{} AI add-on packages found", folders.size() - before));
}
