/*
 * Checks the settings panel on the headless platform: where its controls lie, how they start, and
 * what clicks and the show functions do to them. The k_panel table drives the layout test and the
 * click test; lf_expectedRect turns a row into a rectangle and lf_checkBoxOf leads from a control
 * id to the setting behind it. Tests open the window first, then act through clicks or gf_ calls
 * and read the result from the control, the setting, the saved file or the request counters.
 */
#include <vector>

#include "foundation/settings_catalogue.h"
#include "shell/app_main_loop.h"
#include "shell/ui_controls.h"
#include "shell/ui_display_model.h"
#include "tests/window/window_fixture.h"

namespace {

using platform::Rect;
using platform::headless::ControlKind;

// One row of the panel. The rectangle is not stored but derived from x, rowY and width by
// lf_expectedRect, because the kinds sit differently on their row.
struct Expected {
    std::uint16_t id;
    ControlKind kind;
    int x;
    int rowY;
    int width;
};

constexpr ControlKind C = ControlKind::CheckBox;
constexpr ControlKind E = ControlKind::EditBox;
constexpr ControlKind B = ControlKind::PushButton;

// The settings panel in creation order.
const std::vector<Expected> k_panel = {
    {32788, E, 111, 119, 1200}, {32797, C, 5, 147, 12},    {32798, C, 217, 147, 12},  {32799, C, 430, 147, 12},
    {32801, C, 536, 147, 12},   {32779, C, 652, 147, 12},  {32771, C, 748, 147, 12},  {32802, C, 5, 175, 12},
    {32803, C, 217, 175, 12},   {32778, C, 652, 175, 12},  {32777, C, 748, 175, 12},  {32808, E, 217, 203, 24},
    {32809, C, 323, 203, 12},   {32810, C, 430, 203, 12},  {32811, C, 536, 203, 12},  {32773, C, 748, 203, 12},
    {32818, E, 217, 231, 34},   {32819, C, 323, 231, 12},  {32820, E, 455, 231, 50},  {32859, E, 748, 259, 30},
    {32834, C, 217, 287, 12},   {32833, C, 323, 287, 12},  {32835, C, 430, 287, 12},  {32862, C, 652, 231, 12},
    {32860, E, 748, 231, 30},   {32828, E, 217, 259, 100}, {32829, B, 323, 257, 70},  {32863, C, 652, 287, 12},
    {32861, E, 748, 287, 30},   {32865, E, 353, 315, 34},  {32821, E, 601, 315, 34},  {32840, E, 217, 343, 50},
    {32841, E, 353, 343, 34},   {32842, E, 566, 343, 50},  {32856, C, 652, 315, 12},  {32852, C, 5, 371, 12},
    {32854, C, 71, 371, 12},    {32851, C, 151, 371, 12},  {32848, E, 323, 371, 34},  {32850, C, 430, 371, 12},
    {32855, E, 566, 371, 24},   {32857, C, 642, 371, 12},  {32838, B, 758, 341, 90},  {32858, B, 758, 369, 90},
};

// Check boxes are a fixed 12 by 12 square set 2 below the row, whatever width says: {32797, C, 5,
// 147, 12} gives {5, 149, 17, 161}. Edit boxes are 16 high and push buttons 20, both starting at
// rowY: {32829, B, 323, 257, 70} gives {323, 257, 393, 277}.
Rect lf_expectedRect(const Expected& e)
{
    switch (e.kind) {
    case ControlKind::CheckBox:
        return {e.x, e.rowY + 2, e.x + 12, e.rowY + 14};
    case ControlKind::EditBox:
        return {e.x, e.rowY, e.x + e.width, e.rowY + 16};
    case ControlKind::PushButton:
        return {e.x, e.rowY, e.x + e.width, e.rowY + 20};
    }
    return {};
}

// Linear search by controlId. Callers dereference the result unchecked, so a check box added to
// k_panel needs its setting added to this list too, or the tests crash on the nullptr.
BoolParam* lf_checkBoxOf(std::uint16_t id)
{
    for (BoolParam* p : {&SIM_TIME, &KEEP_SIM_TIME_PAR, &RT_PARKTRAFFIC_ONLY, &AFG_AUTOMATIC, &COLLISION_USER_AIR,
                         &COLLISION_USER_GND, &COLLISION_LIVE_PARKED_GND, &SUPPRESS_STUB, &LOG, &ALWAYS_ON_TOP,
                         &SCAN_LIVERIES, &LIG_AUTOMATIC, &LIG_PRIORITIZE, &SCAN_AIRPORTS, &LIGHT_AIRCRAFT,
                         &HELICOPTERS, &HIGH_PERF_AIRCRAFT, &NAV_LIGHTS_WHILE_PARKED, &AUTO_RANGE, &LEARN_SOFT,
                         &STRAIGHT_PBS_ONLY, &PARK_SOFT, &PARK_FAKE, &WEEK, &INITIAL_LOAD_ONLY, &GUID_CHANGES}) {
        if (p->controlId == id) {
            return p;
        }
    }
    return nullptr;
}

}  // namespace

using Controls = WindowTest;

TEST_F(Controls, AllFortyFourAtTheirRectanglesWithTheirInitialStates)
{
    openWindow();
    std::vector<std::uint16_t> expectedIds;
    for (const Expected& e : k_panel) {
        expectedIds.push_back(e.id);
    }
    // Compares the order as well as the ids, so k_panel must be kept in creation order. A mismatch
    // ends the test here, before the checks by row.
    ASSERT_EQ(platform::headless::controlIds(), expectedIds);
    for (const Expected& e : k_panel) {
        const auto c = platform::headless::control(e.id);
        // Must be an ASSERT, since c is dereferenced in the lines that follow.
        ASSERT_TRUE(c) << e.id;
        EXPECT_EQ(c->kind, e.kind) << e.id;
        EXPECT_EQ(c->rect, lf_expectedRect(e)) << e.id;
        // Check boxes start enabled; edit boxes and push buttons start disabled, which is why
        // later tests enable them before clicking.
        EXPECT_EQ(c->enabled, e.kind == ControlKind::CheckBox) << e.id;
        EXPECT_EQ(c->text, "") << e.id;
        if (e.kind == ControlKind::CheckBox) {
            // Compared with the default, not with value(), so a setting that was changed before
            // the window opened would show up here.
            EXPECT_EQ(c->checked, lf_checkBoxOf(e.id)->defaultValue) << e.id;
        }
    }
    EXPECT_EQ(platform::headless::control(32829)->caption, "Unblock");
    EXPECT_EQ(platform::headless::control(32838)->caption, "Re-read");
    EXPECT_EQ(platform::headless::control(32858)->caption, "Flush static");
    EXPECT_FALSE(platform::controlExists(MAX_FIT.controlId)) << "MAX_FIT is edited through MAX_FIT_FL";
}

TEST_F(Controls, CheckBoxesToggleOncePerClickAndSaveAtOnce)
{
    openWindow();
    // Boxes whose effects reach beyond the window are clicked in their own tests.
    const std::vector<std::uint16_t> skipped = {SIM_TIME.controlId, SCAN_LIVERIES.controlId,
                                                SCAN_AIRPORTS.controlId, AUTO_RANGE.controlId};
    for (const Expected& e : k_panel) {
        if (e.kind != ControlKind::CheckBox ||
            std::find(skipped.begin(), skipped.end(), e.id) != skipped.end()) {
            continue;
        }
        BoolParam& setting = *lf_checkBoxOf(e.id);
        // The starting state is read rather than assumed, so the loop works for settings that
        // default to on and to off.
        const bool before = setting.value();
        ASSERT_TRUE(platform::headless::click(e.id)) << setting.name;
        EXPECT_EQ(platform::isChecked(e.id), !before) << setting.name;
        EXPECT_EQ(setting.value(), !before) << setting.name;
        // Read straight after the click with no other call between, which proves that the click
        // itself saves.
        EXPECT_EQ(savedValue(setting.name), !before ? "true" : "false") << setting.name;
        // The second click proves a real toggle, not a one-way set, and puts the setting back to
        // where it was.
        ASSERT_TRUE(platform::headless::click(e.id));
        EXPECT_EQ(setting.value(), before) << setting.name;
        EXPECT_EQ(savedValue(setting.name), before ? "true" : "false") << setting.name;
    }
}

TEST_F(Controls, ShowOperationsFormatTheValue)
{
    openWindow();
    MAX_LIVE.setValue(-1);
    gf_showIntParam(MAX_LIVE);
    EXPECT_EQ(platform::getText(MAX_LIVE.controlId, 100), "-1");
    // Whole values are shown without a decimal part, 24.0 as "24", while 23.5 keeps its digit.
    MAX_FIT_FL.setValue(24.0F);
    gf_showFloatParam(MAX_FIT_FL);
    EXPECT_EQ(platform::getText(MAX_FIT_FL.controlId, 100), "24");
    MAX_FIT_FL.setValue(23.5F);
    gf_showFloatParam(MAX_FIT_FL);
    EXPECT_EQ(platform::getText(MAX_FIT_FL.controlId, 100), "23.5");
    DESTINATION.setValue("EHAM");
    // Drops the regions gathered so far, so that the comparison below sees just the one caused by
    // showing DESTINATION.
    platform::headless::takeInvalidations();
    gf_showStringParam(DESTINATION);
    EXPECT_EQ(platform::getText(DESTINATION.controlId, 100), "EHAM");
    EXPECT_EQ(platform::headless::takeInvalidations(), std::vector<Rect>{settingsPanelRect});

    // Clearing a disabled box empties it and leaves it disabled.
    gf_clearEditBox(MAX_LIVE.controlId);
    EXPECT_EQ(platform::getText(MAX_LIVE.controlId, 100), "");
    EXPECT_FALSE(platform::isEnabled(MAX_LIVE.controlId));

    // Text that is not UTF-8 leaves the box as it was, with a log line.
    DESTINATION.setValue("bad\xff");
    gf_showStringParam(DESTINATION);
    EXPECT_EQ(platform::getText(DESTINATION.controlId, 100), "EHAM");
}

TEST_F(Controls, PushButtonsRaiseTheirRequestsAndStayDisabledUntilServed)
{
    openWindow();
    gf_enableControl(g_reReadButton, true);
    // Enabled beforehand so that finding it disabled after the click shows the click's own effect.
    gf_enableControl(DESTINATION, true);
    ASSERT_TRUE(platform::headless::click(g_reReadButton.controlId));
    EXPECT_EQ(g_reReadRequest.load(), 1);
    EXPECT_FALSE(platform::isEnabled(g_reReadButton.controlId));
    EXPECT_FALSE(platform::isEnabled(DESTINATION.controlId));
    // A click on a disabled control reports false, so a second request cannot be raised this way.
    EXPECT_FALSE(platform::headless::click(g_reReadButton.controlId)) << "disabled until served";

    gf_enableControl(g_flushStaticButton, true);
    ASSERT_TRUE(platform::headless::click(g_flushStaticButton.controlId));
    EXPECT_EQ(g_flushStaticRequest.load(), 1);
    EXPECT_FALSE(platform::isEnabled(g_flushStaticButton.controlId));
    EXPECT_EQ(statusText(), "All static parked aircraft will be removed ...");

    // Unblock with nothing blocked: only the status.
    gf_enableControl(g_unblockButton, true);
    ASSERT_TRUE(platform::headless::click(g_unblockButton.controlId));
    EXPECT_EQ(statusText(), "Nothing to block or unblock...");
    EXPECT_EQ(g_blockCallsignChanged.load(), 0);
    // With nothing to unblock the button stays enabled, and the next click relies on that.
    EXPECT_TRUE(platform::isEnabled(g_unblockButton.controlId));

    // Unblock with a blocked callsign: cleared, saved, the button disabled, the main loop told.
    BLOCK_CALLSIGN.setValue("KLM123");
    ASSERT_TRUE(platform::headless::click(g_unblockButton.controlId));
    EXPECT_EQ(BLOCK_CALLSIGN.value(), "");
    // An empty saved value, not a missing one: the key is still written, with nothing after it.
    EXPECT_EQ(savedValue("BLOCK_CALLSIGN"), "");
    EXPECT_FALSE(platform::isEnabled(g_unblockButton.controlId));
    EXPECT_EQ(statusText(), "no more blocking of live aircraft \"KLM123\"");
    EXPECT_TRUE(logHasLine("no more blocking of live aircraft \"KLM123\""));
    EXPECT_EQ(g_blockCallsignChanged.load(), 1);
}
