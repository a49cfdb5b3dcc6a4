#pragma once
// The folders and file names the program uses in more than one place. Working-folder paths are
// relative to the working folder (the program's own folder). They are fixed at start.
#include <filesystem>
#include <string>
#include <vector>

using FsPath = std::filesystem::path;

extern const FsPath g_docsFolder;               // docs (must exist)
extern const FsPath g_inputFolder;              // input (must exist)
extern const FsPath g_myRegcodesFolder;         // input/my_regcodes
extern const FsPath g_aigRegcodesFile;          // input/AIG-regcodes.xml
extern const std::string g_airportsXmlName;     // airports_p3d.xml (in input)
extern const FsPath g_airportsFolder;           // airports
extern const FsPath g_learnedFolder;            // airports/learned
extern const FsPath g_learnedStockFolder;       // airports/learned/stock
extern const FsPath g_learnedSimaddonFolder;    // airports/learned/simaddon
extern const FsPath g_learnedThirdpartyFolder;  // airports/learned/thirdparty
extern const FsPath g_myOrbxFolder;             // airports/my_ORBX
extern const FsPath g_myThirdpartyFolder;       // airports/my_thirdparty
extern const FsPath g_myParkAirportsFile;       // airports/my_park_airports.txt
extern const FsPath g_outputFolder;             // output
extern const FsPath g_infoFolder;               // output/info
extern const FsPath g_errorsFolder;             // output/errors
extern const FsPath g_liveriesScannedFile;      // output/LiveriesScanned.xml
extern const FsPath g_tbloFolder;               // TBLO
extern const FsPath g_airportsScanLogFile;      // output/info/AirportsScanLog.txt

// Report files of the livery scan.
extern const FsPath g_aircraftCfgWithNoFltsimSectionFile; // output/info/AircraftCfgWithNoFltsimSection.txt
extern const FsPath g_airlineModelConversionsFile;        // output/info/AirlineModelConversions.txt
extern const FsPath g_liveriesSkippedOnPriorityFile;      // output/info/LiveriesSkippedOnPriority.txt
extern const FsPath g_offlineRegcodesFile;                // output/info/OfflineRegcodes.txt
extern const FsPath g_inlineRegcodesFile;                 // output/errors/InlineRegcodes.txt
extern const FsPath g_invalidAirlineCodesFile;            // output/errors/InvalidAirlineCodes.txt
extern const FsPath g_invalidAircraftCodesFile;           // output/errors/InvalidAircraftCodes.txt
extern const FsPath g_fixesFile;                          // output/errors/Fixes.txt
extern const FsPath g_invalidAircraftCfgFilesFile;        // output/errors/InvalidAircraftCfgFiles.txt
extern const FsPath g_incompleteFltsimSectionsFile;       // output/errors/IncompleFltsimSections.txt

// The program's data folder, <application data>/TVNK_P3D, and parameters.xml in it. Made at
// static initialisation from the platform's application-data folder; the relative TVNK_P3D when
// there is none. Set only before other threads run.
extern FsPath g_programDataFolder;
extern std::string g_parametersPath;

// Rebuilds both from an application-data folder (empty: the relative TVNK_P3D). The application
// run calls it with its own folder query; tests call it with a temporary folder.
void gf_setProgramDataFolder(const FsPath& appDataFolder);

// The user's application-data folder, asked of the system at every call; empty when it cannot be
// found.
FsPath gf_appDataFolder();

// SIM_INSTALL_PATH \ "Scenery": the simulator's own airports, never scanned. Set by the start-up
// before the scans run, emptied by the restart's reset.
extern FsPath g_stockAirportsPath;

// The folders the start-up makes when missing, in the order it makes them.
const std::vector<FsPath>& gf_startUpFolders();

// Makes the folder unless something of that name exists (with unlessFolder: unless a folder
// does). Throws std::filesystem::filesystem_error when it cannot be looked at or made.
void gf_makeFolder(const FsPath& folder, bool unlessFolder = false);
