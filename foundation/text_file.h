#pragma once
// Text files in the encodings the simulator's and add-ons' files come in, the one text writer,
// and the small xml helpers. Readers accept LF and CRLF and leave no '\r' at a line's end;
// UTF-16 files are handed over as UTF-8. Every operation may run on any thread.
#include <filesystem>
#include <fstream>
#include <istream>
#include <string>
#include <vector>

#include <pugixml.hpp>

enum class FileEncoding {
    ANSI = 0,
    Unicode = 1,            // UTF-16 little-endian mark FF FE
    Unicode_big_endian = 2, // UTF-16 big-endian mark FE FF
    UTF8_with_BOM = 3,
    UTF8_without_BOM = 4, // never detected; read as ANSI
    none_found = 5,       // the file cannot be opened
};

// Told by the first two bytes; none_found (with a log line) when the file cannot be opened.
FileEncoding gf_detectEncoding(const std::filesystem::path& path);

// Appends the file's lines; true when read. A UTF-16 conversion failure shows on the status
// line and gives false (lines before the failing one stay).
bool gf_readLinesByEncoding(FileEncoding encoding, const std::filesystem::path& path, std::vector<std::string>& lines);

// gf_detectEncoding, then gf_readLinesByEncoding; false when the file cannot be opened or a
// failure stopped the reading.
bool gf_readExtTextFileToStringVector(const std::filesystem::path& path, std::vector<std::string>& lines);

bool gf_openInputFile(std::ifstream& stream, const std::filesystem::path& path);
// Appends every line of the stream, then clears its error state.
void gf_readStreamLines(std::istream& stream, std::vector<std::string>& lines);

// A narrow text file read whole, once.
struct TextFile {
    std::filesystem::path path;
    std::vector<std::string> lines;

    TextFile() = default;
    explicit TextFile(std::filesystem::path p) : path(std::move(p)) {}

    // The lines (room for reserve lines made first), or nullptr when the file cannot be
    // opened or holds no line.
    std::vector<std::string>* readLines(int reserve);
};

// Writes the text (and a line end when asked) as a file written in text mode holds it
// ('\n' as CRLF), through a temporary file renamed over the target. False when it cannot be written.
bool gf_writeTextFile(const std::string& text, const std::filesystem::path& path, bool addLineEnd);

// Saves with pugixml's defaults through a temporary file, logs "\"{}\" saved" or
// "could not save to \"{}\"".
bool gf_saveXml(const pugi::xml_document& document, const std::filesystem::path& path);

// Regular files directly in the folder (links followed); 0 when it does not exist.
int gf_countFiles(const std::filesystem::path& folder);

// The first attribute of that exact name; "" / false when the node or attribute is missing.
std::string gf_attributeString(const pugi::xml_node& node, const char* name);
// True when the value begins with '1', 'T', 't', 'Y' or 'y'.
bool gf_attributeBool(const pugi::xml_node& node, const char* name);
