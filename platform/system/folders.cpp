#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <vector>

#include "platform/system/system.h"

namespace platform {
namespace {

std::filesystem::path homeFolder() {
  const char* home = std::getenv("HOME");
  if (home && *home) return home;
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd pw{};
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &pw, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
      *found->pw_dir)
    return found->pw_dir;
  return {};
}

// An XDG base folder: the variable when it holds an absolute path (the XDG rule), else home/fallback.
std::filesystem::path xdgFolderPath(const char* variable, const char* fallback) {
  const char* value = std::getenv(variable);
  if (value && *value == '/') return value;
  std::filesystem::path home = homeFolder();
  if (home.empty()) return {};
  return home / fallback;
}

// Windows always has these folders; here a fresh account may lack them, so they are made
// (readable by the user only, as the XDG rule asks) before the program puts its own folder in
// them. A failure is left to the program's own folder creation to report.
std::filesystem::path xdgFolder(const char* variable, const char* fallback) {
  std::filesystem::path folder = xdgFolderPath(variable, fallback);
  std::error_code ec;
  if (!folder.empty() && !std::filesystem::exists(folder, ec) && !ec) {
    std::vector<std::filesystem::path> missing;
    for (auto p = folder; !p.empty() && !std::filesystem::exists(p, ec) && !ec; p = p.parent_path()) {
      missing.push_back(p);
      if (p == p.parent_path()) break;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it)
      if (::mkdir(it->c_str(), 0700) != 0 && errno != EEXIST) break;
  }
  return folder;
}

}  // namespace

std::filesystem::path appDataFolder() { return xdgFolder("XDG_CONFIG_HOME", ".config"); }
std::filesystem::path programDataFolder() { return xdgFolder("XDG_DATA_HOME", ".local/share"); }

bool timeBeginPeriod(unsigned) { return true; }
bool timeEndPeriod(unsigned) { return true; }

}  // namespace platform
