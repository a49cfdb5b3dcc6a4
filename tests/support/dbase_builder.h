#pragma once
// Builds dbase.xml (and dbase.zip) from a small table of plain codes, scrambled the
// way the program stores them.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

struct DbaseRow {
    std::string reg, airl, type, opr;
    std::string cargo;          // the attribute text, e.g. "1", "yes"; empty writes none
    bool rawAirl = false;       // write airl and opr as they stand (not scrambled)
};

struct DbaseTable {
    // Required sections (always written; an empty list writes one empty value).
    std::vector<std::string> aircrafts, highPerf, heavy, large, buzjet, rotorcraft, cargoTypes;
    std::vector<std::string> airlines, cargoOperators;
    std::vector<std::string> simaddonAirports;
    // Optional sections (written only when not empty).
    std::vector<std::vector<std::string>> similarGroups;
    std::vector<std::string> publishers;                           // raw names values
    std::vector<std::pair<std::string, std::string>> wingspans;    // plain type, meters text
    std::vector<std::pair<std::string, std::string>> fixes;        // wro, cor (plain)
    std::vector<std::pair<std::string, std::vector<std::string>>> thirdParties;
    std::vector<DbaseRow> records;

    // A small consistent table that every reader test can start from.
    static DbaseTable sample();
    // A table of realistic size for benchmarks: deterministic for a seed.
    static DbaseTable realistic(std::size_t registrations, unsigned seed);
};

// dbase.xml as the distribution server holds it: every section a top-level element.
std::string dbaseXml(const DbaseTable& table);
// dbase.zip holding the one entry dbase.xml with the given text.
bool writeDbaseZip(const std::filesystem::path& zipPath, const std::string& xml);
inline bool writeDbaseZip(const std::filesystem::path& zipPath, const DbaseTable& table)
{
    return writeDbaseZip(zipPath, dbaseXml(table));
}
