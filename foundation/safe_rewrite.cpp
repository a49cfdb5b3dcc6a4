/*
 * Replaces a file by writing a complete temporary copy beside it and renaming that over the old
 * one. The producer fills the copy through a sink that remembers a failed write. Until the rename
 * the old file is untouched, and on failure the copy is removed. Hooks report each chunk and step.
 */
#include "foundation/safe_rewrite.h"

#include <cstdio>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

zor::Hook<void(const fs::path&, std::size_t)> g_rewriteChunkHook{[](const fs::path&, std::size_t) {}};
zor::Hook<void(const fs::path&, RewriteStep)> g_rewriteStepHook{[](const fs::path&, RewriteStep) {}};

namespace {

// pugixml hands its output over in chunks; each goes straight to the sink.
class SinkXmlWriter final : public pugi::xml_writer {
public:
    explicit SinkXmlWriter(RewriteSink& sink) : m_sink(sink) {}
    void write(const void* data, std::size_t size) override { m_sink.write(data, size); }

private:
    RewriteSink& m_sink;
};

fs::path lf_temporaryFor(const fs::path& path)
{
    fs::path temporary = path;
    // The suffix keeps the copy in the same folder, so the rename need not cross file systems.
    temporary += ".tmp";
    return temporary;
}

} // namespace

bool RewriteSink::write(const void* data, std::size_t size)
{
    // After one failed write the later ones are refused, so no chunk can follow a gap.
    if (m_failed)
        return false;
    if (size > 0 && std::fwrite(data, 1, size, m_file) != size) {
        m_failed = true;
        return false;
    }
    m_written += size;
    g_rewriteChunkHook(m_temporary, m_written);
    return true;
}

bool gf_rewriteFile(const fs::path& path, const std::function<bool(RewriteSink&)>& produce)
{
    const fs::path temporary = lf_temporaryFor(path);
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file)
        return false;
    g_rewriteStepHook(path, RewriteStep::Opened);
    bool ok = false;
    try {
        RewriteSink sink(file, temporary);
        ok = produce(sink) && !sink.failed();
    } catch (...) {
        // A producer that throws leaves neither the open file nor the half-written copy.
        std::fclose(file);
        std::error_code ignored;
        fs::remove(temporary, ignored);
        throw;
    }
    // The data must be on disk before the rename, or a crash could leave the new name on
    // incomplete content.
    ok = ok && std::fflush(file) == 0 && ::fsync(::fileno(file)) == 0;
    if (ok) {
        // The new file keeps the access of the one it replaces (a copy readable by the user only
        // stays so).
        struct stat old {};
        // When there is no old file, stat fails and the mode given at creation stays.
        if (::stat(path.c_str(), &old) == 0)
            ok = ::fchmod(::fileno(file), old.st_mode & 07777) == 0;
    }
    // fclose stands first so that it runs even when ok is already false; its own failure also
    // stops the rename.
    ok = std::fclose(file) == 0 && ok;
    std::error_code error;
    if (ok) {
        g_rewriteStepHook(path, RewriteStep::Synced);
        fs::rename(temporary, path, error);
        ok = !error;
        if (ok)
            g_rewriteStepHook(path, RewriteStep::Renamed);
    }
    if (!ok)
        fs::remove(temporary, error);
    return ok;
}

bool gf_rewriteXml(const pugi::xml_document& document, const fs::path& path)
{
    return gf_rewriteFile(path, [&](RewriteSink& sink) {
        SinkXmlWriter writer(sink);
        document.save(writer);
        // True even if a chunk failed, as the writer drops the sink's answer; gf_rewriteFile then
        // asks sink.failed().
        return true;
    });
}
