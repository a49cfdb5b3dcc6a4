// The user aircraft: position replies, the one-second tick, simulator time, title,
// type and half span, and the request error counter.

#include "foundation/errors.h"
#include "realtraffic/rt_client.h"
#include "refdata/dbase.h"
#include "shell/app_exit.h"
#include "shell/ui_display_model.h"
#include "simlink/sim_client.h"
#include "simlink/sim_link_internal.h"
#include "simlink/user_aircraft.h"
#include "simlink_fixture.h"

using simstandin::Call;

namespace {

// Starts the tests with the link connected and its first messages handled. The reference tables
// and the licence flag are globals that outlive a test, so TearDown resets them for the next one.
class SimLinkUser : public SimLinkTest {
protected:
    void SetUp() override
    {
        SimLinkTest::SetUp();
        connect();
        dispatch();
    }
    void TearDown() override
    {
        g_rtProfessional = false;
        g_dbHalfSpans.clear();
        g_dbLargeTypes.clear();
        g_maxHalfSpan = 0.0;
        SimLinkTest::TearDown();
    }
    void setUser(const std::string& title, const std::string& model)
    {
        // Starting from the current aircraft keeps its position and ground state while the title
        // and model change.
        simstandin::UserAircraft u = simstandin::userAircraft();
        u.title = title;
        u.model = model;
        simstandin::setUserAircraft(u);
    }
    // Title, then type, as the start-up asks for them.
    void askTitleAndModel()
    {
        gf_requestUserTitleAndModel();
        dispatch();
    }
};

constexpr double kNmPerDegree = 60.0;  // along a meridian, close enough for the 10 nm test

}  // namespace

// The request returns the record as it stood before the reply, so a value set in the simulator is
// seen only by the next request after a dispatch.
TEST_F(SimLinkUser, PositionReplyFillsTheRecordAndTheRequestReturnsTheEarlierOne)
{
    simstandin::UserAircraft u = simstandin::userAircraft();
    u.objectId = 7;
    u.lat = 50.0;
    u.lon = 8.5;
    u.altitude = -12.0;
    u.groundSpeed = 3.0;
    u.heading = 1.5;
    simstandin::setUserAircraft(u);
    const UserAircraft first = gf_requestUserAircraft();
    EXPECT_FALSE((LatLon{first.lat, first.lon}.hasPosition()));  // nothing received yet
    dispatch();
    const UserAircraft second = gf_requestUserAircraft();
    EXPECT_DOUBLE_EQ(second.lat, 50.0);
    EXPECT_DOUBLE_EQ(second.lon, 8.5);
    EXPECT_DOUBLE_EQ(second.heading, 1.5);
    EXPECT_DOUBLE_EQ(second.groundSpeed, 3.0);
    EXPECT_EQ(second.altitude, 0.0);  // below sea level is stored as 0
    EXPECT_EQ(g_userObjectId.load(), 7u);
    gf_setUserSnapshot(second);
    EXPECT_DOUBLE_EQ(gf_userSnapshotCopy().lat, 50.0);
}

TEST_F(SimLinkUser, AJumpOfMoreThanTenMilesIsATeleport)
{
    placeUser(50.0, 8.5);  // the first reply is never a jump
    placeUser(50.0 + 9.9 / kNmPerDegree, 8.5);
    EXPECT_FALSE(logHas("Teleport"));
    EXPECT_FALSE(exitReason());
    placeUser(50.0 + 9.9 / kNmPerDegree + 10.5 / kNmPerDegree, 8.5);
    EXPECT_TRUE(logHas("Teleport"));
    EXPECT_EQ(exitReason(), static_cast<int>(ExitReason::RESTART));
}

TEST_F(SimLinkUser, OnGroundRepliesTickEverySecondAndCountOnlyWithAPosition)
{
    // Asked before a position is known: the tick is set all the same, but the ground state is not
    // taken over.
    gf_requestUserOnGround();
    dispatch();
    EXPECT_EQ(g_secondTick.load(), 1);
    EXPECT_FALSE(g_userGroundKnown.load());  // no position yet

    uint8_t one = 1;
    // Takes the tick as a consumer would, by changing 1 to 0, so that the later check for 1 proves
    // a new reply arrived. The expected value has to be a variable, because a failed exchange
    // writes the found value into it.
    ASSERT_TRUE(g_secondTick.compare_exchange_strong(one, 0));
    placeUser(50.0, 8.5);
    // The replies come with the frames, so enough are run for at least one more to arrive.
    for (int i = 0; i < 30; ++i)
        frame();
    EXPECT_EQ(g_secondTick.load(), 1);
    EXPECT_TRUE(g_userGroundKnown.load());
    EXPECT_TRUE(g_userOnGround.load());

    simstandin::UserAircraft u = simstandin::userAircraft();
    u.onGround = false;
    u.altitude = 3000.0;
    simstandin::setUserAircraft(u);
    for (int i = 0; i < 30; ++i)
        frame();
    EXPECT_FALSE(g_userOnGround.load());
}

TEST_F(SimLinkUser, SimulatorUtcOnlyWithAProfessionalLicence)
{
    const int64_t cases[] = {1709208000, 1735689600, 1798761599};
    g_simUtcSeconds = 0;  // kept over a restart
    placeUser(50.0, 8.5);
    // Without the licence flag the time is offered by the simulator but not stored, so the value
    // stays 0.
    simstandin::setSimUtc(cases[0]);
    placeUser(50.0, 8.5);
    EXPECT_EQ(g_simUtcSeconds.load(), 0);
    g_rtProfessional = true;
    for (int64_t utc : cases) {
        // The simulator's clock has been running since the start, so the seconds gone by are taken
        // off the base first. With 5 seconds elapsed, the base is set to utc - 5 and the reply
        // reads utc exactly.
        simstandin::setSimUtc(utc - static_cast<int64_t>(simstandin::simTime()));
        placeUser(50.0, 8.5);
        EXPECT_EQ(g_simUtcSeconds.load(), utc);
    }
}

// The second request brings the same title again. The log line must still be there once, which
// also means that the comparison has to work for a title longer than the 48 characters kept.
TEST_F(SimLinkUser, TitleIsCutTo48AndLoggedOnlyWhenItChanges)
{
    const std::string title(60, 'T');
    setUser(title, "B738");
    askTitleAndModel();
    EXPECT_EQ(g_userTitle, std::string(48, 'T'));
    {
        std::lock_guard lock(g_displayMutex);
        EXPECT_EQ(g_mainWindow.userTitleText, std::string(48, 'T'));
    }
    askTitleAndModel();
    EXPECT_EQ(logCount("SimConnect: User aircraft title: "), 1);
}

TEST_F(SimLinkUser, TypeGivesHalfSpanAndCategory)
{
    // Half spans are held in nautical miles, so metres are divided by 1852: 17.9 m becomes about
    // 0.00967. The log turns them back into metres.
    g_dbHalfSpans["B738"] = 17.9 / 1852.0;
    g_dbHalfSpans["A320"] = 17.05 / 1852.0;
    g_dbHalfSpans["E190"] = 14.3 / 1852.0;
    g_maxHalfSpan = 40.0 / 1852.0;
    g_dbLargeTypes = {"B738", "A320"};

    setUser("Boeing 737-800", "B738");
    askTitleAndModel();
    EXPECT_NEAR(gf_userHalfSpan().value(), 17.9 / 1852.0, 1e-12);
    EXPECT_TRUE(g_mainWindow.userSpanKnown.load());
    EXPECT_EQ(g_userCategory.load(), 2);
    EXPECT_TRUE(logHas("SimConnect: User aircraft model: B738, half wing span: 17.9 meter, category: Large"));

    // The model text is not a key of the table, so the type is found in the title instead. The
    // half span of 17.05 m is logged with one decimal, as 17.1.
    setUser("Aerosoft A320 Lufthansa", "Airbus A320neo");
    askTitleAndModel();
    EXPECT_NEAR(gf_userHalfSpan().value(), 17.05 / 1852.0, 1e-12);
    EXPECT_TRUE(logHas("SimConnect: User aircraft model deduced from title: A320, half wing span: 17.1 meter"));

    // Neither model nor title names a known type, so the largest half span is taken, which errs
    // towards more room. The flag and the status text tell the user that it is a substitute.
    setUser("Some Other Airliner", "Airbus A320neo");
    askTitleAndModel();
    EXPECT_DOUBLE_EQ(gf_userHalfSpan().value(), g_maxHalfSpan);
    EXPECT_FALSE(g_mainWindow.userSpanKnown.load());
    EXPECT_EQ(statusText(), "User aircraft wing span unknown, max is taken instead, please report in my Forum!");

    // This model name gets the half span entered for E190 and counts as known, though the title
    // names no type. E190 is not among the large types, so the category is 0.
    setUser("Camera", "xcamerapodx");
    askTitleAndModel();
    EXPECT_NEAR(gf_userHalfSpan().value(), 14.3 / 1852.0, 1e-12);
    EXPECT_EQ(g_userCategory.load(), 0);
    EXPECT_TRUE(g_mainWindow.userSpanKnown.load());
    EXPECT_TRUE(logHas("model raw: xcamerapodx \r\n"));
    EXPECT_FALSE(logHas("User aircraft model: xcamerapodx"));
}

TEST_F(SimLinkUser, EmptyTypeIsUserError71)
{
    setUser("Boeing 737-800", "");
    gf_requestUserTitleAndModel();
    // The exception leaves through dispatch() on the test's own thread. It is caught by hand
    // because its text is checked as well as its type.
    try {
        dispatch();
        FAIL() << "no exception";
    } catch (const zor::UserErrorException& e) {
        EXPECT_STREQ(e.what(), "71: atc_model= in [General] section of your aircraft.cfg is empty or missing");
    }
}

TEST_F(SimLinkUser, ThirdFailedRequestSetsTheErrorStateAndRestarts)
{
    // The four scripted failures are used up by two position requests, one ground request and the
    // title request at the end. The error count is shared by these requests, so the third failure
    // sets the error state whichever request it hits.
    simstandin::failCall(Call::RequestDataOnSimObject, 1, 4);
    gf_requestUserAircraft();
    gf_requestUserOnGround();
    EXPECT_TRUE(logHas("===> SimConnect request user ac position fails"));
    EXPECT_TRUE(logHas("===> SimConnect request ac gnd/air fails"));
    EXPECT_FALSE(g_simConnectFailed.load());
    EXPECT_FALSE(exitReason());
    gf_requestUserAircraft();
    EXPECT_TRUE(g_simConnectFailed.load());
    EXPECT_EQ(statusText(), "SimConnect request error 3, see Log.txt");
    EXPECT_EQ(exitReason(), static_cast<int>(ExitReason::RESTART));

    // The count is taken after the failures, so an unchanged value shows that the position request
    // stopped before reaching SimConnect.
    const unsigned calls = simstandin::callCount(Call::RequestDataOnSimObject);
    gf_requestUserAircraft();  // the error state sends nothing
    EXPECT_EQ(simstandin::callCount(Call::RequestDataOnSimObject), calls);
    gf_requestUserTitleAndModel();  // asks regardless: the fourth failure
    EXPECT_TRUE(logHas("===> SimConnect request user ac title fails"));
    EXPECT_EQ(statusText(), "SimConnect request error 4, see Log.txt");
    EXPECT_EQ(g_simConnectErrorCount.load(), 4);
}

// The position, title and error count are set first, so the reset has something to clear. The last
// request returns the stored record, whose latitude of 0 shows that the old position is gone.
TEST_F(SimLinkUser, RestartResetForgetsTheUserAircraft)
{
    placeUser(50.0, 8.5);
    g_userTitle = "x";
    gf_countSimConnectError();
    gf_resetSimLink();
    EXPECT_EQ(g_userObjectId.load(), 2u);
    EXPECT_EQ(g_simConnectErrorCount.load(), 0);
    EXPECT_TRUE(g_userTitle.empty());
    EXPECT_FALSE(gf_userHalfSpan());
    EXPECT_EQ(g_hSimConnect.load(), nullptr);
    EXPECT_EQ(g_beforeSimConnect.load(), 1);
    EXPECT_EQ(gf_requestUserAircraft().lat, 0.0);
}
