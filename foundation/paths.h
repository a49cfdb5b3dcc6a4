#pragma once
// Path texts written on Windows, lookups that ignore the case of a name the way Windows does,
// and the check of names that come from downloaded or network data.
#include <filesystem>
#include <optional>
#include <string_view>

// Turns a Windows path text into a path: backslashes become separators; a drive prefix
// ("C:\", "c:") is replaced by the root mapped to that drive (gf_setDriveRoot), or by "/"
// when none is mapped; "\\server\share" stays a network path "//server/share". A text without
// a drive or backslash passes unchanged, so Linux paths are accepted as they are.
std::filesystem::path gf_windowsPath(std::string_view text);

// Maps a drive letter to a folder (for the stand-in installations of tests and the run
// command). An empty root removes the mapping.
void gf_setDriveRoot(char drive, const std::filesystem::path& root);

// The entry of folder whose name equals name ignoring ASCII case (an exact match first;
// among several others the first by byte order). nullopt when there is none or the folder
// cannot be read.
std::optional<std::filesystem::path> gf_findIcase(const std::filesystem::path& folder, std::string_view name);

// Follows a relative path below base component by component with gf_findIcase.
std::optional<std::filesystem::path> gf_resolveIcase(const std::filesystem::path& base,
                                                     const std::filesystem::path& relative);

// True when the name can safely become one component of a local path: not empty, not "." or
// "..", no '/' or '\\', no ':' (drive or stream), no control character.
bool gf_isSafePathComponent(std::string_view name);
