#pragma once
// Names of the parking stands decoded from scenery files: the prefix of a name code, the unique
// name of one parking entry within its airport, and the renaming of the groups of repeated
// names so that the largest stand of a group carries the plain name. Pure per-airport work;
// any thread (one airport belongs to one task).
#include <optional>
#include <unordered_set>
#include <string>
#include <vector>

struct AirportFile;
struct Parkpos;

// The prefix of a 6-bit name code (10 -> "g", 0 and 11 -> "", 12.. -> one character).
std::string lf_parkingNamePrefix(unsigned code);

// The name for a parking entry with this base name: the base, else the base with the first free
// suffix "a".."f" (which sets duplicate), else none after the scan-log warning.
std::optional<std::string> lf_uniqueParkingName(const std::string& base, std::unordered_set<std::string>& taken,
                                                bool& duplicate, const std::string& bglPath);

// One member of a group being renamed.
struct DuplicateStandEntry {
    std::string newName;
    std::string tempName;
    double radiusMetres = 0;
};

// When the stand's id is the base or the base with a suffix letter, clears its mark, gives it the
// next temporary name and appends its group entry; true when it joined.
bool lf_collectDuplicateStand(Parkpos& stand, const std::string& base, std::vector<DuplicateStandEntry>& group);

// Renames every group of the airport's marked stands by size; count and order of stands stay.
void lf_resolveDuplicateStandNames(AirportFile& airport);
