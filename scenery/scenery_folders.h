#pragma once
// The list of add-on scenery folders the airports scan searches: in automatic mode the active
// areas of the simulator's scenery.cfg and the paths of scenery_add-ons.xml, in manual mode the
// afolder settings. Stock scenery never enters the list. Start-up thread only; the readers
// append to the caller's list.
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/settings_objects.h"

// The simulator's library files: <program data>/Lockheed Martin/Prepar3D v<N>/<name>.
std::filesystem::path gf_simulatorLibraryFile(const std::string& name);

void lf_readSceneryCfg(std::vector<std::string>& folders);
void lf_readSceneryAddOnsXml(std::vector<std::string>& folders);
// The non-empty settings in order; user error 42 for one inside the stock scenery folder (the
// ones before it are already appended).
void lf_collectAfolderPaths(StringParam* const (&settings)[10], std::vector<std::string>& folders);

// The lines of the scenery.cfg area being read.
struct SceneryArea {
    bool inArea = false;
    std::vector<std::string> lines;
};

void lf_collectAreaLine(const std::string& line, SceneryArea& area, std::vector<std::string>& folders);
void lf_processAreaSection(const std::vector<std::string>& lines, std::vector<std::string>& folders);
void lf_addLocalSceneryPath(const std::string& line, std::vector<std::string>& folders);
void lf_addAddOnPath(const std::string& line, std::vector<std::string>& folders);
