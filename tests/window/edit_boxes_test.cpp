/*
 * Checks what happens when text is entered in the settings panel's edit boxes: parsing, limits,
 * saving, the status or log message, and the requests handed to the main loop. Tests type through
 * enter() and then compare the setting, the box, the saved file and the shared counters, since
 * these can differ on purpose, as when an emptied destination is not saved. Some tests first set
 * g_apfLoaded or fill g_airports, because the outcome depends on that state. Several build on the
 * value left by the previous entry, so the order of entries matters.
 */
#include <fstream>

#include "foundation/settings_catalogue.h"
#include "parking/parking.h"
#include "realtraffic/query_box.h"
#include "realtraffic/rt_client.h"
#include "refdata/airports.h"
#include "shell/app_exit.h"
#include "shell/app_main_loop.h"
#include "shell/ui_commands.h"
#include "shell/ui_controls.h"
#include "shell/ui_display_model.h"
#include "shell/ui_edit_boxes.h"
#include "shell/ui_status_lines.h"
#include "tests/window/window_fixture.h"

namespace {

// Opens the window after the base set-up, so the tests here can type at once.
class EditBoxes : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        openWindow();
    }
    std::string boxText(const ParamControl& c) const { return platform::getText(c.controlId, 2047); }
};

}  // namespace

// The cases form a chain in which each starts from the value the one before left: "abc" is refused
// and keeps the 12 from " 12abc". An empty box goes back to 40, the value in force at the start,
// and 120 and 1 are pulled to the limits 100 and 2.
TEST_F(EditBoxes, WholeNumberIsCheckedClampedAndSaved)
{
    struct Case {
        const char* typed;
        int value;
        const char* status;
        // Whether the status text also reaches the log: here a refusal and an unchanged value do,
        // an accepted new value does not.
        bool logged;
    };
    const Case cases[] = {
        {"40", 40, "Same LATERAL_RANGE value 40, no changes made", true},
        {"120", 100, "The new LATERAL_RANGE is 100", false},
        {" 12abc", 12, "The new LATERAL_RANGE is 12", false},
        {"abc", 12, "invalid input: abc", true},
        {"", 40, "The new LATERAL_RANGE is 40", false},
        {"1", 2, "The new LATERAL_RANGE is 2", false},
    };
    for (const Case& c : cases) {
        enter(LATERAL_RANGE.controlId, c.typed);
        EXPECT_EQ(LATERAL_RANGE.value(), c.value) << c.typed;
        EXPECT_EQ(statusText(), c.status) << c.typed;
        EXPECT_EQ(logHasLine(c.status), c.logged) << c.typed;
        EXPECT_EQ(boxText(LATERAL_RANGE), std::to_string(c.value)) << "the box shows the value in force";
        // The range used for traffic must match the setting after a refusal too, not just after a
        // change.
        EXPECT_EQ(g_trafficRangeNm.load(), c.value) << c.typed;
    }
    EXPECT_EQ(savedValue("LATERAL_RANGE"), "2");

    // Made of digits but too large for a 32-bit int, so it ends in the exception path instead of
    // the "invalid input" one. Setting and box both stay at 2.
    enter(LATERAL_RANGE.controlId, "99999999999");
    EXPECT_EQ(LATERAL_RANGE.value(), 2);
    EXPECT_NE(logText().find("===> procesTbInt exception"), std::string::npos);
    EXPECT_EQ(boxText(LATERAL_RANGE), "2");
}

TEST_F(EditBoxes, MatchingDepthRaisedIsReported)
{
    // Going from 2 to 1 lowers the depth and must not count; going from 1 to 3 raises it and
    // counts once.
    MATCHING_DEPTH.setValue(2);
    enter(MATCHING_DEPTH.controlId, "1");
    EXPECT_EQ(g_depthRaised.load(), 0);
    enter(MATCHING_DEPTH.controlId, "3");
    EXPECT_EQ(g_depthRaised.load(), 1);
    EXPECT_EQ(savedValue("MATCHING_DEPTH"), "3");
}

TEST_F(EditBoxes, EmptiedParkingPercentageIsZeroUnsavedAndChangesTheParking)
{
    // Marks a park airport as loaded, the state in which a changed percentage is expected to
    // request a renewal.
    g_apfLoaded = 1;
    enter(parking_percentage.controlId, "");
    EXPECT_EQ(parking_percentage.value(), 0);
    // nullopt means that no value was saved at all, unlike an empty string, which is a saved empty
    // value.
    EXPECT_EQ(savedValue("parking_percentage"), std::nullopt);
    EXPECT_EQ(g_renewalRequest.load(), 1);
}

TEST_F(EditBoxes, MaxLiveAwayFromAParkAirportIsRemembered)
{
    enter(MAX_LIVE.controlId, "50");
    EXPECT_EQ(MAX_LIVE.value(), 50);
    EXPECT_EQ(g_savedMaxLive.load(), 50);
    EXPECT_EQ(savedValue("MAX_LIVE"), "50");
}

TEST_F(EditBoxes, TimeShiftIsLimitedToFourWeeks)
{
    // 28 days are 28 * 24 * 60 = 40320 minutes, exactly the limit, and are accepted. Adding 5
    // hours would make 40620, so the shift is cut back to 40320 and the hours box returns to 0.
    enter(TIME_SHIFT_DAYS.controlId, "28");
    EXPECT_EQ(statusText(), "Time shifted 40320 minutes");
    enter(TIME_SHIFT_HOURS.controlId, "5");
    EXPECT_TRUE(logHasLine("Time shifting is limited to 4 weeks"));
    EXPECT_EQ(boxText(TIME_SHIFT_DAYS), "28");
    EXPECT_EQ(boxText(TIME_SHIFT_HOURS), "0");
    EXPECT_EQ(boxText(TIME_SHIFT_MINS), "0");
    EXPECT_EQ(statusText(), "Time shifted 40320 minutes");
    // Both clients must get the same offset in minutes, or weather and traffic would come from
    // different times.
    EXPECT_EQ(g_rtTrafficClient.toffset.load(), 40320);
    EXPECT_EQ(g_rtWeatherClient.toffset.load(), 40320);
    EXPECT_EQ(savedValue("TIME_SHIFT_DAYS"), "28");
    EXPECT_EQ(savedValue("TIME_SHIFT_HOURS"), "0");
    EXPECT_TRUE(g_timeShiftActive);
    EXPECT_EQ(g_timeShiftReplaceRequest.load(), 1) << "the main loop replaces the traffic";
}

TEST_F(EditBoxes, TimeShiftTexts)
{
    lf_setTimeShift(1, false);
    EXPECT_EQ(statusText(), "Time shifted 1 minute");
    EXPECT_EQ(boxText(TIME_SHIFT_MINS), "1");

    // Cleared so that the zero checked after the quiet call is not left over from the first one.
    g_timeShiftReplaceRequest = 0;
    // 90 minutes are split over the boxes as 1 hour and 30 minutes.
    lf_setTimeShift(90, true);
    EXPECT_EQ(boxText(TIME_SHIFT_HOURS), "1");
    EXPECT_EQ(boxText(TIME_SHIFT_MINS), "30");
    EXPECT_EQ(g_timeShiftReplaceRequest.load(), 0) << "quiet keeps the traffic";

    // No shift at all empties the boxes, whereas a zero part of an active shift is shown as "0".
    lf_setTimeShift(0, true);
    EXPECT_EQ(statusText(), "Time shift = 0");
    EXPECT_TRUE(logHasLine("Time shift = 0"));
    EXPECT_EQ(boxText(TIME_SHIFT_DAYS), "");
    EXPECT_EQ(boxText(TIME_SHIFT_MINS), "");
    EXPECT_FALSE(g_timeShiftActive);
    EXPECT_EQ(g_timeShiftReplaceRequest.load(), 0);

    // The same zero shift, but not quiet, does raise the replace request.
    lf_setTimeShift(0, false);
    EXPECT_EQ(g_timeShiftReplaceRequest.load(), 1);
    // Serving takes the replace request back to 0 and turns it into a renewal request.
    gf_serveWindowRequests();
    EXPECT_EQ(g_timeShiftReplaceRequest.load(), 0);
    EXPECT_EQ(g_renewalRequest.load(), 1);
}

TEST_F(EditBoxes, DecimalLandsOnAHalfHour)
{
    // Without this the decimal box is not processed, as
    // DecimalWithoutParkAirportFileOnlyClearsTheStatus shows.
    g_apfLoaded = 1;
    struct Case {
        const char* typed;
        int maxFit;
        const char* shown;
    };
    // MAX_FIT counts half hours from 0.5, so it is twice the decimal minus one: 3.2 lands on 3.0
    // and gives 5, 3.3 lands on 3.5 and gives 6. Values are held between 0.5 (0) and 24 (47), and
    // an empty box gives 24.
    for (const Case& c : {Case{"3.2", 5, "3"}, Case{"3.3", 6, "3.5"}, Case{"30", 47, "24"}, Case{"0.1", 0, "0.5"},
                          Case{"", 47, "24"}}) {
        enter(MAX_FIT_FL.controlId, c.typed);
        EXPECT_EQ(MAX_FIT.value(), c.maxFit) << c.typed;
        // What is saved is the whole number under MAX_FIT, not the decimal.
        EXPECT_EQ(savedValue("MAX_FIT"), std::to_string(c.maxFit)) << c.typed;
        EXPECT_EQ(boxText(MAX_FIT_FL), c.shown) << c.typed;
    }
    platform::setText(MAX_FIT_FL.controlId, "3.2");
    EXPECT_TRUE(procesTbFloat(MAX_FIT_FL));
    // The status line writes one decimal, "3.0", where the box shows "3".
    EXPECT_EQ(statusText(), "The new MAX_FIT_FL is 3.0");
}

TEST_F(EditBoxes, DecimalRefusesTextNaNAndInfinity)
{
    g_apfLoaded = 1;
    // The standard float parsers accept "nan", "inf" and "-infinity", so refusing these takes more
    // than a failed parse.
    for (const char* typed : {"abc", "nan", "inf", "-infinity"}) {
        // Each round starts with an empty status, so the check below shows that a refusal is
        // reported in the log and not on the status line.
        gf_clearStatus();
        enter(MAX_FIT_FL.controlId, typed);
        EXPECT_EQ(MAX_FIT.value(), 47) << typed;
        EXPECT_FLOAT_EQ(MAX_FIT_FL.value(), 24.0F) << typed;
        EXPECT_EQ(boxText(MAX_FIT_FL), "24") << typed;
        EXPECT_EQ(statusText(), "") << typed;
        EXPECT_NE(logText().find(std::string(", h=") + typed + " "), std::string::npos) << typed;
    }
}

TEST_F(EditBoxes, DecimalWithoutParkAirportFileOnlyClearsTheStatus)
{
    // An old text is needed to see that the entry clears it.
    gf_setStatus("old", false);
    enter(MAX_FIT_FL.controlId, "3.2");
    EXPECT_EQ(statusText(), "");
    EXPECT_EQ(MAX_FIT.value(), 47);
    EXPECT_EQ(boxText(MAX_FIT_FL), "3.2") << "the typed text stays";
}

TEST_F(EditBoxes, BlockCallsign)
{
    // The message quotes the text as typed, in lower case, and the box is emptied because no
    // callsign is set.
    enter(BLOCK_CALLSIGN.controlId, "ab");
    EXPECT_EQ(statusText(), "callsign \"ab\" is not valid");
    EXPECT_EQ(boxText(BLOCK_CALLSIGN), "");

    // Blanks around the callsign are removed and letters raised to upper case before it is stored,
    // saved and shown.
    enter(BLOCK_CALLSIGN.controlId, " klm12 ");
    EXPECT_EQ(BLOCK_CALLSIGN.value(), "KLM12");
    EXPECT_EQ(savedValue("BLOCK_CALLSIGN"), "KLM12");
    EXPECT_EQ(boxText(BLOCK_CALLSIGN), "KLM12");
    EXPECT_TRUE(platform::isEnabled(g_unblockButton.controlId));
    EXPECT_TRUE(logHasLine("live aircraft with callsign \"KLM12\" will be blocked"));
    EXPECT_EQ(g_blockCallsignChanged.load(), 1);

    // The comparison is made after raising to upper case, so "klm12" counts as the same callsign.
    enter(BLOCK_CALLSIGN.controlId, "klm12");
    EXPECT_EQ(statusText(), "callsign \"KLM12\" was already set ...");

    // Reset so that the final count belongs to the clearing alone.
    g_blockCallsignChanged = 0;
    enter(BLOCK_CALLSIGN.controlId, "");
    EXPECT_EQ(BLOCK_CALLSIGN.value(), "");
    EXPECT_EQ(savedValue("BLOCK_CALLSIGN"), "");
    EXPECT_FALSE(platform::isEnabled(g_unblockButton.controlId));
    EXPECT_EQ(g_blockCallsignChanged.load(), 1);
}

TEST_F(EditBoxes, Destination)
{
    // A table with one airport makes "EHAM" known and "ZZZZ" unknown, whatever was loaded earlier.
    g_airports.clear();
    Airport eham;
    eham.code = "EHAM";
    eham.lat = 52.3;
    eham.lon = 4.76;
    g_airports.push_back(eham);

    // Three letters fail on form; four letters pass that check, are raised to upper case and then
    // fail the lookup, with a different message.
    enter(DESTINATION.controlId, "EHA");
    EXPECT_EQ(statusText(), "destination \"EHA\" is not valid");
    enter(DESTINATION.controlId, "zzzz");
    EXPECT_EQ(statusText(), "destination \"ZZZZ\" is unknown ...");
    EXPECT_EQ(boxText(DESTINATION), "");

    // Enabled first so that the disabling by a new destination can be seen.
    gf_enableControl(g_reReadButton, true);
    enter(DESTINATION.controlId, "eham");
    EXPECT_EQ(DESTINATION.value(), "EHAM");
    EXPECT_EQ(savedValue("DESTINATION"), "EHAM");
    EXPECT_EQ(statusText(), "New destination: EHAM");
    EXPECT_FALSE(platform::isEnabled(g_reReadButton.controlId));
    ParkAirport front;
    ASSERT_TRUE(gf_frontParkAirport(front));
    EXPECT_EQ(front.icao, "EHAM");

    enter(DESTINATION.controlId, "");
    EXPECT_EQ(DESTINATION.value(), "");
    EXPECT_EQ(savedValue("DESTINATION"), "EHAM") << "emptied in memory only";
    EXPECT_TRUE(platform::isEnabled(g_reReadButton.controlId));
    EXPECT_EQ(statusText(), "destination set to empty");
    g_airports.clear();
}

TEST_F(EditBoxes, InstallPath)
{
    // A showing error suppresses new statuses, so the entry has to clear it before its own message
    // can appear.
    gf_setError("an old error");
    const std::string missing = (folder() / "no such folder").string();
    enter(ALL_INSTALL_PATH.controlId, missing);
    EXPECT_EQ(errorText(), "");
    EXPECT_EQ(statusText(), "This install path does not exist: " + missing);
    EXPECT_EQ(boxText(ALL_INSTALL_PATH), missing) << "stays as typed";
    EXPECT_EQ(m_exitThreads, 0);

    // A path the file system cannot even look at (a name too long) is reported, not acted on.
    const std::string unreadable = "/" + std::string(300, 'a');
    enter(ALL_INSTALL_PATH.controlId, unreadable);
    // rfind with position 0 tests for a prefix, leaving the text after the path unchecked.
    EXPECT_EQ(statusText().rfind("This install path cannot be checked: " + unreadable, 0), 0U) << statusText();
    EXPECT_EQ(SIM_INSTALL_PATH.value(), "");
    EXPECT_EQ(m_exitThreads, 0);

    // The text is typed in the ALL_INSTALL_PATH box but stored and saved as SIM_INSTALL_PATH.
    enter(ALL_INSTALL_PATH.controlId, folder().string());
    EXPECT_EQ(SIM_INSTALL_PATH.value(), folder().string());
    EXPECT_EQ(savedValue("SIM_INSTALL_PATH"), folder().string());
    EXPECT_EQ(statusText(), "Install path exists, TVNK_P3D will restart");
    EXPECT_EQ(g_exitReason.load(), static_cast<int>(ExitReason::RESTART_IPP));
    EXPECT_EQ(m_exitThreads, 1);

    // The accepted path has started an exit; the flag is taken back so that the next entry is not
    // made during one.
    g_exiting = 0;
    // Blanks alone count as empty and clear both the setting and its saved value.
    enter(ALL_INSTALL_PATH.controlId, "  ");
    EXPECT_EQ(SIM_INSTALL_PATH.value(), "");
    EXPECT_EQ(savedValue("SIM_INSTALL_PATH"), "");
}
