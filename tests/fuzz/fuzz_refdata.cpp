// Targets of parameters.xml, the version file, the reference database and the airport list.
#include <exception>
#include <fstream>
#include <list>
#include <string>
#include <vector>

#include "foundation/folders.h"
#include "foundation/settings_file.h"
#include "refdata/airports.h"
#include "refdata/dbase.h"
#include "refdata/downloads.h"
#include "refdata/version.h"
#include "tests/fuzz/fuzz_target.h"
#include "tests/support/settings_reset.h"

namespace {

// Every setting's value as text, in load-list order.
std::vector<std::string> lf_values(const ParameterLoadLists& lists)
{
    std::vector<std::string> out;
    for (auto* p : lists.checkBoxes)
        out.push_back(p->value() ? "1" : "0");
    for (auto* p : lists.hiddenInts)
        out.push_back(std::to_string(p->value()));
    for (auto* p : lists.editInts)
        out.push_back(std::to_string(p->value()));
    for (auto* p : lists.texts)
        out.push_back(p->value());
    for (auto* p : lists.editTexts)
        out.push_back(p->value());
    return out;
}

void lf_load(const ParameterLoadLists& l)
{
    gf_loadParameters(l.checkBoxes, l.hiddenInts, l.editInts, l.texts, l.editTexts);
}

// Loading writes the file back; loading that file again must give the same settings.
void lf_parameters(const std::string& bytes)
{
    const ParameterLoadLists lists = gf_parameterLoadLists();
    tvnk_test::resetAllSettings();
    // Each input starts alone: the copies kept of unreadable files would pile up.
    std::filesystem::remove_all(gf_parametersFile().parent_path());
    fuzz::put(gf_parametersFile(), bytes);
    try {
        lf_load(lists);
    } catch (const std::exception&) {
        return;
    }
    const std::vector<std::string> first = lf_values(lists);
    tvnk_test::resetAllSettings();
    lf_load(lists);
    if (lf_values(lists) != first)
        fuzz::fail("parameters.xml written back does not read back as loaded");
}

// The version file as the update check reads it after its download.
void lf_version(const std::string& bytes)
{
    fuzz::put(g_versionFile, bytes);
    std::ifstream in(g_versionFile);
    std::list<std::string> lines;
    gf_readLinesToList(in, lines);
    const Version v = gf_parseVersion(lines.empty() ? std::string() : lines.front());
    (void)(v <= g_programVersion);
}

void lf_dbase(const std::string& bytes)
{
    gf_resetDbase();
    const std::string path = (g_inputFolder / "temp2.xml").string();
    fuzz::put(path, bytes);
    try {
        gf_readDbaseFile(path);
    } catch (const std::exception&) {
    }
}

void lf_airports(const std::string& bytes)
{
    gf_resetAirports();
    fuzz::put(g_inputFolder / g_airportsXmlName, bytes);
    try {
        if (!gf_readAirports())
            return;
    } catch (const std::exception&) {
        return;
    }
    for (std::size_t i = 1; i < g_airports.size(); ++i)
        if (g_airports[i].code < g_airports[i - 1].code)
            fuzz::fail("airport list not sorted by code");
    for (const Airport& a : {g_airports.front(), g_airports.back()}) {
        if (!gf_findAirport(a.code))
            fuzz::fail("an airport of the list is not found by its code");
        (void)gf_closestAirport(a.position());
    }
}

const fuzz::Register r1({"parameters", nullptr, lf_parameters});
const fuzz::Register r2({"version", nullptr, lf_version});
const fuzz::Register r3({"dbase", nullptr, lf_dbase});
const fuzz::Register r4({"airports", nullptr, lf_airports});

} // namespace
