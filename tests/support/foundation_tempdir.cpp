/*
 * Gives tests a private folder, a temporary change of the working folder and plain file helpers.
 * Both classes undo their work in the destructor, so a ScopedCwd that enters a TempDir should be
 * declared after it: it is then destroyed first and leaves the folder before the removal.
 */
#include "tests/support/foundation_tempdir.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace fs = std::filesystem;

namespace tvnk_test {

TempDir::TempDir()
{
    std::string pattern = (fs::temp_directory_path() / "tvnk_test_XXXXXX").string();
    // mkdtemp replaces the X's in place, so it needs a writable buffer with its own NUL.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = fs::path(buffer.data());
}

TempDir::~TempDir()
{
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(m_path, ec);
}

ScopedCwd::ScopedCwd(const fs::path& folder) : m_previous(fs::current_path()) { fs::current_path(folder); }

ScopedCwd::~ScopedCwd()
{
    std::error_code ec;
    fs::current_path(m_previous, ec);
}

void writeBytes(const fs::path& file, const std::string& bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string readBytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> readLines(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

} // namespace tvnk_test
