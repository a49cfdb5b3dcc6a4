// Add-on scenery folders from scenery.cfg, scenery_add-ons.xml or the afolder settings.

#include "scenery/scenery_folders.h"

#include <fmt/format.h>

#include "foundation/config_lines.h"
#include "foundation/errors.h"
#include "foundation/folders.h"
#include "foundation/paths.h"
#include "foundation/settings_catalogue.h"
#include "foundation/strings.h"
#include "foundation/text_file.h"
#include "platform/system/system.h"
#include "scenery/folder_search.h"
#include "scenery/scan_log.h"
#include "simlink/sim_detect.h"

namespace fs = std::filesystem;

namespace {

// Gathers the folders to scan from the library files or the settings, each reader appending to the
// caller's list. For scenery.cfg, lines are buffered per area and judged only once the area is
// complete: an inactive area is dropped whole, and in an active one the local path is extracted,
// made absolute and tested against the stock folder. The other two sources need no buffering, as
// each line or setting stands alone. A missing library file is logged and adds nothing, while a
// setting inside the stock folder throws.
bool lf_containsAny(const std::string& line, std::initializer_list<const char*> words)
{
    for (const char* w : words)
        if (line.find(w) != std::string::npos)
            return true;
    return false;
}

bool lf_insideStockScenery(const std::string& value)
{
    return gf_windowsPath(value).string().find(g_stockAirportsPath.string()) != std::string::npos;
}

// Reads the file's lines; false after the " not found!" line. Errors other than a missing file
// leave as file-system exceptions.
bool lf_readLibraryFile(const fs::path& path, std::vector<std::string>& lines)
{
    if (fs::exists(path)) {
        lines.reserve(static_cast<std::size_t>(fs::file_size(path)) + 256);
        if (gf_readExtTextFileToStringVector(path, lines))
            return true;
    }
    gf_sceneryInfo(path.string() + " not found!");
    return false;
}

} // namespace

fs::path gf_simulatorLibraryFile(const std::string& name)
{
    return platform::programDataFolder() / "Lockheed Martin" / ("Prepar3D v" + gf_simMajorVersion()) / name;
}

// A heading line both closes the area before it and opens the next, so the last area of the file
// is left in area.lines for the caller to process. Lines before the first heading are ignored.
void lf_collectAreaLine(const std::string& line, SceneryArea& area, std::vector<std::string>& folders)
{
    if (lf_containsAny(line, {"Area", "AREA", "area"})) {
        area.inArea = true;
        if (!area.lines.empty()) {
            lf_processAreaSection(area.lines, folders);
            area.lines.clear();
        }
        return;
    }
    // A title is left out because it could pass for a path: "Title=Local fields" holds both
    // "Local" and an equals sign.
    if (area.inArea && !lf_containsAny(line, {"Required", "REQUIRED", "Title", "TITLE", "Layer", "LAYER"}))
        area.lines.push_back(gf_trim(line));
}

void lf_processAreaSection(const std::vector<std::string>& lines, std::vector<std::string>& folders)
{
    // The whole area is checked first because its active line may follow its local line.
    bool active = false;
    for (const auto& line : lines)
        gf_checkActiveTrue(active, line);
    if (!active)
        return;
    for (const auto& line : lines)
        lf_addLocalSceneryPath(line, folders);
}

void lf_addLocalSceneryPath(const std::string& line, std::vector<std::string>& folders)
{
    if (!lf_containsAny(line, {"Local", "LOCAL", "local"}) || lf_isStockSceneryPath(line))
        return;
    const auto equals = line.find('=');
    if (equals == std::string::npos)
        return;
    std::string value = gf_trim(line.substr(equals + 1));
    // A value without a drive is taken as relative to the simulator's folder: with C:\Sim,
    // "Addons\X" becomes C:\Sim\Addons\X. The stock test below comes after this because it needs
    // the joined path.
    if (value.find(":\\") == std::string::npos)
        value = (gf_windowsPath(SIM_INSTALL_PATH.value()) / gf_windowsPath(value)).string();
    if (lf_insideStockScenery(value))
        return;
    gf_sceneryInfo("      found:" + value);
    folders.push_back(std::move(value));
}

void lf_addAddOnPath(const std::string& line, std::vector<std::string>& folders)
{
    std::string path = gf_pathElementText(line);
    if (path.empty())
        return;
    gf_sceneryInfo("found path:" + path);
    folders.push_back(std::move(path));
}

void lf_readSceneryCfg(std::vector<std::string>& folders)
{
    const fs::path path = gf_simulatorLibraryFile("scenery.cfg");
    gf_sceneryInfo(fmt::format("\nReading: {} for airport add-ons ...", path.string()));
    // The list may already hold folders from another source, so the count is a difference: 3
    // before and 5 after logs 2.
    const std::size_t before = folders.size();
    std::vector<std::string> lines;
    if (lf_readLibraryFile(path, lines)) {
        SceneryArea area;
        for (const auto& line : lines)
            lf_collectAreaLine(line, area, folders);
        if (area.inArea)
            lf_processAreaSection(area.lines, folders);
    }
    gf_sceneryInfo(fmt::format("{} scenery add-on paths found\n", folders.size() - before));
}

void lf_readSceneryAddOnsXml(std::vector<std::string>& folders)
{
    const fs::path path = gf_simulatorLibraryFile("scenery_add-ons.xml");
    gf_sceneryInfo(fmt::format("\nReading {} for add-on airport ...", path.string()));
    const std::size_t before = folders.size();
    std::vector<std::string> lines;
    if (lf_readLibraryFile(path, lines))
        for (const auto& line : lines)
            lf_addAddOnPath(line, folders);
    gf_sceneryInfo(fmt::format("{} scenery add-on paths found\n", folders.size() - before));
}

// The array reference fixes the number of settings at ten at compile time. Empty ones are skipped,
// so gaps between them do no harm.
void lf_collectAfolderPaths(StringParam* const (&settings)[10], std::vector<std::string>& folders)
{
    for (StringParam* setting : settings) {
        std::string value = setting->value();
        if (value.empty())
            continue;
        if (lf_insideStockScenery(value))
            throw zor::UserErrorException(
                42, fmt::format("parameter {} points to stock airports instead of add-on airports!", setting->name));
        folders.push_back(std::move(value));
    }
}
