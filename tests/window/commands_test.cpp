/*
 * Drives the settings window through the headless platform and checks what each command leaves
 * behind. A click reaches the command code, which changes the parameter and, depending on the box,
 * writes a status text, saves the setting, enables or disables other controls or raises a request
 * for another part of the program. The tests read these results from the controls, the saved
 * settings and the shared globals. Since a click toggles, parameter and checkbox must agree before
 * it, so several tests set both first.
 */
#include <algorithm>
#include <functional>
#include <vector>

#include "foundation/settings_catalogue.h"
#include "foundation/settings_file.h"
#include "parking/parking.h"
#include "realtraffic/query_box.h"
#include "shell/app_exit.h"
#include "shell/app_main_loop.h"
#include "shell/ui_commands.h"
#include "shell/ui_controls.h"
#include "shell/ui_display_model.h"
#include "simlink/sim_client.h"
#include "tests/window/window_fixture.h"

namespace {

class Commands : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        openWindow();
    }
    // The assertion is fatal inside this helper alone: a refused click marks the test as failed,
    // but the caller carries on with its next line.
    void click(const ParamControl& c) { ASSERT_TRUE(platform::headless::click(c.controlId)); }
};

}  // namespace

TEST_F(Commands, ScanBoxBeforeTheFirstConnectionRestartsAtOnce)
{
    SCAN_LIVERIES.setValue(false);
    platform::setChecked(SCAN_LIVERIES.controlId, false);
    // This flag decides the outcome. Before the first connection the click requests a restart at
    // once; in the next test, with 0, it just announces the scan.
    g_beforeSimConnect = 1;
    click(SCAN_LIVERIES);
    EXPECT_TRUE(SCAN_LIVERIES.value());
    EXPECT_EQ(statusText(), "Your liveries will be scanned");
    EXPECT_TRUE(logHasLine("Your liveries will be scanned"));
    EXPECT_EQ(m_exitThreads, 1);
    EXPECT_EQ(g_exitReason.load(), static_cast<int>(ExitReason::RESTART_IPP));
}

TEST_F(Commands, ScanBoxAfterTheConnectionWaitsForTheNextStart)
{
    SCAN_AIRPORTS.setValue(false);
    platform::setChecked(SCAN_AIRPORTS.controlId, false);
    g_beforeSimConnect = 0;
    click(SCAN_AIRPORTS);
    EXPECT_EQ(statusText(), "Your airports will be scanned at the next start of TVNK_P3D, recommended after you "
                            "have add/removed airports");
    EXPECT_EQ(m_exitThreads, 0);
    // The second click unticks the box, which withdraws the announcement and leaves an empty
    // status text.
    click(SCAN_AIRPORTS);
    EXPECT_EQ(statusText(), "");
}

TEST_F(Commands, UntickingAutoRangeRestoresTheManualRangeUnsaved)
{
    AUTO_RANGE.setValue(false);
    platform::setChecked(AUTO_RANGE.controlId, false);
    // Three different values show which one comes back: 50 is on file, 35 is in memory when the
    // automatic range is switched on, and 10 plays the automatic choice. Switching off has to
    // bring back 35 and leave 50 on file.
    LATERAL_RANGE.setValue(50);
    gf_saveIntParam(LATERAL_RANGE);
    LATERAL_RANGE.setValue(35);  // in memory only
    click(AUTO_RANGE);  // on: remembers 35, the automatic range takes over
    EXPECT_EQ(g_manualRange.load(), 35);
    EXPECT_FALSE(platform::isEnabled(LATERAL_RANGE.controlId));
    EXPECT_TRUE(platform::isEnabled(AUTO_RANGE_ABOVE_HEIGHT.controlId));

    LATERAL_RANGE.setValue(10);  // what the automatic range chose
    click(AUTO_RANGE);  // off
    EXPECT_EQ(LATERAL_RANGE.value(), 35);
    EXPECT_EQ(g_trafficRangeNm.load(), 35.0);
    // The range in metres carries a margin of 10000 on top: 35 x 1852 + 10000 = 74820.
    EXPECT_EQ(g_trafficRangeMetres.load(), 35 * 1852 + 10000);
    EXPECT_TRUE(platform::isEnabled(LATERAL_RANGE.controlId));
    EXPECT_FALSE(platform::isEnabled(AUTO_RANGE_ABOVE_HEIGHT.controlId));
    EXPECT_EQ(platform::getText(LATERAL_RANGE.controlId, 100), "35");
    EXPECT_EQ(savedValue("LATERAL_RANGE"), "50") << "the range itself is not saved";
    EXPECT_EQ(savedValue("AUTO_RANGE"), "false");
}

// The click unticks the box and the new value is saved, but with no park airport loaded there is
// nothing to renew, so neither a text nor a request follows.
TEST_F(Commands, ParkingSettingWithoutParkAirportOnlySaves)
{
    click(PARK_SOFT);
    EXPECT_EQ(savedValue("PARK_SOFT"), "false");
    EXPECT_EQ(statusText(), "");
    EXPECT_EQ(g_renewalRequest.load(), 0);
}

TEST_F(Commands, ParkingSettingAtParkAirportAsksForARenewal)
{
    g_apfLoaded = 1;
    // The two counters lie on either side of a 15-second boundary: 14 leaves 1 second, 15 starts a
    // new period and leaves 15. The first also checks the singular "second".
    for (const auto& [seconds, text] : {std::pair{14, "TVNK_P3D will respond in 1 second ..."},
                                       {15, "TVNK_P3D will respond in 15 seconds ..."}}) {
        // Cleared in each round, so the 1 below comes from this click. The rounds tick WEEK one
        // way and then the other, and both directions ask for a renewal.
        g_renewalRequest = 0;
        g_secondsCounter = seconds;
        click(WEEK);
        EXPECT_EQ(statusText(), text);
        EXPECT_EQ(g_renewalRequest.load(), 1);
    }
    // With this setting on, the same kind of click gives no text and no request, although the park
    // airport is still loaded.
    INITIAL_LOAD_ONLY.setValue(true);
    g_renewalRequest = 0;
    click(PARK_FAKE);
    EXPECT_EQ(statusText(), "");
    EXPECT_EQ(g_renewalRequest.load(), 0);
}

TEST_F(Commands, ParkTrafficOnlyBlanksAndDisablesTheParkingControls)
{
    for (ParamControl* c : std::initializer_list<ParamControl*>{&parking_percentage, &MAX_FIT_FL}) {
        // Enabled beforehand so that finding these two disabled later is the work of the click.
        // The percentage is also shown first, as an empty field would prove nothing about
        // blanking.
        gf_enableControl(*c, true);
    }
    gf_showIntParam(parking_percentage);
    click(RT_PARKTRAFFIC_ONLY);
    EXPECT_EQ(g_ptOnlyTurnedOn.load(), 1);
    for (const ParamControl* c : std::initializer_list<const ParamControl*>{
             &parking_percentage, &MAX_FIT_FL, &INITIAL_LOAD_ONLY, &PARK_SOFT, &PARK_FAKE, &WEEK}) {
        EXPECT_FALSE(platform::isEnabled(c->controlId)) << c->controlId;
    }
    EXPECT_EQ(platform::getText(parking_percentage.controlId, 100), "");
    click(RT_PARKTRAFFIC_ONLY);
    EXPECT_EQ(g_ptOnlyTurnedOn.load(), 0);
    EXPECT_TRUE(platform::isEnabled(WEEK.controlId));
    // Blanking touched the fields and not the parameters, so unticking can show 30 and 24 again.
    EXPECT_EQ(platform::getText(parking_percentage.controlId, 100), "30");
    EXPECT_EQ(platform::getText(MAX_FIT_FL.controlId, 100), "24");
}

TEST_F(Commands, StatusTextsOfTheInformativeBoxes)
{
    struct Case {
        BoolParam* box;
        const char* whenTicked;
        const char* whenUnticked;
    };
    const Case cases[] = {
        {&COLLISION_USER_GND, "", "Be aware, no collision avoidance with user aircraft on the ground"},
        {&COLLISION_USER_AIR, "", "Be aware, no collision avoidance with user aircraft in the air"},
        {&SUPPRESS_STUB, "Exclude FSLTL-liveries titles ending with _STUB from scan", ""},
        {&LIG_PRIORITIZE, "Liveries in lower lfolders that are already available will be skipped", ""},
        {&ALWAYS_ON_TOP, "TVNK_P3D's window will remain visible", ""},
        {&GUID_CHANGES, "", "Be aware, no more livery updates: you miss correct data for Learn, LittleNavMap, etc.."},
    };
    // Each box is clicked twice, which covers both directions whatever its default is and puts it
    // back as it was. The expected text is picked by the value after the click: COLLISION_USER_GND
    // gives the warning when it has just become false and an empty text when true.
    for (const Case& c : cases) {
        click(*c.box);
        EXPECT_EQ(statusText(), c.box->value() ? c.whenTicked : c.whenUnticked) << c.box->name;
        click(*c.box);
        EXPECT_EQ(statusText(), c.box->value() ? c.whenTicked : c.whenUnticked) << c.box->name;
    }
    // The two clicks in the loop cancelled out, so the window is not topmost here and the third
    // click has to make it so.
    EXPECT_FALSE(platform::headless::topMost());
    click(ALWAYS_ON_TOP);
    EXPECT_TRUE(platform::headless::topMost());
}

TEST_F(Commands, NavLightsToggleIsHandedToTheMainLoop)
{
    click(NAV_LIGHTS_WHILE_PARKED);
    // The click alone leaves the request at 0; it is passed on when gf_serveWindowRequests runs,
    // which the test calls here by hand in place of the main loop.
    EXPECT_EQ(g_navLightsRequest.load(), 0);
    gf_serveWindowRequests();
    EXPECT_EQ(g_navLightsRequest.load(), -1);
}

TEST_F(Commands, CloseRequestsTheExitAndKeepsTheWindow)
{
    platform::headless::pressCloseBox();
    EXPECT_EQ(statusText(), "Close window button clicked, closing TVNK_P3D ...");
    EXPECT_EQ(g_exitReason.load(), static_cast<int>(ExitReason::USER_CLOSED_SIM));
    EXPECT_EQ(m_exitThreads, 1);
    // A repeated press must not start a second exit. The window stays and no quit is requested,
    // because ending the process is left to the final quit message, tested next.
    platform::headless::pressCloseBox();
    EXPECT_EQ(m_exitThreads, 1) << "only the first request acts";
    EXPECT_TRUE(platform::windowExists());
    EXPECT_FALSE(platform::headless::quitRequested());
}

TEST_F(Commands, FinalQuitMessageSavesThePositionAndQuits)
{
    platform::headless::moveWindow(120, 240);
    // Posting just queues the message; pump() delivers it, so the checks have to come after the
    // pump.
    platform::postAppMessage(kMsgFinalQuit);
    platform::headless::pump();
    EXPECT_TRUE(platform::headless::quitRequested());
    EXPECT_EQ(savedValue("MAIN_WINDOW_X"), "120");
    EXPECT_EQ(savedValue("MAIN_WINDOW_Y"), "240");
}

// Adds nothing to Commands; it gives the test below a suite name of its own.
class CommandsFixes : public Commands {};

// Only the user's own close ends the process with 0; any other final exit is a failure.
TEST_F(CommandsFixes, FinalQuitEndsWithTheExitCodeOfItsReason)
{
    struct Case {
        ExitReason reason;
        int code;
    };
    for (const Case& c : {Case{ExitReason::USER_CLOSED_SIM, 0}, Case{ExitReason::SYSTEM_ERROR, 1},
                          Case{ExitReason::SIM_WAS_CLOSED, 1}, Case{ExitReason::RESTART, 1},
                          Case{ExitReason::NOT_YET_SET, 1}}) {
        g_exitReason = static_cast<int>(c.reason);
        // The handler is called directly, not through the queue, so each reason is handled before
        // the next round overwrites it.
        lf_onAppMessage(kMsgFinalQuit);
        EXPECT_TRUE(platform::headless::quitRequested());
        EXPECT_EQ(platform::headless::exitCode(), c.code) << gf_exitReasonName(c.reason);
    }
    // The reason is a global and is put back to 0, so the last case does not reach later tests.
    g_exitReason = 0;
}

TEST_F(Commands, TimeShiftLabelsGreyWhenTheControlsAreDisabled)
{
    lf_enableTimeShiftControls(true);
    EXPECT_TRUE(platform::isEnabled(TIME_SHIFT_DAYS.controlId));
    EXPECT_TRUE(g_mainWindow.timeShiftLabelsActive);
    // Throws away the repaint requests collected so far, so that the list taken below holds those
    // caused by disabling the controls.
    platform::headless::takeInvalidations();
    lf_enableTimeShiftControls(false);
    const auto regions = platform::headless::takeInvalidations();
    EXPECT_NE(std::find(regions.begin(), regions.end(), settingsPanelRect), regions.end())
        << "the grey captions are repainted";
    for (const ParamControl* c : std::initializer_list<const ParamControl*>{
             &TIME_SHIFT_DAYS, &TIME_SHIFT_HOURS, &TIME_SHIFT_MINS, &SIM_TIME, &KEEP_SIM_TIME_PAR}) {
        EXPECT_FALSE(platform::isEnabled(c->controlId)) << c->controlId;
    }
    EXPECT_FALSE(g_mainWindow.timeShiftLabelsActive);
    // Enabling the controls again is not enough to bring the captions back: the flag cleared by
    // the disabling stays false.
    lf_enableTimeShiftControls(true);
    EXPECT_FALSE(g_mainWindow.timeShiftLabelsActive) << "only a restart sets them active again";
}
