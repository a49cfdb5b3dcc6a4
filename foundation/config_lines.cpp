/*
 * Tests configuration lines by case-sensitive substring search and joins report lines into one
 * text that is written in a single call.
 */
#include "foundation/config_lines.h"

#include "foundation/text_file.h"

namespace {

bool lf_containsAny(const std::string& line, const char* a, const char* b, const char* c)
{
    return line.find(a) != std::string::npos || line.find(b) != std::string::npos || line.find(c) != std::string::npos;
}

} // namespace

void gf_checkActiveTrue(bool& active, const std::string& line)
{
    if (lf_containsAny(line, "Active", "ACTIVE", "active") && lf_containsAny(line, "True", "TRUE", "true"))
        active = true;
}

bool gf_writeLinesToFile(const std::vector<std::string>& lines, const std::filesystem::path& path)
{
    // Counts one extra character per line for its line end, so the appends below need no
    // reallocation: "ab" and "c" reserve 5.
    std::size_t size = 0;
    for (const std::string& line : lines)
        size += line.size() + 1;
    std::string text;
    text.reserve(size);
    for (const std::string& line : lines) {
        text += line;
        text += '\n';
    }
    return gf_writeTextFile(text, path, false);
}
