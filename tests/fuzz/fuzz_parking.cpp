// Targets of the airport files (the park airport's file of every kind, its learned file), the
// link files and my_park_airports.txt.
#include <exception>
#include <mutex>
#include <string>

#include "foundation/folders.h"
#include "parking/apf.h"
#include "parking/parking.h"
#include "refdata/airports.h"
#include "tests/fuzz/fuzz_target.h"
#include "tests/support/apf_builder.h"

namespace fs = std::filesystem;

namespace {

// Relative, so it lands in the working folder. The name must stay that of the airport
// lf_setParkAirport chooses.
const std::string k_storedPath = "airports/my_thirdparty/EDDF.xml";
// Goes into the fixed airport file and into the derivation of its learned path, so both must use
// this one value.
const std::string k_publisher = "Fuzz Publisher";

void lf_setParkAirport()
{
    fuzz::loadSampleDbase();
    fuzz::loadSampleAirports();
    std::lock_guard lock(g_parkAirportMutex);
    // Dereferenced without a test, so the sample airports have to be loaded first and must contain
    // EDDF.
    g_parkAirport = *gf_findAirport("EDDF");
}

// Inside airports/learned, whatever the names that made the path.
bool lf_insideLearned(const fs::path& path)
{
    // Works on the text of the path alone. For example, airports/learned/../x.xml normalises to
    // airports/x.xml, which is ../x.xml seen from airports/learned and so counts as outside.
    const fs::path normal = path.lexically_normal();
    const fs::path relative = normal.lexically_relative(g_learnedFolder);
    return !normal.is_absolute() && !relative.empty() && *relative.begin() != "..";
}

void lf_checkStands()
{
    std::lock_guard lock(g_parkAirportMutex);
    for (std::size_t i = 0; i < g_parkposList.size(); ++i)
        if (g_parkposList[i].number != static_cast<int>(i) + 1)
            fuzz::fail("stands not numbered 1..n in list order");
}

void lf_read()
{
    {
        // Stands of the previous input must not reach the check. The block ends the lock before
        // lf_checkStands takes the same mutex.
        std::lock_guard lock(g_parkAirportMutex);
        g_parkposList.clear();
    }
    uint64_t quality = 0;
    gf_readApf(k_storedPath, g_parkAirportFile, quality);
    lf_checkStands();
    // Having no learned file loaded is fine; only a path that is present is checked.
    if (const auto& learned = lf_loadedLearnedPath(); learned && !lf_insideLearned(*learned))
        fuzz::fail("learned file path outside airports/learned");
}

// The park airport's own file; a generated one in my_thirdparty is read like every kind.
void lf_apf(const std::string& bytes)
{
    gf_resetAirportFiles();
    fuzz::put(k_storedPath, bytes);
    lf_read();
}

// A learned file beside a fixed airport file of three stands.
void lf_setupLearned()
{
    lf_setParkAirport();
    using tvnk_test::ApfStand;
    ApfStand g1 = ApfStand::full("g1", 50.0, 8.0, 90, 20);
    g1.opts = {tvnk_test::apfOpt("DLH", "A320", 2, "14,15")};
    tvnk_test::writeApfFile(k_storedPath, tvnk_test::publisherApf("Frankfurt", k_publisher, 364,
                                                                   {g1, ApfStand::full("g2", 50.001, 8.0),
                                                                    ApfStand::helipad("h1", 50.002, 8.0)}));
}

void lf_learned(const std::string& bytes)
{
    gf_resetAirportFiles();
    // The path comes from the program's own function, so the input lands where that function
    // places the learned file. Getting no path for these fixed arguments is itself a failure.
    const auto learned = lf_learnedApfPath(k_storedPath, k_publisher);
    if (!learned)
        fuzz::fail("no learned path for the fixed airport file");
    fuzz::put(*learned, bytes);
    lf_read();
}

void lf_link(const std::string& bytes)
{
    const fs::path link = g_myThirdpartyFolder / "EHAM.txt";
    fuzz::put(link, bytes);
    std::string text;
    // A refused link passes. An accepted one must lead to a learned path, here derived from the
    // link text with an empty publisher.
    if (lf_readApfLink(link, text)) {
        const auto learned = lf_learnedApfPath(text, "");
        if (!learned || !lf_insideLearned(*learned))
            fuzz::fail("an accepted link gives no learned path inside airports/learned");
    }
    (void)lf_locateApf("EHAM");
}

void lf_parkAirports(const std::string& bytes)
{
    fuzz::put(g_myParkAirportsFile, bytes);
    lf_readMyParkAirports();
    std::lock_guard lock(g_parkAirportMutex);
    // The lookup runs against the four sample airports, so a line such as XXXX must not survive
    // the reading.
    for (const ParkAirport& p : g_parkAirports)
        if (!gf_findAirport(p.icao))
            fuzz::fail("a park airport the airport list lacks");
}

// Nothing uses these objects by name; their constructors register the targets before main. The
// seed writer uses the same names as corpus folders, so a renamed target needs its folder renamed
// too.
const fuzz::Register r1({"apf", lf_setParkAirport, lf_apf});
const fuzz::Register r2({"apf_learned", lf_setupLearned, lf_learned});
const fuzz::Register r3({"apf_link", lf_setParkAirport, lf_link});
const fuzz::Register r4({"park_airports", lf_setParkAirport, lf_parkAirports});

} // namespace
