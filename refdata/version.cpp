#include "refdata/version.h"

#include "foundation/hooks.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <regex>

const Version g_programVersion = gf_parseVersion("10.9.3");
const std::filesystem::path g_versionFile = "version.json";
const std::filesystem::path g_installerExe = "install_new_version.exe";

std::string Version::toString() const
{
    return fmt::format("{}.{}.{}", major, minor, patch);
}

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
            v.major = j.at("major").get<int>();
            v.minor = j.at("minor").get<int>();
            v.patch = j.at("patch").get<int>();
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
