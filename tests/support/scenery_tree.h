#pragma once
// A stand-in simulator installation for the airports scan: the install folder with stock
// Scenery/ folders whose BGLs must never be decoded, add-on folders of generated BGLs, and the
// simulator's library files (scenery.cfg, scenery_add-ons.xml) in any of the encodings and
// line ends the simulator and add-on installers write.
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/bgl_writer.h"

namespace scenery_tree {

enum class Encoding { Ansi, Utf8Bom, Utf16Le, Utf16Be };

// The lines joined with LF or CRLF (a line end after every line), then encoded with its mark.
std::string encodeLines(const std::vector<std::string>& lines, Encoding encoding, bool crlf);
void writeLines(const std::filesystem::path& file, const std::vector<std::string>& lines,
                Encoding encoding = Encoding::Ansi, bool crlf = true);

// The ICAO of the airport in every stock BGL.
inline const std::string k_stockIcao = "KSTK";

// One airport with `stands` parking stands (both kinds of names, radii 10..) and one helipad.
bglw::Airport airportWithStands(const std::string& icao, int stands, double lat = 52.3086, double lon = 4.7639);
// A file of one airport section holding that airport, written at path.
void writeAirportBgl(const std::filesystem::path& path, const std::string& icao, int stands);

struct Install {
    std::filesystem::path root; // the install folder (SIM_INSTALL_PATH)
    std::filesystem::path stock() const { return root / "Scenery"; }
};

// Makes <root>/Scenery/{World,0103,BASE}/scenery/*.bgl, each holding k_stockIcao.
Install makeInstall(const std::filesystem::path& root);

// <programData>/Lockheed Martin/Prepar3D v<version>/<name>
std::filesystem::path libraryFile(const std::filesystem::path& programData, int version, const std::string& name);

} // namespace scenery_tree
