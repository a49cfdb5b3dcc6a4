/*
 * Writes aircraft folders to disk from tables, for tests that scan them. A spec is first turned
 * into configuration lines, then into bytes in the chosen encoding, and then written with the
 * model, texture and .air files its sections name. The bulk writer builds many such specs from a
 * seeded generator and sends them down the same path, while it collects the titles a scan should
 * find.
 */
#include "tests/support/aircraft_tree.h"

#include <algorithm>
#include <fstream>
#include <random>

#include "platform/system/system.h"
#include "tests/support/foundation_tempdir.h"

namespace fs = std::filesystem;

namespace tvnk_test {

namespace {

// Changes ASCII letters only, so the result does not depend on the locale and the bytes of UTF-8
// characters stay whole.
std::string lf_upper(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

void lf_touch(const fs::path& file, const std::string& bytes) { writeBytes(file, bytes); }

} // namespace

std::string encodeCfgText(const std::vector<std::string>& lines, CfgEncoding encoding, LineEnd lineEnd)
{
    const char* end = lineEnd == LineEnd::Crlf ? "\r\n" : lineEnd == LineEnd::Lf ? "\n" : "\r";
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += end;
    }
    // These two encodings need no conversion: the text's bytes go out as given, with or without
    // the mark. The UTF-16 kinds go on below.
    switch (encoding) {
    case CfgEncoding::Ansi:
        return text;
    case CfgEncoding::Utf8Bom:
        return "\xEF\xBB\xBF" + text;
    default:
        break;
    }
    const std::u16string units = platform::utf8ToUtf16(text);
    // Utf16NoMark is written low byte first like Utf16Le, but without a mark, so a reader has to
    // recognise it from the content.
    const bool little = encoding != CfgEncoding::Utf16Be;
    std::string bytes;
    if (encoding == CfgEncoding::Utf16Le)
        bytes = "\xFF\xFE";
    else if (encoding == CfgEncoding::Utf16Be)
        bytes = "\xFE\xFF";
    for (char16_t u : units) {
        // Splitting by shifts keeps the output independent of the host's byte order. "A" (0x0041)
        // becomes 41 00 in little endian and 00 41 in big endian.
        const char lo = static_cast<char>(u & 0xFF), hi = static_cast<char>(u >> 8);
        bytes += little ? lo : hi;
        bytes += little ? hi : lo;
    }
    return bytes;
}

std::vector<std::string> aircraftCfgLines(const AircraftSpec& spec)
{
    // Raw lines replace the whole text, yet the liveries of the spec still decide which folders
    // and files are made, so the two can be set to disagree.
    if (!spec.rawLines.empty())
        return spec.rawLines;
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < spec.liveries.size(); ++i) {
        const LiverySpec& l = spec.liveries[i];
        lines.push_back("[fltsim." + std::to_string(i) + "]");
        lines.push_back("title=" + l.title);
        lines.push_back("sim=" + l.sim);
        lines.push_back("model=" + l.model);
        lines.push_back("texture=" + l.texture);
        if (!l.parkingCodes.empty())
            lines.push_back("atc_parking_codes=" + l.parkingCodes);
        if (!l.parkingTypes.empty())
            lines.push_back("atc_parking_types=" + l.parkingTypes);
        if (!l.atcId.empty())
            lines.push_back("atc_id=" + l.atcId);
        lines.insert(lines.end(), l.extraLines.begin(), l.extraLines.end());
        lines.push_back("");
    }
    // The section header is written even without a model, which lets a test tell a missing
    // atc_model line from a missing section.
    lines.push_back("[General]");
    if (!spec.atcModel.empty())
        lines.push_back("atc_model=" + spec.atcModel);
    lines.insert(lines.end(), spec.generalLines.begin(), spec.generalLines.end());
    return lines;
}

fs::path writeAircraftFolder(const fs::path& folder, const AircraftSpec& spec)
{
    fs::create_directories(folder);
    const fs::path file = folder / spec.fileName;
    writeBytes(file, encodeCfgText(aircraftCfgLines(spec), spec.encoding, spec.lineEnd));
    for (const LiverySpec& l : spec.liveries) {
        // Builds the folder name on disk: "model" and "b738" give "model.b738", or "Model.B738"
        // with upperCaseNames. An empty value gives the bare "model" or "Model". The configuration
        // text keeps its own case, so a scan must match names regardless of case.
        const auto name = [&l](const std::string& base, const std::string& value) {
            if (!l.upperCaseNames)
                return value.empty() ? base : base + "." + value;
            const std::string capital = lf_upper(base.substr(0, 1)) + base.substr(1);
            return value.empty() ? capital : capital + "." + lf_upper(value);
        };
        if (l.makeModel) {
            fs::create_directories(folder / name("model", l.model));
            lf_touch(folder / name("model", l.model) / (l.model.empty() ? "x.mdl" : l.model + ".mdl"), "mdl");
        }
        if (l.makeTexture) {
            fs::create_directories(folder / name("texture", l.texture));
            lf_touch(folder / name("texture", l.texture) / "texture.cfg", "[fltsim]\r\n");
            lf_touch(folder / name("texture", l.texture) / "body.dds", "dds");
        }
        if (l.makeAir)
            lf_touch(folder / (l.upperCaseNames ? lf_upper(l.sim) + ".AIR" : l.sim + ".air"), "air");
    }
    return file;
}

std::vector<std::string> writeBulkAircraftTree(const fs::path& root, std::size_t aircraft, std::size_t sections,
                                               std::uint32_t seed, std::size_t textureFiles)
{
    static const char* const airlines[] = {"KLM", "DLH", "BAW", "EZY"};
    static const char* const types[] = {"B738", "A320", "A321", "B739"};
    // The generator's raw numbers are reduced with % because the standard fixes the mt19937
    // sequence but not the results of its distributions. The same seed therefore gives the same
    // tree with any standard library.
    std::mt19937 engine(seed);
    std::vector<std::string> titles;
    for (std::size_t a = 0; a < aircraft; ++a) {
        // The order of the draws is part of the result: adding or moving one changes the aircraft
        // that follow for a given seed.
        const unsigned roll = engine() % 10;
        // Picks aircraft 49, 99, 149 and so on. The faulty ones are 7, 107, 207, so the two kinds
        // do not meet.
        const bool ivao = a % 50 == 49;
        const std::string type = types[engine() % 4];
        AircraftSpec spec;
        spec.encoding = roll < 8 ? CfgEncoding::Ansi : roll == 8 ? CfgEncoding::Utf8Bom : CfgEncoding::Utf16Le;
        // A few faulty files: an aircraft type no dbase knows gives no livery.
        const bool faulty = !ivao && a % 100 == 7;
        spec.atcModel = faulty ? "XX99" : type;
        for (std::size_t s = 0; s < sections; ++s) {
            LiverySpec l;
            const std::string airline = airlines[engine() % 4];
            l.title = ivao ? airline + " IVAO " + type + " " + std::to_string(a) + "-" + std::to_string(s)
                           : "Bulk " + airline + " " + type + " " + std::to_string(a) + "-" + std::to_string(s);
            l.parkingCodes = airline;
            l.texture = std::to_string(s);
            l.sim = type;
            l.model = "";
            if (s == 0 && a % 10 == 3)
                l.atcId = "PH-BXA";
            // Titles of a faulty file are left out because the scan is expected to find no livery
            // in it.
            if (!faulty)
                titles.push_back(l.title);
            spec.liveries.push_back(std::move(l));
        }
        const std::string folderName = "ac" + std::to_string(a);
        const fs::path folder =
            ivao ? root / "IVAO_MTL" / ("IVAO_" + type) : root / ("group" + std::to_string(a % 20)) / folderName;
        // The sections of this aircraft have just added their titles at the end of the list, so
        // removing that many takes back exactly these. The root should start out empty, as a
        // folder left from an earlier run would also count as repeated.
        if (ivao && fs::exists(folder / "aircraft.cfg")) {
            // One IVAO folder per type: the titles of a repeated one are not made.
            for (std::size_t s = 0; s < sections; ++s)
                titles.pop_back();
            continue;
        }
        writeAircraftFolder(folder, spec);
        // Counting starts at 2 because the folder already holds texture.cfg and body.dds. With
        // textureFiles at 5, extra2.dds to extra4.dds are added; at 2 or less, nothing is.
        for (std::size_t s = 0; s < sections; ++s)
            for (std::size_t f = 2; f < textureFiles; ++f)
                writeBytes(folder / ("texture." + std::to_string(s)) / ("extra" + std::to_string(f) + ".dds"), "dds");
    }
    // Sorting lets a caller compare the list with scan results without depending on the order in
    // which folders are visited.
    std::sort(titles.begin(), titles.end());
    return titles;
}

} // namespace tvnk_test
