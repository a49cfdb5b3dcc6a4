/*
 * Turns a name into a per-user lock file path and takes an exclusive flock on that file without
 * waiting. The kernel drops the lock when the descriptor closes at process end, so a file left on
 * disk does not block the next start.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>

#include "platform/system/system.h"

namespace platform {

std::filesystem::path singleInstanceLockPath(std::string_view name) {
  std::string safe;
  for (char ch : name) {
    unsigned char u = static_cast<unsigned char>(ch);
    bool keep = (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || ch == '-' ||
                ch == '_' || ch == '.';
    safe += keep ? ch : '_';
  }
  // A name that is empty or only dots gets an underscore in front: ".." becomes "_..".
  if (safe.empty() || safe.find_first_not_of('.') == std::string::npos) safe = "_" + safe;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && *runtime == '/') return std::filesystem::path(runtime) / (safe + ".lock");
  std::error_code ec;
  std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
  if (ec) temp = "/tmp";
  return temp / (safe + "-" + std::to_string(::getuid()) + ".lock");
}

InstanceLock acquireSingleInstance(std::string_view name) {
  std::filesystem::path path = singleInstanceLockPath(name);
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return InstanceLock::Unavailable;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // errno is saved first because close may overwrite it, and EWOULDBLOCK alone means another
    // holder.
    int err = errno;
    ::close(fd);
    return err == EWOULDBLOCK ? InstanceLock::HeldByOther : InstanceLock::Unavailable;
  }
  // The descriptor stays open until the process ends: holding it is the lock.
  return InstanceLock::Acquired;
}

}  // namespace platform
