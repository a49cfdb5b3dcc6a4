#pragma once
// The program's version triple, the update check against the distribution server.
#include <curl/curl.h>
#include <compare>
#include <cstdint>
#include <filesystem>
#include <string>

struct Version {
    std::int32_t major = 0;
    std::int32_t minor = 0;
    std::int32_t patch = 0;

    std::string toString() const;
    std::string text() const { return toString(); }
    bool isZero() const { return major == 0 && minor == 0 && patch == 0; }

    friend auto operator<=>(const Version&, const Version&) = default;
    friend bool operator==(const Version&, const Version&) = default;
};

// The version of this build (10.9.3), set by static initialisation.
extern const Version g_programVersion;
// Temporary local copy of the version file (working folder).
extern const std::filesystem::path g_versionFile;
// Where the update download unpacks the installer (working folder).
extern const std::filesystem::path g_installerExe;

// "d.d.d" (any character between the numbers) or a one-line JSON object with
// integer members major, minor, patch; 0.0.0 when nothing could be read.
Version gf_parseVersion(const std::string& text);

// Lets foundation's version hook answer with g_programVersion; the program entry calls it once.
void gf_registerProgramVersion();

// Fetches the version file; on a newer version downloads and unpacks the
// installer and throws zor::UserErrorException 99.
void gf_checkForUpdate();

Version lf_downloadVersionFile(CURL** handle, const std::string& url);
bool lf_downloadInstaller(const Version& remote);
