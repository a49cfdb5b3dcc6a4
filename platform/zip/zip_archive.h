#pragma once
// Thin RAII layer over libzip: read-only archives, their entries, an entry's bytes.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

struct zip;

namespace tvnk::zip {

struct Entry {
    std::string name;
    std::uint64_t index = 0;
    std::uint64_t size = 0;     // uncompressed size as the archive states it
    bool isDirectory() const { return !name.empty() && name.back() == '/'; }
};

class Archive {
public:
    Archive() = default;
    explicit Archive(const std::filesystem::path& path) { open(path); }

    // Opens read-only without the consistency check; false when the file is no zip archive.
    bool open(const std::filesystem::path& path);
    bool isOpen() const { return static_cast<bool>(m_zip); }
    void close();
    // libzip's description of the last open failure.
    const std::string& errorText() const { return m_error; }

    // Every entry in archive order, folders included.
    std::vector<Entry> entries() const;
    // The whole entry as text (bytes unchanged); throws std::runtime_error when it cannot be read.
    std::string readAsText(const Entry& entry) const;
    // Copies the entry into the stream in chunks; 0 on success, else a libzip error code.
    int readContent(const Entry& entry, std::ostream& out, std::size_t chunkSize = 524288) const;

private:
    struct Closer {
        void operator()(::zip* z) const;
    };
    std::unique_ptr<::zip, Closer> m_zip;
    std::string m_error;
};

} // namespace tvnk::zip
