// The distribution-server stand-in for a run: serves a folder on a loopback port.
//   distserver --root DIR [--port N] [--port-file FILE] [--demo] [--airports FILE]
// --demo fills the folder with a small reference database and a version file of
// this build; --airports writes a small airport list (input/airports_p3d.xml of a
// run folder). The port is printed and, when asked, written to the port file.
#include "refdata/version.h"
#include "tests/support/airports_builder.h"
#include "tests/support/dbase_builder.h"
#include "tools/distserver/dist_server.h"

#include <csignal>
#include <cstring>
#include <fstream>
#include <iostream>
#include <unistd.h>

namespace {
volatile std::sig_atomic_t g_quit = 0;
void onSignal(int) { g_quit = 1; }
} // namespace

int main(int argc, char** argv)
{
    std::filesystem::path root = ".";
    std::filesystem::path portFile;
    int port = 0;
    bool demo = false;
    std::filesystem::path airports;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--root" && i + 1 < argc)
            root = argv[++i];
        else if (a == "--port" && i + 1 < argc)
            port = std::atoi(argv[++i]);
        else if (a == "--port-file" && i + 1 < argc)
            portFile = argv[++i];
        else if (a == "--demo")
            demo = true;
        else if (a == "--airports" && i + 1 < argc)
            airports = argv[++i];
        else {
            std::cerr << "usage: distserver --root DIR [--port N] [--port-file FILE] [--demo] [--airports FILE]\n";
            return 2;
        }
    }
    if (demo) {
        std::filesystem::create_directories(root / "release");
        if (!writeDbaseZip(root / "dbase.zip", DbaseTable::sample())) {
            std::cerr << "cannot write " << (root / "dbase.zip") << "\n";
            return 1;
        }
        std::ofstream(root / "release" / "version_P3D.json") << g_programVersion.toString() << "\n";
    }
    if (!airports.empty()) {
        const std::vector<AirportRow> rows = {
            AirportRow::of("EHAM", "AMS", 52.308601, 4.763889, -11),
            AirportRow::of("EHLE", "LEY", 52.460278, 5.527222, -13),
            AirportRow::of("EDDF", "FRA", 50.033333, 8.570556, 364),
            AirportRow::of("EGLL", "LHR", 51.4775, -0.461389, 83),
            AirportRow::of("KJFK", "JFK", 40.639751, -73.778925, 13),
            AirportRow::of("LOWW", "VIE", 48.110278, 16.569722, 600),
        };
        if (!writeAirportsFile(airports, rows)) {
            std::cerr << "cannot write " << airports << "\n";
            return 1;
        }
    }
    distserver::DistServer server(root);
    const int got = server.start(port);
    if (got < 0) {
        std::cerr << "cannot listen on 127.0.0.1:" << port << "\n";
        return 1;
    }
    std::cout << "distserver " << server.baseUrl() << std::endl;
    if (!portFile.empty())
        std::ofstream(portFile) << got << "\n";
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    while (!g_quit)
        pause();
    server.stop();
    return 0;
}
