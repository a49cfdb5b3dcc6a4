// Targets of the scenery scan's inputs: BGL files (the pre-test and the decoder), and the
// simulator's scenery.cfg and scenery_add-ons.xml.
#include <cmath>
#include <exception>
#include <string>
#include <unordered_set>
#include <vector>

#include "foundation/strings.h"
#include "scenery/bgl_decode.h"
#include "scenery/scenery_folders.h"
#include "tests/fuzz/fuzz_target.h"

namespace {

// Every airport that comes out has unique stand ids, no marks or temporary names left,
// finite values and parking radii in (1, 200) m.
struct CheckingSink : AirportSink {
    bool link(AirportFile& airport, int& archived, const std::filesystem::path&) override
    {
        archived = 0;
        airport.publisher = "unknown";
        return false;
    }
    void finish(AirportFile& airport, bool, int, int) override
    {
        std::unordered_set<std::string> ids;
        for (const Parkpos& s : airport.stands) {
            if (!ids.insert(s.id).second || s.duplicateMark || s.id.find("dravik") != std::string::npos)
                fuzz::fail("stand ids not unique or a mark left");
            if (!std::isfinite(s.radius) || !std::isfinite(s.heading))
                fuzz::fail("stand radius or heading not finite");
            const double metres = s.radius * 1852.0;
            if (!s.heli && !(metres > 1.0 && metres < 200.0))
                fuzz::fail("parking radius outside (1, 200) m");
        }
    }
};

void lf_bgl(const std::string& bytes)
{
    (void)lf_hasAirportSectionBytes(bytes.substr(0, 56 + 20 * 64), bytes.size());
    CheckingSink sink;
    try {
        lf_decodeBglWords(BglWords(gf_bytesToWords(bytes)), "fuzz.bgl", sink);
    } catch (const std::exception&) {
        // The failure path of a damaged file.
    }
}

// Both library files hold the input; each reader takes what it understands.
void lf_sceneryCfg(const std::string& bytes)
{
    fuzz::put(gf_simulatorLibraryFile("scenery.cfg"), bytes);
    fuzz::put(gf_simulatorLibraryFile("scenery_add-ons.xml"), bytes);
    std::vector<std::string> folders;
    lf_readSceneryCfg(folders);
    lf_readSceneryAddOnsXml(folders);
}

const fuzz::Register r1({"bgl", nullptr, lf_bgl});
const fuzz::Register r2({"scenery_cfg", nullptr, lf_sceneryCfg});

} // namespace
