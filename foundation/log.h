#pragma once
// Log.txt: one file in the working folder, made new at every start with the two previous runs
// kept as Log0.txt and Log00.txt. Lines are written whole under g_logMutex and flushed; while the
// file is not open they are dropped. Line ends on disk are CRLF (every '\n' of a text too).
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <string_view>

extern std::ofstream g_logStream;
extern std::mutex g_logMutex;

// Keeps the previous copies, opens Log.txt in the working folder and writes the header line.
// Throws zor::SysErrorException 40 when the file cannot be opened.
void gf_openLog();

// Writes one last line holding only the time and closes the log (the final exit).
void gf_closeLog();

void gf_logLine(std::string_view text);
void gf_logLine(const std::string& text);
void gf_logLine(const char* text);
void gf_logWarning(std::string_view text); // "===> " + text
void gf_logIndented(std::string_view text); // ten blanks + text

// Writes text to an open stream as a file written in text mode would hold it: '\n' becomes CRLF.
void gf_writeTextModeText(std::ostream& out, std::string_view text);

// Keeps two older generations of a file by copying: X0 over X00, then X over X0, where X0 has
// "0" inserted before the last dot of the file name. A name without a dot: nothing happens.
// File-system errors propagate.
void gf_keepPreviousCopies(const std::filesystem::path& file);
