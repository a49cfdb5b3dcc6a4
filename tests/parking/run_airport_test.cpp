// The run's stock stand file of EHAM, served by the distribution stand-in and read back with the
// program's reader: the parked traffic's stands, the user's gate and gates with options of the
// run's liveries.
#include <nlohmann/json.hpp>

#include <set>

#include "foundation/geometry.h"
#include "parking/stands.h"
#include "simlink/user_aircraft.h"
#include "tests/parking/server_fixture.h"
#include "tools/rtserver/rt_airport_script.h"
#include "tools/runfolder/run_airport.h"
#include "tools/runfolder/run_folder.h"
#include "tools/runfolder/run_liveries.h"

namespace {

class RunAirportTest : public ServerParkingTest {};

bool lf_hasLivery(const std::string& airline, const std::string& type)
{
    for (const runfolder::RunLivery& l : runfolder::runLiveries())
        if (l.airline == airline && l.type == type)
            return true;
    return false;
}

TEST_F(RunAirportTest, TheStockFileOfTheRunReadsBackWithItsStandsAndOptions)
{
    const runfolder::Place place;
    runfolder::writeStockAirport(dir() / "served", place);
    setParkAirport(place.icao);
    const std::string stored = lf_locateApf(place.icao);
    ASSERT_EQ(stored, "archive/stock/EHAM.xml");
    ParkAirportFile file;
    uint64_t quality = 0;
    ASSERT_EQ(gf_readApf(stored, file, quality), "") << logText();
    EXPECT_EQ(file.publisher, "stock");
    EXPECT_EQ(file.altitude, -11);
    EXPECT_FALSE(logHas("meta data incorrect?"));
    ASSERT_EQ(g_parkposList.size(), 56U);  // 30 % of it: 17 statics
    for (const rtsim::ScriptStand& s : rtsim::scriptStands(runfolder::rtAirport(place)))
        EXPECT_NE(lf_findParkposById(s.name), nullptr) << s.name;

    // S1..S12 where the RealTraffic stand-in reports its parked aircraft, and none overlapping.
    const std::vector<rtsim::ParkedStand> spots = rtsim::parkedStands(runfolder::rtAirport(place));
    ASSERT_EQ(spots.size(), 12U);
    for (const rtsim::ParkedStand& spot : spots) {
        const Parkpos* s = lf_findParkposById(spot.name);
        ASSERT_NE(s, nullptr) << spot.name;
        EXPECT_LT(gf_distanceNm({s->latitude, s->longitude}, {spot.lat, spot.lon}) * 1852, 0.2) << spot.name;
        EXPECT_TRUE(s->opts.empty());
    }
    for (const Parkpos& s : g_parkposList)
        EXPECT_TRUE(s.overlaps.empty()) << s.id;
    const Parkpos* user = lf_findParkposById(runfolder::kUserGate);
    ASSERT_NE(user, nullptr);
    EXPECT_LT(gf_distanceNm({user->latitude, user->longitude}, {place.lat, place.lon}) * 1852, 0.2);
    g_userOnGround = 1;
    EXPECT_EQ(gf_nearestStandName({place.lat, place.lon}), runfolder::kUserGate);
    g_userOnGround = 0;

    // 40 gates, each with a real option of a livery's airline and type on every weekday and
    // half-hour.
    int gates = 0;
    for (const Parkpos& s : g_parkposList) {
        if (s.id.front() != 'G')
            continue;
        ++gates;
        std::set<int> days;
        for (const ParkposOpt& o : s.opts) {
            EXPECT_EQ(o.real, 1);
            EXPECT_EQ(o.hh, (uint64_t{1} << 48) - 1) << s.id;
            EXPECT_TRUE(lf_hasLivery(o.airline, o.type)) << o.airline << " " << o.type;
            EXPECT_FALSE(o.callsign.empty());
            days.insert(o.day);
        }
        EXPECT_EQ(days, (std::set<int>{1, 2, 3, 4, 5, 6, 7})) << s.id;
    }
    EXPECT_EQ(gates, runfolder::kOptionGates);

    // Every parked aircraft the stand-in reports flies a livery of the run.
    const rtsim::TrafficScenario traffic(runfolder::rtAirport(place), 4, 4, 3, 6, 1);
    const nlohmann::json reply = nlohmann::json::parse(traffic.parkedReply(1.8e9));
    for (const auto& [hex, r] : reply["data"].items()) {
        const std::string callsign = r[6];
        EXPECT_TRUE(lf_hasLivery(callsign.substr(0, 3), r[3])) << callsign << " " << r[3];
    }
}

}  // namespace
