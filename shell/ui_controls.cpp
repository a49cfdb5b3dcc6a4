// The settings panel's child controls: their layout and the edit-box show operations.
#include "shell/ui_controls.h"

#include <initializer_list>
#include <vector>

#include <fmt/format.h>

#include "foundation/log.h"
#include "foundation/settings_catalogue.h"
#include "foundation/settings_file.h"
#include "foundation/strings.h"
#include "platform/system/system.h"
#include "shell/ui_display_model.h"

// Builds the settings panel's child controls from one layout table and carries setting values into
// their edit boxes. Creation walks the table and casts each entry according to its kind, so kind
// and setting type must agree. The show functions turn a value into text and pass it through one
// helper that refuses malformed text and repaints the captions. The hooks installed at the end let
// the settings code reach these functions without calling them directly.
PushButton g_unblockButton{"Unblock", 32829, 257};
PushButton g_reReadButton{"Re-read", 32838, 341};
PushButton g_flushStaticButton{"Flush static", 32858, 369};

namespace {

// Decides which cast and which create call an entry gets in lf_createControls.
enum class Kind { Check, Edit, Button };

// Holds no row: a push button, for instance, carries its own, such as 257 for Unblock. The control
// pointer is the common base type, so nothing but kind tells what it really points to.
struct ControlLayout {
    Kind kind;
    ParamControl* control;
    int x;
    int width;  // edit boxes and buttons
};

// Creation order of the settings panel.
const ControlLayout k_layout[kControlCount] = {
    {Kind::Edit, &ALL_INSTALL_PATH, 111, 1200},
    {Kind::Check, &SCAN_LIVERIES, 5, 12},
    {Kind::Check, &LIG_AUTOMATIC, 217, 12},
    {Kind::Check, &LIG_PRIORITIZE, 430, 12},
    {Kind::Check, &SUPPRESS_STUB, 536, 12},
    {Kind::Check, &LOG, 652, 12},
    {Kind::Check, &ALWAYS_ON_TOP, 748, 12},
    {Kind::Check, &SCAN_AIRPORTS, 5, 12},
    {Kind::Check, &AFG_AUTOMATIC, 217, 12},
    {Kind::Check, &NAV_LIGHTS_WHILE_PARKED, 652, 12},
    {Kind::Check, &LEARN_SOFT, 748, 12},
    {Kind::Edit, &MATCHING_DEPTH, 217, 24},
    {Kind::Check, &LIGHT_AIRCRAFT, 323, 12},
    {Kind::Check, &HELICOPTERS, 430, 12},
    {Kind::Check, &HIGH_PERF_AIRCRAFT, 536, 12},
    {Kind::Check, &GUID_CHANGES, 748, 12},
    {Kind::Edit, &LATERAL_RANGE, 217, 34},
    {Kind::Check, &AUTO_RANGE, 323, 12},
    {Kind::Edit, &AUTO_RANGE_ABOVE_HEIGHT, 455, 50},
    {Kind::Edit, &TIME_SHIFT_DAYS, 748, 30},
    {Kind::Check, &COLLISION_USER_GND, 217, 12},
    {Kind::Check, &COLLISION_USER_AIR, 323, 12},
    {Kind::Check, &COLLISION_LIVE_PARKED_GND, 430, 12},
    {Kind::Check, &SIM_TIME, 652, 12},
    {Kind::Edit, &TIME_SHIFT_HOURS, 748, 30},
    {Kind::Edit, &BLOCK_CALLSIGN, 217, 100},
    {Kind::Button, &g_unblockButton, 323, 70},
    {Kind::Check, &KEEP_SIM_TIME_PAR, 652, 12},
    {Kind::Edit, &TIME_SHIFT_MINS, 748, 30},
    {Kind::Edit, &CUSTOM_MAX_PARK, 353, 34},
    {Kind::Edit, &MAX_LIVE, 601, 34},
    {Kind::Edit, &DESTINATION, 217, 50},
    {Kind::Edit, &AIRPORT_RANGE, 353, 34},
    {Kind::Edit, &AIRPORT_HEIGHT, 566, 50},
    {Kind::Check, &STRAIGHT_PBS_ONLY, 652, 12},
    {Kind::Check, &PARK_FAKE, 5, 12},
    {Kind::Check, &WEEK, 71, 12},
    {Kind::Check, &PARK_SOFT, 151, 12},
    {Kind::Edit, &parking_percentage, 323, 34},
    {Kind::Check, &INITIAL_LOAD_ONLY, 430, 12},
    {Kind::Edit, &MAX_FIT_FL, 566, 24},
    {Kind::Check, &RT_PARKTRAFFIC_ONLY, 642, 12},
    {Kind::Button, &g_reReadButton, 758, 90},
    {Kind::Button, &g_flushStaticButton, 758, 90},
};

// The conversion is only a trial and its result is dropped. Text that is not valid UTF-8 is logged
// and the box keeps what it showed, so the exception never reaches the caller.
void lf_showText(std::uint16_t controlId, const std::string& text)
{
    try {
        (void)platform::utf8ToUtf16(text);
    } catch (const platform::ConversionError& e) {
        gf_logLine(e.what());
        return;
    }
    platform::setText(controlId, text);
    gf_invalidate(settingsPanelRect);
}

}  // namespace

void lf_createControls()
{
    for (const ControlLayout& c : k_layout) {
        switch (c.kind) {
        case Kind::Check:
            // The cast is unchecked: an entry marked Check whose setting is not a BoolParam would
            // be undefined behaviour. The same holds for Button and PushButton below.
            static_cast<BoolParam*>(c.control)->createCheckBox(c.x);
            break;
        case Kind::Edit:
            // Needs no cast, because edit boxes of the int, float and string settings are all
            // created through the base type.
            c.control->createEditBox(c.x, c.width);
            break;
        case Kind::Button:
            static_cast<PushButton*>(c.control)->createButton(c.x, c.width);
            break;
        }
    }
}

void gf_showIntParam(const EditIntParam& setting)
{
    lf_showText(setting.controlId, fmt::format("{}", setting.value()));
}

void gf_showFloatParam(const EditFloatParam& setting)
{
    lf_showText(setting.controlId, gf_floatText(setting.value()));
}

// The setting's text goes in unformatted, so this is where the UTF-8 check in lf_showText matters
// most.
void gf_showStringParam(const EditStringParam& setting)
{
    lf_showText(setting.controlId, setting.value());
}

// Changes the box only. The setting keeps its value, which a later show call brings back.
void gf_clearEditBox(std::uint16_t controlId)
{
    platform::setText(controlId, "");
}

void gf_enableControl(const ParamControl& control, bool enabled)
{
    platform::setEnabled(control.controlId, enabled);
}

// Takes its direction from the setting, so it can be called at any time to bring the controls in
// line, and calling it twice does no more than calling it once.
void gf_applyPtOnly()
{
    const bool ptOnly = RT_PARKTRAFFIC_ONLY.value();
    for (const ParamControl* c : std::initializer_list<const ParamControl*>{
             &parking_percentage, &MAX_FIT_FL, &INITIAL_LOAD_ONLY, &PARK_SOFT, &PARK_FAKE, &WEEK}) {
        gf_enableControl(*c, !ptOnly);
    }
    // Only the two edit boxes are blanked; the check boxes keep their ticks. A parking_percentage
    // of 60 stays 60 in the setting while its box is empty, and switching back writes "60" again.
    if (ptOnly) {
        gf_clearEditBox(parking_percentage.controlId);
        gf_clearEditBox(MAX_FIT_FL.controlId);
    } else {
        gf_showIntParam(parking_percentage);
        gf_showFloatParam(MAX_FIT_FL);
    }
    gf_invalidate(settingsPanelRect);
}

void gf_installSettingsHooks()
{
    g_showIntParamHook.set([](const EditIntParam& setting) { gf_showIntParam(setting); });
    g_showStringParamHook.set([](const EditStringParam& setting) { gf_showStringParam(setting); });
    // Hands out pointers into the global g_mainWindow, so values loaded through them land directly
    // in the display model. They stay valid as long as that object exists.
    g_windowPositionParamsHook.set(
        [] { return std::vector<IntParam*>{&g_mainWindow.MAIN_WINDOW_X, &g_mainWindow.MAIN_WINDOW_Y}; });
}
