/*
 * Defines the program's folder and file locations and creates folders on request. Most paths are
 * relative, so they resolve against the working directory at the moment of use. The program data
 * folder and the parameters path instead derive from the platform's application data folder and
 * can be moved together later. The start-up list gives folders in an order that suits the creation
 * function, which makes one level at a time.
 */
#include "foundation/folders.h"

#include <system_error>

#include "platform/system/system.h"

const FsPath g_docsFolder = "docs";
const FsPath g_inputFolder = "input";
const FsPath g_myRegcodesFolder = FsPath("input") / "my_regcodes";
const FsPath g_aigRegcodesFile = FsPath("input") / "AIG-regcodes.xml";
const std::string g_airportsXmlName = "airports_p3d.xml";
const FsPath g_airportsFolder = "airports";
const FsPath g_learnedFolder = FsPath("airports") / "learned";
const FsPath g_learnedStockFolder = FsPath("airports") / "learned" / "stock";
const FsPath g_learnedSimaddonFolder = FsPath("airports") / "learned" / "simaddon";
const FsPath g_learnedThirdpartyFolder = FsPath("airports") / "learned" / "thirdparty";
const FsPath g_myOrbxFolder = FsPath("airports") / "my_ORBX";
const FsPath g_myThirdpartyFolder = FsPath("airports") / "my_thirdparty";
const FsPath g_myParkAirportsFile = FsPath("airports") / "my_park_airports.txt";
const FsPath g_outputFolder = "output";
const FsPath g_infoFolder = FsPath("output") / "info";
const FsPath g_errorsFolder = FsPath("output") / "errors";
const FsPath g_liveriesScannedFile = FsPath("output") / "LiveriesScanned.xml";
const FsPath g_tbloFolder = "TBLO";
const FsPath g_airportsScanLogFile = FsPath("output") / "info" / "AirportsScanLog.txt";

const FsPath g_aircraftCfgWithNoFltsimSectionFile = FsPath("output") / "info" / "AircraftCfgWithNoFltsimSection.txt";
const FsPath g_airlineModelConversionsFile = FsPath("output") / "info" / "AirlineModelConversions.txt";
const FsPath g_liveriesSkippedOnPriorityFile = FsPath("output") / "info" / "LiveriesSkippedOnPriority.txt";
const FsPath g_offlineRegcodesFile = FsPath("output") / "info" / "OfflineRegcodes.txt";
const FsPath g_inlineRegcodesFile = FsPath("output") / "errors" / "InlineRegcodes.txt";
const FsPath g_invalidAirlineCodesFile = FsPath("output") / "errors" / "InvalidAirlineCodes.txt";
const FsPath g_invalidAircraftCodesFile = FsPath("output") / "errors" / "InvalidAircraftCodes.txt";
const FsPath g_fixesFile = FsPath("output") / "errors" / "Fixes.txt";
const FsPath g_invalidAircraftCfgFilesFile = FsPath("output") / "errors" / "InvalidAircraftCfgFiles.txt";
const FsPath g_incompleteFltsimSectionsFile = FsPath("output") / "errors" / "IncompleFltsimSections.txt";

namespace {

// With no application data folder known, the result is a relative path under the working
// directory.
FsPath lf_programDataFolderIn(const FsPath& appData) { return appData.empty() ? FsPath("TVNK_P3D") : appData / "TVNK_P3D"; }

} // namespace

FsPath g_programDataFolder = lf_programDataFolderIn(platform::appDataFolder());
// Must stay below g_programDataFolder: globals in one source file are initialised in order of
// definition, and this one reads the other.
std::string g_parametersPath = (g_programDataFolder / "parameters.xml").string();

FsPath g_stockAirportsPath;

FsPath gf_appDataFolder()
{
    return platform::appDataFolder();
}

void gf_setProgramDataFolder(const FsPath& appDataFolder)
{
    g_programDataFolder = lf_programDataFolderIn(appDataFolder);
    // The parameters path is a separate string, not a view of the folder, so it has to be rebuilt
    // whenever the folder changes.
    g_parametersPath = (g_programDataFolder / "parameters.xml").string();
}

const std::vector<FsPath>& gf_startUpFolders()
{
    // Parents stand before their children, for example output before output/info, because
    // create_directory fails when the parent is missing. The list is built on the first call and
    // keeps copies of the paths.
    static const std::vector<FsPath> folders = {
        g_outputFolder,  g_infoFolder,         g_errorsFolder,           g_airportsFolder,
        g_learnedFolder, g_learnedStockFolder, g_learnedSimaddonFolder,  g_learnedThirdpartyFolder,
        g_myOrbxFolder,  g_myThirdpartyFolder, g_myRegcodesFolder,
    };
    return folders;
}

void gf_makeFolder(const FsPath& folder, bool unlessFolder)
{
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(folder, ec);
    // A missing path may also be reported through ec. That is the normal case before creation, so
    // only other errors throw.
    if (ec && ec != std::errc::no_such_file_or_directory)
        throw std::filesystem::filesystem_error(unlessFolder ? "status" : "exists", folder, ec);
    // With unlessFolder set, only a folder counts as present, and a plain file of that name goes
    // on to the create step. Without it, anything at the path ends the call.
    const bool present = unlessFolder ? std::filesystem::is_directory(status) : std::filesystem::exists(status);
    if (present)
        return;
    // create_directory returns false without an error if the folder has appeared since the check,
    // so that case counts as success.
    if (!std::filesystem::create_directory(folder, ec) && ec)
        throw std::filesystem::filesystem_error("create_directory", folder, ec);
}
