// rtserver: runs the RealTraffic stand-in on loopback with synthetic traffic.
//   rtserver [--port N] [--port-file F] [--icao EHAM --lat 52.3086 --lon 4.7639
//             --elevation -11 --runway 240] [--departures 4 --arrivals 4 --taxiing 3
//             --enroute 6] [--seed 1] [--parked 12]
#include "tools/rtserver/rt_serve_scenario.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

namespace {
// The handler does nothing but set this flag, and the loop in main polls it. volatile sig_atomic_t
// is the type the language lets a signal handler write.
volatile std::sig_atomic_t g_quit = 0;
void onSignal(int) { g_quit = 1; }
}  // namespace

int main(int argc, char** argv)
{
    rtsim::Airport ap;
    int port = 0, departures = 4, arrivals = 4, taxiing = 3, enRoute = 6, parked = 12;
    unsigned seed = 1;
    std::string portFile;
    // Options are read as name and value pairs. The bound keeps argv[i + 1] in range, so a last
    // word with no value after it is not looked at.
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string k = argv[i], v = argv[i + 1];
        try {
            if (k == "--port") port = std::stoi(v);
            else if (k == "--port-file") portFile = v;
            else if (k == "--icao") ap.icao = v;
            else if (k == "--lat") ap.lat = std::stod(v);
            else if (k == "--lon") ap.lon = std::stod(v);
            else if (k == "--elevation") ap.elevationFt = std::stod(v);
            else if (k == "--runway") ap.runwayHeadingDeg = std::stod(v);
            else if (k == "--departures") departures = std::stoi(v);
            else if (k == "--arrivals") arrivals = std::stoi(v);
            else if (k == "--taxiing") taxiing = std::stoi(v);
            else if (k == "--enroute") enRoute = std::stoi(v);
            else if (k == "--seed") seed = static_cast<unsigned>(std::stoul(v));
            else if (k == "--parked") parked = std::stoi(v);
            else {
                std::cerr << "rtserver: unknown option " << k << "\n";
                return 2;
            }
        } catch (const std::exception&) {
            // stoi, stod and stoul throw when a value is no number or out of range. Exit code 2
            // means a bad command line, 1 a server that did not start.
            std::cerr << "rtserver: bad value for " << k << "\n";
            return 2;
        }
    }
    auto scenario = std::make_shared<const rtsim::TrafficScenario>(ap, departures, arrivals,
                                                                    taxiing, enRoute, seed);
    rtsim::Server server;
    rtsim::serveScenario(server, scenario, [] {
        using namespace std::chrono;
        return duration<double>(system_clock::now().time_since_epoch()).count();
    }, 2000, parked);
    try {
        server.start(port);
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    // Written only once start() has returned, with the port the server reports. The temporary
    // stream closes at the end of the statement, so the file is complete before the line below is
    // printed.
    if (!portFile.empty()) std::ofstream(portFile) << server.port() << "\n";
    std::cout << "rtserver listening on " << server.baseUrl() << std::endl;
    // Until here a signal still has its default action; from here on it ends the wait within about
    // 100 ms and the server is stopped in order.
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    while (!g_quit) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    server.stop();
    return 0;
}
