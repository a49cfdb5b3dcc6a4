// Simulator detection from the install keys and the install-path settings.

#include "simlink/sim_detect.h"

#include <fmt/format.h>

#include "foundation/errors.h"
#include "foundation/log.h"
#include "foundation/settings_catalogue.h"
#include "foundation/settings_file.h"
#include "platform/system/system.h"
#include "shell/ui_controls.h"
#include "shell/ui_status_lines.h"

namespace {

// Reads the install keys in the registry to find the simulator and fills the install-path settings
// from them. Two flags are set before main runs; gf_detectSimulator acts on them at start and
// throws a user error when the choice is ambiguous or no path can be had. gf_simMajorVersion later
// works from the stored path, with P3D_VERSION as its fallback. A major version other than 5 or 6
// has an empty key path, which counts as not installed.
std::string lf_keyPath(int majorVersion)
{
    if (majorVersion == 5)
        return "HKEY_LOCAL_MACHINE\\SOFTWARE\\Lockheed Martin\\Prepar3D v5";
    if (majorVersion == 6)
        return "HKEY_LOCAL_MACHINE\\SOFTWARE\\Lockheed Martin\\Prepar3D v6";
    return {};
}

[[noreturn]] void lf_askForInstallPath()
{
    ALL_INSTALL_PATH.setValue({});
    ALL_INSTALL_PATH.show();
    throw zor::UserErrorException(151, "No P3D install path detected, type full Install Path above, and press Enter");
}

}  // namespace

bool gf_p3dKeyExists(int majorVersion)
{
    const std::string key = lf_keyPath(majorVersion);
    return !key.empty() && platform::registryKeyExists(key);
}

std::filesystem::path gf_p3dSetupPath(int majorVersion)
{
    const std::string key = lf_keyPath(majorVersion);
    if (key.empty())
        return {};
    // Kept as the text the registry holds (a Windows path); users turn it into a local path.
    const auto value = platform::registryReadString(key, "SetupPath");
    return value ? std::filesystem::path(*value) : std::filesystem::path();
}

// Set during static initialisation, so the call may not rely on objects of other source files; it
// builds its key text from literals alone.
bool g_p3dV5Installed = gf_p3dKeyExists(5);
bool g_p3dV6Installed = gf_p3dKeyExists(6);

void gf_detectSimulator()
{
    if (g_p3dV5Installed && g_p3dV6Installed)
        throw zor::UserErrorException(
            153, "More than one P3D version detected, type full Install Path to wanted version above and press Enter");
    if (g_p3dV5Installed || g_p3dV6Installed) {
        const int version = g_p3dV5Installed ? 5 : 6;
        gf_logLine(fmt::format("P3Dv{}detected", version));
        const std::filesystem::path path = gf_p3dSetupPath(version);
        if (path.empty())
            lf_askForInstallPath();
        ALL_INSTALL_PATH.setValue(path.string());
        gf_showStringParam(ALL_INSTALL_PATH);
        SIM_INSTALL_PATH.setValue(path.string());
        gf_saveStringParam(SIM_INSTALL_PATH);
        return;
    }
    gf_setStatus("P3D not detected?", true);
    // One filled livery or airport folder is enough to start without an install path.
    for (int i = 0; i < 10; ++i)
        if (!g_liveryFolderParams[i]->empty() || !g_airportFolderParams[i]->empty())
            return;
    lf_askForInstallPath();
}

std::string gf_simMajorVersion()
{
    const std::string path = SIM_INSTALL_PATH.value();
    if (path.size() >= 2) {
        // The first entry found anywhere in the path wins, so a path holding both "v5" and "v6"
        // gives "5".
        for (const auto& [part, answer] : {std::pair{"v5", "5"}, {"V5", "5"}, {"v6", "6"}, {"V6", "6"}})
            if (path.find(part) != std::string::npos)
                return answer;
    }
    if (P3D_VERSION.value() > 4)
        return std::to_string(P3D_VERSION.value());
    throw zor::UserErrorException(
        77, fmt::format("P3D install path does not contain v5 or v6? Use hidden parameter {}, set it at 5 or 6",
                        P3D_VERSION.name));
}
