// System services in place of what Windows gives the program: the single-instance lock, the
// user's folders, the registry store, timer resolution and UTF-8 / UTF-16 conversion.
#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace platform {

// Single instance, per user: a lock file held with flock in $XDG_RUNTIME_DIR, else in the temp
// folder with the user id in its name. The lock is held until the process ends (the descriptor is
// close-on-exec, so started programs do not keep it) and is never waited on.
enum class InstanceLock {
  Acquired,     // this process holds the lock now
  HeldByOther,  // another process (or an earlier call of this one) holds it
  Unavailable,  // the lock file could not be made; nothing is held
};
// name may hold any characters; those not allowed in a file name are replaced.
InstanceLock acquireSingleInstance(std::string_view name);
// The lock file acquireSingleInstance uses for name.
std::filesystem::path singleInstanceLockPath(std::string_view name);

// The user's application-data folder: $XDG_CONFIG_HOME, else ~/.config (from $HOME, else the
// password database); empty when none is known. Keeps no state. A folder that does not exist yet
// is made (mode 0700, with any missing parents), as Windows always has it.
std::filesystem::path appDataFolder();
// The program-data folder (machine-wide data on Windows): $XDG_DATA_HOME, else ~/.local/share;
// empty when none is known. Made when missing, as above.
std::filesystem::path programDataFolder();

// Registry store: string values by key path, read from registry.txt in the program-data folder
// at every call. One value a line, "HKEY_LOCAL_MACHINE\SOFTWARE\Some Key\ValueName=value"; the key
// path is everything before the last backslash ahead of the first '='. Key paths and value names
// match whatever their case. A missing or unreadable file is an empty registry; lines without
// '=' or without a backslash are skipped; LF and CRLF line ends are read.
std::filesystem::path registryFilePath();
// A key exists when a value lies in it or in a key below it.
bool registryKeyExists(std::string_view keyPath);
std::optional<std::string> registryReadString(std::string_view keyPath, std::string_view valueName);

// Timer resolution: the scheduler here needs nothing; both calls succeed and do nothing.
bool timeBeginPeriod(unsigned milliseconds);
bool timeEndPeriod(unsigned milliseconds);

// UTF-8 <-> UTF-16. Invalid input (bad or overlong sequences, surrogates in UTF-8, code points
// beyond U+10FFFF, a lone surrogate in UTF-16) throws ConversionError with the code Windows gives
// such input (1113, no mapping for the Unicode character).
class ConversionError : public std::runtime_error {
 public:
  ConversionError(const std::string& message, int code) : std::runtime_error(message), code_(code) {}
  int code() const { return code_; }

 private:
  int code_;
};
inline constexpr int kNoUnicodeTranslation = 1113;

std::u16string utf8ToUtf16(std::string_view utf8);
std::string utf16ToUtf8(std::u16string_view utf16);
bool isValidUtf8(std::string_view utf8);
// Number of UTF-16 units of valid UTF-8 text.
std::size_t utf16Length(std::string_view utf8);

}  // namespace platform
