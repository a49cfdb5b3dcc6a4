/*
 * Writes the files a run needs before the program starts and returns the environment variables
 * that point to them. layOut drives the work: it makes the folders, then fills them from the
 * builders here, from the livery table and from the stock stand file, ending with the airport list
 * in the program folder. The paths derive from Layout, so environment must get the same Layout as
 * layOut. There is no rollback: a step that throws leaves behind what was written before it.
 */
#include "tools/runfolder/run_folder.h"

#include <fstream>
#include <stdexcept>
#include <vector>

#include <fmt/format.h>

#include "refdata/version.h"
#include "tests/support/airports_builder.h"
#include "tests/support/aig_regcodes_builder.h"
#include "tests/support/bgl_writer.h"
#include "tests/support/dbase_builder.h"
#include "tools/runfolder/run_airport.h"
#include "tools/runfolder/run_liveries.h"

namespace fs = std::filesystem;

namespace runfolder {

void writeRunFile(const fs::path& path, const std::string& text)
{
    // Binary mode keeps the line ends as the callers pass them, CRLF in the simulator's files and
    // LF in others.
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    // One test after close covers a failed open, write or final flush, since each leaves the
    // stream in a failed state. Tested before close, an error on data still in the buffer would be
    // missed.
    if (!out)
        throw std::runtime_error("runfolder: cannot write " + path.string());
}

Place addonPlace()
{
    return Place{"EHLE", "LEY", 52.460278, 5.527222, -13};
}

bglw::File placeAirportBgl(const Place& place)
{
    bglw::Airport airport;
    airport.icao = place.icao;
    // Feet become metres first: -13 ft is -3.9624 m.
    airport.altitudeMm = bglw::metresToMillimetres(place.elevationFt * 0.3048);
    airport.subs.emplace_back(bglw::Name{place.icao + " Demo Airport", std::nullopt});
    bglw::Helipad helipad;
    helipad.lat = place.lat + 0.004;
    helipad.lon = place.lon - 0.004;
    helipad.width = 24;
    airport.subs.emplace_back(helipad);
    // Gates g1..g10 along one row, ramp stands p1..p10 (two of them cargo) along another.
    bglw::ParkingList parking;
    // Each turn adds a gate and then a ramp stand, so the list runs gate 1, ramp 1, gate 2 and so
    // on. Steps of 0.0006 degrees of latitude put neighbours in a row about 67 m apart.
    for (unsigned i = 1; i <= 10; ++i) {
        bglw::Parking gate;
        gate.code = 10;
        gate.type = 8 + i % 3;
        gate.number = i;
        gate.radius = 20.0f + 2.0f * static_cast<float>(i);
        gate.heading = 90;
        gate.lat = place.lat + 0.0006 * i;
        gate.lon = place.lon + 0.002;
        parking.entries.push_back(gate);
        // The copy keeps the gate's number and latitude; the fields that differ are set below.
        bglw::Parking ramp = gate;
        ramp.code = 2;
        // Stands 1 and 2 get type 5; the rest cycle through 1 to 4, so stand 3 gets 4 and stand 4
        // gets 1.
        ramp.type = i <= 2 ? 5 : 1 + i % 4;
        ramp.radius = 15.0f + static_cast<float>(i);
        ramp.heading = 270;
        ramp.lon = place.lon - 0.002;
        parking.entries.push_back(ramp);
    }
    // Added only once the list is full: the airport takes a copy, so later changes to parking
    // would not reach it.
    airport.subs.emplace_back(parking);
    bglw::File file;
    file.sections.emplace_back();
    file.sections[0].records.emplace_back(airport);
    return file;
}

std::string sceneryCfgText()
{
    // The Local of Area.003 has to spell the same folder as Layout::addonSceneryFolder, below
    // which layOut puts the airport file.
    return "[General]\r\n"
           "Title=Demo Scenery\r\n"
           "Clean_on_Exit=TRUE\r\n"
           "\r\n"
           "[Area.001]\r\n"
           "Title=Default Terrain\r\n"
           "Local=Scenery\\World\r\n"
           "Layer=1\r\n"
           "Active=TRUE\r\n"
           "Required=TRUE\r\n"
           "\r\n"
           "[Area.002]\r\n"
           "Title=Switched Off\r\n"
           "Local=Addon Scenery\\Switched Off\r\n"
           "Layer=2\r\n"
           "Active=FALSE\r\n"
           "\r\n"
           "[Area.003]\r\n"
           "Title=Demo Airports\r\n"
           "Local=Addon Scenery\\Demo Airports\r\n"
           "Layer=3\r\n"
           "Active=TRUE\r\n"
           "Required=FALSE\r\n";
}

// The user's altitude is the field elevation plus 8 ft: at -11 ft the position line ends in -3
// while terrain.elevation is -11. The livery lines bring their own line ends, so no newline
// follows {5}.
std::string scenarioText(const Place& place)
{
    // Titles of the installed AI aircraft, so that creations have a model to use: the demo
    // ones and those of the run's livery tree.
    return fmt::format(
        "# Stand-in simulator of a run: a running flight, the user parked at {0}.\n"
        "simulator.name = Prepar3D v5\n"
        "simulator.version = 5.4.0.1\n"
        "flight.running = yes\n"
        "frames.rate = 30\n"
        "user.title = Airliner Demo Livery\n"
        "user.model = A320\n"
        "user.position = {1:.6f}, {2:.6f}, {3:.0f}\n"
        "user.heading = 240\n"
        "user.on_ground = yes\n"
        "terrain.elevation = {4:.0f}\n"
        "title = Airliner Demo Livery | A320 | aircraft | 7.5 | 0.6\n"
        "title = Narrowbody Demo Livery | B738 | aircraft | 7 | 0.5\n"
        "title = Widebody Demo Livery | B77W | aircraft | 11 | 0.4\n"
        "title = Rotor Demo Livery | EC35 | helicopter | 4\n"
        "{5}",
        place.icao, place.lat, place.lon, place.elevationFt + 8, place.elevationFt, runLiveryTitleLines());
}

void layOut(const Layout& layout, const Place& place)
{
    fs::create_directories(layout.root);
    fs::create_directories(layout.configHome());
    fs::create_directories(layout.simulatorFolder() / "Scenery");
    fs::create_directories(layout.simulatorFolder() / "SimObjects" / "Airplanes");

    // The add-on scenery of the add-on airport and the simulator's scenery library naming it.
    const Place addon = addonPlace();
    bglw::write(layout.addonSceneryFolder() / "scenery" / (addon.icao + ".bgl"), placeAirportBgl(addon));
    writeRunFile(layout.sceneryCfgFile(), sceneryCfgText());

    // The simulator's install key, read by the program's detection of the simulator.
    writeRunFile(layout.dataHome() / "registry.txt",
             fmt::format("HKEY_LOCAL_MACHINE\\SOFTWARE\\Lockheed Martin\\Prepar3D v5\\SetupPath={}\n",
                         layout.simulatorFolder().string()));
    writeRunFile(layout.scenarioFile(), scenarioText(place));
    // Any licence passes the stand-in; the file is the user's credential, so keep it private.
    writeRunFile(layout.licenceFile(), "{\"License\":\"stand-in licence\"}\n");
    // Replaces the file's mode with owner read and write. It follows the write because the file
    // has to exist, and the write bit lets the next run replace it.
    fs::permissions(layout.licenceFile(), fs::perms::owner_read | fs::perms::owner_write);

    // The distribution server's folder: the version of this build (no update is offered) and
    // the reference database (with the generic airline of the liveries) and one registration code.
    writeRunFile(layout.distFolder() / "release" / "version_P3D.json", g_programVersion.toString() + "\n");
    DbaseTable dbase = DbaseTable::sample();
    dbase.airlines.push_back("ZZZ");
    // The types and airlines of the RealTraffic stand-in's traffic, so that it is created.
    for (const char* type : {"A333", "A21N", "B789"})
        dbase.aircrafts.push_back(type);
    // A type added to aircrafts also goes into a size list here: A21N into large, A333 and B789
    // into heavy.
    dbase.large.push_back("A21N");
    dbase.heavy.insert(dbase.heavy.end(), {"A333", "B789"});
    dbase.airlines.insert(dbase.airlines.end(), {"TRA", "KLC", "DAL", "BEE"});
    // The dist folder exists by now because version_P3D.json was written below it, so that step
    // has to stay ahead of the two zip files.
    if (!writeDbaseZip(layout.distFolder() / "dbase.zip", dbase))
        throw std::runtime_error("runfolder: cannot write " + (layout.distFolder() / "dbase.zip").string());
    // The title is exactly that of the packaged easyJet livery, whose own atcId is empty; keep
    // both spellings alike.
    if (!tvnk_test::writeAigRegcodesZip(layout.distFolder() / "AIG-regcodes.zip",
                                        tvnk_test::aigRegcodesXml({{"easyJet Airbus A320", {"G-EZAA"}, ""}})))
        throw std::runtime_error("runfolder: cannot write " + (layout.distFolder() / "AIG-regcodes.zip").string());
    layOutLiveries(layout);
    writeStockAirport(layout.distFolder(), place);

    // The airport list the program folder holds.
    const std::vector<AirportRow> rows = {
        AirportRow::of(place.icao, place.iata, place.lat, place.lon, place.elevationFt),
        AirportRow::of("EHLE", "LEY", 52.460278, 5.527222, -13),
        AirportRow::of("EHRD", "RTM", 51.956944, 4.437222, -15),
        AirportRow::of("EDDF", "FRA", 50.033333, 8.570556, 364),
        AirportRow::of("EGLL", "LHR", 51.4775, -0.461389, 83),
    };
    // This file does not go through writeRunFile, so its folder is made and its failure reported
    // here.
    const fs::path airports = layout.programFolder / "input" / "airports_p3d.xml";
    fs::create_directories(airports.parent_path());
    if (!writeAirportsFile(airports, rows))
        throw std::runtime_error("runfolder: cannot write " + airports.string());
}

std::map<std::string, std::string> environment(const Layout& layout, int rtPort, int distPort)
{
    // Nothing is set in the current process; the caller has to hand the map to the program it
    // starts.
    return {
        {"XDG_CONFIG_HOME", layout.configHome().string()},
        {"XDG_DATA_HOME", layout.dataHome().string()},
        {"TVNK_SIM_SCENARIO", layout.scenarioFile().string()},
        {"TVNK_RT_API_BASE", fmt::format("http://127.0.0.1:{}", rtPort)},
        {"TVNK_DOWNLOAD_BASE", fmt::format("http://127.0.0.1:{}/downloads/", distPort)},
    };
}

} // namespace runfolder
