// Parked traffic around the park airport.
#include <gtest/gtest.h>

#include "foundation/settings_catalogue.h"
#include "parking/parking.h"
#include "realtraffic/parked_traffic.h"
#include "realtraffic/rt_client.h"
#include "refdata/dbase.h"
#include "shell/ui_status_lines.h"
#include "tests/realtraffic/rt_fixture.h"

using nlohmann::json;
using rtsim::Reply;
using rtsim::Route;
using rt_test::reply;

namespace {

// Feeds scripted parked-traffic replies to gf_fetchParkedTraffic and checks the records that end
// up in g_rtTrafficClient.parked. The fixture sets the session id, the park airport, the valid
// models, the weight classes and the aircraft database, all of them globals the fetch depends on,
// and TearDown puts neutral values back for later tests. fetch() queues one reply and requests it
// at once, so parked() must be read after it. The tests go from the framing of the request through
// filtering, completion from the database, ageing and duplicates to failed requests.
constexpr double kLat = 52.309, kLon = 4.762;

class RtParked : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_rtTrafficClient.setGuid("g-p");
        {
            // The mutex guards both the park airport and the reserved stand. The block releases it
            // before any fetch runs.
            std::lock_guard lock(g_parkAirportMutex);
            g_parkAirport = Airport{};
            g_parkAirport.code = "EHAM";
            g_parkAirport.lat = kLat;
            g_parkAirport.lon = kLon;
            g_reservedStand = "";
        }
        // B767 and B77W are left out on purpose: the first is mapped to the valid B763, the second
        // makes its record drop out.
        g_validModels = {"B763", "A320", "B738", "C172", "E190"};
        // A type in neither the heavy nor the large set counts as light, and LIGHT_AIRCRAFT
        // decides whether it is kept.
        g_dbHeavyTypes = {"B763"};
        g_dbLargeTypes = {"A320", "B738", "E190"};
        g_dbase.clear();
        g_dbase["PH-BXA"] = DbaseRecord{"KLM", "B738", "", false};
        // With the third field filled, that one becomes the airline instead of the first: this
        // record gives OPR, not XXX, while PH-BXA with an empty third field gives KLM.
        g_dbase["N190AB"] = DbaseRecord{"XXX", "E190", "OPR", false};
        // The age limit in half hours; a record exactly at the limit is still kept.
        MAX_FIT.setValue(47);
        RT_PARKTRAFFIC_ONLY.setValue(false);
        LIGHT_AIRCRAFT.setValue(true);
    }
    void TearDown() override
    {
        std::lock_guard lock(g_parkAirportMutex);
        g_parkAirport = Airport{};
        g_reservedStand = "";
        g_validModels.clear();
        g_dbHeavyTypes.clear();
        g_dbLargeTypes.clear();
        g_dbase.clear();
        MAX_FIT.setValue(47);
        LIGHT_AIRCRAFT.setValue(true);
        RT_PARKTRAFFIC_ONLY.setValue(false);
    }
    // Observed `age` half hours before the fake clock's now.
    double ago(int age) const { return static_cast<double>(gf_unixNow() - 1800 * age); }
    json rec(const std::string& stand, const std::string& type, const std::string& reg, double time,
             const std::string& cs) const
    {
        // The record is read by position: latitude, longitude, stand, type, registration, time,
        // callsign. Index 5, the time, is what the "time as text" row overwrites.
        return json::array({kLat, kLon, stand, type, reg, time, cs});
    }
    // Serves one reply with these members of "data" and fetches.
    bool fetch(const json& data)
    {
        env.server.script(Route::ParkedTraffic, Reply::json(json{{"status", 200}, {"data", data}}.dump()));
        return gf_fetchParkedTraffic();
    }
    const std::vector<PtRecord>& parked() const { return g_rtTrafficClient.parked; }

    rt_test::Env env;
};

TEST_F(RtParked, RecordsAreMappedAndTheRequestIsFramed)
{
    ASSERT_TRUE(fetch({{"4ca7b5", rec("D7", "B767", "XX-ABC", ago(0), "ABC123")}}));
    ASSERT_EQ(parked().size(), 1u);
    const PtRecord& r = parked()[0];
    // The member name is the aircraft's address in hexadecimal.
    EXPECT_EQ(r.hexId, 0x4ca7b5u);
    EXPECT_EQ(r.identity.type, "B763");
    EXPECT_EQ(r.identity.registration, "XX-ABC");
    EXPECT_EQ(r.identity.callsign, "ABC123");
    EXPECT_EQ(r.stand, "D7");
    // The slot is the age in half hours, so a record observed now has slot 0.
    EXPECT_EQ(r.slot, 0);
    EXPECT_DOUBLE_EQ(r.lat, kLat);
    const auto req = env.server.requests(Route::ParkedTraffic);
    ASSERT_EQ(req.size(), 1u);
    // The edges fit 0.05 degrees of latitude around 52.309 and 0.05 / cos(52.309) = 0.082 degrees
    // of longitude around 4.762, rounded to two decimals: 52.359 becomes 52.36 and 4.762 - 0.082
    // becomes 4.68.
    EXPECT_EQ(req[0].body, "GUID=g-p&top=52.36&bottom=52.26&left=4.68&right=4.84&querytype=parkedtraffic&toffset=0");
}

TEST_F(RtParked, RecordFilters)
{
    struct Case {
        const char* name;
        json data;
        std::string callsign;  // of the one record kept; "-" when dropped
    };
    // An empty expected callsign means the record stays but its callsign is discarded, unlike "-".
    // Hexadecimal 2710 is 10000 and is dropped, 2711 is 10001 and is kept. With no callsign in the
    // record, the registration takes its place, as for PH-BXA. The two huge times do not fit a
    // 64-bit integer, and converting such a double is undefined in C++, so they have to be dropped
    // before any conversion.
    const Case cases[] = {
        {"key 2710", {{"2710", rec("A1", "A320", "PH-A", ago(1), "KLM1")}}, "-"},
        {"key 2711", {{"2711", rec("A1", "A320", "PH-A", ago(1), "KLM1")}}, "KLM1"},
        {"callsign 00000ABC", {{"400001", rec("A1", "A320", "PH-A", ago(1), "00000ABC")}}, ""},
        {"callsign null", {{"400001", rec("A1", "A320", "PH-A", ago(1), "null")}}, ""},
        {"callsign of nine", {{"400001", rec("A1", "A320", "PH-A", ago(1), "ABCDEFGHI")}}, ""},
        {"callsign with @", {{"400001", rec("A1", "A320", "PH-A", ago(1), "A@1")}}, ""},
        {"leading dot", {{"400001", rec("A1", "A320", "", ago(1), ".ABC12")}}, "ABC12"},
        {"type not valid", {{"400001", rec("A1", "B77W", "PH-A", ago(1), "KLM1")}}, "-"},
        {"type from the registration", {{"400001", rec("A1", "A320", "PH-BXA", ago(1), "")}}, "PH-BXA"},
        {"stand not a text", {{"400001", json::array({kLat, kLon, 7, "A320", "PH-A", ago(1), "KLM1"})}}, "-"},
        {"empty stand equals the free user stand", {{"400001", rec("", "A320", "PH-A", ago(1), "KLM1")}}, "-"},
        {"no position", {{"400001", json::array({0.0005, 0.01, "A1", "A320", "PH-A", ago(1), "KLM1"})}}, "-"},
        {"integer latitude read as a number", {{"400001", json::array({52, kLon, "A1", "A320", "PH-A", ago(1), "K"})}}, "K"},
        {"time as text", {{"400001", rec("A1", "A320", "PH-A", 0, "KLM1")}}, "-"},
        {"time beyond 64 bits", {{"400001", rec("A1", "A320", "PH-A", 1.7e137, "KLM1")}}, "-"},
        {"time far below 1970", {{"400001", rec("A1", "A320", "PH-A", -1e19, "KLM1")}}, "-"},
    };
    for (const Case& k : cases) {
        json data = k.data;
        // rec() takes the time as a number, so the text is put into a copy of the row's data
        // afterwards.
        if (std::string(k.name) == "time as text") data["400001"][5] = "noon";
        // A dropped record does not make the fetch fail; it still returns true.
        ASSERT_TRUE(fetch(data)) << k.name;
        if (k.callsign == "-") {
            EXPECT_TRUE(parked().empty()) << k.name;
        } else {
            ASSERT_EQ(parked().size(), 1u) << k.name;
            EXPECT_EQ(parked()[0].identity.callsign, k.callsign) << k.name;
        }
    }
    // A member of the wrong kind raises an exception that is caught and logged for its record, so
    // the fetch itself goes on.
    EXPECT_NE(env.log().find("exception in processLine: "), std::string::npos);
}

TEST_F(RtParked, ReferenceDataFillsAirlineAndType)
{
    // The database overrides the type sent with the record: A320 becomes B738 for PH-BXA. The
    // second record has neither type nor registration, and its callsign N190AB is looked up as a
    // registration.
    ASSERT_TRUE(fetch({{"400001", rec("A1", "A320", "PH-BXA", ago(1), "KLM7")},
                       {"400002", rec("A2", "", "", ago(1), "N190AB")}}));
    ASSERT_EQ(parked().size(), 2u);
    EXPECT_EQ(parked()[0].identity.airline, "KLM");
    EXPECT_EQ(parked()[0].identity.type, "B738");
    EXPECT_EQ(parked()[1].identity.airline, "OPR");
    EXPECT_EQ(parked()[1].identity.registration, "N190AB");
    EXPECT_EQ(parked()[1].identity.type, "E190");

    g_dbLargeTypes.erase("A320");  // now a light type
    LIGHT_AIRCRAFT.setValue(false);
    ASSERT_TRUE(fetch({{"400003", rec("A3", "A320", "PH-Q", ago(1), "Q1")}}));
    EXPECT_TRUE(parked().empty());
}

TEST_F(RtParked, AgesNewestFirstWithoutDuplicates)
{
    {
        std::lock_guard lock(g_parkAirportMutex);
        g_reservedStand = "R1";
    }
    // Sorted by age, A1 with KLM2 comes first after the reserved R1 is left out. A2 then repeats
    // the callsign KLM2 and the older A1 repeats the stand, so both go. A4 was observed in the
    // future; it gets slot 47 and therefore sorts last.
    ASSERT_TRUE(fetch({{"400001", rec("A1", "A320", "PH-A", ago(5), "KLM1")},
                       {"400002", rec("A1", "A320", "PH-B", ago(1), "KLM2")},
                       {"400003", rec("A2", "A320", "PH-C", ago(2), "KLM2")},
                       {"400004", rec("A3", "A320", "PH-D", ago(3), "")},
                       {"400005", rec("A4", "A320", "PH-E", ago(-1), "")},
                       {"400006", rec("R1", "A320", "PH-F", ago(0), "")}}));
    std::vector<std::pair<std::string, int>> got;
    for (const PtRecord& r : parked()) got.emplace_back(r.stand, r.slot);
    EXPECT_EQ(got, (std::vector<std::pair<std::string, int>>{{"A1", 1}, {"A3", 3}, {"A4", 47}}));

    // With a limit of 4 the record aged 4 stays and the one aged 5 goes. RT_PARKTRAFFIC_ONLY below
    // lifts the limit, and both stay.
    MAX_FIT.setValue(4);
    ASSERT_TRUE(fetch({{"400001", rec("A1", "A320", "PH-A", ago(5), "")}, {"400002", rec("A2", "A320", "PH-B", ago(4), "")}}));
    EXPECT_EQ(parked().size(), 1u);
    RT_PARKTRAFFIC_ONLY.setValue(true);
    ASSERT_TRUE(fetch({{"400001", rec("A1", "A320", "PH-A", ago(5), "")}, {"400002", rec("A2", "A320", "PH-B", ago(4), "")}}));
    EXPECT_EQ(parked().size(), 2u);
}

TEST(RtParkedUnique, SameStandOrCallsignKeepsTheFirst)
{
    auto r = [](const char* stand, const char* cs) {
        PtRecord p;
        p.stand = stand;
        p.identity.callsign = cs;
        return p;
    };
    // The input must already be in order of preference, since the first of two equals wins. Empty
    // stands count as equal, so B goes, but empty callsigns do not, so S1 and S2 both stay; S3
    // goes because it repeats callsign A.
    const std::vector<PtRecord> sorted{r("", "A"), r("", "B"), r("S1", ""), r("S2", ""), r("S3", "A")};
    const std::vector<PtRecord> out = lf_uniquePt(sorted.cbegin(), sorted.cend());
    std::vector<std::string> ids;
    for (const PtRecord& p : out) ids.push_back(p.stand + "/" + p.identity.callsign);
    EXPECT_EQ(ids, (std::vector<std::string>{"/A", "S1/", "S2/"}));
}

TEST_F(RtParked, FailedRequests)
{
    struct Case {
        const char* name;
        Reply reply;
        bool result;
        // Empty means the log is not checked, whereas error is compared in full, so an empty one
        // demands that no error was set.
        std::string log;
        std::string error;
    };
    // A 401 or an unknown status is only logged, 400 and 403 set the error text, and all of them
    // return false. A reply without a status counts as 100. Content that arrived but cannot be
    // used still returns true, with an empty list.
    const Case cases[] = {
        {"re-authentication", Reply::json(reply(401)), false,
         "===> RT Parked traffic: re-authentication to RT API is needed TVNK_P3D", ""},
        {"other status", Reply::json(reply(406)), false, "===> RT parkedtraffic error status: 406", ""},
        {"no status", Reply::json("{}"), false, "===> RT parkedtraffic error status: 100", ""},
        {"parameter fault", Reply::json(reply(400)), false, "", "gf_fetchParkedTraffic: sys error 400: RT API parameter fault"},
        {"licence type", Reply::json(reply(403)), false, "", "gf_fetchParkedTraffic: sys error 403: No data for this license type"},
        {"not JSON: what was read", Reply::json("garbage"), true, "===> parkedtraffic exception: ", ""},
        {"data not an object", Reply::json(reply(200, R"("data":[1])")), true, "cannot use key() for non-object iterators", ""},
        {"no data", Reply::json(reply(200)), true, "", ""},
    };
    for (const Case& k : cases) {
        // Otherwise the text left by the 403 row would fail the rows after it, which expect none.
        gf_clearError();
        env.server.script(Route::ParkedTraffic, k.reply);
        EXPECT_EQ(gf_fetchParkedTraffic(), k.result) << k.name;
        EXPECT_TRUE(parked().empty()) << k.name;
        if (!k.log.empty()) {
            EXPECT_NE(env.log().find(k.log), std::string::npos) << k.name;
        }
        EXPECT_EQ(env.errorText(), k.error) << k.name;
    }
    // A failed transfer is a failure, not an empty success.
    gf_clearError();
    env.server.stop();
    EXPECT_FALSE(gf_fetchParkedTraffic());
    EXPECT_NE(env.log().find(" curl parkedtraffic code_pt: "), std::string::npos);
    g_rtTrafficClient.setGuid("");
    EXPECT_FALSE(gf_fetchParkedTraffic());
}

}  // namespace
