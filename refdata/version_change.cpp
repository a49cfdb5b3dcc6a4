/*
 * Compares the version saved in the settings with the running one and acts on the result. Without
 * a saved version it stores the current one and, if there is no licence file, copies one from the
 * application data folder or writes a template. After an update it deletes the installer left in
 * the working folder and switches both scans on. Otherwise it just restores a missing licence
 * template.
 */
#include "refdata/version_change.h"

#include "foundation/folders.h"
#include "foundation/hooks.h"
#include "refdata/version.h"

#include "foundation/log.h"
#include "foundation/settings_catalogue.h"
#include "foundation/settings_file.h"
#include "realtraffic/rt_licence.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

namespace {

// Writes a file that holds the user's licence: created readable by the user only,
// so the text is never visible to others, not even for a moment.
bool lf_writePrivateFile(const std::filesystem::path& file, const std::string& text)
{
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return false;
    ::fchmod(fd, S_IRUSR | S_IWUSR);  // an existing file keeps its mode on open
    bool ok = true;
    for (size_t done = 0; ok && done < text.size();) {
        // write may take fewer bytes than asked, so the loop goes on from done; zero or an error
        // ends it as a failure.
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        ok = n > 0;
        done += ok ? static_cast<size_t>(n) : 0;
    }
    // close stands first so that it runs even after a failed write.
    return ::close(fd) == 0 && ok;
}

}  // namespace

// Truncates an existing file, so callers check first that there is none; a filled-in licence would
// be lost.
void lf_createRtLicenseTemplate()
{
    nlohmann::json j;
    j["License"] = "fill in your license here";
    j["Name"] = "not relevant";
    const std::string text = j.dump();
    const std::filesystem::path file = g_rtLicenseFileName;
    // The user fills the licence in here.
    if (!lf_writePrivateFile(file, text))
        return;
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
            std::ifstream in(appLicense, std::ios::binary);
            const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
            // The stream tests false if the file could not be opened; the template is then written
            // instead.
            if (in && lf_writePrivateFile(license, text)) {
                gf_logLine(fmt::format("copied your \"{}\" to here", appLicense.string()));
                return;
            }
        }
        lf_createRtLicenseTemplate();
        return;
    }
    // A wholly unreadable saved version parses as 0.0.0 and so counts as an update. A saved
    // 10.10.0 under program 10.9.3 is overwritten below too, but starts no scans.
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

void gf_installVersionChangeHook()
{
    g_versionChangeHook.set([] { gf_onVersionChange(); });
}
