#pragma once
// Aircraft folder trees for the livery scan, made from tables, so that no test or benchmark
// needs simulator files: aircraft.cfg / sim.cfg in each encoding and line end, the model and
// texture folders and .air files the sections name, the IVAO and add-on package layouts, and
// a seeded bulk tree of many aircraft.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tvnk_test {

enum class CfgEncoding { Ansi, Utf8Bom, Utf16Le, Utf16Be, Utf16NoMark };
enum class LineEnd { Crlf, Lf, Cr };

// The bytes of a file holding the lines (UTF-8 text, re-encoded for UTF-16), each followed by
// the line end.
std::string encodeCfgText(const std::vector<std::string>& lines, CfgEncoding encoding, LineEnd lineEnd);

// One [fltsim.N] section with what it names on disk.
struct LiverySpec {
    std::string title;
    std::string parkingCodes;             // atc_parking_codes=, none when empty
    std::string parkingTypes;             // atc_parking_types=, none when empty
    std::string atcId;                    // atc_id=, none when empty
    std::string model = "b738";           // model= value ("" writes "model=")
    std::string texture;                  // texture= value ("" writes "texture=")
    std::string sim = "B738";             // sim= value; the .air file is named after it
    std::vector<std::string> extraLines;  // raw lines at the section's end
    bool makeModel = true, makeTexture = true, makeAir = true;
    bool upperCaseNames = false;          // Model.B738, Texture.X, B738.AIR on disk
};

// One aircraft folder: its configuration file and the folders and files its sections name.
struct AircraftSpec {
    std::string fileName = "aircraft.cfg";
    CfgEncoding encoding = CfgEncoding::Ansi;
    LineEnd lineEnd = LineEnd::Crlf;
    std::string atcModel = "B738";         // "" writes no atc_model line
    std::vector<std::string> generalLines;  // raw lines of [General] after atc_model
    std::vector<LiverySpec> liveries;       // numbered 0, 1, 2... in order
    std::vector<std::string> rawLines;      // when not empty: the whole file instead
};

// The configuration file's lines (UTF-8).
std::vector<std::string> aircraftCfgLines(const AircraftSpec& spec);
// Makes folder with its file, model and texture folders (a few files each) and .air files;
// returns the file's path.
std::filesystem::path writeAircraftFolder(const std::filesystem::path& folder, const AircraftSpec& spec);

// Many aircraft in an encoding mix (80 % ANSI CRLF, 10 % UTF-8, 10 % UTF-16), k sections
// each, a few IVAO folders, every livery valid for the sample dbase ("KLM", "DLH", "BAW"...
// on B738 / A320, some with a registration) but those of one file in a hundred, whose type
// is unknown. Returns the titles of the valid liveries, sorted. Deterministic for the seed.
std::vector<std::string> writeBulkAircraftTree(const std::filesystem::path& root, std::size_t aircraft,
                                               std::size_t sections, std::uint32_t seed,
                                               std::size_t texturesFiles = 2);

} // namespace tvnk_test
