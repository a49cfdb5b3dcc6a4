#include "refdata/version.h"

#include "foundation/hooks.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <array>
#include <optional>
#include <stdexcept>

const Version g_programVersion = gf_parseVersion("10.9.3");
const std::filesystem::path g_versionFile = "version.json";
const std::filesystem::path g_installerExe = "install_new_version.exe";

std::string Version::toString() const
{
    return fmt::format("{}.{}.{}", major, minor, patch);
}

namespace {

// A member as int; a floating value outside int's range fails like a missing one (converting it
// would be undefined).
int lf_versionNumber(const nlohmann::json& j, const char* key)
{
    const nlohmann::json& m = j.at(key);
    if (m.is_number_float()) {
        const double v = m.get<double>();
        if (!(v > -2147483649.0 && v < 2147483648.0))
            throw std::out_of_range("version number out of range");
    }
    return m.get<int>();
}

bool lf_isDigit(char c) { return c >= '0' && c <= '9'; }

// "d+ any d+ any d+" over the whole text, split as a backtracking regular expression would
// (each run as long as the rest allows; "any" is no line end), in linear time: the expression
// itself takes exponential time and deep recursion on a long line of digits.
std::optional<std::array<std::string, 3>> lf_matchVersionText(const std::string& text)
{
    const std::size_t n = text.size();
    if (n < 5)
        return std::nullopt;
    const auto anyChar = [&](std::size_t i) { return text[i] != '\n' && text[i] != '\r'; };
    std::size_t lastRun = n; // where the trailing run of digits starts
    while (lastRun > 0 && lf_isDigit(text[lastRun - 1]))
        --lastRun;
    std::size_t firstRun = 0;
    while (firstRun < n && lf_isDigit(text[firstRun]))
        ++firstRun;
    for (std::size_t len1 = std::min(firstRun, n - 4); len1 >= 1; --len1) {
        const std::size_t start2 = len1 + 1;
        if (!anyChar(len1) || !lf_isDigit(text[start2]))
            continue;
        std::size_t end2 = start2;
        while (end2 < n && lf_isDigit(text[end2]))
            ++end2;
        // The second separator at p: the second run is [start2, p), the third (p, n).
        const std::size_t lowest = std::max(start2 + 1, lastRun == 0 ? std::size_t{0} : lastRun - 1);
        for (std::size_t p = std::min(end2, n - 2); p >= lowest; --p) {
            if (anyChar(p))
                return std::array<std::string, 3>{text.substr(0, len1), text.substr(start2, p - start2),
                                                  text.substr(p + 1)};
            if (p == 0)
                break;
        }
    }
    return std::nullopt;
}

} // namespace

Version gf_parseVersion(const std::string& text)
{
    Version v;
    if (text.empty())
        return v;
    try {
        // Any character stands between the numbers: "10-9-3" reads as 10.9.3.
        if (const auto m = lf_matchVersionText(text)) {
            v.major = std::stoi((*m)[0]);
            v.minor = std::stoi((*m)[1]);
            v.patch = std::stoi((*m)[2]);
        } else {
            const auto j = nlohmann::json::parse(text);
            v.major = lf_versionNumber(j, "major");
            v.minor = lf_versionNumber(j, "minor");
            v.patch = lf_versionNumber(j, "patch");
        }
    } catch (const std::exception&) {
        // Members stored before the failure stay.
    }
    return v;
}

void gf_registerProgramVersion()
{
    g_programVersionHook.set([] { return g_programVersion.toString(); });
}
