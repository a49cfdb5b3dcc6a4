// Loading the park airport (soft learning, the user's stand, the reserved stand), leaving it
// (saved once, settings given back, traces cleared), stopping all parking and the Re-read.
#include "tests/parking/park_airport_fixture.h"

#include "foundation/folders.h"
#include "parking/stands.h"
#include "realtraffic/query_box.h"

using park_test::displayText;
using park_test::pointAt;

namespace fs = std::filesystem;

// Takes airport AAAA through setting, loading and leaving, and checks the traces in the list, the
// file, the window fields and the traffic globals. An empty string from the load means success, so
// tests compare it with "".
class ParkAirportLoadTest : public ParkAirportTest {
protected:
    // AAAA with n stands G1..Gn, set and loaded.
    std::string load(int n = 3, int qfReal = -1)
    {
        stock("AAAA", n, qfReal);
        // A non-fatal check, because GoogleTest's fatal ones can only be used in functions that
        // return void.
        EXPECT_TRUE(lf_setParkAirport("AAAA"));
        return lf_loadParkAirportStands();
    }
    // The file's lines, in order.
    static std::string fileText()
    {
        // The marker tells a missing file from an empty one.
        return fs::exists(g_myParkAirportsFile) ? slurp(g_myParkAirportsFile) : std::string("<none>");
    }
    // Puts a static aircraft on a stand as if the simulator had already created it. The stands
    // must be loaded first, since the look-up result is dereferenced at once. Ids follow the list
    // size: the first act gets id 1 and object id 501.
    static StaticAct& addStatic(const std::string& stand, const std::string& callsign)
    {
        const Parkpos& s = *lf_findParkposById(stand);
        AcRecord r;
        r.identity.callsign = callsign;
        r.id = static_cast<int32_t>(g_staticActs.size()) + 1;
        g_staticActs.emplace_back(r, s.number, s.latitude, s.longitude, s.heading, s.cargo);
        g_staticActs.back().status = InSim;
        g_staticActs.back().objectId = 500 + r.id;
        return g_staticActs.back();
    }
};

TEST_F(ParkAirportLoadTest, SoftLearningIsAllowedForAPoorFileOrASmallAirport)
{
    struct Case {
        int qf;
        int stands;
        bool ticked;
        bool allowed;
        bool tickedAfter;
        bool enabledAfter;
        bool changed;
    };
    // Learning is allowed with a Qf below 45 or with fewer than 20 stands, so 44 with 30 stands
    // and 60 with 19 pass, while 45 with 20 just fails both. A Qf of -1 counts as low. Where it is
    // not allowed, a ticked box is unticked, disabled and reported as a changed setting; an
    // unticked one stays as it was.
    const Case cases[] = {
        {60, 30, true, false, false, false, true},  {60, 19, true, true, true, true, false},
        {44, 30, true, true, true, true, false},    {45, 20, true, false, false, false, true},
        {-1, 30, true, true, true, true, false},    {60, 30, false, false, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(fmt::format("Qf {} with {} stands, ticked {}", c.qf, c.stands, c.ticked));
        LEARN_SOFT.setValue(c.ticked);
        gf_enableControl(LEARN_SOFT, !c.ticked);  // an unticked box starts enabled, a ticked one disabled
        // Starts at the opposite of the expected value, so the check passes only if the load sets
        // the flag itself.
        g_learnSoftAllowed = !c.allowed;
        // Neither the previous row's file body nor its learned file (saved with its LEARN_SOFT).
        gf_resetAirportFiles();
        fs::remove_all(g_learnedFolder / "stock");
        ASSERT_EQ(load(c.stands, c.qf), "");
        EXPECT_EQ(g_learnSoftAllowed, c.allowed);
        EXPECT_EQ(LEARN_SOFT.value(), c.tickedAfter);
        EXPECT_EQ(platform::isEnabled(LEARN_SOFT.controlId), c.enabledAfter);
        EXPECT_EQ(g_apfSettingsChanged.load(), c.changed);
        lf_leaveParkAirport();
    }
}

// The user's position wins over a list entry without a stand: G2 becomes reserved, and both the
// front entry and its line in the file take it over, while BBBB stays unchanged. In the position,
// 100.0 / 1852 turns metres into nautical miles and the bearing is pi / 2, due east.
TEST_F(ParkAirportLoadTest, TheUserAtAStandMakesItTheReservedStandAndRewritesTheLine)
{
    spit(g_myParkAirportsFile, "AAAA\r\nBBBB\r\n");
    list({{"AAAA", ""}, {"BBBB", ""}});
    stock("AAAA", 3);
    ASSERT_TRUE(lf_setParkAirport("AAAA"));
    // The stand positions are those of the file: G2 is 100 m east of the airport.
    user(pointAt(m_a, 100.0 / 1852, 1.5707963267948966), 0, true);
    ASSERT_EQ(lf_loadParkAirportStands(), "");
    EXPECT_EQ(gf_reservedStandCopy(), "G2");
    EXPECT_TRUE(g_mainWindow.reservedStandFound.load());
    EXPECT_EQ(listed(), (std::vector<std::string>{"AAAA,G2", "BBBB"}));
    EXPECT_EQ(fileText(), "AAAA,G2\r\nBBBB\r\n");
    EXPECT_TRUE(g_mainWindow.parkFileLoaded.load());
    EXPECT_EQ(displayText(&MainWindow::parkAirportNameText), "AAAA airport");
}

// Covers where the reserved stand comes from when the user's own position does not supply it. Each
// row compares the stand, the found flag, the list and the file, because a load may change them
// separately: X9 is not reserved, yet it stays in the list and the file.
TEST_F(ParkAirportLoadTest, TheListedReservedStandIsTakenOnlyWhenTheTableHoldsIt)
{
    struct Case {
        std::vector<std::pair<std::string, std::string>> list;
        std::string fileBefore;
        bool groundKnown;
        std::string reserved;
        bool found;
        std::vector<std::string> listAfter;
        std::string fileAfter;
    };
    const Case cases[] = {
        // A stand the table lacks shows as not valid; the line stays.
        {{{"AAAA", "X9"}}, "AAAA,X9\r\n", true, "", false, {"AAAA,X9"}, "AAAA,X9\r\n"},
        {{{"AAAA", "G3"}}, "AAAA,G3\r\n", true, "G3", true, {"AAAA,G3"}, "AAAA,G3\r\n"},
        // Listed behind another: a second entry in front keeps the listed stand.
        {{{"BBBB", ""}, {"AAAA", "G1"}},
         "AAAA,G1\r\nBBBB\r\n",
         true,
         "G1",
         true,
         {"AAAA,G1", "BBBB", "AAAA,G1"},
         "AAAA,G1\r\nBBBB\r\n"},
        // Not listed: a new line without a stand.
        {{{"BBBB", ""}}, "BBBB\r\n", true, "", false, {"AAAA", "BBBB"}, "AAAA\r\nBBBB\r\n"},
        // The user stands at G2, but the link does not yet know whether it is on the ground.
        {{{"AAAA", "G1"}}, "AAAA,G1\r\n", false, "G1", true, {"AAAA,G1"}, "AAAA,G1\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileBefore);
        spit(g_myParkAirportsFile, c.fileBefore);
        list(c.list);
        // When this is false the position must be disregarded, even though the user is placed
        // exactly at G2.
        g_userGroundKnown = c.groundKnown;
        if (c.groundKnown)
            user(pointAt(m_a, 1), 3000, false);  // in the air: at no stand
        else
            user(pointAt(m_a, 100.0 / 1852, 1.5707963267948966), 0, true);  // at G2
        // Set to the opposite of the expected value, so a load that leaves the flag alone fails
        // the row.
        g_mainWindow.reservedStandFound = !c.found;
        ASSERT_EQ(load(), "");
        EXPECT_EQ(gf_reservedStandCopy(), c.reserved);
        EXPECT_EQ(g_mainWindow.reservedStandFound.load(), c.found);
        EXPECT_EQ(listed(), c.listAfter);
        EXPECT_EQ(fileText(), c.fileAfter);
        // Leaves the airport so that the next row loads it afresh.
        lf_leaveParkAirport();
    }
}

// The counted updates give the first stop something to save. After it the counters, the airport,
// the stands and the window texts must all be back to empty, and neither a second stop nor a load
// without changes may write the learned file again.
TEST_F(ParkAirportLoadTest, LeavingSavesOnceAndClearsEveryTrace)
{
    ASSERT_EQ(load(), "");
    gf_countApfUpdate();
    gf_countApfUpdate();
    gf_countApfUpdate();
    ASSERT_EQ(g_mainWindow.apfUpdatesShown.load(), 3);
    ASSERT_EQ(g_rtTrafficClient.airportElevation(), 100);  // the file's altitude
    const fs::path learned = g_learnedFolder / "stock" / "AAAA.xml";

    gf_stopAllParking();
    EXPECT_TRUE(fs::exists(learned));
    EXPECT_EQ(g_apfUpdates, 0);
    EXPECT_EQ(g_mainWindow.apfUpdatesShown.load(), 0);
    EXPECT_EQ(parkIcao(), "");
    EXPECT_EQ(gf_reservedStandCopy(), "");
    EXPECT_EQ(g_apfLoaded.load(), 0);
    EXPECT_EQ(g_rtTrafficWeek.load(), 0);
    EXPECT_FALSE(g_rtTrafficClient.airportElevationKnown());
    EXPECT_TRUE(g_parkposList.empty());
    EXPECT_EQ(gf_nearestStandName(m_a), "");  // the published stands are gone too
    EXPECT_FALSE(g_mainWindow.parkFileLoaded.load());
    EXPECT_FALSE(g_mainWindow.handmade.load());
    EXPECT_EQ(displayText(&MainWindow::parkAirportNameText), "");
    EXPECT_EQ(displayText(&MainWindow::parkPublisherText), "");
    EXPECT_FALSE(platform::isEnabled(g_flushStaticButton.controlId));
    EXPECT_FALSE(platform::isEnabled(parking_percentage.controlId));

    // Deleting the saved file makes a second save visible, as the file would then exist again.
    fs::remove(learned);
    gf_stopAllParking();
    EXPECT_FALSE(fs::exists(learned));

    // Loaded without updates and unchanged settings: nothing to save.
    ASSERT_EQ(load(), "");
    lf_leaveParkAirport();
    EXPECT_FALSE(fs::exists(learned));
}

TEST_F(ParkAirportLoadTest, LeavingGivesBackTheSettingsTheLoadChanged)
{
    // Each value in this learned file differs from the one set below, so both the load and the
    // giving back can be seen. LATERAL_RANGE, for example, goes from 20 to 30 and back to 20.
    layout.learned("stock/AAAA.xml",
                   tvnk_test::apfText(tvnk_test::learnedApf(
                       "AAAA airport",
                       {{"LATERAL_RANGE", "30"}, {"WEEK", "1"}, {"PARK_SOFT", "0"}, {"INITIAL_LOAD_ONLY", "1"},
                        {"MAX_FIT", "10"}, {"MAX_LIVE", "50"}, {"RT_PARKTRAFFIC_ONLY", "1"}},
                       {})));
    gf_setTrafficRange(20);
    WEEK.setValue(false);
    PARK_SOFT.setValue(true);
    INITIAL_LOAD_ONLY.setValue(false);
    RT_PARKTRAFFIC_ONLY.setValue(false);
    lf_setMaxFit(47);
    MAX_LIVE.setValue(200);
    g_savedMaxLive = 200;
    ASSERT_EQ(load(), "");
    // Shows that the file's values really took effect; otherwise the checks after the stop would
    // also pass if nothing had ever been changed.
    ASSERT_EQ(LATERAL_RANGE.value(), 30);
    ASSERT_TRUE(WEEK.value());
    ASSERT_FALSE(PARK_SOFT.value());
    ASSERT_EQ(MAX_FIT.value(), 10);
    ASSERT_EQ(MAX_LIVE.value(), 50);
    // The user changes two of them at this airport: those stay.
    lf_setMaxFit(12);
    INITIAL_LOAD_ONLY.setValue(false);
    // No update is counted in this test, so this flag is what gives the leaving something to save.
    g_apfSettingsChanged = true;

    // The values saved are those in force before the settings are given back: the file ends up
    // with LATERAL_RANGE 30 while the control returns to 20.
    gf_stopAllParking();
    EXPECT_EQ(LATERAL_RANGE.value(), 20);
    EXPECT_EQ(g_trafficRangeNm.load(), 20);
    EXPECT_FALSE(WEEK.value());
    EXPECT_TRUE(PARK_SOFT.value());
    EXPECT_FALSE(RT_PARKTRAFFIC_ONLY.value());
    EXPECT_FALSE(INITIAL_LOAD_ONLY.value());
    // 12 is neither the earlier 47 nor the file's 10, which proves that the user's own change
    // survives the leaving.
    EXPECT_EQ(MAX_FIT.value(), 12);
    EXPECT_EQ(MAX_LIVE.value(), 200);
    // The boxes in the window must follow the restored values, not just the values behind them.
    EXPECT_TRUE(platform::isChecked(PARK_SOFT.controlId));
    EXPECT_FALSE(platform::isChecked(WEEK.controlId));

    // What was saved is the airport's own: WEEK on, the user's MAX_FIT.
    pugi::xml_document saved;
    ASSERT_TRUE(saved.load_file((g_learnedFolder / "stock" / "AAAA.xml").c_str()));
    EXPECT_EQ(lf_readBoolApfParameter(saved, "WEEK"), true);
    EXPECT_EQ(lf_readIntApfParameter(saved, "MAX_FIT"), 12);
    EXPECT_EQ(lf_readIntApfParameter(saved, "LATERAL_RANGE"), 30);
}

// The phase decides whether an aircraft gives up its stand: Parked, Taxi, PushBack, PushedBack and
// TakeOff do, while Airborne, TaxiToStand and New keep it. For those that give it up, the status
// decides the rest: InSim becomes Removing, a queued creation is withdrawn, a creation requested
// but no longer queued is marked for removal once created, and WaitingForCreation only loses the
// stand.
TEST_F(ParkAirportLoadTest, StoppingReleasesLiveAircraftAtStandsByPhaseAndStatus)
{
    ASSERT_EQ(load(), "");
    struct Case {
        int32_t phase;
        int32_t status;
        // Q1 and R1 have the same status; only the entry in the queue tells them apart.
        bool queued;
        const char* callsign;
    };
    const Case cases[] = {
        {Parked, InSim, false, "P1"},           {Taxi, InSim, false, "T1"},
        {PushBack, CreationRequested, true, "Q1"}, {TakeOff, CreationRequested, false, "R1"},
        {PushedBack, WaitingForCreation, false, "W1"}, {Airborne, InSim, false, "A1"},
        {TaxiToStand, InSim, false, "S1"},      {New, CreationRequested, false, "N1"},
    };
    for (const Case& c : cases) {
        AcRecord r;
        r.identity.callsign = c.callsign;
        r.id = 0x400000 + static_cast<int32_t>(g_liveActs.size());
        g_liveActs.emplace_back(PosEntry{}, r, 0.0);
        LiveAct& a = g_liveActs.back();
        a.phase = c.phase;
        a.status = c.status;
        a.objectId = 900 + static_cast<int32_t>(g_liveActs.size());
        // The stand fields all get values other than 0, so that clearing them can be told from
        // never having set them.
        a.standId = 2;
        a.standLat = 50;
        a.standLon = 8;
        a.standHeading = 1;
        a.cargoStand = 1;
        if (c.queued) {
            CreateRequest q;
            q.callsign = c.callsign;
            q.actId = r.id;
            g_liveCreateQueue.push_back(q);
        }
    }
    addStatic("G1", "KLM1*");
    g_staticCandidates.push_back(StaticCandidate{});

    gf_stopAllParking();

    EXPECT_TRUE(g_staticCandidates.empty());
    EXPECT_EQ(g_staticActs.front().status, Removing);
    // Searches by callsign because the erased act shifts the positions of those behind it; nullptr
    // means the act is gone.
    auto find = [](const std::string& cs) -> const LiveAct* {
        for (const LiveAct& a : g_liveActs)
            if (a.identity.callsign == cs)
                return &a;
        return nullptr;
    };
    EXPECT_EQ(find("Q1"), nullptr);  // its queued creation withdrawn, the act erased
    EXPECT_TRUE(g_liveCreateQueue.empty());
    struct Expect {
        const char* callsign;
        int32_t status;
        bool standKept;
        bool removeWhenCreated;
    };
    // Q1 is missing here because its act no longer exists, which was checked above.
    for (const Expect& e : {Expect{"P1", Removing, false, false}, Expect{"T1", Removing, false, false},
                            Expect{"R1", CreationRequested, false, true}, Expect{"W1", WaitingForCreation, false, false},
                            Expect{"A1", InSim, true, false}, Expect{"S1", InSim, true, false},
                            Expect{"N1", CreationRequested, true, false}}) {
        SCOPED_TRACE(e.callsign);
        const LiveAct* a = find(e.callsign);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->status, e.status);
        EXPECT_EQ(a->removeWhenCreated != 0, e.removeWhenCreated);
        EXPECT_EQ(a->standId, e.standKept ? 2 : 0);
        EXPECT_EQ(a->standLat, e.standKept ? 50 : 0);
        EXPECT_EQ(a->standLon, e.standKept ? 8 : 0);
        EXPECT_EQ(a->standHeading, e.standKept ? 1 : 0);
        EXPECT_EQ(a->cargoStand, e.standKept ? 1 : 0);
    }
    EXPECT_EQ(parkIcao(), "");
}

// The first row meets all conditions and each later row breaks just one of them, so a failing row
// names the condition that is not respected. An unchanged stand is no error: the re-read still
// returns true, with the message that all is okay.
TEST_F(ParkAirportLoadTest, ReReadChangesTheReservedStandOnlyWhenEveryConditionHolds)
{
    struct Case {
        const char* name;
        std::string file;
        bool apply;
        bool groundKnown;
        bool active;
        std::string userStand;
        bool changed;
    };
    const Case cases[] = {
        {"all hold", "AAAA,G2\r\n", true, true, false, "", true},
        {"not applied", "AAAA,G2\r\n", false, true, false, "", false},
        {"ground unknown", "AAAA,G2\r\n", true, false, false, "", false},
        {"static parking active", "AAAA,G2\r\n", true, true, true, "", false},
        {"another airport in front", "BBBB\r\nAAAA,G2\r\n", true, true, false, "", false},
        {"a user stand shown", "AAAA,G2\r\n", true, true, false, "G3", false},
        {"no stand listed", "AAAA\r\n", true, true, false, "", false},
        {"the same stand", "AAAA,G1\r\n", true, true, false, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gf_resetTraffic();
        list({{"AAAA", "G1"}});
        g_userGroundKnown = true;
        // In the air the user is at no stand, so the load takes G1 from the list.
        user(pointAt(m_a, 1), 3000, false);
        ASSERT_EQ(load(), "");
        ASSERT_EQ(gf_reservedStandCopy(), "G1");
        // The mark is set by hand so that the test can see it move from G1 to G2, or stay where it
        // is.
        lf_findParkposById("G1")->reserved = 1;
        StaticAct& onG2 = addStatic("G2", "KLM2*");
        // Written only after the load: G1 is then the stand in memory and the new line is known to
        // the file alone until the re-read.
        spit(g_myParkAirportsFile, c.file);
        g_userGroundKnown = c.groundKnown;
        g_staticParkingActive = c.active;
        {
            // The lock is limited to this block and is free again before the re-read is called.
            std::lock_guard lock(g_displayMutex);
            g_mainWindow.userStandText = c.userStand;
        }
        std::string message;
        EXPECT_TRUE(gf_reReadParkAirports(c.apply, message));
        if (c.changed) {
            EXPECT_EQ(message, "reserved stand changed from \"G1\" to \"G2\"");
            EXPECT_EQ(gf_reservedStandCopy(), "G2");
            EXPECT_EQ(lf_findParkposById("G1")->reserved, 0);
            EXPECT_EQ(lf_findParkposById("G2")->reserved, 1);
            // A static aircraft on the newly reserved stand has to make room. It stays in its list
            // with the status Removing, which is why the reference can still be read here.
            EXPECT_EQ(onG2.status, Removing);
        } else {
            EXPECT_EQ(message, "park airports and stands are okay");
            EXPECT_EQ(gf_reservedStandCopy(), "G1");
            EXPECT_EQ(lf_findParkposById("G1")->reserved, 1);
            EXPECT_EQ(onG2.status, InSim);
        }
        // Undone by hand so that neither the active flag nor the user's stand carries over into
        // the next row.
        g_staticParkingActive = false;
        std::lock_guard lock(g_displayMutex);
        g_mainWindow.userStandText.clear();
    }
}

// The line for AAAA is valid and names a new stand, but the unknown XXXX makes the whole reading
// fail, so G2 is not taken over.
TEST_F(ParkAirportLoadTest, AFailedReReadLeavesTheReservedStandAndTheMessage)
{
    list({{"AAAA", "G1"}});
    ASSERT_EQ(load(), "");
    spit(g_myParkAirportsFile, "AAAA,G2\r\nXXXX\r\n");
    // Filled beforehand, so that a failed re-read can be seen to leave the caller's text
    // untouched.
    std::string message = "before";
    EXPECT_FALSE(gf_reReadParkAirports(true, message));
    EXPECT_EQ(message, "before");
    EXPECT_EQ(gf_reservedStandCopy(), "G1");
}
