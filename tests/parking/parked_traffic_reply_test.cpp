// Parked traffic served by the RealTraffic stand-in: records that get a stand, how many, in which
// order and with which airline, and the renewal's judgement of the statics made from them.
#include "tests/parking/parked_traffic_reply_fixture.h"

namespace {

using nlohmann::json;

TEST_F(ParkedReplyTest, ARecordGetsTheStandWithin110Metres)
{
    // The distances bracket the limit: 100 m still finds stand 1, and 120 m finds none.
    struct Case {
        double metres;
        bool found;
    } cases[] = {{0, true}, {100, true}, {120, false}};
    for (const Case& c : cases) {
        gf_resetTraffic();
        stands(10);
        const LatLon at = near(1, c.metres);
        serve({{"480001", record(at, "S1", "KLM1234", 0, "PH-BXA")}});
        ASSERT_TRUE(gf_fetchParkedTraffic()) << c.metres;
        // The log grows over the cases, so the search below starts at this offset and cannot match
        // an earlier case's line.
        const size_t logged = logText().size();
        lf_mapParkedTraffic();
        if (c.found) {
            ASSERT_EQ(candidateStands(), std::vector<int32_t>{1}) << c.metres;
            const StaticCandidate& s = g_staticCandidates[0];
            EXPECT_EQ(s.source, 0);
            // The record's key is a hexadecimal string, so "480001" becomes the number 0x480001.
            EXPECT_EQ(s.ptHexId, 0x480001);
            EXPECT_EQ(s.callsign, "KLM1234");
            EXPECT_EQ(s.reg, "PH-BXA");
            EXPECT_EQ(s.type, "B738");
            EXPECT_EQ(s.slotOffset, 0);
            EXPECT_TRUE(s.coupledCallsign.empty());
            EXPECT_TRUE(s.nextSlot);
            EXPECT_EQ(g_parkposList[0].usedByStatic, 1);
        } else {
            EXPECT_TRUE(g_staticCandidates.empty()) << c.metres;
            EXPECT_NE(logText().find("===> could not find a stand for PT's " + gf_latLonText(at), logged),
                      std::string::npos)
                << logText();
        }
    }
}

TEST_F(ParkedReplyTest, TheYoungestRecordsUpToTheWantedCountUnlessParkedTrafficOnly)
{
    // Records on stands 1..6 aged 5, 0, 3, 1, 4, 2 half-hours; 40 % of 10 stands wants 4.
    const int ages[] = {5, 0, 3, 1, 4, 2};
    for (bool ptOnly : {false, true}) {
        gf_resetTraffic();
        stands(10);
        parking_percentage.setValue(40);
        RT_PARKTRAFFIC_ONLY.setValue(ptOnly);
        json data = json::object();
        // Record i goes to stand i + 1 with age ages[i]. The ages are all different, so only one
        // order is right.
        for (int i = 0; i < 6; ++i)
            data[fmt::format("48000{}", i + 1)] =
                record(near(i + 1), fmt::format("S{}", i + 1), fmt::format("KLM{}", 10 + i), ages[i]);
        serve(data);
        ASSERT_TRUE(gf_fetchParkedTraffic());
        lf_mapParkedTraffic();
        // Youngest first: ages 0, 1, 2, 3 stand on 2, 4, 6, 3.
        if (ptOnly) {
            // With parked traffic only, the wanted count of 4 cuts nothing off: ages 4 and 5, on
            // stands 5 and 1, follow in the same order.
            EXPECT_EQ(candidateStands(), (std::vector<int32_t>{2, 4, 6, 3, 5, 1}));
        } else {
            EXPECT_EQ(candidateStands(), (std::vector<int32_t>{2, 4, 6, 3}));
        }
        for (const StaticCandidate& c : g_staticCandidates)
            EXPECT_EQ(c.slotOffset, ages[c.standNumber - 1]) << c.standNumber;
    }
}

TEST_F(ParkedReplyTest, TheAirlineComesFromTheCallsignOrIsPrivate)
{
    // Three letters followed by a digit give the airline, and letters after the digits do no harm,
    // as in EZY12AB. One letter, two letters or letters alone end as PVT.
    struct Case {
        const char* callsign;
        const char* airline;
    } cases[] = {{"KLM1234", "KLM"}, {"EZY12AB", "EZY"}, {"N123AB", "PVT"}, {"PHBXA", "PVT"}, {"KL1234", "PVT"}};
    for (const Case& c : cases) {
        gf_resetTraffic();
        stands(3);
        serve({{"480001", record(near(2), "S2", c.callsign, 1)}});
        ASSERT_TRUE(gf_fetchParkedTraffic());
        lf_mapParkedTraffic();
        ASSERT_EQ(g_staticCandidates.size(), 1U) << c.callsign;
        EXPECT_EQ(g_staticCandidates[0].airline, c.airline) << c.callsign;
    }
}

// The renewal with a reply: a newer record replaces an older parked-traffic static, an older one
// keeps it; a parked-traffic static whose aircraft flies live, whose record is gone or whose
// registration now stands elsewhere leaves.
TEST_F(ParkedReplyTest, TheRenewalJudgesParkedTrafficStaticsAgainstTheReply)
{
    stands(10);
    // All 10 stands are wanted, so the count limits nothing and each removal below comes from the
    // reply or the live traffic.
    parking_percentage.setValue(100);
    const WeekTime now = g_weekTime.load();
    // Source 0 marks the static as parked traffic, and its parked slot lies age half-hours before
    // now, which is what a record's age is compared with. The object id is returned because the
    // removal queue holds ids.
    auto ptStatic = [&](int stand, const std::string& callsign, int age, int32_t hexId, const std::string& reg = "") {
        StaticAct& a = addStatic(stand, callsign, InSim, 0);
        a.parkedSlot = static_cast<uint64_t>(lf_weekTimeBefore(now, age));
        a.ptHexId = hexId;
        a.identity.registration = reg;
        return a.objectId;
    };
    const int32_t replaced = ptStatic(1, "PT1*", 3, 0x480101);
    const int32_t kept = ptStatic(2, "PT2*", 1, 0x480102);
    const int32_t flying = ptStatic(3, "PT3*", 1, 0x480103);
    const int32_t gone = ptStatic(4, "PT4*", 1, 0x480104);
    const int32_t moved = ptStatic(5, "PT5*", 1, 0x480105, "PH-EEE");
    {
        // The braces release the lock before the adjustments run.
        std::lock_guard lock(g_rtTrafficClient.collectMutex);
        g_rtTrafficClient.hexIds.insert(0x480103);
    }
    // The hex ids differ from those of the statics, so stands 1 and 2 are matched by place: on
    // stand 1 age 1 beats the static's 3, on stand 2 age 4 loses to 1. PH-EEE was on stand 5 and
    // is now reported on 6.
    serve({{"480201", record(near(1), "S1", "NEW1", 1)},
           {"480202", record(near(2), "S2", "OLD2", 4)},
           {"480205", record(near(6), "S6", "XYZ5", 0, "PH-EEE")}});

    gf_parkingAdjustments(false);

    auto queued = [](int32_t object) {
        return std::find(g_removeQueue.begin(), g_removeQueue.end(), object) != g_removeQueue.end();
    };
    EXPECT_TRUE(queued(replaced));
    EXPECT_FALSE(queued(kept));
    EXPECT_TRUE(queued(flying));
    EXPECT_TRUE(queued(gone));
    EXPECT_TRUE(queued(moved));
    ASSERT_EQ(g_staticStayers.size(), 1U);
    EXPECT_EQ(g_staticStayers[0].callsign, "PT2*");
    // Placed youngest last: XYZ5 (age 0) then NEW1 (age 1); nothing new on the kept static's stand.
    ASSERT_EQ(candidateStands(), (std::vector<int32_t>{1, 6}));
    EXPECT_EQ(g_staticCandidates[0].callsign, "NEW1");
    EXPECT_EQ(g_staticCandidates[1].callsign, "XYZ5");
    EXPECT_TRUE(logHas("2 parking positions from PT")) << logText();
    // The four are stands 1, 3, 4 and 5. The two are NEW1 and XYZ5, as OLD2 yields no candidate.
    EXPECT_TRUE(logHas("Parking adjustments: 4 to be removed, 2 to be added")) << logText();
}

}  // namespace
