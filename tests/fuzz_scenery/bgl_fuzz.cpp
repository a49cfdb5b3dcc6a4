// libFuzzer target: any bytes through the pre-test and the decoder of airport scenery files. A
// failure may only leave as a std::exception; every airport that comes out must have unique
// stand ids, no marks or temporary names left, finite values and parking radii in (1, 200) m.
// Built on its own (run.sh) from the decoder's files; the few services they call elsewhere are
// quiet stand-ins below.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>
#include <unordered_set>

#include "foundation/log.h"
#include "foundation/strings.h"
#include "scenery/bgl_decode.h"
#include "scenery/scan_log.h"

std::atomic<int> g_scanTaskCount{0};
void gf_scanTaskDone() { --g_scanTaskCount; }
void gf_addScanLogLine(std::string_view) {}
void gf_sceneryInfo(std::string_view) {}
void gf_logLine(std::string_view) {}
void gf_logLine(const std::string&) {}
void gf_logLine(const char*) {}
void gf_logWarning(std::string_view) {}

namespace {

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
                std::abort();
            if (!std::isfinite(s.radius) || !std::isfinite(s.heading))
                std::abort();
            const double metres = s.radius * 1852.0;
            if (!s.heli && !(metres > 1.0 && metres < 200.0))
                std::abort();
        }
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    (void)lf_hasAirportSectionBytes(bytes.substr(0, 56 + 20 * 64), bytes.size());
    CheckingSink sink;
    try {
        lf_decodeBglWords(BglWords(gf_bytesToWords(bytes)), "fuzz.bgl", sink);
    } catch (const std::exception&) {
        // The failure path of a damaged file.
    }
    return 0;
}
