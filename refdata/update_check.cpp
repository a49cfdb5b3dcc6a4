/*
 * Asks the distribution server for its version and, if that is above the running one, fetches the
 * matching zip and unpacks the installer into the working folder. A successful update leaves
 * through an exception that tells the user to exit and run the installer; a normal return means
 * that nothing newer was found or that a step failed. The helpers report their failures as a zero
 * version or a false result.
 */
#include "refdata/downloads.h"
#include "refdata/version.h"

#include "foundation/errors.h"
#include "foundation/log.h"
#include "platform/zip/zip_archive.h"
#include "shell/ui_status_lines.h"

#include <fmt/format.h>

#include <fstream>
#include <list>

namespace {

// One entry of the installer zip into g_installerExe; each entry replaces the one before.
void lf_unzipInstallerEntry(const tvnk::zip::Archive& zip, const tvnk::zip::Entry& entry,
                            const std::filesystem::path& zipPath, bool& success)
{
    if (std::filesystem::exists(g_installerExe))
        std::filesystem::remove(g_installerExe);
    std::ofstream out(g_installerExe, std::ios::binary | std::ios::trunc);
    int rc = zip.readContent(entry, out, 524288);
    // Closing first flushes the last bytes, so a full disk shows in the stream state tested next.
    out.close();
    if (rc == 0 && !out)
        rc = -1;  // the file could not be written whole
    if (rc != 0) {
        gf_logWarning(fmt::format("unzipping error code : {}", rc));
        // A broken copy must not stay behind as the installer.
        std::error_code ec;
        // The error_code form does not throw, so the failure still reaches the caller through
        // success.
        std::filesystem::remove(g_installerExe, ec);
        success = false;
        return;
    }
    gf_logLine(fmt::format("{} unzipped to {}", zipPath.string(), g_installerExe.string()));
    success = true;
}

} // namespace

Version lf_downloadVersionFile(CURL** handle, const std::string& url)
{
    if (!gf_downloadToFile(handle, url, g_versionFile, false)) {
        gf_logWarning(fmt::format("downloading \"{}\" failed", url));
        return {};
    }
    std::ifstream in(g_versionFile);
    if (!in.is_open())
        return {};
    std::list<std::string> lines;
    gf_readLinesToList(in, lines);
    in.close();
    if (std::filesystem::exists(g_versionFile))
        std::filesystem::remove(g_versionFile);
    // Only the first line is parsed, so a JSON version file has to stand on one line; an empty
    // file gives 0.0.0.
    return gf_parseVersion(lines.empty() ? std::string() : lines.front());
}

bool lf_downloadInstaller(const Version& remote)
{
    const std::filesystem::path name = fmt::format("setup_{}_d_v{}.zip", "TVNK_P3D", remote.toString());
    // Stays false if the zip does not open or holds no file entry; with several entries the last
    // one decides.
    bool success = false;
    {
        CurlHandle handle;
        if (gf_downloadToFile(handle.get(), gf_downloadBase() + "release/" + name.string(), name, true)) {
            gf_logLine(fmt::format("downloaded {}", name.string()));
            tvnk::zip::Archive zip;
            if (zip.open(name)) {
                for (const auto& entry : zip.entries()) {
                    // A folder entry holds no installer.
                    if (!entry.isDirectory())
                        lf_unzipInstallerEntry(zip, entry, name, success);
                }
                zip.close();
            } else {
                gf_logWarning(fmt::format("could not open {}", name.string()));
            }
        } else {
            gf_setStatus(fmt::format("Downloading program installer file version {} failed", remote.toString()),
                         true);
        }
    }
    // The curl handle and the archive object went out of scope above, so neither is still using
    // the zip when it is deleted.
    if (std::filesystem::exists(name))
        std::filesystem::remove(name);
    return success;
}

void gf_checkForUpdate()
{
    Version remote;
    {
        CurlHandle handle;
        remote = lf_downloadVersionFile(handle.get(), gf_downloadBase() + "release/version_P3D.json");
    }
    if (remote.isZero()) {
        gf_logWarning("Program Version file not found?");
        return;
    }
    // Compares major, minor and patch as numbers in that order: 10.10.0 is newer than 10.9.3,
    // though it sorts lower as text.
    if (remote <= g_programVersion)
        return;
    if (lf_downloadInstaller(remote)) {
        // The folder of this run, where the installer was unpacked.
        const auto exe = std::filesystem::current_path() / g_installerExe;
        throw zor::UserErrorException(
            99, fmt::format("New version {} available. Exit here, and run as administrator:   \"{}\"",
                            remote.toString(), exe.string()));
    }
    gf_setStatus("The downloading/unzipping of the new version failed? Try manually via Quarnel website", true);
}
