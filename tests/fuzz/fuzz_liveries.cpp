// Targets of the livery scan's inputs: aircraft.cfg / sim.cfg in any encoding, the IVAO
// packages' files, the simulator's add-ons.cfg and simobjects.cfg, a package's add-on.xml, and
// LiveriesScanned.xml.
#include <exception>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "foundation/folders.h"
#include "foundation/strings.h"
#include "liveries/ai_packages.h"
#include "liveries/aircraft_cfg.h"
#include "liveries/ivao_files.h"
#include "liveries/livery_data.h"
#include "liveries/livery_file.h"
#include "liveries/scan_lists.h"
#include "tests/fuzz/fuzz_target.h"
#include "tests/support/aircraft_tree.h"

namespace fs = std::filesystem;

namespace {

// The folder the seeds' sections name: model.b738, texture.X, B738.air (aircraft_tree's defaults).
fs::path lf_aircraftFolder(const fs::path& base)
{
    tvnk_test::AircraftSpec spec;
    tvnk_test::LiverySpec livery;
    livery.title = "Fuzz Livery";
    livery.texture = "X";
    spec.liveries = {livery};
    return tvnk_test::writeAircraftFolder(base, spec);
}

// Both paths are set in lf_setupCfg and then overwritten with each input, while the model and
// texture folders around them stay.
fs::path g_cfg;
fs::path g_ivaoCfg;

void lf_setupCfg()
{
    fuzz::loadSampleDbase();
    g_cfg = lf_aircraftFolder(fuzz::workFolder() / "SimObjects" / "Airplanes" / "Fuzz");
    g_ivaoCfg = lf_aircraftFolder(fuzz::workFolder() / "IVAO_MTL" / "IVAO_B738");
}

void lf_checkLiveries(const LiveryList& list)
{
    std::set<std::string> titles;
    for (const LiveryData& l : list) {
        // The limit is in bytes, so a registration with characters of more than one byte reaches
        // it sooner.
        if (l.atcid.size() > 12)
            fuzz::fail("livery registration longer than 12 bytes");
        if (!titles.insert(l.title).second)
            fuzz::fail("two liveries of one scan with the same title");
    }
}

void lf_scanFile(const fs::path& file, const std::string& bytes, LiveryList (*task)(int, const fs::path&))
{
    // The lists outlive a run. Clearing them first makes the result depend on this input alone, so
    // a failure can be repeated from its input.
    lf_clearScanLists();
    fuzz::put(file, bytes);
    // The task lowers the count itself when it ends, so it has to be raised here first, as for a
    // real start.
    ++g_scanTaskCount;
    try {
        // An exception is an accepted answer to broken input. The count is still checked
        // afterwards, so the task must lower it on that way out too.
        lf_checkLiveries(task(3, file));
    } catch (const std::exception&) {
    }
    if (g_scanTaskCount != 0)
        fuzz::fail("a scan task did not lower the task count exactly once");
}

void lf_aircraftCfg(const std::string& bytes) { lf_scanFile(g_cfg, bytes, lf_searchLiveriesinFile); }

void lf_ivao(const std::string& bytes) { lf_scanFile(g_ivaoCfg, bytes, lf_searchIvaoLiveriesInFile); }

// add-ons.cfg and simobjects.cfg both hold the input (each reads only its own sections).
void lf_addOnsCfg(const std::string& bytes)
{
    fuzz::put(lf_addOnsCfgPath(), bytes);
    fuzz::put(lf_simObjectsCfgPath(), bytes);
    std::vector<std::string> folders;
    // The folders found are not checked. There is no catch here, unlike in lf_scanFile, so an
    // exception leaves the target.
    lf_readAddOnsCfg(folders);
    lf_readSimObjectsCfg(folders);
}

fs::path g_package;

void lf_setupAddOnXml()
{
    g_package = fuzz::workFolder() / "AI Package";
    fs::create_directories(g_package);
    // This fixed entry makes the package active and points to its folder. lf_addOnXml then
    // replaces only add-on.xml and reaches it by reading the list again.
    fuzz::put(lf_addOnsCfgPath(), "[Package.0]\r\nPATH=" + g_package.string() + "\r\nACTIVE=true\r\n");
}

void lf_addOnXml(const std::string& bytes)
{
    fuzz::put(g_package / "add-on.xml", bytes);
    std::vector<std::string> folders;
    lf_readAddOnsCfg(folders);
}

using LiveryKey = std::tuple<std::string, std::string, std::string, std::string, bool>;

// Reduces each livery to the five fields that have to survive writing and reading. The keys stay
// in the order of g_liveries, so a changed order counts as a difference as well.
std::vector<LiveryKey> lf_keys()
{
    std::vector<LiveryKey> keys;
    for (const LiveryData& l : g_liveries)
        keys.emplace_back(l.airl, l.type, l.title, l.atcid, l.cargo);
    return keys;
}

// What is read is written back and reads back the same.
void lf_liveriesScanned(const std::string& bytes)
{
    fuzz::put(g_liveriesScannedFile, bytes);
    try {
        lf_readLiveriesScanned();
    } catch (const std::exception&) {
        return;
    }
    const std::vector<LiveryKey> first = lf_keys();
    // With no liveries read there is nothing to compare, so the round trip is skipped.
    if (first.empty())
        return;
    // Removed before writing, so that the second read cannot succeed on the old input if nothing
    // was written.
    fs::remove(g_liveriesScannedFile);
    lf_writeLiveriesScanned();
    try {
        lf_readLiveriesScanned();
    } catch (const std::exception&) {
        // An exception was acceptable for the raw input, but not here: this text comes from the
        // program's own writer.
        fuzz::fail("LiveriesScanned.xml written back does not read");
    }
    if (lf_keys() != first)
        fuzz::fail("LiveriesScanned.xml written back reads other liveries");
}

// The middle field is the setup, null where the target needs nothing prepared. The first two share
// one setup, and addon_xml depends on its own because g_package is empty until it has run.
const fuzz::Register r1({"aircraft_cfg", lf_setupCfg, lf_aircraftCfg});
const fuzz::Register r2({"ivao", lf_setupCfg, lf_ivao});
const fuzz::Register r3({"addons_cfg", nullptr, lf_addOnsCfg});
const fuzz::Register r4({"addon_xml", lf_setupAddOnXml, lf_addOnXml});
const fuzz::Register r5({"liveries_scanned", nullptr, lf_liveriesScanned});

} // namespace
