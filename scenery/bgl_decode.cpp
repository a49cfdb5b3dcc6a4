// BGL airport decoding: the pre-test, the task body and the record and subrecord decoders.

#include "scenery/bgl_decode.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <fstream>

#include <fmt/format.h>

#include "foundation/log.h"
#include "foundation/strings.h"
#include "scenery/scan_log.h"
#include "scenery/stand_naming.h"

namespace fs = std::filesystem;

// Reads BGL scenery files as 32-bit words and turns their airport records into stands.
// lf_hasAirportSection is a cheap test on the header and section table alone;
// lf_toParkingPositions loads the whole file and lf_decodeBglWords walks from section to record.
// For each record with a usable ICAO code, lf_decodeAirportRecord calls the sink's link, collects
// name, helipads and parking positions in a BglAirportState, and then calls finish. Offsets in the
// file count bytes, so they are divided by 4 before they index the words.
static_assert(std::endian::native == std::endian::little, "the words are read straight from the file's bytes");

namespace {

constexpr std::uint32_t k_headerSize = 0x38;
constexpr std::size_t k_headerWords = 14;
constexpr std::uint16_t k_airportId = 0x003C;
// The later airport record has a fixed part of 15 words instead of 14 and pairs with
// k_parkingLaterId, whose entries are one word longer.
constexpr std::uint16_t k_airportLaterId = 0x00AB;
constexpr std::uint16_t k_nameId = 0x0019;
constexpr std::uint16_t k_helipadId = 0x0026;
constexpr std::uint16_t k_parkingId = 0x003D;
constexpr std::uint16_t k_parkingLaterId = 0x00AD;
constexpr double k_twoPi = 2 * k_pi;

float lf_float(std::uint32_t bits) { return std::bit_cast<float>(bits); }

// Degrees to radians; exactly 0 means "north" written as a full turn.
double lf_headingRadians(float degrees) { return degrees == 0.0f ? k_twoPi : degrees * k_pi / 180.0; }

bool lf_validPosition(const LatLon& p)
{
    return p.lat >= -90 && p.lat <= 90 && p.lon >= -180 && p.lon <= 180 && p.hasPosition();
}

} // namespace

// Counts down from the north pole in steps of 180/2^29 degrees: 0 gives 90, 268435456 the equator,
// and anything above 536870912 falls below -90 and is refused by lf_validPosition.
double gf_bglLatitude(std::uint32_t v) { return 90.0 - v * 3.3527612686157227e-07; }
// Steps of 360/(3 * 2^28) degrees eastwards from -180: 402653184 gives 0.
double gf_bglLongitude(std::uint32_t v) { return v * 4.470348358154297e-07 - 180.0; }

int gf_bglAltitudeFeet(std::int32_t millimetres)
{
    const double feet = std::round(millimetres * 3.2808399 / 1000.0);
    // 100000 mm give 328 feet; 4000000 mm would give 13123, which is out of range and becomes 0.
    return feet < -20 || feet > 10000 ? 0 : static_cast<int>(feet);
}

std::vector<std::uint32_t> gf_bytesToWords(const std::string& bytes)
{
    // Rounds up, so 5 bytes make 2 words and the missing bytes stay zero.
    std::vector<std::uint32_t> words((bytes.size() + 3) / 4, 0);
    if (!bytes.empty())
        std::memcpy(words.data(), bytes.data(), bytes.size());
    return words;
}

bool gf_readBglWords(const fs::path& path, std::vector<std::uint32_t>& words)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return false;
    const std::streamoff length = in.tellg();
    if (length < 0)
        return false;
    in.seekg(0);
    words.assign((static_cast<std::size_t>(length) + 3) / 4, 0);
    in.read(reinterpret_cast<char*>(words.data()), length);
    return static_cast<bool>(in) || in.gcount() == length;
}

bool lf_hasAirportSectionBytes(const std::string& head, std::uint64_t fileLength)
{
    if (fileLength <= 14)
        return false;
    auto word = [&](std::size_t i) {
        std::uint32_t w = 0;
        if (4 * i < head.size())
            std::memcpy(&w, head.data() + 4 * i, std::min<std::size_t>(4, head.size() - 4 * i));
        return w;
    };
    const std::uint64_t count = word(5);
    // The table must end before the file does: 3 sections end at byte 116, so at least 117 bytes
    // are needed. The 64-bit count keeps the product from overflowing.
    if (count == 0 || 56 + 20 * count >= fileLength)
        return false;
    for (std::uint64_t i = 0; i < count; ++i)
        if (word(k_headerWords + 5 * i) == 3)
            return true;
    return false;
}

bool lf_hasAirportSection(const fs::path& path)
{
    // Unbuffered: two short reads, where a buffered stream reads and copies 8 KB twice.
    std::ifstream in;
    // Has to precede open, since a buffer set on an open file may be ignored.
    in.rdbuf()->pubsetbuf(nullptr, 0);
    in.open(path, std::ios::binary | std::ios::ate);
    if (!in)
        return false;
    const std::streamoff length = in.tellg();
    if (length <= 14)
        return false;
    in.seekg(0);
    std::string head(56, '\0');
    in.read(head.data(), 56); // a short header reads as zeros
    in.clear();
    std::uint32_t count = 0;
    std::memcpy(&count, head.data() + 20, 4);
    // Tested before the resize, so a damaged count cannot ask for more memory than the file is
    // long.
    if (count == 0 || 56 + 20 * static_cast<std::uint64_t>(count) >= static_cast<std::uint64_t>(length))
        return false;
    // The header was read whole (the file is longer than the table), so the table follows.
    head.resize(56 + 20 * static_cast<std::size_t>(count));
    in.read(head.data() + 56, static_cast<std::streamsize>(20 * static_cast<std::size_t>(count)));
    return lf_hasAirportSectionBytes(head, static_cast<std::uint64_t>(length));
}

std::string lf_decodeIdentifierOrRegionCode(std::uint32_t packed, bool& valid)
{
    std::string code;
    bool blank = false;
    try {
        // The low five bits are not part of the code; the rest is a base 38 number with the last
        // character lowest. EDDF has the digits 16, 15, 15, 17, which make 900199, stored as
        // 28806368 when the low bits are zero.
        std::uint32_t v = packed >> 5;
        // 27 bits give at most 6 digits in base 38, so 8 places suffice.
        char digits[8];
        int n = 0;
        // A value below 38 gives no digits at all.
        if (v >= 38)
            while (v != 0) {
                digits[n++] = static_cast<char>(v % 38);
                v /= 38;
            }
        for (int i = n - 1; i >= 0; --i) {
            const int d = digits[i];
            if (d == 0) {
                blank = true;
                code += ' ';
            } else if (d >= 2 && d <= 11) {
                code += static_cast<char>('0' + d - 2);
            } else {
                // 12 to 37 map to A to Z: 12 + 53 is 65, the letter A.
                code += static_cast<char>(d + 53);
            }
        }
    } catch (const std::exception&) {
        gf_logLine(fmt::format("! Exception in {}", "lf_decodeIdentifierOrRegionCode"));
    }
    // Other lengths and codes with a blank are refused, and lf_decodeBglWords then passes the
    // airport over.
    valid = code.size() == 4 && !blank;
    return code;
}

std::string lf_decodeAirportNAME(const BglWords& words, std::size_t e, std::size_t nWords)
{
    std::string name;
    try {
        // The length in the upper half includes the 6 bytes before the text: 20 leaves 14
        // characters. At most 45 are taken.
        const long length = std::min<long>(static_cast<long>(words[e] >> 16) - 6, 45);
        if (length <= 0)
            return name;
        const std::size_t first = 4 * e + 6;
        if (first + static_cast<std::size_t>(length) > 4 * nWords) {
            gf_sceneryInfo(fmt::format("! o3: {} of d out of range nrDWORDS: {}", e, nWords));
            return name;
        }
        name.reserve(static_cast<std::size_t>(length));
        for (long i = 0; i < length; ++i)
            name += static_cast<char>(words.byte(first + static_cast<std::size_t>(i)));
        while (!name.empty() && name.back() == '\0')
            name.pop_back();
    } catch (const std::exception&) {
        gf_logLine("lf_decodeAirportNAMEEXCEPTION");
    }
    return name;
}

void lf_decodeHelipad(std::size_t e, const BglWords& words, BglAirportState& state)
{
    const LatLon position{gf_bglLatitude(words[e + 4]), gf_bglLongitude(words[e + 3])};
    const float width = lf_float(words[e + 7]);
    const float heading = lf_float(words[e + 8]);
    if (!lf_validPosition(position) || !std::isfinite(width) || !std::isfinite(heading)) {
        gf_addScanLogLine("lat/lon helipad incorrect (skipped): " + gf_latLonText(position));
        return;
    }
    // Equal file words convert to equal doubles, so an exact comparison finds a repeated helipad.
    for (const LatLon& p : state.helipads)
        if (p.lat == position.lat && p.lon == position.lon) {
            gf_addScanLogLine("double helipad " + state.airport.airport_name + " (skipped) " + gf_latLonText(position));
            return;
        }
    state.helipads.push_back(position);
    state.airport.stands.emplace_back(fmt::format("helipad{}", state.helipadCounter), std::vector<ParkposOpt>{},
                                      position.lat, position.lon, lf_headingRadians(heading), width / 2.0, false,
                                      false, true);
    ++state.helipadCounter;
}

void lf_decodeTaxiwayParking(std::size_t e, const BglWords& words, BglAirportState& state, bool later,
                             const std::string& bglPath)
{
    const std::uint32_t count = words[e + 1] >> 16;
    // A damaged count is no reason for a huge allocation: reserve only what the file can hold.
    const std::size_t room = std::min<std::size_t>(count, words.size() / 9);
    state.airport.stands.reserve(state.airport.stands.size() + room);
    state.parkingNames.reserve(room);
    std::size_t p = e + 2;
    for (std::uint32_t entry = 0; entry < count; ++entry) {
        const std::uint32_t w0 = words[p];
        // Worked out first so that each skip below can move on. The top byte counts extra words:
        // 0x0201510B has 2, so the next entry is 11 words on, or 12 in the later form. Its other
        // fields are 11 in bits 0 to 5, type 1 in bits 8 to 11 and 21 in bits 12 to 23.
        const std::size_t next = p + (later ? 10 : 9) + (w0 >> 24);
        const float radius = lf_float(words[p + 1]);
        // Written as a negation so that a NaN radius is skipped too.
        if (!(radius > 1.0f && radius < 200.0f)) {
            gf_addScanLogLine(fmt::format("skipped position with radius {:.1F} meters, in {}", radius, bglPath));
            p = next;
            continue;
        }
        const unsigned type = (w0 >> 8) & 0xF;
        if (type < 1 || type > 11) {
            p = next;
            continue;
        }
        const float heading = lf_float(words[p + 2]);
        const LatLon position{gf_bglLatitude(words[p + 8]), gf_bglLongitude(words[p + 7])};
        if (!lf_validPosition(position) || !std::isfinite(heading)) {
            gf_addScanLogLine(fmt::format("lat/lon: {}, incorrect (skipped) ", gf_latLonText(position)));
            p = next;
            continue;
        }
        std::string base = lf_parkingBaseName(w0 & 0x3F, (w0 >> 12) & 0xFFF);
        const std::size_t baseSize = base.size();
        if (auto name = lf_uniqueParkingName(std::move(base), state.parkingNames, state.duplicate, bglPath)) {
            const bool suffixed = name->size() != baseSize; // the base with a suffix letter
            Parkpos& stand = state.airport.stands.emplace_back(std::move(*name), std::vector<ParkposOpt>{},
                                                               position.lat, position.lon, lf_headingRadians(heading),
                                                               radius, type == 5, type <= 7, false);
            stand.duplicateMark = suffixed;
        }
        p = next;
    }
}

void lf_decodeAirportRecord(std::size_t d, const BglWords& words, std::size_t nWords, bool later,
                            std::size_t lengthWords, const std::string& icao, const fs::path& path, AirportSink& sink)
{
    BglAirportState state;
    state.airport.icao = icao;
    state.airport.RT_traffic_week = 0;
    state.airport.Qf_real = 0;
    state.airport.Qf_soft = 0;
    int archived = 0;
    // Linked before any stand is read; finish gets the result and the archived count at the end,
    // for comparison with the stands found.
    const bool linked = sink.link(state.airport, archived, path);
    state.airport.altitude = gf_bglAltitudeFeet(static_cast<std::int32_t>(words[d + 5]));

    const std::string bglPath = path.string();
    const std::uint16_t parkingId = later ? k_parkingLaterId : k_parkingId;
    std::string heldName;
    for (std::size_t e = d + (later ? 15 : 14); e < d + lengthWords;) {
        const std::uint16_t id = words[e] & 0xFFFF;
        const std::uint32_t size = words.sizeAt(e);
        if (id == k_nameId) {
            std::string name = lf_decodeAirportNAME(words, e, nWords);
            // A second, different name empties the held one, so the airport then has no name until
            // a further one is read.
            if (heldName.empty())
                heldName = std::move(name);
            else if (name != heldName)
                heldName.clear();
            state.airport.airport_name = heldName;
        } else if (id == k_helipadId) {
            lf_decodeHelipad(e, words, state);
        } else if (id == parkingId) {
            lf_decodeTaxiwayParking(e, words, state, later, bglPath);
            if (state.duplicate)
                lf_resolveDuplicateStandNames(state.airport);
            // The first parking list ends the record; subrecords after it are not read.
            break;
        }
        // A size below 4 would advance by no word and loop forever.
        if (size < 4)
            break;
        e += size / 4;
    }
    sink.finish(state.airport, linked, archived, state.helipadCounter - 1);
}

void lf_decodeBglWords(const BglWords& words, const fs::path& path, AirportSink& sink)
{
    const std::size_t nWords = words.size();
    if (nWords < 15 || words[1] != k_headerSize)
        return;
    const std::uint32_t sections = words[5];
    for (std::uint32_t i = 0; i < sections; ++i) {
        const std::size_t entry = k_headerWords + 5 * static_cast<std::size_t>(i);
        const std::uint32_t type = words[entry];
        // Bit 16 selects the size of a subsection entry: clear gives 0x40000 >> 14 = 16 bytes, set
        // gives 0x50000 >> 14 = 20. Only the 16-byte form is read.
        const std::uint32_t entrySize = ((words[entry + 1] & 0x10000) | 0x40000) >> 14;
        if (type != 3 || entrySize != 16)
            continue;
        const std::uint32_t subsection = words[entry + 3];
        // Takes the first record's offset from the first subsection entry alone; the loop then
        // steps from record to record by size until the words end or a size is below 4.
        const std::uint32_t firstRecord = words[subsection / 4 + 2];
        for (std::size_t d = firstRecord / 4; d < nWords;) {
            const std::uint16_t id = words[d] & 0xFFFF;
            const std::uint32_t size = words.sizeAt(d);
            if (id == k_airportId || id == k_airportLaterId) {
                bool valid = false;
                const std::string icao = lf_decodeIdentifierOrRegionCode(words[d + 10], valid);
                if (valid)
                    lf_decodeAirportRecord(d, words, nWords, id == k_airportLaterId, size / 4, icao, path, sink);
            }
            if (size < 4)
                break;
            d += size / 4;
        }
    }
}

// gf_scanTaskDone is reached on both ways out; after a decoding exception it runs before the
// exception is passed on. An unreadable file counts as done without a message.
void lf_toParkingPositions(const fs::path& path, AirportSink& sink)
{
    try {
        std::vector<std::uint32_t> raw;
        if (gf_readBglWords(path, raw))
            lf_decodeBglWords(BglWords(std::move(raw)), path, sink);
    } catch (const std::exception& e) {
        gf_scanTaskDone();
        gf_logWarning(fmt::format("Exception in lf_toParkingPositions: {}, in {}", e.what(), path.string()));
        throw;
    }
    gf_scanTaskDone();
}
