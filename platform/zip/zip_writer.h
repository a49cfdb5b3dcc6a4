#pragma once
// Writes small zip archives: fixtures of the tests and the distribution-server stand-in.
#include <filesystem>
#include <string>
#include <vector>

namespace tvnk::zip {

struct WriteEntry {
    std::string name;      // a name ending in '/' is a folder entry
    std::string content;
};

// Writes the entries in order; an empty list gives a valid archive without entries.
bool writeArchive(const std::filesystem::path& path, const std::vector<WriteEntry>& entries);

} // namespace tvnk::zip
