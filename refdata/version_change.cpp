#include "refdata/version_change.h"

#include "refdata/version.h"

#include "foundation/log.h"
#include "foundation/settings_catalogue.h"
#include "foundation/settings_file.h"
#include "realtraffic/rt_licence.h"
#include "shell/app_entry.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <fstream>

void lf_createRtLicenseTemplate()
{
    nlohmann::json j;
    j["License"] = "fill in your license here";
    j["Name"] = "not relevant";
    const std::string text = j.dump();
    const std::filesystem::path file = g_rtLicenseFileName;
    {
        std::ofstream out(file, std::ios::trunc);
        if (out.is_open()) {
            out << text;
            out.flush();
        }
    }
    // The user fills the licence in here: readable by the user only.
    ::chmod(file.c_str(), S_IRUSR | S_IWUSR);
    gf_logLine(fmt::format("A RealTraffic license file \"{}\" created to fill in your license", file.string()));
}

void gf_onVersionChange()
{
    const std::filesystem::path license = g_rtLicenseFileName;
    if (PROGRAM_VERSION.value() == PROGRAM_VERSION.defaultValue) {
        PROGRAM_VERSION.setValue(g_programVersion.toString());
        gf_saveStringParam(PROGRAM_VERSION);
        if (std::filesystem::exists(license))
            return;
        const auto appLicense = gf_appDataFolder() / g_rtAppFolderName / g_rtLicenseFileName;
        if (std::filesystem::exists(appLicense)) {
            if (std::filesystem::copy_file(appLicense, license, std::filesystem::copy_options::overwrite_existing)) {
                // The copy holds the user's licence: readable by the user only.
                ::chmod(license.c_str(), S_IRUSR | S_IWUSR);
                gf_logLine(fmt::format("copied your \"{}\" to here", appLicense.string()));
                return;
            }
        }
        lf_createRtLicenseTemplate();
        return;
    }
    const Version stored = gf_parseVersion(PROGRAM_VERSION.value());
    if (stored != g_programVersion) {
        PROGRAM_VERSION.setValue(g_programVersion.toString());
        gf_saveStringParam(PROGRAM_VERSION);
    }
    if (g_programVersion > stored) {
        gf_logLine(fmt::format("This is a version update from {} -> {}", stored.toString(), g_programVersion.toString()));
        if (std::filesystem::exists(g_installerExe))
            std::filesystem::remove(g_installerExe);
        SCAN_LIVERIES.setValue(true);
        gf_saveBoolParam(SCAN_LIVERIES);
        SCAN_LIVERIES.showCheck();
        SCAN_AIRPORTS.setValue(true);
        gf_saveBoolParam(SCAN_AIRPORTS);
        SCAN_AIRPORTS.showCheck();
        return;
    }
    if (!std::filesystem::exists(license))
        lf_createRtLicenseTemplate();
}
