#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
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
std::filesystem::path xdgFolder(const char* variable, const char* fallback) {
  const char* value = std::getenv(variable);
  if (value && *value == '/') return value;
  std::filesystem::path home = homeFolder();
  if (home.empty()) return {};
  return home / fallback;
}

}  // namespace

std::filesystem::path appDataFolder() { return xdgFolder("XDG_CONFIG_HOME", ".config"); }
std::filesystem::path programDataFolder() { return xdgFolder("XDG_DATA_HOME", ".local/share"); }

bool timeBeginPeriod(unsigned) { return true; }
bool timeEndPeriod(unsigned) { return true; }

}  // namespace platform
