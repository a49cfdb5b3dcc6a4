#include "refdata/version.h"

#include "foundation/hooks.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <regex>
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

} // namespace

Version gf_parseVersion(const std::string& text)
{
    Version v;
    if (text.empty())
        return v;
    try {
        // The dots are left unescaped on purpose: "10-9-3" reads as 10.9.3.
        static const std::regex pattern(R"((\d+).(\d+).(\d+))");
        std::smatch m;
        if (std::regex_match(text, m, pattern)) {
            v.major = std::stoi(m[1].str());
            v.minor = std::stoi(m[2].str());
            v.patch = std::stoi(m[3].str());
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
