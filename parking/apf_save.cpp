// Saving what a run learned about the park airport into its learned file, so that no crash,
// kill or unreadable file loses earlier learning.
#include "parking/apf.h"

#include <fstream>
#include <iterator>

#include <fmt/format.h>

#include "foundation/folders.h"
#include "foundation/log.h"
#include "foundation/settings_catalogue.h"
#include "foundation/week_time.h"
#include "shell/ui_status_lines.h"

namespace fs = std::filesystem;

namespace {

// Saves what was learned about the loaded airport into its learned file. lf_saveLearnedApf takes
// the path from the state kept while the file was loaded, collects the stands worth writing from
// g_parkposList, backs up the previous file and hands a fresh record to the writer together with
// the stands that were not applied. A file that was read only in part is copied aside first, or
// left alone when handmade. The update counters are cleared only after the write succeeded, so a
// failed save can be repeated.
constexpr int kMaxAsideCopies = 1000;

std::string lf_bytesOf(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// ICAO0.xml when free, else the first free ICAO0_1.xml, ICAO0_2.xml ...; no copy when one of
// them already holds the same bytes. False when no copy could be made.
bool lf_copyAside(const fs::path& learned)
{
    // With no file on disk there is nothing to lose, so the save may go ahead.
    if (!fs::exists(learned))
        return true;
    const std::string bytes = lf_bytesOf(learned);
    const std::string stem = learned.stem().string() + "0";
    const std::string extension = learned.extension().string();
    // For ABCD.xml the names tried are ABCD0.xml, ABCD0_1.xml and so on up to ABCD0_999.xml. When
    // all of them hold other bytes the result is false and the caller gives up the save.
    for (int i = 0; i < kMaxAsideCopies; ++i) {
        const fs::path aside =
            learned.parent_path() / (i == 0 ? stem + extension : fmt::format("{}_{}{}", stem, i, extension));
        std::error_code error;
        if (fs::exists(aside, error)) {
            if (lf_bytesOf(aside) == bytes)
                return true;
            continue;
        }
        // Without an overwrite option copy_file refuses an existing target, so an earlier copy is
        // not replaced. A failure ends the search instead of trying the next name.
        if (fs::copy_file(learned, aside, error))
            return true;
        gf_logWarning(fmt::format("{} could not be copied to {}: {}", learned.string(), aside.string(),
                                  error.message()));
        return false;
    }
    return false;
}

// The previous learned file stays beside the new one as <ICAO>.xml.bak.
void lf_keepBackup(const fs::path& learned)
{
    std::error_code error;
    if (!fs::exists(learned, error))
        return;
    fs::path backup = learned;
    backup += ".bak";
    // The old backup must go first, because a hard link cannot be created on a name that exists.
    fs::remove(backup, error);
    // The link shares the data of the learned file, so the backup keeps the old content only as
    // long as the writer puts a new file in place instead of writing into this one.
    fs::create_hard_link(learned, backup, error);
    // The copy is the fallback where hard links do not work. It reuses the error variable, so the
    // warning gives the reason of the copy. A missing backup does not stop the save.
    if (error && !fs::copy_file(learned, backup, fs::copy_options::overwrite_existing, error))
        gf_logWarning(fmt::format("no backup of {}: {}", learned.string(), error.message()));
}

void lf_reportFailure(const std::string& clock, const std::string& path)
{
    gf_setStatus(fmt::format("{} saving \"{}\" did not succeed", clock, path), true);
}

// A handmade file takes every stand as it is. Otherwise a stand is taken when it is manual, still
// has options after those with fromFile 1 are dropped, or had its radius or cargo flag changed.
std::vector<Parkpos> lf_selectStands(bool handmade)
{
    std::vector<Parkpos> selected;
    for (Parkpos& stand : g_parkposList) {
        if (!handmade) {
            std::erase_if(stand.opts, [](const ParkposOpt& o) { return o.fromFile == 1; });
            if (!stand.manual && stand.opts.empty() && !stand.radiusChanged && !stand.cargoChanged)
                continue;
        }
        selected.push_back(stand);
    }
    return selected;
}

} // namespace

void lf_saveLearnedApf()
{
    const std::string clock = gf_utcClockText();
    const std::optional<fs::path>& learned = lf_loadedLearnedPath();
    const std::string icao = gf_parkAirportIcao();
    if (!learned) {
        gf_logWarning(fmt::format("no safe learned file path for {}, not saved", icao));
        lf_reportFailure(clock, (g_learnedFolder / gf_icaoXmlPath(icao)).string());
        return;
    }
    const fs::path path = *learned;
    const bool handmade = g_handmade != 0;
    // The list in memory lacks whatever could not be read, so writing it over the file would lose
    // that part.
    if (lf_learnedWasReadInPart()) {
        if (handmade) {
            gf_logWarning(fmt::format("handmade file {} was read only in part, not saved", path.string()));
            lf_reportFailure(clock, path.string());
            return;
        }
        if (!lf_copyAside(path)) {
            lf_reportFailure(clock, path.string());
            return;
        }
    }

    AirportFile record;
    record.icao = icao;
    record.airport_name = g_parkAirportFile.airport_name;
    record.publisher = g_parkAirportFile.publisher;
    record.altitude = g_parkAirportFile.altitude;
    record.RT_traffic_week = 0;
    record.Qf_real = record.Qf_soft = 0;
    if (handmade) {
        const uint64_t quality = lf_QualityFactor();
        record.Qf_real = gf_qualityReal(quality);
        record.Qf_soft = gf_qualitySoft(quality);
    }
    record.stands = lf_selectStands(handmade);

    gf_makeFolder(path.parent_path(), true);
    lf_keepBackup(path);
    if (!lf_writeApfKeeping(record, path, lf_keptLearnedStands())) {
        // The counters stay, so the next save writes this run's learning again.
        lf_reportFailure(clock, path.string());
        return;
    }
    // Counts of 1 and below 0 print "update", others "updates", so 0 gives "0 updates".
    const std::string text = fmt::format("{}{} \"{}\" saved with {} update{} {}", clock, handmade ? " handmade" : "",
                                         path.string(), g_apfUpdates, g_apfUpdates == 1 || g_apfUpdates < 0 ? "" : "s",
                                         g_apfSettingsChanged ? "and one or more parameter changes" : "");
    gf_setStatus(text, LOG.value());
    lf_markLearnedWhole();  // what is on disk now was written whole
    g_apfUpdates = 0;
    g_apfSettingsChanged = false;
}
