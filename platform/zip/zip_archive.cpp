/*
 * Opens zip files read-only through libzip and hands out their entries, either as a list or as the
 * bytes of one entry. The other calls depend on a successful open, and the index stored by entries
 * is what the two read functions use to find an entry again, so an Entry belongs to the archive
 * that listed it. Failures surface in three ways: open returns false and keeps a text, readAsText
 * throws, readContent returns a code.
 */
#include "platform/zip/zip_archive.h"

#include <zip.h>

#include <stdexcept>

namespace tvnk::zip {

void Archive::Closer::operator()(::zip* z) const
{
    // Read-only: nothing to write back.
    zip_discard(z);
}

bool Archive::open(const std::filesystem::path& path)
{
    // The previous archive goes first, so a failed open leaves the object closed rather than still
    // showing the old file.
    close();
    int err = 0;
    ::zip* z = zip_open(path.string().c_str(), ZIP_RDONLY, &err);
    if (!z) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, err);
        // The text belongs to ze, so it must be copied before zip_error_fini releases it.
        m_error = zip_error_strerror(&ze);
        zip_error_fini(&ze);
        return false;
    }
    m_zip.reset(z);
    m_error.clear();
    return true;
}

void Archive::close()
{
    m_zip.reset();
}

std::vector<Entry> Archive::entries() const
{
    std::vector<Entry> out;
    if (!m_zip)
        return out;
    const zip_int64_t n = zip_get_num_entries(m_zip.get(), 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        // An entry that cannot be examined is left out, so a position in the result can differ
        // from e.index.
        if (zip_stat_index(m_zip.get(), static_cast<zip_uint64_t>(i), 0, &st) != 0)
            continue;
        Entry e;
        e.index = static_cast<std::uint64_t>(i);
        if (st.valid & ZIP_STAT_NAME)
            e.name = st.name;
        if (st.valid & ZIP_STAT_SIZE)
            e.size = st.size;
        out.push_back(std::move(e));
    }
    return out;
}

namespace {

struct FileCloser {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};

} // namespace

std::string Archive::readAsText(const Entry& entry) const
{
    std::string text;
    if (!m_zip)
        throw std::runtime_error("zip archive not open");
    std::unique_ptr<zip_file_t, FileCloser> f(zip_fopen_index(m_zip.get(), entry.index, 0));
    if (!f)
        throw std::runtime_error("cannot open zip entry " + entry.name + ": " + zip_strerror(m_zip.get()));
    // The stated size is only a hint: read until the entry ends.
    char buffer[65536];
    for (;;) {
        const zip_int64_t got = zip_fread(f.get(), buffer, sizeof buffer);
        if (got < 0)
            throw std::runtime_error("cannot read zip entry " + entry.name + ": " + zip_file_strerror(f.get()));
        if (got == 0)
            break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    return text;
}

int Archive::readContent(const Entry& entry, std::ostream& out, std::size_t chunkSize) const
{
    if (!m_zip)
        return ZIP_ER_INVAL;
    std::unique_ptr<zip_file_t, FileCloser> f(zip_fopen_index(m_zip.get(), entry.index, 0));
    if (!f)
        return zip_error_code_zip(zip_get_error(m_zip.get()));
    // A zero-length read would look like the end of the entry, so a chunk size of 0 becomes 1.
    std::vector<char> buffer(chunkSize == 0 ? 1 : chunkSize);
    for (;;) {
        const zip_int64_t got = zip_fread(f.get(), buffer.data(), buffer.size());
        if (got < 0)
            return zip_error_code_zip(zip_file_get_error(f.get()));
        if (got == 0)
            break;
        out.write(buffer.data(), got);
        // Chunks written before a failure stay in the stream; the caller has to discard partial
        // output.
        if (!out)
            return ZIP_ER_WRITE;
    }
    return 0;
}

} // namespace tvnk::zip
