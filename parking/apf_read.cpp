// Reading the park airport's file with its learned file: the per-airport settings, the merge or
// the handmade replacement, the numbering and the overlaps of the stands.
#include "parking/apf.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include <fmt/format.h>

#include "foundation/errors.h"
#include "foundation/geometry.h"
#include "foundation/log.h"
#include "foundation/settings_catalogue.h"
#include "foundation/strings.h"
#include "foundation/text_file.h"
#include "foundation/xml_meta.h"
#include "parking/stands.h"
#include "realtraffic/query_box.h"
#include "realtraffic/rt_client.h"
#include "shell/ui_controls.h"
#include "shell/ui_display_model.h"
#include "shell/ui_status_lines.h"

namespace fs = std::filesystem;

namespace {

// Nautical miles in one radian of arc, used to turn a distance into an angle of latitude.
constexpr double kEarthRadiusNm = 3437.747;

std::string lf_boolText(bool value)
{
    return value ? "true" : "false";
}

// The name is padded to 24 columns so that the values line up in the log.
void lf_logSetting(std::string_view name, const std::string& value)
{
    gf_parkingInfoIndented(fmt::format("{:24}: {}", name, value));
}

// A parameter missing from the file leaves the setting and its control as they were.
void lf_applyBool(const pugi::xml_document& doc, BoolParam& setting)
{
    if (const auto value = lf_readBoolApfParameter(doc, setting.name)) {
        setting.setValue(*value);
        setting.showCheck();
        lf_logSetting(setting.name, lf_boolText(*value));
    }
}

// The learned file's settings, each shown in its control; never saved to parameters.xml.
void lf_applyLearnedSettings(const pugi::xml_document& doc)
{
    lf_applyBool(doc, LEARN_SOFT);

    // A missing MAX_LIVE is set to -1, so a value learned at an earlier airport does not stay in
    // force. The log shows the number from the file, before clamping.
    if (const auto maxLive = lf_readIntApfParameter(doc, MAX_LIVE.name)) {
        MAX_LIVE.setClamped(*maxLive);
        lf_logSetting(MAX_LIVE.name, std::to_string(*maxLive));
    } else {
        MAX_LIVE.setValue(-1);
    }
    gf_showIntParam(MAX_LIVE);

    // Has to come before AUTO_RANGE: lf_applyAutoRange disables this control when the automatic
    // range is on, and enabling it afterwards would undo that.
    if (const auto range = lf_readIntApfParameter(doc, LATERAL_RANGE.name)) {
        gf_setTrafficRange(*range);
        gf_enableControl(LATERAL_RANGE, true);
        lf_logSetting(LATERAL_RANGE.name, std::to_string(*range));
    }

    // Written out instead of using lf_applyBool because lf_applyAutoRange must follow, and it
    // reads the value of AUTO_RANGE set here.
    if (const auto autoRange = lf_readBoolApfParameter(doc, AUTO_RANGE.name)) {
        AUTO_RANGE.setValue(*autoRange);
        AUTO_RANGE.showCheck();
        lf_logSetting(AUTO_RANGE.name, lf_boolText(*autoRange));
        lf_applyAutoRange(*autoRange);
    }

    lf_applyBool(doc, PARK_FAKE);
    lf_applyBool(doc, WEEK);
    lf_applyBool(doc, PARK_SOFT);

    // Held within 0..100: a wild value would make the static parking take or leave every stand.
    if (const auto percentage = lf_readIntApfParameter(doc, parking_percentage.name)) {
        parking_percentage.setClamped(*percentage);
        lf_logSetting(parking_percentage.name, std::to_string(*percentage));
    } else {
        parking_percentage.setValue(30);
    }
    gf_showIntParam(parking_percentage);

    lf_applyBool(doc, INITIAL_LOAD_ONLY);

    // MAX_FIT_WEEK is a fallback that is read just when MAX_FIT is missing; with neither, the
    // setting keeps its value.
    if (const auto maxFit = lf_readIntApfParameter(doc, MAX_FIT.name))
        lf_setMaxFit(*maxFit);
    else if (const auto maxFitWeek = lf_readIntApfParameter(doc, "MAX_FIT_WEEK"))
        lf_setMaxFit(*maxFitWeek);

    lf_applyBool(doc, RT_PARKTRAFFIC_ONLY);
}

// A manual stand of the learned file; false when it was skipped.
bool lf_readManualStand(const pugi::xml_node& parkpos, const fs::path& learnedPath)
{
    const std::string id = parkpos.attribute("id").as_string();
    // Ids must stay unique in the list. This also catches a second manual stand with the same id,
    // since the first has been appended by then.
    if (std::any_of(g_parkposList.begin(), g_parkposList.end(), [&](const Parkpos& p) { return p.id == id; })) {
        gf_logWarning(fmt::format("manually created standid {} already exists in {}", id, learnedPath.string()));
        return false;
    }
    const LatLon position{parkpos.attribute("latitude").as_double(), parkpos.attribute("longitude").as_double()};
    const double radius = parkpos.attribute("radius").as_double();
    // A missing or unreadable radius reads as 0 and is refused here together with a missing
    // position.
    if (!position.hasPosition() || radius == 0) {
        gf_logWarning(fmt::format("manually created standid {} misses correct attributes in {}", id,
                                  learnedPath.string()));
        return false;
    }
    std::vector<ParkposOpt> options;
    int32_t number = 1;
    // Options are numbered from 1 in file order, with 0 for fromFile because they come from the
    // learned file.
    for (const pugi::xml_node opt : parkpos.children("opt"))
        options.push_back(lf_readOpt(opt, number++, 0));
    lf_appendStand(id, std::move(options), position.lat, position.lon,
                   parkpos.attribute("heading").as_double() * k_degToRad, radius, gf_attributeBool(parkpos, "cargo"),
                   gf_attributeBool(parkpos, "ramp"), gf_attributeBool(parkpos, "heli"));
    // lf_appendStand puts the new stand at the end, so back() is the one just read.
    g_parkposList.back().manual = 1;
    return true;
}

void lf_showLoadedFile(const std::string& publisher, bool handmade, const std::string& qfText, int standCount)
{
    {
        // The two texts change under one lock, so a reader that holds g_displayMutex sees them as
        // a matching pair.
        std::lock_guard lock(g_displayMutex);
        g_mainWindow.parkPublisherText = publisher;
        g_mainWindow.qfText = qfText;
    }
    g_mainWindow.handmade = handmade;
    g_mainWindow.standCount = standCount;
    // Asked for after the fields are set, so the repaint finds the new values.
    gf_invalidate(parkingPanelRect);
}

// Returns an empty text on success and a message otherwise; a missing altitude is thrown instead
// and handled by gf_readApf. The archived file is read first, then the learned file changes its
// stands, and numbers and overlaps are worked out on the final list.
std::string lf_readApfFile(const std::string& storedPath, ParkAirportFile& file, uint64_t& quality)
{
    fs::path local = storedPath;
    // Files under "airports" are read where they lie; other stored paths are server paths and are
    // first copied to the park airport file.
    if (!storedPath.starts_with("airports")) {
        local = lf_parkAirportFilePath();
        if (std::string failure = lf_downloadApf(storedPath, local); !failure.empty())
            return failure;
    }
    g_handmade = 0;
    pugi::xml_document doc;
    if (const pugi::xml_parse_result result = doc.load_file(local.c_str()); !result)
        return fmt::format("{} could not be loaded: {}", storedPath, result.description());
    if (!gf_checkMetaBlock(doc))
        return fmt::format("{} but refused to load, copyright problem", storedPath);

    g_rtTrafficWeek = lf_readIntApfParameter(doc, "RT_traffic_week").value_or(0);
    file.publisher = lf_readStringApfParameter(doc, "publisher").value_or("");
    const auto altitude = lf_readIntApfParameter(doc, "altitude");
    // Unlike the other parameters this one has no default: the exception makes gf_readApf clear
    // the stands and refuse the path.
    if (!altitude)
        throw zor::UserErrorException(65, std::string("Parameter ") + "altitude" + " not found");
    file.altitude = *altitude;
    {
        std::lock_guard lock(g_parkAirportMutex);
        g_parkAirport.alt = *altitude;
    }
    file.airport_name = lf_readStringApfParameter(doc, "airport_name").value_or("");

    // The stands are appended, so g_parkposList has to be empty on entry; otherwise those of an
    // earlier airport would be numbered along with the new ones.
    lf_readParkpositions(doc);
    // The ratings stored in the file serve when there is no learned file; -1 marks a missing one,
    // and lf_qfText shows blanks when both are missing.
    quality = gf_packQuality(lf_readIntApfParameter(doc, "Qf_real").value_or(-1),
                             lf_readIntApfParameter(doc, "Qf_soft").value_or(-1));

    // Needs the publisher read above, which becomes a folder name for files from the my_thirdparty
    // folders.
    const std::optional<fs::path> learned = lf_learnedApfPath(storedPath, file.publisher);
    // The path is handed over even when no learned file exists there yet.
    lf_keepLearnedPath(learned);
    if (learned && fs::exists(*learned)) {
        lf_readLearned(*learned, file, g_parkposList, g_handmade);
        // Merged or replaced options make the stored ratings out of date, so the factor is
        // calculated again from the stands.
        quality = lf_QualityFactor();
        if (g_handmade)
            gf_parkingInfo("A handmade airport file overruled the archived file!");
    } else {
        parking_percentage.setValue(30);
        gf_enableControl(parking_percentage, false);
        gf_showIntParam(parking_percentage);
        gf_parkingInfoIndented(fmt::format("{:24}: {}%", parking_percentage.name, 30));
    }

    // Counted after the learned file, which can add stands or replace the whole list.
    const int count = static_cast<int>(g_parkposList.size());
    g_mainWindow.standCount = count;
    // Numbers run from 1 in list order and must be set before lf_computeOverlaps, which compares
    // them and stores them in the overlap lists.
    for (int i = 0; i < count; ++i)
        g_parkposList[i].number = i + 1;
    lf_computeOverlaps();

    gf_parkingInfo(fmt::format("Airport file read from \"{}\" for {}",
                               g_handmade && learned ? learned->string() : storedPath, file.airport_name));
    const std::string qfText = lf_qfText(quality);
    lf_showLoadedFile(file.publisher, g_handmade != 0, qfText, count);
    gf_parkingInfoIndented(fmt::format("{:24}: {}", "publisher", file.publisher));
    gf_parkingInfoIndented(fmt::format("{:24}: {} ft", "altitude", file.altitude));
    gf_parkingInfoIndented(fmt::format("{:24}: {}", "num_parkpos", count));
    gf_parkingInfoIndented(fmt::format("{:24}: {}", "quality factor", qfText));
    gf_parkingInfoIndented(fmt::format("{:24}: {}", "RT traffic week", g_rtTrafficWeek.load()));

    g_apfLoaded.exchange(1);
    gf_enableControl(g_flushStaticButton, true);
    // Cleared after the learned settings have been applied, so that loading a file does not itself
    // leave a change pending.
    g_apfSettingsChanged = false;
    const Airport airport = gf_parkAirportCopy();
    if (!airport.code.empty())
        g_rtTrafficClient.setAirportElevation(airport.alt);
    else
        g_rtTrafficClient.clearAirportElevation();
    // The file counts as loaded even without stands: g_apfLoaded is already set when this message
    // is returned.
    return count > 0 ? std::string() : std::string("no stands found");
}

} // namespace

// The caller sets AUTO_RANGE first, as lf_applyLearnedSettings does, because the last step reads
// that setting and not the argument.
void lf_applyAutoRange(bool on)
{
    if (on) {
        // Saved before gf_autoRange runs, so that switching off can bring the manual range back.
        g_manualRange = LATERAL_RANGE.value();
        gf_autoRange();
        gf_enableControl(LATERAL_RANGE, false);
    } else {
        gf_enableControl(LATERAL_RANGE, true);
        gf_setTrafficRange(g_manualRange.load());
        gf_clearStatus();
    }
    gf_showIntParam(LATERAL_RANGE);
    g_autoRangeAtAirport = AUTO_RANGE.value() && g_trafficRangeNm.load() == 10;
}

// Wraps lf_readApfFile so that its exceptions become a returned text. Once a park airport is set,
// the snapshot is published whatever the outcome, so a list cleared after an error reaches the
// other threads too.
std::string gf_readApf(const std::string& storedPath, ParkAirportFile& file, uint64_t& quality)
{
    // A file that is not read leaves no learned path of an earlier airport for the save to use.
    lf_forgetLearnedFile();
    if (gf_parkAirportIcao().empty())
        return "gf_readApf, no park airport set";
    std::string result;
    try {
        result = lf_readApfFile(storedPath, file, quality);
    } catch (const zor::UserErrorException& e) {
        // A broken airport file must not end the main loop: the airport simply has no stands.
        gf_logWarning(fmt::format("{}: {}", storedPath, e.what()));
        g_parkposList.clear();
        // From now on lf_locateApf gives no path for this file, until lf_resetFetchMemory.
        lf_refuseStoredPath(storedPath);
        result = e.what();
    } catch (const std::exception& e) {
        result = fmt::format("exception in readApf: {}", e.what());
    }
    // Other threads see the stands only through the published snapshot.
    gf_publishStandSnapshot();
    return result;
}

// The stands passed in must be g_parkposList itself, since lf_readParkpositions and
// lf_readManualStand add to that list directly. When the learned file does not load or fails the
// meta check, the archived stands stay as they are.
void lf_readLearned(const fs::path& learnedPath, ParkAirportFile& file, std::vector<Parkpos>& stands,
                    uint8_t& handmade)
{
    pugi::xml_document doc;
    if (const pugi::xml_parse_result result = doc.load_file(learnedPath.c_str()); !result) {
        lf_learnedReadInPart(learnedPath);
        gf_logLine(fmt::format("{} found, but could not be loaded, saved as *.0.xml: {}", learnedPath.string(),
                               result.description()));
        return;
    }
    gf_parkingInfo(fmt::format("Read from learned airport file: \"{}\"", learnedPath.string()));
    if (!gf_checkMetaBlock(doc)) {
        lf_learnedReadInPart(learnedPath);
        return;
    }
    try {
        const std::string name = lf_readStringApfParameter(doc, "airport_name").value_or("");
        // A different name is just reported; the learned file is still applied.
        if (name != file.airport_name)
            gf_setStatus(fmt::format("Warning: learned file airport name: \"{}\" differs from archived file "
                                     "airport name: \"{}\"",
                                     name, file.airport_name),
                         true);
        // Done before the handmade test, so the settings of a handmade file count as well.
        lf_applyLearnedSettings(doc);

        if (const auto handmadeValue = lf_readStringApfParameter(doc, "handmade")) {
            // Its presence makes the file handmade, whatever the value says.
            handmade = 1;
            // A handmade file replaces the archived stands instead of adding to them, so the list
            // is emptied before reading.
            stands.clear();
            lf_readParkpositions(doc);
            gf_parkingInfoIndented(fmt::format("{:24}: {}", "handmade", *handmadeValue));
            return;
        }
        handmade = 0;
        for (const pugi::xml_node parkpos : doc.child("parkpositions").children("parkpos")) {
            bool applied = false;
            if (gf_attributeBool(parkpos, "manual")) {
                applied = lf_readManualStand(parkpos, learnedPath);
            } else {
                // The assignment inside the condition is intended: it records the match and ends
                // the search at the first stand with the same id.
                for (Parkpos& stand : stands)
                    if ((applied = lf_mergeLearnedStand(parkpos, stand)))
                        break;
                if (!applied)
                    gf_logLine(fmt::format("learned stand {} in {} not found?", parkpos.attribute("id").as_string(),
                                           learnedPath.string()));
            }
            // Covers skipped manual stands as well as ids that the archived file does not have;
            // their nodes are handed on instead of being dropped.
            if (!applied)
                lf_keepUnappliedStand(parkpos);
        }
    } catch (const std::exception& e) {
        // Stands merged before the exception keep their changes, so the learned file is marked as
        // read in part.
        lf_learnedReadInPart(learnedPath);
        gf_logLine(fmt::format("exception in lf_readLearned: {}", e.what()));
    }
}

// Two options are the same when these fields agree and they share at least one half hour: slots
// 10,11 and 11,12 match through 11, while 10 and 12 do not. Options without hours match nothing,
// and the callsign plays no part.
bool lf_sameOpt(const ParkposOpt& a, const ParkposOpt& b)
{
    return a.day == b.day && a.real == b.real && a.reg == b.reg && a.airline == b.airline && a.type == b.type &&
           (a.hh & b.hh) != 0;
}

// Returns false when the id belongs to another stand, which lets lf_readLearned go on searching;
// true means the stand was found, even if nothing in it changed.
bool lf_mergeLearnedStand(const pugi::xml_node& parkpos, Parkpos& stand)
{
    if (stand.id != parkpos.attribute("id").as_string())
        return false;
    if (gf_attributeBool(parkpos, "radius_change")) {
        // The file gives metres and the stand holds nautical miles: 37.04 m becomes 0.02.
        stand.radius = parkpos.attribute("radius").as_double() / 1852.0;
        stand.radiusChanged = 1;
    }
    if (gf_attributeBool(parkpos, "cargo_change")) {
        stand.cargo = gf_attributeBool(parkpos, "cargo");
        stand.cargoChanged = 1;
    }
    // Numbering goes on after the last option: with numbers up to 3 the first new one gets 4. A
    // duplicate uses up no number, so no gaps arise.
    int32_t next = stand.opts.empty() ? 1 : stand.opts.back().number + 1;
    for (const pugi::xml_node opt : parkpos.children("opt")) {
        ParkposOpt option = lf_readOpt(opt, next, 0);
        // The list grows as options are added, so repeats within the learned file are dropped as
        // well.
        if (std::none_of(stand.opts.begin(), stand.opts.end(),
                         [&](const ParkposOpt& o) { return lf_sameOpt(option, o); })) {
            stand.opts.push_back(std::move(option));
            ++next;
        }
    }
    return true;
}

void lf_appendStand(std::string id, std::vector<ParkposOpt> options, double latitude, double longitude,
                    double headingRad, double radiusMetres, bool cargo, bool ramp, bool heli)
{
    g_parkposList.emplace_back(std::move(id), std::move(options), latitude, longitude, headingRad, radiusMetres,
                               cargo, ramp, heli)
        .overlaps.reserve(8);
}

// Fills each stand's overlap list with the numbers of its neighbours. The lists are appended to,
// so they must be empty and the numbers assigned before the call.
void lf_computeOverlaps()
{
    std::vector<Parkpos>& stands = g_parkposList;
    const std::size_t n = stands.size();
    double maxRadius = 0;
    for (const Parkpos& s : stands)
        maxRadius = std::max(maxRadius, s.radius);
    // Stands in order of latitude: the great-circle distance is at least the meridian distance,
    // so only stands whose latitudes are that close can overlap. The margin keeps the test exact
    // despite rounding; the pair test itself is the plain one.
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return stands[a].latitude < stands[b].latitude;
    });
    std::vector<std::size_t> candidates;
    for (std::size_t k = 0; k < n; ++k) {
        Parkpos& a = stands[order[k]];
        // Stands overlap when their radii together exceed 1.1 times the distance, so no partner
        // lies further off than (a.radius + maxRadius) / 1.1. With 0.02 and 0.035 that is 0.05
        // nautical miles, which the two divisions turn into radians and then into about 0.00083
        // degrees.
        const double reachDeg = (a.radius + maxRadius) / 1.1 / kEarthRadiusNm / k_degToRad * (1 + 1e-9) + 1e-12;
        candidates.clear();
        // Walks down from k and stops at the first stand out of reach, as those beyond it are
        // further still. j is tested before it is decremented, so k = 0 ends the loop without
        // using a wrapped index.
        for (std::size_t j = k; j-- > 0 && a.latitude - stands[order[j]].latitude <= reachDeg;)
            candidates.push_back(order[j]);
        for (std::size_t j = k + 1; j < n && stands[order[j]].latitude - a.latitude <= reachDeg; ++j)
            candidates.push_back(order[j]);
        // Back to list order, so the overlap numbers come out ascending and not sorted by
        // latitude.
        std::sort(candidates.begin(), candidates.end());
        for (const std::size_t i : candidates) {
            const Parkpos& b = stands[i];
            // Each pair is met once from either side, so both stands list each other. Radii of
            // 0.02 and 0.02 overlap at a distance of 0.036 (0.0396 is below 0.04) but not at 0.037
            // (0.0407).
            if (b.number != a.number &&
                a.radius + b.radius > 1.1 * gf_distanceNm({a.latitude, a.longitude}, {b.latitude, b.longitude}))
                a.overlaps.push_back(b.number);
        }
    }
    for (Parkpos& s : stands)
        s.overlaps.shrink_to_fit();
}

void lf_setMaxFit(int halfHours)
{
    MAX_FIT.setClamped(halfHours);
    // Uses the clamped value, not the argument. Slot counts start at zero, so 0 gives 0.5 hours
    // and 3 gives 2.0.
    const float hours = static_cast<float>(MAX_FIT.value()) * 0.5F + 0.5F;
    MAX_FIT_FL.setValue(hours);
    gf_showFloatParam(MAX_FIT_FL);
    gf_parkingInfoIndented(fmt::format("{:24}: {} (max number of half hours, is {} hrs decimal)", MAX_FIT.name,
                                       MAX_FIT.value(), gf_floatText(hours)));
}
