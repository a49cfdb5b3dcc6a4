#pragma once
// The one way the program replaces a file it rewrites: the new bytes go to "<path>.tmp" beside
// it, are flushed and synced to the disk, take the access mode of the file they replace, and
// only then are renamed over it. A kill or crash at any moment leaves either the old file or the
// new one whole. Logs nothing; callers log. Any thread; one writer per path at a time.
#include <cstddef>
#include <filesystem>
#include <functional>

#include <pugixml.hpp>

#include "foundation/hooks.h"

// The writer the producer of a rewrite hands its bytes to; remembers the first failure.
class RewriteSink {
public:
    RewriteSink(std::FILE* file, std::filesystem::path temporary) : m_file(file), m_temporary(std::move(temporary)) {}
    // False (and every later call false) once a write failed.
    bool write(const void* data, std::size_t size);
    bool failed() const { return m_failed; }
    std::size_t written() const { return m_written; }

private:
    std::FILE* m_file;
    std::filesystem::path m_temporary;
    std::size_t m_written = 0;
    bool m_failed = false;
};

// Replaces the file with what produce writes; false (temporary removed, old file untouched)
// when produce gives false or any write, flush, sync, close or the rename fails.
bool gf_rewriteFile(const std::filesystem::path& path, const std::function<bool(RewriteSink&)>& produce);

// gf_rewriteFile of the document as pugixml saves it by default.
bool gf_rewriteXml(const pugi::xml_document& document, const std::filesystem::path& path);

// Test seam: runs after each chunk written to the temporary file, with its path and the bytes
// written so far. Default: nothing.
extern zor::Hook<void(const std::filesystem::path&, std::size_t)> g_rewriteChunkHook;

// The moments of a rewrite where a crash test stops it: the temporary file is made and empty;
// it is whole and synced, not yet renamed; the new file stands in place of the old one.
enum class RewriteStep { Opened, Synced, Renamed };
// Test seam: runs at each step with the path of the file being replaced. Default: nothing.
extern zor::Hook<void(const std::filesystem::path&, RewriteStep)> g_rewriteStepHook;
