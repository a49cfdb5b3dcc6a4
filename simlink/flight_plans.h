#pragma once
// AI flight-plan files: one small AceXML plan per live aircraft with a known origin
// and destination, in the orig_dest folder of the program's data folder.

#include <filesystem>

struct AcRecord;

// g_programDataFolder / "orig_dest"; set by gf_createFlightPlanFolder (defined with
// the traffic engine's containers, which join file names to it).
extern std::filesystem::path g_flightPlanFolder;

// Sets g_flightPlanFolder and makes it (and the data folder) when missing; true when
// it exists afterwards. A failing status query or creation throws filesystem_error.
bool gf_createFlightPlanFolder();
// "{}.pln" of the object id, without a folder.
std::filesystem::path gf_flightPlanFileName(int objectId);
// Writes the plan of the act's route (IFR for categories 1 to 3, else VFR); false
// when the file cannot be opened or written.
bool gf_writeFlightPlan(const std::filesystem::path& file, const AcRecord& act);
// Deletes the folder with everything in it; true when it is gone afterwards.
bool gf_removeFlightPlanFolder();
