#pragma once
// Decoding of the airports of one BGL scenery file into stand lists. A scan task reads the whole
// file into little-endian 32-bit words, walks the airport records of its airport sections and
// hands each airport with a valid ICAO code to a sink: first to link it to the archive, then,
// with its decoded stands, to decide on and write its stand file. Every word read is
// bounds-checked (std::out_of_range ends the file's decoding). Everything decoded belongs to the
// calling task; only the sink, the scan log and Log.txt are shared.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/geometry.h"
#include "parking/apf.h"
#include "scenery/stand_naming.h"

// Where decoded airports go. The scan's own sink links and generates stand files; benchmarks
// and the fuzz target count.
class AirportSink {
public:
    virtual ~AirportSink() = default;
    // Before the subrecords: sets BGLpath and publisher, gives the archived stand count.
    virtual bool link(AirportFile& airport, int& archivedCount, const std::filesystem::path& bglPath) = 0;
    // After the subrecords, with the number of helipad stands.
    virtual void finish(AirportFile& airport, bool linked, int archivedCount, int helipads) = 0;
};

// The words of a file, every read checked.
class BglWords {
public:
    explicit BglWords(std::vector<std::uint32_t> words) : m_words(std::move(words)) {}
    std::uint32_t operator[](std::size_t i) const { return m_words.at(i); }
    std::size_t size() const { return m_words.size(); }
    // Byte i of the file (little-endian within the words).
    unsigned char byte(std::size_t i) const { return static_cast<unsigned char>(m_words.at(i / 4) >> (8 * (i % 4))); }
    // The u32 starting at word i's upper half: a record's size field.
    std::uint32_t sizeAt(std::size_t i) const { return ((*this)[i] >> 16) | ((*this)[i + 1] << 16); }

private:
    std::vector<std::uint32_t> m_words;
};

// The state of one airport while its record is decoded.
struct BglAirportState {
    AirportFile airport;
    StandNameSet parkingNames;
    bool duplicate = false;
    std::vector<LatLon> helipads;
    int helipadCounter = 1;
};

// The file as words, the last completed with zero bytes; false when it cannot be read.
bool gf_readBglWords(const std::filesystem::path& path, std::vector<std::uint32_t>& words);
std::vector<std::uint32_t> gf_bytesToWords(const std::string& bytes);

// Pre-test of the folder search: an airport section in the section table.
bool lf_hasAirportSection(const std::filesystem::path& path);
bool lf_hasAirportSectionBytes(const std::string& head, std::uint64_t fileLength);

// One scan task: decodes the file into the sink; lowers g_scanTaskCount whatever happens and
// rethrows a failure after its warning. The one-argument form uses the scan's sink.
void lf_toParkingPositions(const std::filesystem::path& path, AirportSink& sink);
void lf_toParkingPositions(const std::filesystem::path& path);

// The decoding of a file already in words (no counter, no warning); throws std::out_of_range.
void lf_decodeBglWords(const BglWords& words, const std::filesystem::path& path, AirportSink& sink);

std::string lf_decodeIdentifierOrRegionCode(std::uint32_t packed, bool& valid);
void lf_decodeAirportRecord(std::size_t d, const BglWords& words, std::size_t nWords, bool later,
                            std::size_t lengthWords, const std::string& icao, const std::filesystem::path& path,
                            AirportSink& sink);
std::string lf_decodeAirportNAME(const BglWords& words, std::size_t e, std::size_t nWords);
void lf_decodeHelipad(std::size_t e, const BglWords& words, BglAirportState& state);
void lf_decodeTaxiwayParking(std::size_t e, const BglWords& words, BglAirportState& state, bool later,
                             const std::string& bglPath);

// Packed coordinates in degrees.
double gf_bglLatitude(std::uint32_t v);
double gf_bglLongitude(std::uint32_t v);
// Millimetres to whole feet; outside -20..10000 ft gives 0.
int gf_bglAltitudeFeet(std::int32_t millimetres);
