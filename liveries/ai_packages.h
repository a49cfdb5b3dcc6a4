#pragma once
// The livery folders of automatic mode: the SimObjects folders of the active packages of the
// simulator's add-ons.cfg (through their add-on.xml), then the active non-stock entries of its
// simobjects.cfg. Start-up thread only.

#include <filesystem>
#include <string>
#include <vector>

// <application data>/Lockheed Martin/Prepar3D v<major>/add-ons.cfg
std::filesystem::path lf_addOnsCfgPath();
// <program data>/Lockheed Martin/Prepar3D v<major>/simobjects.cfg
std::filesystem::path lf_simObjectsCfgPath();

void lf_readAddOnsCfg(std::vector<std::string>& folders);
void lf_readSimObjectsCfg(std::vector<std::string>& folders);
