#pragma once
// Two small helpers of the line-based files: the Active/True test of a section line of the
// simulator's configuration files, and the writer of a report file made of lines. Both may run
// on any thread; neither holds state.
#include <filesystem>
#include <string>
#include <vector>

// Sets active when the line holds "Active", "ACTIVE" or "active" and also "True", "TRUE" or
// "true" (substrings anywhere, any order); never clears it.
void gf_checkActiveTrue(bool& active, const std::string& line);

// Writes every line followed by a line end (CRLF, as a text file on Windows holds it), through a
// temporary file renamed over the target. False when the file cannot be written.
bool gf_writeLinesToFile(const std::vector<std::string>& lines, const std::filesystem::path& path);
