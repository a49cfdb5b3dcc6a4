#pragma once
// Airport stand files for tests, written with pugixml from tables and independent of the code
// under test: three top-level elements (meta, parameters, parkpositions) and no root. Every
// attribute is an optional text, absent = not written, so that any form can be made.
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tvnk_test {

using Attr = std::optional<std::string>;

struct ApfOpt {
    Attr reg, airl, type, soft, day, hh, cs;
};

struct ApfStand {
    Attr id, latitude, longitude, heading, radius, heli, cargo, ramp, manual, radius_change, cargo_change;
    std::vector<ApfOpt> opts;

    // A full stand: position, heading in degrees, radius in metres, cargo and ramp flags.
    static ApfStand full(const std::string& id, double lat, double lon, double headingDeg = 0,
                         double radiusMetres = 20, bool cargo = false, bool ramp = false);
    static ApfStand helipad(const std::string& id, double lat, double lon, double radiusMetres = 15);
    static ApfStand idOnly(const std::string& id);
};

// A real option seen on a day in the given half hours.
ApfOpt apfOpt(const std::string& airline, const std::string& type, int day, const std::string& hh,
              const std::string& reg = "", const std::string& cs = "");

struct ApfMeta {
    bool author = true, date = true, version = true, copyright = true;
};

struct ApfSpec {
    std::optional<ApfMeta> meta = ApfMeta{};                 // nullopt: no meta element
    std::vector<std::pair<std::string, std::string>> params; // parameter rows, in order
    bool hasParameters = true;
    std::vector<ApfStand> stands;
    bool hasParkpositions = true;
};

std::string apfText(const ApfSpec& spec);
void writeApfFile(const std::filesystem::path& file, const ApfSpec& spec);

// Raw bodies that are no whole airport file.
std::string apfCutInsideElement(const ApfSpec& spec);  // ends inside the last stand
std::string apfCutAfterParameters(const ApfSpec& spec); // ends right after </parameters>
inline std::string apfNotXml() { return "this is no xml <<<"; }

// Presets for each kind of file. Stands are given by the caller.
ApfSpec stockApf(const std::string& name, int altitude, std::vector<ApfStand> stands, int qfReal = -1,
                 int qfSoft = -1, int week = -1);
ApfSpec simaddonApf(const std::string& name, int altitude, std::vector<ApfStand> stands);
ApfSpec publisherApf(const std::string& name, const std::string& publisher, int altitude,
                     std::vector<ApfStand> stands);
ApfSpec generatedApf(const std::string& name, const std::string& publisher, int altitude,
                     std::vector<ApfStand> stands);
// A learned file: the name, extra parameter rows and the learned stands.
ApfSpec learnedApf(const std::string& name, std::vector<std::pair<std::string, std::string>> params,
                   std::vector<ApfStand> stands);
ApfSpec handmadeApf(const std::string& name, const std::string& handmadeValue, int altitude,
                    std::vector<ApfStand> stands);

// A deterministic synthetic airport near lat 50, lon 8: n stands in rows of gates 30 m apart
// with radius 20 m (so neighbours overlap), every 10th a ramp stand, every 7th cargo, every 25th
// a helipad; k options each (airlines, types, days and half hours cycle).
std::vector<ApfStand> syntheticStands(int n, int k);

// Puts files where each kind lives, below a working folder and a distribution-server root.
class ApfLayout {
public:
    ApfLayout(std::filesystem::path workFolder, std::filesystem::path serverRoot)
        : m_work(std::move(workFolder)), m_server(std::move(serverRoot)) {}

    // <server>/P3D/archive/stock/<ICAO>.xml
    std::filesystem::path stock(const std::string& icao, const std::string& text) const;
    // <server>/P3D/archive/simaddon/<ICAO>.xml
    std::filesystem::path simaddon(const std::string& icao, const std::string& text) const;
    // <server>/P3D/archive/thirdparty/<publisher, blanks kept>/<ICAO>.xml
    std::filesystem::path thirdparty(const std::string& publisher, const std::string& icao,
                                     const std::string& text) const;
    // airports/my_thirdparty or airports/my_ORBX: the .xml, or a link file with that first line.
    std::filesystem::path myThirdpartyXml(const std::string& icao, const std::string& text) const;
    std::filesystem::path myOrbxXml(const std::string& icao, const std::string& text) const;
    std::filesystem::path myThirdpartyLink(const std::string& icao, const std::string& firstLine,
                                           const std::string& lineEnd = "\r\n") const;
    std::filesystem::path myOrbxLink(const std::string& icao, const std::string& firstLine,
                                     const std::string& lineEnd = "\r\n") const;
    // airports/learned/<relative>
    std::filesystem::path learned(const std::filesystem::path& relative, const std::string& text) const;

    // The link line of a thirdparty publisher, blanks as %20.
    static std::string thirdpartyLinkLine(const std::string& publisher, const std::string& icao);

private:
    std::filesystem::path put(const std::filesystem::path& file, const std::string& text) const;
    std::filesystem::path m_work;
    std::filesystem::path m_server;
};

} // namespace tvnk_test
