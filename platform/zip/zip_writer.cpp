#include "platform/zip/zip_writer.h"

#include <zip.h>

#include <fstream>

namespace tvnk::zip {

bool writeArchive(const std::filesystem::path& path, const std::vector<WriteEntry>& entries)
{
    if (entries.empty()) {
        // libzip removes an archive that ends up empty: write the end record alone.
        static const char endRecord[22] = {'P', 'K', 5, 6};
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(endRecord, sizeof endRecord);
        return static_cast<bool>(out);
    }
    int err = 0;
    ::zip* z = zip_open(path.string().c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z)
        return false;
    for (const auto& e : entries) {
        bool ok;
        if (!e.name.empty() && e.name.back() == '/') {
            ok = zip_dir_add(z, e.name.c_str(), ZIP_FL_ENC_UTF_8) >= 0;
        } else {
            // libzip reads the buffer at close time; entries outlive it.
            zip_source_t* src = zip_source_buffer(z, e.content.data(), e.content.size(), 0);
            ok = src && zip_file_add(z, e.name.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) >= 0;
            if (src && !ok)
                zip_source_free(src);
        }
        if (!ok) {
            zip_discard(z);
            return false;
        }
    }
    return zip_close(z) == 0;
}

} // namespace tvnk::zip
