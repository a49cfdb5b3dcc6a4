// Parked-traffic records that fly live or belong to a live act never reach the stand search.
#include "tests/parking/static_parking_fixture.h"

namespace {

// Records are built by hand and put straight into the client's parked list, without a request, and
// then mapped. A record matching live traffic must leave neither a candidate nor a log line, which
// tells it apart from one that was searched for and found no stand. The closing blocks show that
// logged failure and then a wanted count of 0, where nothing is logged either.
PtRecord record(uint32_t hexId, const std::string& callsign, const std::string& reg = "")
{
    PtRecord r;
    r.identity.type = "B738";
    r.identity.callsign = callsign;
    r.identity.registration = reg;
    r.hexId = hexId;
    r.lat = 52.0;
    r.lon = 4.0;
    r.stand = "D7";
    return r;
}

TEST_F(StaticParkingTest, ParkedTrafficOfLiveAircraftIsDroppedSilently)
{
    struct Case {
        const char* name;
        PtRecord r;
        // Sets up the one live match of the case, and has to run after the clearing in the loop,
        // which would wipe it.
        std::function<void()> arrange;
    } cases[] = {
        {"hex id live", record(0x4ca7b5, "KLM1"), [] { g_candidateHexIds.insert(0x4ca7b5); }},
        {"callsign live", record(0x4ca7b5, "KLM1"), [] { g_candidateCallsigns.insert("KLM1"); }},
        {"callsign live with _", record(0x4ca7b5, "KLM1"), [] { g_candidateCallsigns.insert("KLM1_"); }},
        {"no callsign", record(0x4ca7b5, ""), [] {}},
        {"a live act's id", record(0x4ca7b5, "KLM1"), [] { addLive(1, "OTHER").id = 0x4ca7b5; }},
        {"a live act's callsign with _", record(0x4ca7b5, "KLM1"), [] { addLive(1, "KLM1_"); }},
        {"a live act's registration", record(0x4ca7b5, "KLM1", "PH-BXA"),
         [] { addLive(1, "OTHER").identity.registration = "PH-BXA"; }},
    };
    for (const Case& c : cases) {
        gf_resetTraffic();
        stands(3);
        // Emptied for each case, so that a hex id or callsign from an earlier case cannot cause
        // the drop.
        g_candidateCallsigns.clear();
        g_candidateHexIds.clear();
        const size_t logged = logText().size();
        g_rtTrafficClient.parked = {c.r};
        c.arrange();
        lf_mapParkedTraffic();
        EXPECT_TRUE(g_staticCandidates.empty()) << c.name;
        EXPECT_EQ(logText().find("could not find a stand", logged), std::string::npos) << c.name;
    }
    // A record that is not live is looked up; far from every stand it is logged.
    {
        gf_resetTraffic();
        stands(3);
        PtRecord far = record(0x4ca7b5, "KLM1", "PH-BXA");
        // One degree of latitude is 60 nautical miles, about 111 km, far beyond reach of a stand.
        far.lat = 53.0;
        g_rtTrafficClient.parked = {far};
        lf_mapParkedTraffic();
        // The line carries the record's own stand name, the hex id in lower case without prefix,
        // the callsign and the registration in padded columns, so a changed column width fails
        // here.
        EXPECT_TRUE(logHas("          [D7        :   4ca7b5 KLM1     PH-BXA       ===> could not find a stand for PT's " +
                           gf_latLonText(LatLon{53.0, 4.0}) + "]"))
            << logText();
    }
    // Without a wanted count and without parked traffic only, no record is looked at.
    CUSTOM_PARKING_PERCENTAGE.setValue(0);
    stands(10);
    g_liveActs.clear();
    g_rtTrafficClient.parked = {record(0x4ca7b5, "KLM1")};
    // The block above has just logged the very text searched for below, so only what follows this
    // offset counts.
    const size_t logged = logText().size();
    lf_mapParkedTraffic();
    EXPECT_EQ(logText().find("could not find a stand", logged), std::string::npos);
    EXPECT_TRUE(g_staticCandidates.empty());
}

}  // namespace
