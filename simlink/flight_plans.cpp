// AI flight-plan files and their folder.

#include "simlink/flight_plans.h"

#include <fstream>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "foundation/folders.h"
#include "foundation/log.h"
#include "traffic/acts.h"

namespace fs = std::filesystem;

namespace {

// Airport codes come from the network: keep them from breaking the document.
std::string lf_xmlText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    // Goes through the input once and writes to a separate string, so the ampersands of inserted
    // entities aren't escaped again. "A&B" grows from 3 to 7 characters.
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += c; break;
        }
    }
    return out;
}

}  // namespace

bool gf_createFlightPlanFolder()
{
    g_flightPlanFolder = g_programDataFolder / "orig_dest";
    // The parent folder is made first. The result depends only on whether the folder exists
    // afterwards, so one left from an earlier run counts as success.
    gf_makeFolder(g_programDataFolder);
    gf_makeFolder(g_flightPlanFolder);
    return fs::exists(g_flightPlanFolder);
}

fs::path gf_flightPlanFileName(int objectId)
{
    // Returns a bare name without the folder; the same id always gives the same name, such as
    // 4711.pln for 4711.
    return fs::path(fmt::format("{}.pln", objectId));
}

bool gf_writeFlightPlan(const fs::path& file, const AcRecord& act)
{
    // An existing file is replaced. Binary mode keeps the stream from translating line ends
    // itself.
    std::ofstream out(file, std::ios::out | std::ios::trunc | std::ios::binary);
    if (!out.is_open())
        return false;
    // Categories 1 to 3 give IFR. The unsigned cast turns 0 into a huge number, so one comparison
    // sends 0 and negative values to VFR along with 4 and above.
    const bool ifr = static_cast<uint32_t>(act.category - 1) <= 2U;
    const std::string text = fmt::format(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<SimBase.Document Type=\"AceXML\" version=\"4,3\">\n"
        "<FlightPlan.FlightPlan>\n"
        "<FPType>{}</FPType>\n"
        "<DepartureID>{}</DepartureID>\n"
        "<DestinationID>{}</DestinationID>\n"
        "</FlightPlan.FlightPlan>\n"
        "</SimBase.Document>\n",
        ifr ? "IFR" : "VFR", lf_xmlText(act.identity.route.origin), lf_xmlText(act.identity.route.destination));
    gf_writeTextModeText(out, text);
    // Closing writes out what is still buffered, so a full disk may show only now; the test must
    // come after it.
    out.close();
    return !out.fail();
}

bool gf_removeFlightPlanFolder()
{
    // A failed removal is logged instead of thrown. The result comes from a new check, so a folder
    // that never existed also counts as removed.
    try {
        if (fs::exists(g_flightPlanFolder))
            fs::remove_all(g_flightPlanFolder);
    } catch (const std::exception& e) {
        gf_logLine(fmt::format("gf_removeFlightPlanFolder: {}", e.what()));
    }
    return !fs::exists(g_flightPlanFolder);
}
