/*
 * Writes the program's log through one shared stream. Opening first rotates the older copies, then
 * truncates the file and writes a header; each later line goes through one helper that locks,
 * writes and flushes. Closing writes a final time, after which further lines are dropped until the
 * log is opened again.
 */
#include "foundation/log.h"

#include "foundation/clock.h"
#include "foundation/errors.h"
#include "foundation/hooks.h"
#include "foundation/week_time.h"

#include <fmt/format.h>

std::ofstream g_logStream;
std::mutex g_logMutex;

namespace {

constexpr std::string_view k_logFileName = "Log.txt";
constexpr std::string_view k_warningPrefix = "===> ";
constexpr std::string_view k_indentPrefix = "          ";

void lf_writeLine(std::string_view prefix, std::string_view text)
{
    // The lock covers prefix, text and line end together, so lines from different threads cannot
    // mix.
    std::lock_guard lock(g_logMutex);
    if (!g_logStream.is_open())
        return;
    g_logStream << prefix;
    gf_writeTextModeText(g_logStream, text);
    g_logStream << "\r\n";
    g_logStream.flush();
}

} // namespace

void gf_writeTextModeText(std::ostream& out, std::string_view text)
{
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t lf = text.find('\n', start);
        if (lf == std::string_view::npos) {
            out.write(text.data() + start, static_cast<std::streamsize>(text.size() - start));
            return;
        }
        // The part before the line feed goes out without it, then CRLF replaces it: "a\nb" becomes
        // "a\r\nb". A text that ends in a line feed leaves the loop with nothing more to write.
        out.write(text.data() + start, static_cast<std::streamsize>(lf - start));
        out.write("\r\n", 2);
        start = lf + 1;
    }
}

void gf_logLine(std::string_view text) { lf_writeLine({}, text); }
void gf_logLine(const std::string& text) { lf_writeLine({}, text); }
void gf_logLine(const char* text) { lf_writeLine({}, text ? std::string_view(text) : std::string_view()); }
void gf_logWarning(std::string_view text) { lf_writeLine(k_warningPrefix, text); }
void gf_logIndented(std::string_view text) { lf_writeLine(k_indentPrefix, text); }

void gf_keepPreviousCopies(const std::filesystem::path& file)
{
    namespace fs = std::filesystem;
    // Only the file-name part may hold the extension's dot; a dot in a folder name is not one.
    const std::string name = file.filename().string();
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return;
    const fs::path folder = file.parent_path();
    const fs::path copy0 = folder / (name.substr(0, dot) + "0" + name.substr(dot));
    const fs::path copy00 = folder / (name.substr(0, dot) + "00" + name.substr(dot));
    // The older copy must move on first; in the other order X0 would be overwritten before X00
    // received it, and both would hold the same run.
    if (fs::exists(copy0))
        fs::copy_file(copy0, copy00, fs::copy_options::overwrite_existing);
    if (fs::exists(file))
        fs::copy_file(file, copy0, fs::copy_options::overwrite_existing);
}

void gf_openLog()
{
    const std::filesystem::path logPath{std::string(k_logFileName)};
    // This has to come before the open below, which truncates the previous run's log.
    gf_keepPreviousCopies(logPath);
    const std::string header = fmt::format("{} (utc) {} version {} for {}", gf_timeText(gf_unixNow()), "TVNK_P3D",
                                           g_programVersionHook(), "Prepar3D v5/v6");
    {
        std::lock_guard lock(g_logMutex);
        // Binary mode keeps the CRLF written by this code from being translated a second time on
        // platforms that do so.
        g_logStream.open(logPath, std::ios::out | std::ios::trunc | std::ios::binary);
        if (!g_logStream.is_open()) {
            g_logStream.clear();
            throw zor::SysErrorException(40, "Failed to write file " + logPath.string());
        }
    }
    // Called after the block has released g_logMutex, because gf_logLine locks it again and a
    // std::mutex is not recursive.
    gf_logLine(header);
}

void gf_closeLog()
{
    const std::string last = gf_timeText(gf_unixNow());
    std::lock_guard lock(g_logMutex);
    if (!g_logStream.is_open())
        return;
    // Written directly to the stream, since the mutex is already held here.
    g_logStream << last << "\r\n";
    g_logStream.flush();
    g_logStream.close();
    g_logStream.clear();
}
