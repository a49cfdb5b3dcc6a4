/*
 * Holds one small airport file in three parallel forms: literal hex, a description for the writer,
 * and the stands a decoder should report. The hex text is parsed into bytes by lf_fromHex on each
 * call, while the other two are filled in by hand. Nothing links the three at run time, so a
 * change to one has to be carried into the others.
 */
#include "tests/support/bgl_hex_fixture.h"

#include <cctype>
#include <cstdlib>
#include <stdexcept>

namespace bglfix {

namespace {

// Whitespace-separated hex bytes; "//" starts a comment up to the line end.
std::string lf_fromHex(const char* text)
{
    std::string out;
    const std::string s(text);
    for (std::size_t i = 0; i < s.size();) {
        // Comments are tested first because their words contain hex digits. The index stops on the
        // newline, which the next pass skips as whitespace; a comment without a newline ends the
        // parse.
        if (s.compare(i, 2, "//") == 0) {
            i = s.find('\n', i);
            if (i == std::string::npos)
                break;
            continue;
        }
        // Two adjacent digits make a byte, so blanks between bytes are optional. A lone digit
        // fails this test and ends in the throw below.
        if (std::isxdigit(static_cast<unsigned char>(s[i])) && i + 1 < s.size()
            && std::isxdigit(static_cast<unsigned char>(s[i + 1]))) {
            const char pair[3] = {s[i], s[i + 1], '\0'};
            out.push_back(static_cast<char>(std::strtol(pair, nullptr, 16)));
            i += 2;
            continue;
        }
        if (!std::isspace(static_cast<unsigned char>(s[i])))
            throw std::logic_error("bad hex fixture text");
        ++i;
    }
    return out;
}

// Numbers are little-endian. Sizes and offsets are literal, so inserting a byte means correcting
// those that cover or follow it. The airport record at 0x5C spans its 56-byte head plus subrecords
// of 16, 36 and 84 bytes: 192, or 0xC0, ending at 0x11C.
constexpr const char* k_hex = R"(
// 0x00 file header, 56 bytes
00 00 00 00   // 0x00 not read
38 00 00 00   // 0x04 header size 0x38
00 00 00 00  00 00 00 00  00 00 00 00   // 0x08..0x13 not read
01 00 00 00   // 0x14 one section
00 00 00 00  00 00 00 00  00 00 00 00  00 00 00 00   // 0x18..0x27
00 00 00 00  00 00 00 00  00 00 00 00  00 00 00 00   // 0x28..0x37
// 0x38 section entry, 20 bytes
03 00 00 00   // type 3: airports
00 00 00 00   // flags: bit 16 clear, 16-byte subsection entries
01 00 00 00   // one subsection
4C 00 00 00   // its entry at 0x4C
C0 00 00 00   // subsections' size 0xC0
// 0x4C subsection entry, 16 bytes
00 00 00 00   // not read
01 00 00 00   // one record
5C 00 00 00   // +8: first record at 0x5C
C0 00 00 00   // size 0xC0
// 0x5C airport record, form 0x003C, 56-byte head
3C 00         // id 0x003C
C0 00 00 00   // size 0xC0: the record ends at 0x11C, the end of the file
00 00  00 00 00 00  00 00 00 00  00 00 00 00   // +0x06..+0x13
A8 61 00 00   // +0x14 altitude 25000 mm
00 00 00 00  00 00 00 00  00 00 00 00  00 00 00 00   // +0x18..+0x27
20 D1 B9 01   // +0x28 ident 0x01B9D120: EGLL
00 00 00 00  00 00 00 00  00 00 00 00   // +0x2C..+0x37
// 0x94 name subrecord
19 00         // id 0x0019
10 00 00 00   // size 16
54 65 73 74 20 46 69 65 6C 64   // "Test Field"
// 0xA4 helipad subrecord
26 00         // id 0x0026
24 00 00 00   // size 36
00 00 00 00 00 00   // +0x06..+0x0B
52 40 F0 17   // +0x0C longitude 401621074: -0.461389
A8 33 D9 06   // +0x10 latitude 114897832: 51.4775
00 00 00 00  00 00 00 00   // +0x14..+0x1B
00 00 F0 41   // +0x1C width 30.0 m
00 00 00 00   // +0x20 heading 0
// 0xC8 taxiway-parking subrecord
3D 00         // id 0x003D
54 00 00 00   // size 84
02 00         // two entries
// 0xD0 entry 1, 9 words
0A C5 00 00   // code 10, type 5, number 12, no airline codes
00 00 A0 41   // radius 20.0 m
00 00 00 00   // heading 0
00 00 00 00  00 00 00 00  00 00 00 00  00 00 00 00   // words 3-6
98 9B A2 18   // longitude 413309848: 4.7639
A3 60 B3 06   // latitude 112418979: 52.3086
// 0xF4 entry 2, 10 words
0A C8 00 01   // code 10, type 8, number 12, one airline code
00 00 0C 42   // radius 35.0 m
00 00 B4 42   // heading 90.0
00 00 00 00  00 00 00 00  00 00 00 00  00 00 00 00   // words 3-6
52 40 F0 17   // longitude 401621074: -0.461389
A8 33 D9 06   // latitude 114897832: 51.4775
4B 42 41 00   // airline code word, not read
// 0x11C end
)";

} // namespace

std::string hexFixtureBytes() { return lf_fromHex(k_hex); }

bglw::File hexFixtureDescription()
{
    bglw::Airport a;
    a.icao = "EGLL";
    a.altitudeMm = 25000;
    bglw::Name name;
    name.text = "Test Field";
    // The order of subs is the order in the file: name, helipad, parking, as in the hex.
    a.subs.emplace_back(name);
    bglw::Helipad helipad;
    helipad.lat = 51.4775;
    helipad.lon = -0.461389;
    helipad.width = 30.0f;
    helipad.heading = 0.0f;
    a.subs.emplace_back(helipad);
    bglw::Parking first;
    first.code = 10;
    first.type = 5;
    first.number = 12;
    first.radius = 20.0f;
    first.heading = 0.0f;
    first.lat = 52.3086;
    first.lon = 4.7639;
    // The copy shares code 10 and number 12 with the first entry; that clash of numbers is what
    // the renamed stand in hexFixtureDecode covers.
    bglw::Parking second = first;
    second.type = 8;
    second.radius = 35.0f;
    second.heading = 90.0f;
    second.lat = 51.4775;
    second.lon = -0.461389;
    // One airline lengthens the entry from nine to ten words. The writer's filler for it,
    // 0x0041424B, equals the last word of the hex.
    second.airlines = 1;
    bglw::ParkingList parking;
    parking.entries.push_back(first);
    parking.entries.push_back(second);
    a.subs.emplace_back(parking);
    bglw::File file;
    file.sections.emplace_back();
    file.sections[0].records.emplace_back(a);
    return file;
}

ExpectedAirport hexFixtureDecode()
{
    constexpr double pi = 3.14159265358979323846;
    // Heading 0 is expected as a full turn, 2 * pi, and 90 degrees as pi / 2. The helipad radius
    // is half its width of 30 m. Both parking entries would be g12: the one with radius 35 keeps
    // the id and the one with radius 20 becomes g12a.
    return {"EGLL",
            "Test Field",
            82, // 25 m = 82.02 ft
            {
                {"helipad1", 51.4775, -0.461389, 2 * pi, 15.0, false, false, true},
                {"g12a", 52.3086, 4.7639, 2 * pi, 20.0, true, true, false}, // entry 1, renamed: smaller
                {"g12", 51.4775, -0.461389, pi / 2, 35.0, false, false, false},
            }};
}

} // namespace bglfix
