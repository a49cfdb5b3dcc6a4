/*
 * Looks up string values in a plain text file that stands for the registry. Both queries trim the
 * key path and then scan the file from the top through forEachValue, whose callback ends the scan
 * by returning true. Nothing is cached, so an edit to the file shows at the next call.
 */
#include <fstream>
#include <string>

#include "platform/system/system.h"

namespace platform {
namespace {

bool sameNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    // Folds ASCII letters only; other bytes, such as those of UTF-8 sequences, must match exactly.
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::string_view trimSlashes(std::string_view key) {
  while (!key.empty() && key.back() == '\\') key.remove_suffix(1);
  return key;
}

// Calls f(key, name, value) for every well-formed line; stops when f returns true.
template <class F>
bool forEachValue(F f) {
  std::ifstream in(registryFilePath(), std::ios::binary);
  std::string line;
  while (in && std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string_view head(line.data(), eq);
    // The backslash is sought only ahead of the first '=', so the value may hold both characters:
    // A\B=c=d\e gives key A, name B and value c=d\e.
    std::size_t slash = head.rfind('\\');
    if (slash == std::string_view::npos || slash == 0) continue;
    if (f(head.substr(0, slash), head.substr(slash + 1), std::string_view(line).substr(eq + 1))) return true;
  }
  return false;
}

}  // namespace

std::filesystem::path registryFilePath() {
  std::filesystem::path folder = programDataFolder();
  return folder.empty() ? std::filesystem::path() : folder / "registry.txt";
}

bool registryKeyExists(std::string_view keyPath) {
  keyPath = trimSlashes(keyPath);
  if (keyPath.empty() || registryFilePath().empty()) return false;
  return forEachValue([&](std::string_view key, std::string_view, std::string_view) {
    // The backslash test keeps a longer sibling from matching: for Soft\App, the key Soft\App\Sub
    // counts but Soft\Apple does not.
    return sameNoCase(key, keyPath) ||
           (key.size() > keyPath.size() && key[keyPath.size()] == '\\' &&
            sameNoCase(key.substr(0, keyPath.size()), keyPath));
  });
}

std::optional<std::string> registryReadString(std::string_view keyPath, std::string_view valueName) {
  keyPath = trimSlashes(keyPath);
  std::optional<std::string> result;
  if (keyPath.empty() || registryFilePath().empty()) return result;
  forEachValue([&](std::string_view key, std::string_view name, std::string_view value) {
    // The first matching line wins, so later duplicates are never read.
    if (!sameNoCase(key, keyPath) || !sameNoCase(name, valueName)) return false;
    result = std::string(value);
    return true;
  });
  return result;
}

}  // namespace platform
