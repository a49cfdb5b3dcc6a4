#pragma once
// The user's RealTraffic licence file RealTraffic.lic.

#include <filesystem>
#include <string>

extern const std::filesystem::path g_rtAppFolderName;    // "InsideSystems"
extern const std::filesystem::path g_rtLicenseFileName;  // "RealTraffic.lic"
extern std::string g_rtLicense;                          // the licence; never logged or shown

// Finds the licence (the RealTraffic app's folder first, then the working folder) and
// sets g_rtLicense; zor::UserErrorException 899, 900 or 901 when there is none usable.
void gf_readRtLicense();
// The licence of one file; empty when it cannot be opened; 901 when it cannot be read.
std::string lf_readLicenseFile(const std::filesystem::path& path);
