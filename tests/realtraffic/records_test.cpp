// The live-record parser and its filters.
#include <cmath>
#include <functional>

#include <gtest/gtest.h>

#include "foundation/settings_catalogue.h"
#include "parking/parking.h"
#include "realtraffic/query_box.h"
#include "realtraffic/rt_client.h"
#include "realtraffic/traffic_reader.h"
#include "shell/ui_display_model.h"
#include "simlink/sim_queues.h"
#include "tests/realtraffic/rt_fixture.h"
#include "tools/rtserver/rt_traffic_gen.h"
#include "traffic/traffic.h"

using nlohmann::json;

namespace {

constexpr double kLat = 52.3086, kLon = 4.7639;

// Replaces the whole global airport under its mutex. It is emptied first, so that fields not
// passed here cannot carry over from an earlier test.
void setParkAirport(const std::string& icao, double lat, double lon, double alt)
{
    std::lock_guard lock(g_parkAirportMutex);
    g_parkAirport = Airport{};
    g_parkAirport.code = icao;
    g_parkAirport.lat = lat;
    g_parkAirport.lon = lon;
    g_parkAirport.alt = alt;
}

// Every test drives the one global client that the program itself uses, so its state is reset both
// before and after each test. Otherwise filters, QNH or records of one test would decide the
// results of the next.
class RtRecords : public ::testing::Test {
protected:
    void SetUp() override
    {
        rt_test::resetClientState();
        c.setOwnPosition(kLat, kLon);
        // The airport lies exactly at the own position, so records that count as on the ground
        // pass the nearness rule unless a test moves the airport.
        setParkAirport("EHAM", kLat, kLon, -11);
        // With 0 here the ceiling above the park airport is not applied; the ceiling test sets it
        // to 1.
        g_apfLoaded = 0;
        // The lock holds to the end of SetUp. The queue must start empty because the blocking test
        // counts its messages.
        std::lock_guard lock(g_simMsgMutex);
        g_simMsgs.clear();
    }
    void TearDown() override
    {
        setParkAirport("", 0, 0, 0);
        rt_test::resetClientState();
    }
    // Parses one record; true when it was appended.
    bool parse(const json& record)
    {
        c.record = record;
        // The live list keeps growing within a test, so acceptance shows as growth and not as a
        // non-empty list.
        const size_t before = c.live.size();
        processLine(c);
        return c.live.size() > before;
    }
    // An accepted default record that tests change by position: 0 hex id, 1 and 2 latitude and
    // longitude, 3 track, 4 altitude, 5 ground speed, 8 type, 9 registration, 10 time, 11 and 12
    // route, 13 callsign, 15 vertical speed, 18 second altitude, 20 airspeed, 23 bank, 25 true
    // heading, 28 category.
    static json base() { return rtsim::makeRecord({}); }
    // Needs at least one accepted record, since back() on an empty list is undefined. Tests
    // therefore assert parse() before they look at the result.
    const RtLiveRecord& last() const { return c.live.back(); }

    zor::RtTrafficClient& c = g_rtTrafficClient;
};

TEST_F(RtRecords, FullRecordIsMappedField_by_field)
{
    ASSERT_TRUE(parse(base()));
    const RtLiveRecord& r = last();
    EXPECT_EQ(r.hexId, 0x4ca7b5u);
    EXPECT_EQ(r.identity.type, "A320");
    EXPECT_EQ(r.identity.registration, "PH-ABC");
    EXPECT_EQ(r.identity.callsign, "KLM1234");
    EXPECT_EQ(r.identity.route.origin, "EHAM");
    EXPECT_EQ(r.identity.route.destination, "LFPG");
    // The airline stays empty even though the callsign starts with an airline's letters.
    EXPECT_TRUE(r.identity.airline.empty());
    EXPECT_DOUBLE_EQ(r.rtTime, 1700000000.25);
    // The time is kept twice: in the record, and in the client as the current time of the data.
    EXPECT_DOUBLE_EQ(c.rtTime.load(), 1700000000.25);
    EXPECT_DOUBLE_EQ(r.pos.lat, kLat);
    EXPECT_DOUBLE_EQ(r.pos.altitude, 1500);
    EXPECT_TRUE(r.pos.airborne);
    EXPECT_DOUBLE_EQ(r.pos.groundSpeed, 145.2);
    EXPECT_DOUBLE_EQ(r.pos.track, 270.5);
    EXPECT_DOUBLE_EQ(r.pos.verticalSpeed, -640);
    EXPECT_DOUBLE_EQ(r.pos.airspeed, 160);
    // Bank and heading are turned from degrees into radians, and the bank also changes its sign.
    // Heading 271 gives about 4.73.
    EXPECT_NEAR(r.pos.bank, -5 * 0.017453292519943295, 1e-12);
    EXPECT_TRUE(r.pos.bankValid);
    EXPECT_NEAR(r.pos.trueHeading, 271 * 0.017453292519943295, 1e-12);
    EXPECT_TRUE(r.pos.trueHeadingValid);
    EXPECT_TRUE(r.pos.headingFlag);
    EXPECT_EQ(r.pos.dueCycle, 0);
    EXPECT_FALSE(r.pos.stationary);
}

// One change to an otherwise accepted record, so a drop can only come from that change.
struct FilterCase {
    const char* name;
    std::function<void(json&)> edit;
    bool accepted;
};

TEST_F(RtRecords, FiltersKeepOrDropRecords)
{
    // The cases sit close to the limits where they can: 2711 is 10001, the first id let through.
    // Latitude 53.1 is about 47 nm north of the own position and too far, while 52 is about 18.5
    // nm south and still inside.
    const FilterCase cases[] = {
        {"hex 2710 is 10000", [](json& r) { r[0] = "2710"; }, false},
        {"hex 2711", [](json& r) { r[0] = "2711"; }, true},
        {"hex 0x prefix and blanks", [](json& r) { r[0] = "  0x4ca7b5"; }, true},
        {"hex not hexadecimal", [](json& r) { r[0] = "xyz"; }, false},
        {"hex empty", [](json& r) { r[0] = ""; }, false},
        {"type ZZZZ", [](json& r) { r[8] = "ZZZZ"; }, false},
        {"type 0", [](json& r) { r[8] = "0"; }, false},
        {"type of five", [](json& r) { r[8] = "A320N"; }, false},
        {"ground vehicle", [](json& r) { r[8] = "GRND"; }, false},
        {"glider", [](json& r) { r[8] = "GLID"; }, false},
        {"category C1", [](json& r) { r[28] = "C1"; }, false},
        {"category B2", [](json& r) { r[28] = "B2"; }, false},
        {"no category", [](json& r) { r[28] = nullptr; }, false},
        {"record short of its category", [](json& r) { r.erase(28); }, false},
        {"registration null with callsign", [](json& r) { r[9] = "null"; }, true},
        {"no registration, no callsign", [](json& r) { r[9] = ""; r[13] = ""; }, false},
        {"flag F without registration", [](json& r) { r[9] = ""; r[7] = "F"; }, false},
        {"flag F with registration", [](json& r) { r[7] = "F"; }, true},
        {"callsign with @ and registration", [](json& r) { r[13] = "ABC@12"; }, true},
        {"callsign with @, no registration", [](json& r) { r[13] = "ABC@12"; r[9] = ""; }, false},
        {"tow callsign", [](json& r) { r[13] = "TOW 1"; }, false},
        {"TOW alone is no tow", [](json& r) { r[13] = "TOW"; }, true},
        {"ERARMTR0", [](json& r) { r[13] = "ERARMTR0"; }, false},
        {"AIRPORT1", [](json& r) { r[13] = "AIRPORT1"; }, false},
        {"outside the radius", [](json& r) { r[1] = 53.1; }, false},
        {"no position", [](json& r) { r[1] = 0.0005; r[2] = 0.01; }, false},
        {"latitude beyond 90", [](json& r) { r[1] = 90.5; }, false},
        {"longitude beyond 180", [](json& r) { r[2] = -180.5; }, false},
        {"integer latitude is read as a number", [](json& r) { r[1] = 52; }, true},
        {"heading above 360", [](json& r) { r[25] = 361; }, false},
        {"heading above 360 from another source counts not", [](json& r) { r[25] = 361; r[17] = "mlat"; }, true},
    };
    for (const FilterCase& fc : cases) {
        // Each case starts from a fresh record, so edits do not add up. The accepted ones share a
        // hex id, which shows that a repeated aircraft is not dropped.
        json r = base();
        fc.edit(r);
        EXPECT_EQ(parse(r), fc.accepted) << fc.name;
    }
}

// A field of the wrong JSON type does not cost the record: it is read as empty text or zero, and
// then the rule for a missing value applies.
TEST_F(RtRecords, WrongTypesCountAsEmptyOrZero)
{
    json r = base();
    r[3] = "270";        // track as text: 0, then the heading
    r[15] = true;        // vertical speed as a boolean: 0
    r[11] = "null";      // route origin "null": empty
    r[12] = 17;          // destination as a number: empty
    r[20] = nullptr;     // no airspeed: from the altitude
    r[23] = "5";         // bank as text: none
    ASSERT_TRUE(parse(r));
    // The text track reads as 0, which is replaced by the default record's heading of 271. The
    // tolerance allows for rounding.
    EXPECT_NEAR(last().pos.track, 271, 1e-9);
    EXPECT_EQ(last().pos.verticalSpeed, 0);
    EXPECT_EQ(last().identity.route.origin, "");
    EXPECT_EQ(last().identity.route.destination, "");
    // The default altitude of 1500 ft falls in the lowest band of the airspeed estimate, which
    // gives 180.
    EXPECT_EQ(last().pos.airspeed, 180);
    EXPECT_FALSE(last().pos.bankValid);
}

// Each hPa below 1013 takes 30 ft off: at 1003, 1200 ft becomes 900, and 200 ft would become -100
// and is held at 0. Altitude 0 stands for on the ground, which also follows from being below the
// field, from being low over it without much speed, or from being very slow at any height.
TEST_F(RtRecords, AltitudeIsCorrectedWithQnhAndGroundRules)
{
    struct Case {
        const char* name;
        int qnh;
        double elevation;  // NaN: unknown
        double baro, speed, altitude;
    };
    // NaN compares unequal even to itself, so the loop has to ask std::isnan.
    const double unknown = std::nan("");
    const Case cases[] = {
        {"qnh 1003 airborne", 1003, unknown, 1200, 150, 900},
        {"qnh 1003 below zero", 1003, unknown, 200, 150, 0},
        {"near the field, fast", 1013, 100, 140, 130, 140},
        {"near the field at 110 kt", 1013, 100, 140, 110, 0},
        {"110 ft above at 40 kt", 1013, 100, 210, 40, 0},
        {"below the field", 1013, 100, 90, 200, 0},
        {"slow at any height", 1013, unknown, 14000, 30, 0},
        {"zero baro", 1013, unknown, 0, 200, 0},
    };
    for (const Case& k : cases) {
        c.qnh = k.qnh;
        // The client keeps its elevation between cases, so an unknown one must be cleared and not
        // just left unset.
        if (std::isnan(k.elevation)) c.clearAirportElevation();
        else c.setAirportElevation(k.elevation);
        json r = base();
        r[4] = k.baro;
        r[5] = k.speed;
        ASSERT_TRUE(parse(r)) << k.name;
        EXPECT_DOUBLE_EQ(last().pos.altitude, k.altitude) << k.name;
        // The airborne flag follows from the corrected altitude, not from the raw one: 14000 ft at
        // 30 kt ends up as 0 and not airborne.
        EXPECT_EQ(last().pos.airborne, k.altitude > 0) << k.name;
    }
    // The second altitude stands in for a missing first one.
    c.qnh = 1013;
    json r = base();
    // Null in position 4 lets position 18 take over. The last case left the elevation unknown and
    // QNH is 1013, so 3000 comes through unchanged.
    r[4] = nullptr;
    r[18] = 3000;
    ASSERT_TRUE(parse(r));
    EXPECT_DOUBLE_EQ(last().pos.altitude, 3000);
}

TEST_F(RtRecords, GroundRecordsPassOnlyNearTheParkAirport)
{
    json r = base();
    // 14000 ft at 30 kt counts as on the ground, so this record meets the rule for ground traffic
    // despite its height.
    r[4] = 14000;
    r[5] = 30;
    EXPECT_TRUE(parse(r));
    setParkAirport("EHAM", kLat + 0.1, kLon, -11);  // 6 nm away
    EXPECT_FALSE(parse(r));
    // The coordinates match again, but without an airport code there is no park airport, and
    // ground records are dropped.
    setParkAirport("", kLat, kLon, 0);
    EXPECT_FALSE(parse(r));
}

TEST_F(RtRecords, CeilingAboveTheParkAirportInAutoRange)
{
    g_autoRangeAtAirport = 1;
    g_apfLoaded = 1;
    // Elevation 0 makes the height above the airport equal to the altitude in the record. The
    // limit of 3000 ft is itself still accepted.
    setParkAirport("EHAM", kLat, kLon, 0);
    json r = base();
    r[4] = 3001;
    EXPECT_FALSE(parse(r));
    r[4] = 3000;
    EXPECT_TRUE(parse(r));
    // With the flag back at 0 the ceiling no longer applies, although auto range is still on: 9000
    // ft passes.
    g_apfLoaded = 0;
    r[4] = 9000;
    EXPECT_TRUE(parse(r));
}

TEST_F(RtRecords, HeadingTrackBankAndAirspeedRules)
{
    json r = base();
    r[25] = 0;
    ASSERT_TRUE(parse(r));
    // North is given as a full turn, 360 degrees or two pi, and not as 0.
    EXPECT_DOUBLE_EQ(last().pos.trueHeading, 6.283185307179586);
    EXPECT_TRUE(last().pos.trueHeadingValid);

    r = base();
    r[25] = nullptr;  // missing heading value counts as 0: north
    ASSERT_TRUE(parse(r));
    EXPECT_DOUBLE_EQ(last().pos.trueHeading, 6.283185307179586);

    r = base();
    r[25] = -5;  // negative: no heading
    ASSERT_TRUE(parse(r));
    EXPECT_FALSE(last().pos.trueHeadingValid);

    r = base();
    // A track of 0 is taken as missing and filled from the heading, here 90.
    r[3] = 0;
    r[25] = 90;
    ASSERT_TRUE(parse(r));
    EXPECT_NEAR(last().pos.track, 90, 1e-9);

    r = base();
    // A bank of -1 means that no value was sent, not one degree of bank.
    r[23] = -1;
    ASSERT_TRUE(parse(r));
    EXPECT_FALSE(last().pos.bankValid);

    struct Speed { double altitude, expected; };
    // Without an airspeed the parser estimates one from altitude bands. The upper edge belongs to
    // the lower band: 2000 ft gives 180 and 2001 ft gives 220.
    for (Speed s : {Speed{2000, 180}, Speed{2001, 220}, Speed{5000, 220}, Speed{10000, 250},
                    Speed{12000, 350}, Speed{20001, 430}}) {
        r = base();
        r[20] = -1;
        r[4] = s.altitude;
        // The speed must be high enough to keep the record in the air. A very slow one would get
        // altitude 0 and so the lowest band for every case.
        r[5] = 300;
        ASSERT_TRUE(parse(r));
        EXPECT_EQ(last().pos.airspeed, s.expected) << s.altitude;
    }
}

// The client's data time is taken before the filters decide, so it moves on even when the hex id
// gets the record dropped.
TEST_F(RtRecords, DataTimeFollowsEveryRecordAlsoDroppedOnes)
{
    json r = base();
    r[10] = 1700000100.5;
    r[0] = "2710";
    EXPECT_FALSE(parse(r));
    EXPECT_DOUBLE_EQ(c.rtTime.load(), 1700000100.5);
}

TEST_F(RtRecords, NonArrayRecordIsDroppedWithALogLine)
{
    // Env opens Log.txt in a temporary folder, which makes the logged lines readable here.
    rt_test::Env env;
    c.setOwnPosition(kLat, kLon);
    // An object cannot be read by position. The exception is caught and logged inside processLine,
    // so the caller just sees a record that was not appended.
    EXPECT_FALSE(parse(json::object({{"a", 1}})));
    EXPECT_NE(env.log().find("exception in processLine: "), std::string::npos);
    // Bad positions and headings leave no line.
    json r = base();
    r[25] = 400;
    EXPECT_FALSE(parse(r));
    EXPECT_EQ(env.log().find("true heading"), std::string::npos);
}

// The first blocked record sets the status text and queues one message for the simulator; repeats
// stay silent. After the setting changes, the next record announces the release of the old
// callsign, and only the one after it reports the new one. Four dropped records thus leave two
// messages.
TEST_F(RtRecords, BlockedCallsignIsReportedOnceAndAChangeIsAnnounced)
{
    rt_test::Env env;
    c.setOwnPosition(kLat, kLon);
    BLOCK_CALLSIGN.setValue("DLH4");
    json r = base();
    r[13] = "DLH4";
    EXPECT_FALSE(parse(r));
    EXPECT_EQ(env.statusText(), "Reader: Live aircraft DLH4 blocked");
    EXPECT_FALSE(parse(r));
    {
        // The lock has a block of its own so that it is released before the parser runs again and
        // queues further messages.
        std::lock_guard lock(g_simMsgMutex);
        ASSERT_EQ(g_simMsgs.size(), 1u);
        EXPECT_EQ(g_simMsgs[0].type, 5);
        // The message names the aircraft by its numeric hex id, not by its callsign.
        EXPECT_EQ(g_simMsgs[0].actId, 0x4ca7b5);
        EXPECT_EQ(g_simMsgs[0].objectId, 0);
    }
    BLOCK_CALLSIGN.setValue("BAW1");
    r[13] = "BAW1";
    EXPECT_FALSE(parse(r));
    EXPECT_EQ(env.statusText(), "Reader: Live aircraft DLH4 no longer blocked");
    EXPECT_FALSE(parse(r));
    EXPECT_EQ(env.statusText(), "Reader: Live aircraft BAW1 blocked");
    std::lock_guard lock(g_simMsgMutex);
    EXPECT_EQ(g_simMsgs.size(), 2u);
    EXPECT_NE(env.log().find("Reader: Live aircraft DLH4 blocked"), std::string::npos);
}

// While collectIds is set, accepted records leave their callsign and hex id in the client's sets.
// gf_takeCollectedIds moves both into the parking candidates, empties the sets and ends the
// collecting.
TEST_F(RtRecords, CollectedIdsAreHandedToStaticParking)
{
    json r = base();
    EXPECT_TRUE(parse(r));  // not collected yet
    c.collectIds = true;
    r[0] = "4ca7b6";
    r[13] = "KLM9";
    EXPECT_TRUE(parse(r));
    r[0] = "4ca7b7";
    r[13] = "null";  // no callsign: only the hex id
    EXPECT_TRUE(parse(r));
    gf_takeCollectedIds();
    EXPECT_FALSE(c.collectIds.load());
    // KLM1234 and its id are absent because that record was parsed before collecting began.
    EXPECT_EQ(g_candidateCallsigns, (std::set<std::string>{"KLM9"}));
    EXPECT_EQ(g_candidateHexIds, (std::set<uint32_t>{0x4ca7b6, 0x4ca7b7}));
    EXPECT_TRUE(c.callsigns.empty());
    EXPECT_TRUE(c.hexIds.empty());
}

}  // namespace

namespace {

TEST_F(RtRecords, SyntheticTrafficPassesTheParser)
{
    const rtsim::Airport ap;  // EHAM
    const rtsim::TrafficScenario scenario(ap, 4, 4, 3, 6, 3);
    g_trafficRangeNm = 100.0;
    // A fixed time gives the same aircraft positions in every run, which the counts below depend
    // on.
    const double t = 1745488800;
    const json data = scenario.liveData(t);
    ASSERT_EQ(data.size(), scenario.flights().size());
    for (const auto& [key, record] : data.items()) parse(record);
    // Equal counts mean that the parser dropped none of the generated aircraft.
    ASSERT_EQ(c.live.size(), scenario.flights().size());
    int onGround = 0, climbing = 0, descending = 0;
    for (const RtLiveRecord& r : c.live) {
        onGround += !r.pos.airborne;
        climbing += r.pos.verticalSpeed > 0;
        descending += r.pos.verticalSpeed < 0;
        EXPECT_FALSE(r.identity.callsign.empty());
    }
    EXPECT_GE(onGround, 3);   // at least the taxiing ones
    EXPECT_GE(climbing, 1);
    EXPECT_GE(descending, 1);
    // A box keeps only the aircraft inside it.
    rtsim::Box box{ap.lat + 0.05, ap.lat - 0.05, ap.lon - 0.05, ap.lon + 0.05};
    EXPECT_LT(scenario.liveData(t, box).size(), data.size());
}

}  // namespace
