#pragma once
// Lays out the folder of a run against the stand-ins: the user's folders (XDG), the
// stand-in simulator's install folder and scenario, the RealTraffic licence, the
// distribution server's folder with the place's stock stand file, and the program folder's
// airport list. Used by the run command (through the runfolder executable) and by the
// end-to-end test.
#include <filesystem>
#include <map>
#include <string>

#include "tests/support/bgl_writer.h"

namespace runfolder {

// Where the traffic of a run happens: the user is parked at this airport, and the
// RealTraffic stand-in's synthetic traffic flies around it (its defaults match).
struct Place {
    std::string icao = "EHAM";
    std::string iata = "AMS";
    double lat = 52.3086;
    double lon = 4.7639;
    double elevationFt = -11;
};

// The airport of the run's add-on scenery. It is not the place: the scan's generated file of the
// place would be taken before the place's stock file, whose stands the parked traffic uses.
Place addonPlace();

struct Layout {
    std::filesystem::path root;           // the run folder
    std::filesystem::path programFolder;  // TVNK_P3D with docs/; gets input/airports_p3d.xml

    std::filesystem::path configHome() const { return root / "config"; }   // XDG_CONFIG_HOME
    std::filesystem::path dataHome() const { return root / "data"; }       // XDG_DATA_HOME (registry.txt)
    std::filesystem::path distFolder() const { return root / "dist"; }     // distribution stand-in's root
    std::filesystem::path simulatorFolder() const { return root / "Prepar3D v5"; }
    std::filesystem::path scenarioFile() const { return root / "simulator.scenario"; }
    std::filesystem::path licenceFile() const { return configHome() / "InsideSystems" / "RealTraffic.lic"; }
    std::filesystem::path logFile() const { return programFolder / "Log.txt"; }
    // The add-on scenery of the add-on airport, and the simulator's scenery library.
    std::filesystem::path addonSceneryFolder() const { return simulatorFolder() / "Addon Scenery" / "Demo Airports"; }
    std::filesystem::path sceneryCfgFile() const
    {
        return dataHome() / "Lockheed Martin" / "Prepar3D v5" / "scenery.cfg";
    }
};

// An airport as add-on scenery: altitude, name, one helipad and 20 parking stands (gates and
// ramp stands, two of them cargo).
bglw::File placeAirportBgl(const Place& place);
// scenery.cfg: [General], a stock area, an inactive area and the active area of the add-on
// scenery, its Local relative to the install folder in Windows form. CRLF line ends.
std::string sceneryCfgText();

// Writes the bytes, making the folders; throws std::runtime_error naming the file.
void writeRunFile(const std::filesystem::path& path, const std::string& text);

// The stand-in simulator's world: a running v5 flight, the user parked at the place.
std::string scenarioText(const Place& place);

// Writes every file of the run; existing files of an earlier run are replaced, the
// program's own files (parameters.xml, Log.txt, output/) are left as they are.
// Throws std::runtime_error naming the file that could not be written.
void layOut(const Layout& layout, const Place& place = {});

// The environment of the program for a run: XDG folders, the scenario, and the two
// loopback stand-ins' addresses.
std::map<std::string, std::string> environment(const Layout& layout, int rtPort, int distPort);

} // namespace runfolder
