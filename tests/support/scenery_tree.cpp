/*
 * Writes text files in several encodings and small airport files for tests. encodeLines joins and
 * encodes the lines, and writeLines puts the result on disk. airportWithStands builds an airport
 * in memory, writeAirportBgl wraps it in one section and writes it, and makeInstall uses that to
 * lay out the stock files.
 */
#include "tests/support/scenery_tree.h"

#include <fstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace scenery_tree {

namespace {

// UTF-8 to UTF-16 code units (valid input assumed; test texts are ours).
std::u16string lf_utf16(const std::string& text)
{
    std::u16string out;
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        char32_t cp;
        int n;
        if (c < 0x80) {
            cp = c;
            n = 1;
        } else if (c < 0xE0) {
            cp = c & 0x1F;
            n = 2;
        } else if (c < 0xF0) {
            cp = c & 0x0F;
            n = 3;
        } else {
            cp = c & 0x07;
            n = 4;
        }
        // Each following byte adds 6 bits; at() throws if the text ends inside a character.
        for (int k = 1; k < n; ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(text.at(i + k)) & 0x3F);
        i += n;
        if (cp >= 0x10000) {
            // Code points above 0xFFFF become a surrogate pair: U+1F600 less 0x10000 is 0xF600,
            // which gives 0xD83D and 0xDE00.
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

} // namespace

std::string encodeLines(const std::vector<std::string>& lines, Encoding encoding, bool crlf)
{
    std::string text;
    // The last line gets its line end too; no lines give empty text, though the marked encodings
    // still write their byte order mark.
    for (const auto& line : lines)
        text += line + (crlf ? "\r\n" : "\n");
    switch (encoding) {
    case Encoding::Ansi:
        return text;
    case Encoding::Utf8Bom:
        return "\xEF\xBB\xBF" + text;
    case Encoding::Utf16Le:
    case Encoding::Utf16Be: {
        const bool le = encoding == Encoding::Utf16Le;
        std::string out = le ? "\xFF\xFE" : "\xFE\xFF";
        // The units must follow the order the mark announces: 'A' (0x0041) becomes 41 00 in
        // little-endian and 00 41 in big-endian.
        for (char16_t u : lf_utf16(text)) {
            const char lo = static_cast<char>(u & 0xFF), hi = static_cast<char>(u >> 8);
            out += le ? lo : hi;
            out += le ? hi : lo;
        }
        return out;
    }
    }
    return text;
}

void writeLines(const fs::path& file, const std::vector<std::string>& lines, Encoding encoding, bool crlf)
{
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << encodeLines(lines, encoding, crlf);
    if (!out)
        throw std::runtime_error("scenery_tree: cannot write " + file.string());
}

bglw::Airport airportWithStands(const std::string& icao, int stands, double lat, double lon)
{
    bglw::Airport a;
    a.icao = icao;
    a.altitudeMm = -3000;
    a.subs.emplace_back(bglw::Name{icao + " Add-on Field", std::nullopt});
    bglw::Helipad h;
    h.lat = lat + 0.002;
    h.lon = lon;
    a.subs.emplace_back(h);
    bglw::ParkingList parking;
    // Stands alternate between two kinds that share a number: i = 0 is code 10 number 1, i = 1 is
    // code 2 number 1, i = 2 is code 10 number 2. The heading grows by 37 degrees and wraps at
    // 360, so i = 10 gives 10.
    for (int i = 0; i < stands; ++i) {
        bglw::Parking p;
        p.code = i % 2 == 0 ? 10 : 2; // gates and parkings
        p.number = static_cast<unsigned>(i / 2 + 1);
        p.type = i % 2 == 0 ? 8 : 3;
        p.radius = static_cast<float>(10 + i);
        p.heading = static_cast<float>((i * 37) % 360);
        p.lat = lat + 0.0001 * i;
        p.lon = lon - 0.0001 * i;
        parking.entries.push_back(p);
    }
    // Added even when stands is 0, which gives a parking list without entries.
    a.subs.emplace_back(parking);
    return a;
}

void writeAirportBgl(const fs::path& path, const std::string& icao, int stands)
{
    bglw::File f;
    f.sections.emplace_back();
    f.sections[0].records.emplace_back(airportWithStands(icao, stands));
    bglw::write(path, f);
}

Install makeInstall(const fs::path& root)
{
    Install install{root};
    // The same stock airport goes into all three folders, so its code occurs three times in an
    // install.
    for (const char* folder : {"World", "0103", "BASE"})
        writeAirportBgl(install.stock() / folder / "scenery" / "stock.bgl", k_stockIcao, 3);
    return install;
}

fs::path libraryFile(const fs::path& programData, int version, const std::string& name)
{
    // Only composes the path and creates nothing; version 5 gives a folder ending in "v5".
    return programData / "Lockheed Martin" / ("Prepar3D v" + std::to_string(version)) / name;
}

} // namespace scenery_tree
