#pragma once
// Builds BGL scenery files byte by byte from the published layout (little-endian values put at
// byte offsets): file header, section table, subsection entries, airport records of both forms
// with name, helipad, taxiway-parking and foreign subrecords, and foreign records. Every offset
// and size is computed here; the knobs below break a file on purpose.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace bglw {

// Packers of the values the layout stores.
std::uint32_t packIcao(const std::string& code); // "EGLL" -> 0x01B9D120
std::uint32_t packLatitude(double degrees);
std::uint32_t packLongitude(double degrees);
std::int32_t metresToMillimetres(double metres);

struct Name {
    std::string text;                         // written unchanged, NUL padded to whole words
    std::optional<std::uint32_t> sizeOverride; // the size field only
};

struct Helipad {
    double lat = 0, lon = 0; // degrees
    float width = 20;        // metres
    float heading = 0;       // degrees
};

struct Parking {
    unsigned code = 10, type = 1, number = 1; // name code 0..63, type 0..15, number 0..4095
    float radius = 20;                        // metres
    float heading = 90;                       // degrees
    double lat = 52.3, lon = 4.76;            // degrees
    unsigned airlines = 0;                    // airline-code words after word 8
};

struct ParkingList {
    std::vector<Parking> entries;
    int countOverride = -1; // N written instead of the number of entries when 0..65535
};

// A subrecord of another kind: id, then the payload after the 6-byte head (NUL padded).
struct ForeignSub {
    std::uint16_t id = 0x0011;
    std::string payload = std::string(10, '\x5A');
};

using Subrecord = std::variant<Name, Helipad, ParkingList, ForeignSub>;

struct Airport {
    bool later = false;                      // 0x00AB form (60-byte head, 0x00AD parking)
    std::optional<std::string> icao = "EHAM"; // packed from text
    std::uint32_t rawIdent = 0;              // written when icao is empty
    std::int32_t altitudeMm = 0;
    std::vector<Subrecord> subs;
    std::optional<std::uint32_t> sizeOverride;
};

struct ForeignRecord {
    std::uint16_t id = 0x0022;
    std::string payload = std::string(14, '\x33');
    std::optional<std::uint32_t> sizeOverride;
};

using Record = std::variant<Airport, ForeignRecord>;

struct Section {
    std::uint32_t type = 3;
    std::uint32_t flags = 0; // bit 16: 20-byte subsection entries
    std::vector<Record> records;
};

struct File {
    std::vector<Section> sections;
    std::uint32_t headerSize = 0x38;
    std::optional<std::uint32_t> sectionCount; // written instead of sections.size()
    std::optional<std::size_t> truncateAt;     // bytes kept
    std::string trailing;                      // bytes appended after the records
};

// The whole file.
std::string bytes(const File& file);
void write(const std::filesystem::path& path, const File& file);

// A file of one airport section holding the given airports.
File oneSection(std::vector<Record> records);

} // namespace bglw
