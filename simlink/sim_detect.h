#pragma once
// Which simulator version is installed and meant: the install keys in the
// registry, the install-path settings at the first start, and the major version
// the rest of the program asks for.

#include <filesystem>
#include <string>

// Whether the v5 and the v6 install key opens; read once before the program runs.
extern bool g_p3dV5Installed;
extern bool g_p3dV6Installed;

// The install key of that major version (5 or 6) opens for reading.
bool gf_p3dKeyExists(int majorVersion);
// Its "SetupPath" value as a path; empty when the key or the value is missing.
std::filesystem::path gf_p3dSetupPath(int majorVersion);
// Fills the install path at start; throws zor::UserErrorException 151 or 153.
void gf_detectSimulator();
// "5" or "6", from SIM_INSTALL_PATH, else from P3D_VERSION; throws zor::UserErrorException 77.
std::string gf_simMajorVersion();
