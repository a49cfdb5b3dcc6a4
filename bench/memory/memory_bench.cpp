// The resident memory of the program's data at full load: the reference database, the airport
// list, 20 000 scanned liveries in the livery index, a 1000-stand park airport with 50 options a
// stand, and 500 live acts in the simulator after some traffic cycles. The liveries are given as
// the scan leaves them (a generated tree of 20 000 would take minutes of disk to write and remove).
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "foundation/folders.h"
#include "foundation/log.h"
#include "foundation/settings_catalogue.h"
#include "parking/parking.h"
#include "platform/window/headless.h"
#include "platform/window/window.h"
#include "refdata/airports.h"
#include "refdata/dbase.h"
#include "refdata/downloads.h"
#include "simlink/sim_queues.h"
#include "tests/support/airports_builder.h"
#include "tests/support/dbase_builder.h"
#include "tests/support/foundation_tempdir.h"
#include "tests/support/livery_catalogue_builder.h"
#include "tests/support/simlink_session.h"
#include "tests/support/synthetic_airport.h"
#include "traffic/acts.h"
#include "traffic/traffic.h"

namespace fs = std::filesystem;

namespace {

// A /proc/self/status field in MB ("VmRSS", "VmHWM"); 0 when it cannot be read.
double lf_statusMb(const std::string& field)
{
    std::ifstream in("/proc/self/status");
    std::string name;
    double kb = 0;
    while (in >> name) {
        if (name == field + ":") {
            in >> kb;
            return kb / 1024.0;
        }
        std::getline(in, name);
    }
    return 0;
}

// 500 airborne acts with 10 buffered entries each, in the simulator, spread over a 5 x 20 grid.
void lf_liveActsInSim()
{
    gf_resetTraffic();
    gf_setRtHandOver(true);
    const int32_t now = g_cycleCount;
    for (int i = 0; i < 500; ++i) {
        AcIdentity identity;
        identity.type = i % 2 ? "A320" : "B738";
        identity.callsign = "MEM" + std::to_string(i);
        identity.registration = "PH-M" + std::to_string(i);
        AcRecord record = gf_initAcFromIdentity(identity);
        record.id = static_cast<int32_t>(0x500000 + i);
        auto entry = [&](int k) {
            PosEntry e;
            e.lat = 50 + (i % 20) * 0.1 + k * 0.005;
            e.lon = 4 + (i / 20) * 0.1;
            e.altitude = 10000;
            e.airborne = 1;
            e.groundSpeed = e.airspeed = 300;
            e.dueCycle = now + 250 * k + i % 250;
            return e;
        };
        LiveAct act(entry(0), record, 1000);
        for (int k = 1; k < 10; ++k)
            act.buffer.push_back(entry(k));
        act.status = InSim;
        act.phase = Airborne;
        act.objectId = 2000 + i;
        act.lat = act.buffer.front().lat;
        act.lon = act.buffer.front().lon;
        g_liveActs.push_back(std::move(act));
    }
}

void BM_ResidentMemoryAtFullLoad(benchmark::State& state)
{
    const tvnk_test::TempDir dir;
    const tvnk_test::ScopedCwd cwd(dir.path());
    fs::create_directories("output/info");
    fs::create_directories("output/errors");
    fs::create_directories(g_inputFolder);
    gf_openLog();
    LOG.setValue(false);
    gf_setDownloadBase("http://127.0.0.1:9/downloads/");  // nothing listens: no AIG file
    gf_setProgramDataFolder(dir.path() / "appdata");
    platform::headless::reset();
    platform::createMainWindow("TVNK_P3D", 400, 20, {});
    const double startMb = lf_statusMb("VmRSS");

    DbaseTable table = DbaseTable::realistic(60000, 42);
    for (const char* airline : {"KLM", "DLH", "BAW", "EZY", "ZZZ"})
        table.airlines.push_back(airline);
    tvnk_test::writeBytes(g_inputFolder / "dbase.xml", dbaseXml(table));
    gf_resetDbase();
    gf_readDbaseFile((g_inputFolder / "dbase.xml").string());
    writeAirportsFile(g_inputFolder / g_airportsXmlName, airportsWorld(40000, 7));
    gf_resetAirports();
    gf_readAirports();

    // 20 000 liveries as a scan leaves them: 400 airlines on 40 types, titles and registrations of
    // realistic length, through the catalogue, index and similar-type steps of a new scan.
    std::vector<tvnk_test::LiveryRow> rows;
    for (int i = 0; i < 20000; ++i) {
        const std::string airline = fmt::format("{}{}{}", char('A' + i % 26), char('A' + i / 26 % 26), char('A' + i / 676 % 20));
        const std::string type = fmt::format("T{:03}", i % 40);
        rows.push_back({airline, type,
                        fmt::format("AI Traffic {} {} {} livery {:05} (winglets, new colours)", airline, type, i % 7, i),
                        i % 4 ? "" : fmt::format("PH-{:04}", i), i % 10 == 0});
    }
    tvnk_test::buildLiveryCatalogue(rows);
    tvnk_test::finishLiveryIndex();
    const auto liveries = static_cast<std::int64_t>(rows.size());
    rows.clear();
    rows.shrink_to_fit();

    tvnk_test::simLinkSetUp();
    tvnk_test::simConnect();
    lf_liveActsInSim();
    tvnk_test::SyntheticAirport airport;
    airport.stands = 1000;
    airport.columns = 40;
    airport.optionsPerStand = 50;
    airport.softEvery = 3;
    tvnk_test::buildSyntheticAirport(airport);

    for (auto _ : state) {
        for (int cycle = 0; cycle < 1000; ++cycle) {
            gf_trafficCycle();
            std::lock_guard lock(g_simConnectMutex);
            g_positionFront->clear();
        }
    }
    state.SetLabel("resident memory: 20 000 liveries, 1000 stands, 500 live acts");
    state.counters["rss_MB"] = lf_statusMb("VmRSS");
    state.counters["rss_MB_target"] = 200;
    state.counters["peak_MB"] = lf_statusMb("VmHWM");
    state.counters["start_MB"] = startMb;
    state.counters["liveries"] = static_cast<double>(liveries);
    state.counters["registrations"] = static_cast<double>(g_dbase.size());
    state.counters["airports"] = static_cast<double>(g_airports.size());
    state.counters["stands"] = static_cast<double>(g_parkposList.size());
    state.counters["live_acts"] = static_cast<double>(g_liveActs.size());

    gf_setRtHandOver(false);
    gf_resetTraffic();
    tvnk_test::simLinkTearDown();
    g_parkposList.clear();
    tvnk_test::resetLiveryIndexAndMatching();
    gf_resetAirports();
    gf_resetDbase();
    gf_setDownloadBase("");
}
BENCHMARK(BM_ResidentMemoryAtFullLoad)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
