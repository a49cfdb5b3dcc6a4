/*
 * Turns one table of liveries into the scenario's title lines and into aircraft folders on disk,
 * so both carry the same titles. layOutLiveries first groups the rows by folder in memory, then
 * replaces each of those folders whole, and last writes the configuration files that name the two
 * SimObjects trees. Row order matters: it fixes the texture numbers within a folder, and the stock
 * airport deals out its gate options in the same order.
 */
#include "tools/runfolder/run_liveries.h"

#include <map>

#include "tests/support/aircraft_tree.h"
#include "tools/runfolder/run_folder.h"

namespace fs = std::filesystem;

namespace runfolder {

const std::vector<RunLivery>& runLiveries()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The values are positional and left-out ones take the defaults of RunLivery: the GEC
    // row spells out the file name, package flag and object type just to reach its "11" for
    // staticCg.
    static const std::vector<RunLivery> liveries = {
        {"KLM Boeing 737-800 PH-BXA", "B738", "KLM B738", "KLM", "PH-BXA", ""},
        {"easyJet Boeing 737-800", "B738", "KLM B738", "EZY", "", ""},
        {"Lufthansa Airbus A320", "A320", "DLH A320", "DLH", "", "", "sim.cfg"},
        {"Generic Airbus A320", "A320", "Generic A320", "ZZZ", "", ""},
        {"GEC Boeing 747-400F", "B744", "GEC B744F", "GEC", "", "GATE,CARGO", "aircraft.cfg", false, "aircraft", "11"},
        {"Private EC135", "EC35", "EC135", "", "", "", "aircraft.cfg", false, "helicopter", "4"},
        {"BAW Airbus A320 IVAO", "A320", "IVAO_MTL/IVAO_A320", "", "", ""},
        {"easyJet Airbus A320", "A320", "EZY A320", "EZY", "", "", "aircraft.cfg", true},
        // One livery for each airline and type the RealTraffic stand-in's traffic flies.
        {"KLM Airbus A320", "A320", "Traffic A320", "KLM", "", ""},
        {"Transavia Boeing 737-800", "B738", "Traffic B738", "TRA", "", ""},
        {"KLM Cityhopper Embraer 190", "E190", "Traffic E190", "KLC", "", ""},
        {"KLM Boeing 777-300ER", "B77W", "Traffic B77W", "KLM", "", ""},
        {"Delta Airbus A330-300", "A333", "Traffic A333", "DAL", "", ""},
        {"Flybe Dash 8 Q400", "DH8D", "Traffic DH8D", "BEE", "", ""},
        {"easyJet Airbus A321neo", "A21N", "Traffic A21N", "EZY", "", ""},
        {"KLM Boeing 787-9", "B789", "Traffic B789", "KLM", "", ""},
    };
    return liveries;
}

fs::path aiPackageFolder(const Layout& layout) { return layout.root / "AI Addon"; }
fs::path aiTrafficFolder(const Layout& layout) { return layout.simulatorFolder() / "SimObjects" / "AI Traffic"; }
fs::path aiPackageSimObjects(const Layout& layout) { return aiPackageFolder(layout) / "SimObjects"; }

std::string runLiveryTitleLines()
{
    std::string lines;
    // The helicopter row, for example, gives "title = Private EC135 | EC35 | helicopter | 4".
    for (const RunLivery& l : runLiveries())
        lines += "title = " + l.title + " | " + l.type + " | " + l.objectType + " | " + l.staticCg + "\n";
    return lines;
}

void layOutLiveries(const Layout& layout)
{
    // One aircraft folder per folder name of the table, its liveries in table order.
    std::map<fs::path, tvnk_test::AircraftSpec> folders;
    for (const RunLivery& l : runLiveries()) {
        const fs::path root = l.package ? aiPackageSimObjects(layout) : aiTrafficFolder(layout);
        // The first row of a folder creates its entry and later rows add to it. The root is part
        // of the key, so equal folder names in the two trees stay apart.
        tvnk_test::AircraftSpec& spec = folders[root / l.folder];
        // File name and model belong to the folder, not the livery: the last row wins, so rows
        // sharing a folder must agree on them.
        spec.fileName = l.fileName;
        // A folder name that starts with IVAO_MTL gets no model; the row's type still goes into
        // the section's sim.
        spec.atcModel = l.folder.rfind("IVAO_MTL", 0) == 0 ? "" : l.type;
        tvnk_test::LiverySpec section;
        section.title = l.title;
        section.parkingCodes = l.airline;
        section.atcId = l.atcId;
        section.parkingTypes = l.parkingTypes;
        section.model = "";
        // The count before this livery is added, so numbering starts at 0: in "KLM B738" the KLM
        // livery gets "0" and the easyJet one "1".
        section.texture = std::to_string(spec.liveries.size());
        section.sim = l.type;
        spec.liveries.push_back(std::move(section));
    }
    for (const auto& [folder, spec] : folders) {
        // Clears what an earlier run left, which writing alone might not overwrite; a folder not
        // there yet is no error.
        fs::remove_all(folder);
        tvnk_test::writeAircraftFolder(folder, spec);
    }
    const fs::path simConfig = layout.dataHome() / "Lockheed Martin" / "Prepar3D v5" / "simobjects.cfg";
    // The second Path must match aiTrafficFolder, written relative to the simulator folder.
    writeRunFile(simConfig, "[Entry.0]\r\nTitle=Airplanes\r\nPath=SimObjects\\Airplanes\r\nRequired=false\r\nActive=true\r\n\r\n"
                            "[Entry.1]\r\nTitle=AI Traffic\r\nPath=SimObjects\\AI Traffic\r\nRequired=false\r\nActive=true\r\n");
    writeRunFile(layout.configHome() / "Lockheed Martin" / "Prepar3D v5" / "add-ons.cfg",
                 "[Package.0]\r\nPATH=" + aiPackageFolder(layout).string() + "\r\nTITLE=AI Addon\r\nACTIVE=TRUE\r\nREQUIRED=FALSE\r\n");
    writeRunFile(aiPackageFolder(layout) / "add-on.xml",
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<SimBase.Document Type=\"AddOnXml\" version=\"4,0\">\r\n"
                 "  <AddOn.Name>AI Addon</AddOn.Name>\r\n  <AddOn.Component>\r\n    <Category>SimObjects</Category>\r\n"
                 "    <Path>" + aiPackageSimObjects(layout).string() + "</Path>\r\n  </AddOn.Component>\r\n</SimBase.Document>\r\n");
}

} // namespace runfolder
