#pragma once
// A fresh folder for one test, removed again afterwards, and a scoped change of the working
// folder (the program keeps its files relative to it).
#include <filesystem>
#include <string>
#include <vector>

namespace tvnk_test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path operator/(const std::filesystem::path& p) const { return m_path / p; }

private:
    std::filesystem::path m_path;
};

class ScopedCwd {
public:
    explicit ScopedCwd(const std::filesystem::path& folder);
    ~ScopedCwd();
    ScopedCwd(const ScopedCwd&) = delete;
    ScopedCwd& operator=(const ScopedCwd&) = delete;

private:
    std::filesystem::path m_previous;
};

// Writes bytes exactly as given (binary).
void writeBytes(const std::filesystem::path& file, const std::string& bytes);
// Reads a whole file as bytes.
std::string readBytes(const std::filesystem::path& file);
// The file's lines without their LF or CRLF; none when it cannot be read.
std::vector<std::string> readLines(const std::filesystem::path& file);

} // namespace tvnk_test
