#pragma once
// Names of the parking stands decoded from scenery files: the prefix of a name code, the set of
// names taken, the unique name of one parking entry within its airport, and the renaming of the
// groups of repeated names so that the largest stand of a group carries the plain name. Pure per-airport work;
// any thread (one airport belongs to one task).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct AirportFile;
struct Parkpos;

// The prefix of a 6-bit name code (10 -> "g", 0 and 11 -> "", 12.. -> one character).
std::string lf_parkingNamePrefix(unsigned code);
// The prefix followed by the 12-bit stand number in decimal (10 and 12 -> "g12").
std::string lf_parkingBaseName(unsigned code, unsigned number);

// The names taken by the parking entries of one airport, compared byte by byte. A parking name
// is at most 8 bytes (a prefix of up to 3, a number below 4096, a suffix letter) and holds no
// zero byte, so each is kept as the integer of its bytes in an open-addressing table: an
// airport of a thousand stands costs one allocation, not one per name.
class StandNameSet {
public:
    void reserve(std::size_t names);
    // False when the name was taken already. Throws std::length_error for an empty name or
    // one above 8 bytes.
    bool insert(std::string_view name);
    std::size_t size() const { return m_count; }

private:
    std::size_t freeOrEqualSlot(std::uint64_t key) const;

    std::vector<std::uint64_t> m_slots; // 0 marks a free slot
    std::size_t m_count = 0;
};

// The name for a parking entry with this base name: the base, else the base with the first free
// suffix "a".."f" (which sets duplicate), else none after the scan-log warning.
std::optional<std::string> lf_uniqueParkingName(std::string base, StandNameSet& taken, bool& duplicate,
                                                const std::string& bglPath);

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
