#pragma once
// The AI liveries of a run: a small tree in the stand-in simulator's SimObjects\AI Traffic
// folder, named by the simulator's simobjects.cfg, and one AI package outside it listed in
// add-ons.cfg. One table gives the liveries, so the scenario can install the same titles.
#include <filesystem>
#include <string>
#include <vector>

namespace runfolder {

struct Layout;

struct RunLivery {
    std::string title;
    std::string type;          // atc_model, or the IVAO folder's type
    std::string folder;        // below the tree's root
    std::string airline;       // atc_parking_codes; "" none
    std::string atcId;         // "" none
    std::string parkingTypes;  // "" none
    std::string fileName = "aircraft.cfg";
    bool package = false;      // in the AI package outside the simulator's folder
    std::string objectType = "aircraft"; // the scenario's object type
    std::string staticCg = "7";
};

// The run's liveries, in the order laid out.
const std::vector<RunLivery>& runLiveries();

// <run>/AI Addon: the package folder add-ons.cfg names (no "Package" in it: add-ons.cfg
// takes any line holding that word for a section header).
std::filesystem::path aiPackageFolder(const Layout& layout);
// The SimObjects folders holding the liveries: AI Traffic and the package's.
std::filesystem::path aiTrafficFolder(const Layout& layout);
std::filesystem::path aiPackageSimObjects(const Layout& layout);

// The scenario's title lines of the run's liveries.
std::string runLiveryTitleLines();

// The trees, simobjects.cfg, add-ons.cfg and the package's add-on.xml.
void layOutLiveries(const Layout& layout);

} // namespace runfolder
