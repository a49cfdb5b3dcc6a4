// Writing airport files: learned files (mode 0) and generated files (mode 1).
#include "parking/apf.h"

#include <fmt/format.h>

#include "foundation/geometry.h"
#include "foundation/safe_rewrite.h"
#include "foundation/settings_catalogue.h"
#include "foundation/settings_file.h"
#include "foundation/xml_meta.h"

namespace fs = std::filesystem;

namespace {

// Turns an airport record into an XML document and passes it to gf_rewriteXml. Both entry points,
// gf_writeApf and lf_writeApfKeeping, meet in lf_writeApfDocument, which adds the meta block, the
// parameters, the stands and last the kept stands, in that order. Mode 1 writes each stand in full
// and without options. Mode 0 writes options, and the full form only for manual stands or when
// g_handmade is set; for other stands it writes just the changed values.
bool lf_setAttribute(pugi::xml_node& node, const char* name, const char* value)
{
    return node.append_attribute(name).set_value(value);
}

bool lf_setAttribute(pugi::xml_node& node, const char* name, const std::string& value)
{
    return node.append_attribute(name).set_value(value.c_str(), value.size());
}

const char* lf_boolText(bool value)
{
    return value ? "true" : "false";
}

std::string lf_metresText(double radiusNm)
{
    return fmt::format("{:.1F}", radiusNm * 1852.0);
}

void lf_writeFullForm(pugi::xml_node& parkpos, const Parkpos& stand)
{
    lf_setAttribute(parkpos, "latitude", fmt::format("{:.6f}", stand.latitude));
    lf_setAttribute(parkpos, "longitude", fmt::format("{:.6f}", stand.longitude));
    // The heading is held in radians and written in degrees, so 1.5708 becomes "90.0".
    lf_setAttribute(parkpos, "heading", fmt::format("{:.1F}", stand.heading * k_radToDeg));
    lf_setAttribute(parkpos, "radius", lf_metresText(stand.radius));
    // A stand carries either heli or cargo, not both: the cargo flag of a heli stand does not
    // reach the file.
    if (stand.heli)
        lf_setAttribute(parkpos, "heli", "true");
    else
        lf_setAttribute(parkpos, "cargo", lf_boolText(stand.cargo));
    lf_setAttribute(parkpos, "ramp", lf_boolText(stand.ramp));
    if (stand.manual)
        lf_setAttribute(parkpos, "manual", "true");
}

// Each changed value goes out as a pair, a marker and the new value. An unchanged value is left
// out altogether.
void lf_writeChangeForm(pugi::xml_node& parkpos, const Parkpos& stand)
{
    if (stand.radiusChanged) {
        lf_setAttribute(parkpos, "radius_change", "true");
        lf_setAttribute(parkpos, "radius", lf_metresText(stand.radius));
    }
    if (stand.cargoChanged) {
        lf_setAttribute(parkpos, "cargo_change", "true");
        lf_setAttribute(parkpos, "cargo", lf_boolText(stand.cargo));
    }
}

// Mode 1 runs on scan threads with no airport loaded: handmade is false there.
bool lf_handmadeFor(int mode)
{
    return mode == 0 && g_handmade != 0;
}

} // namespace

// The nodes common to both modes come first and mode 1 stops after them; mode 0 goes on with the
// current settings. The first append that fails ends the chain with false, and the caller then
// writes no file.
bool lf_writeApfParameters(pugi::xml_document& document, int mode, const AirportFile& record)
{
    pugi::xml_node parameters = document.append_child("parameters");
    if (!parameters)
        return false;
    const bool handmade = lf_handmadeFor(mode);
    bool ok = gf_appendStringParamNode(parameters, "airport_name", record.airport_name) &&
              gf_appendStringParamNode(parameters, "publisher", record.publisher);
    if (ok && handmade)
        ok = gf_appendStringParamNode(parameters, "handmade", "true");
    // Altitude goes into generated and handmade files; an ordinary learned file has none.
    if (ok && (handmade || mode == 1))
        ok = gf_appendStringParamNode(parameters, "altitude", std::to_string(record.altitude));
    ok = ok && gf_appendIntParamNode(parameters, "num_parkpos", static_cast<int>(record.stands.size()));
    if (ok && handmade)
        ok = gf_appendIntParamNode(parameters, "Qf_real", record.Qf_real) &&
             gf_appendIntParamNode(parameters, "Qf_soft", record.Qf_soft);
    // The path is written only when the publisher is exactly "unknown".
    if (ok && record.publisher == "unknown")
        ok = gf_appendStringParamNode(parameters, "BGLpath", record.BGLpath);
    if (!ok || mode == 1)
        return ok;
    ok = gf_appendIntParamNode(parameters, LATERAL_RANGE.name, LATERAL_RANGE.value()) &&
         gf_appendBoolParamNode(parameters, AUTO_RANGE.name, AUTO_RANGE.value()) &&
         gf_appendBoolParamNode(parameters, WEEK.name, WEEK.value()) &&
         gf_appendBoolParamNode(parameters, PARK_FAKE.name, PARK_FAKE.value()) &&
         gf_appendBoolParamNode(parameters, PARK_SOFT.name, PARK_SOFT.value()) &&
         gf_appendIntParamNode(parameters, parking_percentage.name, parking_percentage.value()) &&
         gf_appendBoolParamNode(parameters, INITIAL_LOAD_ONLY.name, INITIAL_LOAD_ONLY.value()) &&
         gf_appendIntParamNode(parameters, MAX_FIT.name, MAX_FIT.value()) &&
         gf_appendBoolParamNode(parameters, RT_PARKTRAFFIC_ONLY.name, RT_PARKTRAFFIC_ONLY.value());
    // A negative limit is left out of the file. The value is read once, so the one tested is the
    // one written.
    const int maxLive = MAX_LIVE.value();
    if (ok && maxLive >= 0)
        ok = gf_appendIntParamNode(parameters, MAX_LIVE.name, maxLive);
    return ok && gf_appendBoolParamNode(parameters, LEARN_SOFT.name, LEARN_SOFT.value());
}

void lf_writeOpt(pugi::xml_node& parkpos, const ParkposOpt& option)
{
    // An option numbered 0 is skipped here; learning passes over such options too.
    if (option.number == 0)
        return;
    pugi::xml_node opt = parkpos.append_child("opt");
    lf_setAttribute(opt, "reg", option.reg);
    // Airline and type are spelled out only when lf_registeredAirlineType gives nothing for the
    // registration.
    if (!lf_registeredAirlineType(option.reg)) {
        lf_setAttribute(opt, "airl", option.airline);
        lf_setAttribute(opt, "type", option.type);
    }
    // Only soft options are marked, so an option without this attribute is a real one.
    if (option.real == 0)
        lf_setAttribute(opt, "soft", "true");
    opt.append_attribute("day").set_value(option.day);
    lf_setAttribute(opt, "hh", lf_bitset2hours(option.hh));
    if (option.coupledCallsign.empty()) {
        if (!option.callsign.empty())
            lf_setAttribute(opt, "cs", option.callsign);
    } else {
        // A pair shares the one attribute, separated by a colon: "ABC12" and "ABC13" become
        // "ABC12:ABC13". With both callsigns empty the attribute is missing.
        lf_setAttribute(opt, "cs", option.callsign + ':' + option.coupledCallsign);
    }
}

void lf_writeParkpos(pugi::xml_node& parkpositions, int mode, const Parkpos& stand)
{
    pugi::xml_node parkpos = parkpositions.append_child("parkpos");
    lf_setAttribute(parkpos, "id", stand.id);
    if (mode == 1) {
        lf_writeFullForm(parkpos, stand);
        return;
    }
    // A stand that is neither manual nor changed gets only its id and its options.
    if (stand.manual || lf_handmadeFor(mode))
        lf_writeFullForm(parkpos, stand);
    else if (stand.radiusChanged || stand.cargoChanged)
        lf_writeChangeForm(parkpos, stand);
    for (const ParkposOpt& option : stand.opts)
        lf_writeOpt(parkpos, option);
}

namespace {

bool lf_writeApfDocument(const AirportFile& record, const fs::path& path, int mode, const pugi::xml_node& kept)
{
    pugi::xml_document document;
    if (!gf_writeMetaBlock(document))
        return false;
    if (!lf_writeApfParameters(document, mode, record))
        return false;
    pugi::xml_node parkpositions = document.append_child("parkpositions");
    for (const Parkpos& stand : record.stands)
        lf_writeParkpos(parkpositions, mode, stand);
    // A null node has no children, so the loop does nothing for gf_writeApf. append_copy makes a
    // deep copy and leaves the kept document as it was, ready for the next save.
    for (const pugi::xml_node parkpos : kept.children("parkpos"))
        parkpositions.append_copy(parkpos);
    // The path is first used here, so a failure in an earlier step leaves the file on disk
    // untouched.
    return gf_rewriteXml(document, path);
}

} // namespace

bool gf_writeApf(const AirportFile& record, const fs::path& path, int mode)
{
    return lf_writeApfDocument(record, path, mode, pugi::xml_node());
}

bool lf_writeApfKeeping(const AirportFile& record, const fs::path& path, const pugi::xml_node& kept)
{
    return lf_writeApfDocument(record, path, 0, kept);
}
