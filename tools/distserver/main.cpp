// The distribution-server stand-in for a run: serves a folder on a loopback port.
//   distserver --root DIR [--port N] [--port-file FILE] [--demo]
// --demo fills the folder with a small reference database and a version file of
// this build (the run command lays out its own folder with tools/runfolder). The
// port is printed and, when asked, written to the port file.
#include "refdata/version.h"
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
        else {
            std::cerr << "usage: distserver --root DIR [--port N] [--port-file FILE] [--demo]\n";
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
