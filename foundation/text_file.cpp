/*
 * Reads text files into line vectors, writes text and xml through the rewrite helpers, counts
 * files in a folder and reads xml attributes. For reading, the first bytes decide the encoding:
 * UTF-16 files are loaded whole as code units and converted line by line, the others are read as
 * bytes without conversion. The readers append to the vector they are given, so lines already in
 * it stay, also when reading fails. Results come back as return values, with some failures also
 * going to the log or the status line.
 */
#include "foundation/text_file.h"

#include "foundation/hooks.h"
#include "foundation/log.h"
#include "foundation/safe_rewrite.h"
#include "platform/system/system.h"

#include <cerrno>
#include <cstdio>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include <fmt/format.h>

namespace fs = std::filesystem;

namespace {

void lf_stripCarriageReturns(std::string& line)
{
    while (!line.empty() && line.back() == '\r')
        line.pop_back();
}

// The file's UTF-16 code units in the byte order of its mark (big-endian without one); the mark
// is consumed. False when the file cannot be opened.
bool lf_openUtf16Stream(const fs::path& path, std::u16string& units)
{
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open())
        return false;
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::size_t pos = 0;
    bool littleEndian = false;
    if (bytes.size() >= 2) {
        const auto b0 = static_cast<unsigned char>(bytes[0]);
        const auto b1 = static_cast<unsigned char>(bytes[1]);
        if (b0 == 0xFF && b1 == 0xFE) {
            littleEndian = true;
            pos = 2;
        } else if (b0 == 0xFE && b1 == 0xFF) {
            pos = 2;
        }
    }
    // pos is 0 or 2, and 2 only when at least two bytes exist, so the subtraction cannot wrap
    // below zero.
    units.reserve((bytes.size() - pos) / 2);
    // An odd last byte has no partner and is ignored. The bytes 41 00 in little-endian order and
    // 00 41 in big-endian order both give the unit 0x0041.
    for (; pos + 1 < bytes.size(); pos += 2) {
        const auto lo = static_cast<unsigned char>(bytes[littleEndian ? pos : pos + 1]);
        const auto hi = static_cast<unsigned char>(bytes[littleEndian ? pos + 1 : pos]);
        units.push_back(static_cast<char16_t>(hi << 8 | lo));
    }
    return true;
}

// Lines are cut before the conversion, so those ahead of a failing line are already stored. Half
// of a surrogate pair never equals the line feed unit, so a cut cannot split a character. A line
// end at the very end of the file adds no empty line.
void lf_readUtf16Lines(const std::u16string& units, std::vector<std::string>& lines)
{
    std::size_t start = 0;
    while (start < units.size()) {
        std::size_t end = units.find(u'\n', start);
        if (end == std::u16string::npos)
            end = units.size();
        std::string line = platform::utf16ToUtf8(std::u16string_view(units).substr(start, end - start));
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
}

} // namespace

FileEncoding gf_detectEncoding(const fs::path& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        // Saved at once, since the formatting and logging calls below may change errno.
        const int err = errno;
        gf_logLine(fmt::format("cannot open file {} for character encoding, err: {}", path.string(), err));
        return FileEncoding::none_found;
    }
    unsigned char mark[2] = {0, 0};
    const std::size_t got = std::fread(mark, 1, 2, file);
    std::fclose(file);
    // An empty or one-byte file cannot hold a mark. It counts as readable text, not as a failure.
    if (got < 2)
        return FileEncoding::ANSI;
    if (mark[0] == 0xFF && mark[1] == 0xFE)
        return FileEncoding::Unicode;
    if (mark[0] == 0xFE && mark[1] == 0xFF)
        return FileEncoding::Unicode_big_endian;
    if (mark[0] == 0xEF && mark[1] == 0xBB)
        return FileEncoding::UTF8_with_BOM;
    // Any file without a known mark ends here, including UTF-8 and UTF-16 files that carry none.
    return FileEncoding::ANSI;
}

bool gf_readLinesByEncoding(FileEncoding encoding, const fs::path& path, std::vector<std::string>& lines)
{
    // Both values take the same path: the byte order is read again from the file's own mark, not
    // taken from the argument.
    if (encoding == FileEncoding::Unicode || encoding == FileEncoding::Unicode_big_endian) {
        try {
            std::u16string units;
            if (!lf_openUtf16Stream(path, units))
                return false;
            lf_readUtf16Lines(units, lines);
            return true;
        } catch (const platform::ConversionError& e) {
            g_statusLineHook(fmt::format("conversion from error from utf16 to utf8, code: {}", e.code()), true);
            return false;
        } catch (const std::runtime_error& e) {
            g_statusLineHook(std::string("conversion from error from utf16 to utf8: ") + e.what(), true);
            return false;
        }
    }
    std::ifstream in;
    if (!gf_openInputFile(in, path))
        return false;
    // The vector may already hold lines from earlier calls, so the index of this file's first line
    // is kept for removing the mark.
    const std::size_t first = lines.size();
    gf_readStreamLines(in, lines);
    // The UTF-8 mark is three bytes long and would otherwise stay at the front of the first line.
    // The size test covers a file that gave no line.
    if (encoding == FileEncoding::UTF8_with_BOM && lines.size() > first)
        lines[first].erase(0, 3);
    return true;
}

// Turns every standard exception into a log line and false, so callers need no handler of their
// own for them. Lines appended before the failure remain in the vector.
bool gf_readExtTextFileToStringVector(const fs::path& path, std::vector<std::string>& lines)
{
    try {
        const FileEncoding encoding = gf_detectEncoding(path);
        if (encoding == FileEncoding::none_found)
            return false;
        return gf_readLinesByEncoding(encoding, path, lines);
    } catch (const std::exception& e) {
        gf_logLine(fmt::format("gf_readExtTextFileToStringVector {}", e.what()));
        // Only part of the file may have been read: that is no success.
        return false;
    }
}

bool gf_openInputFile(std::ifstream& stream, const fs::path& path)
{
    // Pass a stream that is not open yet: open() fails on an open one, while is_open() would still
    // report true for the old file.
    stream.open(path, std::ios::in | std::ios::binary);
    return stream.is_open();
}

void gf_readStreamLines(std::istream& stream, std::vector<std::string>& lines)
{
    std::string line;
    // getline also delivers a last line without a line end, and adds no empty line after a final
    // '\n'.
    while (std::getline(stream, line)) {
        lf_stripCarriageReturns(line);
        lines.push_back(line);
    }
    // The loop ends with the end and fail flags set; without clearing them the caller's next
    // operation on the stream would fail.
    stream.clear();
}

// The pointer refers to this object's own member, so it is valid only while the object lives. A
// further call appends the file's lines again.
std::vector<std::string>* TextFile::readLines(int reserve)
{
    std::ifstream in;
    if (!gf_openInputFile(in, path))
        return nullptr;
    // A negative number cast to size_t would become huge and make reserve() throw.
    if (reserve > 0)
        lines.reserve(static_cast<std::size_t>(reserve));
    gf_readStreamLines(in, lines);
    in.close();
    return lines.empty() ? nullptr : &lines;
}

bool gf_writeTextFile(const std::string& text, const fs::path& path, bool addLineEnd)
{
    std::ostringstream out;
    gf_writeTextModeText(out, text);
    // This goes straight into the stream, past gf_writeTextModeText, so the CR has to be spelled
    // out.
    if (addLineEnd)
        out << "\r\n";
    const std::string bytes = out.str();
    return gf_rewriteFile(path, [&](RewriteSink& sink) { return sink.write(bytes.data(), bytes.size()); });
}

bool gf_saveXml(const pugi::xml_document& document, const fs::path& path)
{
    const bool saved = gf_rewriteXml(document, path);
    if (saved)
        gf_logLine(fmt::format("\"{}\" saved", path.string()));
    else
        gf_logLine(fmt::format("could not save to \"{}\"", path.string()));
    return saved;
}

int gf_countFiles(const fs::path& folder)
{
    if (!fs::exists(folder))
        return 0;
    int count = 0;
    // Subfolders are not entered. A path that exists but is not a folder makes the iterator throw.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        std::error_code ec;
        const fs::file_status status = entry.status(ec);
        if (ec) {
            if (ec == std::errc::no_such_file_or_directory)
                continue; // vanished meanwhile
            // Other errors are passed on, so the caller does not take an incomplete count for the
            // real one.
            throw fs::filesystem_error("directory_entry::status", entry.path(), ec);
        }
        if (fs::is_regular_file(status))
            ++count;
    }
    return count;
}

std::string gf_attributeString(const pugi::xml_node& node, const char* name)
{
    // pugixml gives an empty attribute for a missing name or node, and its value() is "" and not
    // null, so building the string needs no check.
    return node.attribute(name).value();
}

bool gf_attributeBool(const pugi::xml_node& node, const char* name)
{
    const pugi::xml_attribute attribute = node.attribute(name);
    if (!attribute)
        return false;
    // An empty value has the terminating zero here and gives false. Only this character counts:
    // "true" and "Yes" are true, "on" and "01" are false.
    const char c = attribute.value()[0];
    return c == '1' || c == 'T' || c == 't' || c == 'Y' || c == 'y';
}
