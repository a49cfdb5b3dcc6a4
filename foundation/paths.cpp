/*
 * Turns Windows path texts into local paths and finds entries whose case differs from the text.
 * Drive roots live in a table indexed by letter, shared between threads under a mutex. Resolving a
 * relative path repeats the single-folder lookup, each found entry becoming the folder for the
 * next.
 */
#include "foundation/paths.h"

#include <array>
#include <mutex>
#include <string>

namespace fs = std::filesystem;

namespace {

std::mutex g_driveMutex;
std::array<fs::path, 26> g_driveRoots;

char lf_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool lf_equalsIcase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lf_lower(a[i]) != lf_lower(b[i]))
            return false;
    return true;
}

bool lf_isDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

} // namespace

void gf_setDriveRoot(char drive, const fs::path& root)
{
    if (!lf_isDriveLetter(drive))
        return;
    std::lock_guard lock(g_driveMutex);
    g_driveRoots[static_cast<std::size_t>(lf_lower(drive) - 'a')] = root;
}

fs::path gf_windowsPath(std::string_view text)
{
    std::string rest(text);
    for (char& c : rest)
        if (c == '\\')
            c = '/';
    if (rest.size() >= 2 && lf_isDriveLetter(rest[0]) && rest[1] == ':') {
        fs::path root;
        {
            std::lock_guard lock(g_driveMutex);
            root = g_driveRoots[static_cast<std::size_t>(lf_lower(rest[0]) - 'a')];
        }
        std::string tail = rest.substr(2);
        // Leading slashes must go, because appending an absolute path with operator/ would discard
        // the root. With C mapped to /mnt/c, "C:\Sim\a" gives "/mnt/c/Sim/a"; "C:Sim" is taken
        // from the root as well.
        while (!tail.empty() && tail.front() == '/')
            tail.erase(0, 1);
        if (root.empty())
            root = "/";
        return tail.empty() ? root : root / tail;
    }
    return fs::path(rest);
}

std::optional<fs::path> gf_findIcase(const fs::path& folder, std::string_view name)
{
    std::error_code ec;
    const fs::path exact = folder / fs::path(std::string(name));
    // symlink_status does not follow a link, so a link whose target is missing still counts as an
    // entry.
    if (fs::exists(fs::symlink_status(exact, ec)))
        return exact;
    std::optional<fs::path> best;
    fs::directory_iterator it(folder, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const std::string entry = it->path().filename().string();
        // Directory order is unspecified, so the smallest name is kept to make the choice
        // repeatable: of "README" and "Readme" the first wins.
        if (lf_equalsIcase(entry, name) && (!best || entry < best->filename().string()))
            best = it->path();
    }
    return best;
}

std::optional<fs::path> gf_resolveIcase(const fs::path& base, const fs::path& relative)
{
    fs::path current = base;
    for (const fs::path& part : relative) {
        const std::string name = part.string();
        if (name.empty() || name == ".")
            continue;
        if (name == "..") {
            // Goes up by dropping the last component, with no lookup on disk.
            current = current.parent_path();
            continue;
        }
        std::optional<fs::path> found = gf_findIcase(current, name);
        if (!found)
            return std::nullopt;
        current = *found;
    }
    // An empty relative path ends here with base itself, whose existence was not checked.
    return current;
}

bool gf_isSafePathComponent(std::string_view name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    for (char c : name) {
        if (c == '/' || c == '\\' || c == ':')
            return false;
        // Without the cast, bytes of 0x80 and above would be negative where char is signed and
        // count as control characters.
        if (static_cast<unsigned char>(c) < 0x20)
            return false;
    }
    return true;
}
