/*
 * Serialises a described BGL file into bytes, including deliberately inconsistent ones. Work runs
 * from the inside out: subrecords are built and sized first, recordBytes joins them into records,
 * and bytes() lays those out behind the header, section table and subsection entries, computing
 * offsets on the way. Overrides for sizes and counts replace the derived number without changing
 * the data around it. write() puts the result on disk.
 */
#include "tests/support/bgl_writer.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace bglw {

namespace {

// Writes the low byte first whatever the host order. The string must already reach past at + 1,
// since nothing here grows it.
void put16(std::string& out, std::size_t at, std::uint16_t v)
{
    out[at] = static_cast<char>(v & 0xFF);
    out[at + 1] = static_cast<char>(v >> 8);
}

void put32(std::string& out, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

void putFloat(std::string& out, std::size_t at, float f)
{
    std::uint32_t v;
    // Copies the bit pattern of the float, so 20.0 is stored as 0x41A00000 and not as the integer
    // 20.
    std::memcpy(&v, &f, 4);
    put32(out, at, v);
}

// id (u16) at 0, size (u32) at 2, zero bytes to headLength.
std::string head(std::uint16_t id, std::size_t headLength)
{
    std::string out(headLength, '\0');
    put16(out, 0, id);
    return out;
}

// Must run once the record has its final length, padding and nested subrecords included, because
// the size field covers the whole record from its id on. An override is stored unchecked.
void setSize(std::string& record, std::optional<std::uint32_t> override)
{
    put32(record, 2, override ? *override : static_cast<std::uint32_t>(record.size()));
}

std::string helipadBytes(const Helipad& h)
{
    std::string out = head(0x0026, 36);
    put32(out, 0x0C, packLongitude(h.lon));
    put32(out, 0x10, packLatitude(h.lat));
    putFloat(out, 0x1C, h.width);
    putFloat(out, 0x20, h.heading);
    setSize(out, std::nullopt);
    return out;
}

std::string parkingBytes(const ParkingList& list, bool later)
{
    std::string out = head(later ? 0x00AD : 0x003D, 8);
    // A negative countOverride means the real number of entries; zero or more is stored as given
    // and may disagree with the entries that follow.
    put16(out, 6, static_cast<std::uint16_t>(list.countOverride >= 0 ? list.countOverride : static_cast<int>(list.entries.size())));
    for (const Parking& p : list.entries) {
        // Nine words, one per airline code, and one more in the later form, left zero at the end:
        // two airlines in the later form make 12 words, 48 bytes.
        std::string entry((9 + p.airlines + (later ? 1 : 0)) * 4, '\0');
        // Packs four fields into one word, masking each to its width. Code 10, type 5, number 12
        // and no airlines give 0x0000C50A, in the file 0A C5 00 00. Keep airlines below 256, or
        // the stored count no longer matches the entry length.
        put32(entry, 0, (p.code & 0x3F) | ((p.type & 0xF) << 8) | ((p.number & 0xFFF) << 12) | ((p.airlines & 0xFF) << 24));
        putFloat(entry, 4, p.radius);
        putFloat(entry, 8, p.heading);
        put32(entry, 28, packLongitude(p.lon));
        put32(entry, 32, packLatitude(p.lat));
        for (unsigned a = 0; a < p.airlines; ++a)
            put32(entry, 36 + 4 * a, 0x0041424Bu + a); // airline codes, never read
        out += entry;
    }
    setSize(out, std::nullopt);
    return out;
}

std::string subBytes(const Subrecord& sub, bool later)
{
    if (const auto* n = std::get_if<Name>(&sub)) {
        std::string out = head(0x0019, 6) + n->text;
        // Rounds up to a multiple of four: a 10-letter name fills 16 bytes exactly, one of 11
        // letters grows from 17 to 20. The stored size includes the padding.
        out.resize((out.size() + 3) / 4 * 4, '\0'); // NUL padded to whole words
        setSize(out, n->sizeOverride);
        return out;
    }
    if (const auto* h = std::get_if<Helipad>(&sub))
        return helipadBytes(*h);
    if (const auto* p = std::get_if<ParkingList>(&sub))
        return parkingBytes(*p, later);
    const auto& f = std::get<ForeignSub>(sub);
    std::string out = head(f.id, 6) + f.payload;
    out.resize((out.size() + 3) / 4 * 4, '\0');
    setSize(out, std::nullopt);
    return out;
}

std::string recordBytes(const Record& record)
{
    if (const auto* f = std::get_if<ForeignRecord>(&record)) {
        std::string out = head(f->id, 6) + f->payload;
        out.resize((out.size() + 3) / 4 * 4, '\0');
        setSize(out, f->sizeOverride);
        return out;
    }
    const auto& a = std::get<Airport>(record);
    std::string out = head(a.later ? 0x00AB : 0x003C, a.later ? 60 : 56);
    put32(out, 0x14, static_cast<std::uint32_t>(a.altitudeMm));
    // Without an icao the raw ident goes in as it is, unshifted, so a test can store values
    // packIcao would not produce.
    put32(out, 0x28, a.icao ? packIcao(*a.icao) : a.rawIdent);
    for (const auto& sub : a.subs)
        out += subBytes(sub, a.later);
    setSize(out, a.sizeOverride);
    return out;
}

} // namespace

std::uint32_t packIcao(const std::string& code)
{
    // Reads the code as a base-38 number: blank is 0, digits are 2 to 11, letters 12 to 37, and
    // lower case throws. EGLL is 16, 18, 23, 23, giving 904841, and shifted left by five bits
    // 0x01B9D120. Five characters still fit above the shift; a longer code can overflow.
    std::uint32_t v = 0;
    for (char c : code) {
        std::uint32_t digit = 0;
        if (c >= '0' && c <= '9')
            digit = 2 + static_cast<std::uint32_t>(c - '0');
        else if (c >= 'A' && c <= 'Z')
            digit = 12 + static_cast<std::uint32_t>(c - 'A');
        else if (c != ' ')
            throw std::invalid_argument("packIcao: " + code);
        v = v * 38 + digit;
    }
    return v << 5;
}

std::uint32_t packLatitude(double degrees)
{
    // Counts from the north pole southwards, 2^29 steps for 180 degrees: 90 gives 0 and the
    // equator 268435456.
    return static_cast<std::uint32_t>(std::llround((90.0 - degrees) * 536870912.0 / 180.0));
}

std::uint32_t packLongitude(double degrees)
{
    // Counts eastwards from -180 degrees, 3 * 2^28 steps for the full circle: longitude 0 gives
    // 402653184.
    return static_cast<std::uint32_t>(std::llround((degrees + 180.0) * 805306368.0 / 360.0));
}

std::int32_t metresToMillimetres(double metres) { return static_cast<std::int32_t>(std::llround(metres * 1000)); }

std::string bytes(const File& file)
{
    const std::size_t n = file.sections.size();
    std::string out(56 + 20 * n, '\0');
    put32(out, 4, file.headerSize);
    put32(out, 20, file.sectionCount ? *file.sectionCount : static_cast<std::uint32_t>(n));

    // Subsection entries follow the section table, then the records of every section in turn.
    std::vector<std::string> records(n);
    std::vector<std::uint32_t> recordCount(n);
    // Records are built before any table is filled, since the tables need their lengths and
    // counts.
    for (std::size_t i = 0; i < n; ++i)
        for (const auto& r : file.sections[i].records) {
            records[i] += recordBytes(r);
            ++recordCount[i];
        }
    std::size_t subsectionAt = out.size();
    std::size_t entriesLength = 0;
    // Flag bit 16 selects the 20-byte entry. The same test sizes the entry in the loop below, and
    // the two must agree or the record offsets shift.
    for (const auto& s : file.sections)
        entriesLength += (s.flags & 0x10000) ? 20 : 16;
    // With one section and 16-byte entries the entries start at 76 (0x4C) and the records at 92
    // (0x5C).
    std::size_t recordAt = subsectionAt + entriesLength;
    std::string entries;
    for (std::size_t i = 0; i < n; ++i) {
        const Section& s = file.sections[i];
        const std::size_t base = 56 + 20 * i;
        put32(out, base, s.type);
        put32(out, base + 4, s.flags);
        // A section gets exactly one subsection, which holds its whole run of records.
        put32(out, base + 8, 1);
        put32(out, base + 12, static_cast<std::uint32_t>(subsectionAt));
        put32(out, base + 16, static_cast<std::uint32_t>(records[i].size()));
        std::string entry((s.flags & 0x10000) ? 20 : 16, '\0');
        put32(entry, 4, recordCount[i]);
        put32(entry, 8, static_cast<std::uint32_t>(recordAt));
        put32(entry, 12, static_cast<std::uint32_t>(records[i].size()));
        entries += entry;
        // Both offsets advance together, so the next section points behind this one's entry and
        // records.
        subsectionAt += entry.size();
        recordAt += records[i].size();
    }
    // This order is the one the offsets above were computed for.
    out += entries;
    for (const auto& r : records)
        out += r;
    out += file.trailing;
    // Cuts after everything is laid out, so the tables still describe the full file. A position at
    // or past the end changes nothing.
    if (file.truncateAt && *file.truncateAt < out.size())
        out.resize(*file.truncateAt);
    return out;
}

void write(const std::filesystem::path& path, const File& file)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const std::string b = bytes(file);
    out.write(b.data(), static_cast<std::streamsize>(b.size()));
    // Catches a failed open as well, because writing to an unopened stream sets its error state.
    if (!out)
        throw std::runtime_error("bglw: cannot write " + path.string());
}

File oneSection(std::vector<Record> records)
{
    File f;
    // Type 3 marks an airport section, and flags 0 select the 16-byte subsection entry.
    f.sections.push_back(Section{3, 0, std::move(records)});
    return f;
}

} // namespace bglw
