// Enter in the edit boxes of the settings panel, and the time shift.
#include "shell/ui_edit_boxes.h"

#include <cmath>
#include <filesystem>
#include <stdexcept>

#include <fmt/format.h>

#include "foundation/log.h"
#include "foundation/settings_catalogue.h"
#include "foundation/settings_file.h"
#include "foundation/strings.h"
#include "parking/parking.h"
#include "platform/system/system.h"
#include "realtraffic/query_box.h"
#include "realtraffic/rt_client.h"
#include "refdata/airports.h"
#include "shell/app_exit.h"
#include "shell/app_main_loop.h"
#include "shell/ui_commands.h"
#include "shell/ui_controls.h"
#include "shell/ui_status_lines.h"
#include "traffic/traffic.h"


namespace {

// Longest text read from a number box, and from a text box (UTF-16 units).
constexpr std::size_t k_numberBoxChars = 510;
constexpr std::size_t k_textBoxChars = 2047;

// Not saved on Enter: per airport, or saved by the time shift.
bool lf_savedOnEnter(const EditIntParam& setting)
{
    return &setting != &parking_percentage && &setting != &TIME_SHIFT_DAYS && &setting != &TIME_SHIFT_HOURS &&
           &setting != &TIME_SHIFT_MINS;
}

// Changes a to z only, independent of the locale, so the bytes of accented UTF-8 letters pass
// through untouched: "klm12" becomes "KLM12".
std::string lf_upperAscii(std::string text)
{
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return text;
}

// Runs after the new value is stored. Boxes without a branch here, such as AIRPORT_RANGE, need no
// follow-up beyond the stored value.
void lf_afterIntChange(EditIntParam& setting, int oldValue)
{
    const int value = setting.value();
    if (&setting == &LATERAL_RANGE) {
        g_apfSettingsChanged = true;
        gf_setTrafficRange(value);
    } else if (&setting == &MATCHING_DEPTH) {
        // Only a greater depth raises the request; a lower one takes effect without it.
        if (value > oldValue) {
            g_depthRaised.exchange(1);
        }
    } else if (&setting == &TIME_SHIFT_DAYS || &setting == &TIME_SHIFT_HOURS || &setting == &TIME_SHIFT_MINS) {
        // The three boxes form one shift, so a change in one of them recomputes the total: 1 day,
        // 2 hours and 30 minutes give 1440 + 120 + 30 = 1590 minutes.
        lf_setTimeShift(TIME_SHIFT_DAYS.value() * 1440 + TIME_SHIFT_HOURS.value() * 60 + TIME_SHIFT_MINS.value(),
                        false);
    } else if (&setting == &CUSTOM_MAX_PARK || &setting == &parking_percentage) {
        lf_onParkingSettingChanged();
    } else if (&setting == &MAX_LIVE) {
        // Before loading is done the number goes to g_savedMaxLive instead of marking a change.
        // The limit is applied in both cases.
        if (g_apfLoaded.load() != 0) {
            g_apfSettingsChanged = true;
        } else {
            g_savedMaxLive = value;
        }
        gf_applyMaxLive();
    }
}

EditIntParam* const k_intBoxes[] = {
    &MATCHING_DEPTH,  &LATERAL_RANGE, &AUTO_RANGE_ABOVE_HEIGHT, &TIME_SHIFT_DAYS, &TIME_SHIFT_HOURS,   &TIME_SHIFT_MINS,
    &CUSTOM_MAX_PARK, &MAX_LIVE,      &AIRPORT_RANGE,           &AIRPORT_HEIGHT,  &parking_percentage,
};

}  // namespace

// Returns true when a value was stored, which is the caller's sign to run lf_afterIntChange. An
// empty box means the default, except for parking_percentage, where it means 0. The box is
// rewritten at the end on every path, so refused text gives way to the stored value.
bool procesTbInt(EditIntParam& setting)
{
    bool changed = false;
    const std::string typed = platform::getText(setting.controlId, k_numberBoxChars);
    try {
        const int oldValue = setting.value();
        if (typed.empty()) {
            if (&setting == &parking_percentage) {
                setting.setValue(0);
            } else {
                setting.setClamped(setting.defaultValue);
                gf_saveIntParam(setting);
            }
            changed = true;
        } else {
            // std::stoi skips leading blanks and stops at the first character that is no digit, so
            // "25 nm" reads as 25. Text that does not start with a number throws invalid_argument.
            const int number = std::stoi(typed);
            if (number == oldValue) {
                gf_setStatus(fmt::format("Same {} value {}, no changes made", setting.name, number), true);
            } else {
                // Clamping can store something other than what was typed, so the status line below
                // prints the stored value. With an upper limit of 100 already set, typing 150 ends
                // at 100 again and still counts as a change.
                setting.setClamped(number);
                if (lf_savedOnEnter(setting)) {
                    gf_saveIntParam(setting);
                }
                changed = true;
            }
        }
        if (changed) {
            gf_setStatus(fmt::format("The new {} is {}", setting.name, setting.value()), false);
        }
    } catch (const std::invalid_argument&) {
        gf_setStatus(fmt::format("invalid input: {}", typed), true);
    } catch (const std::exception& e) {
        gf_logWarning(fmt::format("procesTbInt exception {}, h={} ", e.what(), typed));
    }
    gf_showIntParam(setting);
    return changed;
}

// The hours are kept in steps of a half and saved through the integer MAX_FIT, from which the
// float is recomputed. An empty box puts both back to their defaults.
bool procesTbFloat(EditFloatParam& setting)
{
    bool changed = false;
    const std::string typed = platform::getText(setting.controlId, k_numberBoxChars);
    try {
        if (typed.empty()) {
            setting.setClamped(setting.defaultValue);
            MAX_FIT.setClamped(MAX_FIT.defaultValue);
            gf_saveIntParam(MAX_FIT);
            changed = true;
        } else {
            const float number = std::stof(typed);
            // Not-a-number and infinity are refused like any other text that is no number.
            if (!std::isfinite(number)) {
                throw std::invalid_argument("stof argument is not a finite number");
            }
            // Compared before rounding: with 2.5 stored, typing 2.4 is not the same value, is
            // rounded to 2.5 again and counts as a change.
            if (number == setting.value()) {
                gf_setStatus(fmt::format("Same {} value {}, no changes made", setting.name, number), true);
            } else {
                const float hours = setting.clamped(number);
                // MAX_FIT is the number of half hours less one. Within the limits, 2.3 hours give
                // 4.6, rounded to 5, so MAX_FIT is 4 and the value shown becomes 4 * 0.5 + 0.5 =
                // 2.5.
                MAX_FIT.setClamped(static_cast<int>(std::lround(2.0F * hours)) - 1);
                gf_saveIntParam(MAX_FIT);
                setting.setClamped(static_cast<float>(MAX_FIT.value()) * 0.5F + 0.5F);
                changed = true;
            }
        }
        if (changed) {
            gf_setStatus(fmt::format("The new {} is {:.1F}", setting.name, setting.value()), false);
        }
    } catch (const std::exception& e) {
        gf_logLine(fmt::format("procesTbFloat exception {}, h={} ", e.what(), typed));
    }
    gf_showFloatParam(setting);
    return changed;
}

std::string lf_readEditText(platform::ControlId id)
{
    return gf_trim(platform::getText(id, k_textBoxChars));
}

// A refused or repeated callsign leaves the setting alone and puts the stored text back in the
// box. The length is counted in UTF-8 bytes after trimming, 4 to 8 being accepted.
void lf_onBlockCallsignEnter()
{
    gf_clearStatus();
    std::string text = lf_readEditText(BLOCK_CALLSIGN.controlId);
    if (text.empty()) {
        // Emptying the box works like the Unblock button. If nothing was blocked, no request goes
        // out.
        if (!BLOCK_CALLSIGN.empty()) {
            lf_unblockCallsign();
        }
        return;
    }
    if (text.size() < 4 || text.size() > 8) {
        gf_setStatus(fmt::format("callsign \"{}\" is not valid", text), true);
        gf_showStringParam(BLOCK_CALLSIGN);
        return;
    }
    // Done before the comparison, so the same callsign in small letters counts as already set.
    text = lf_upperAscii(std::move(text));
    if (text == BLOCK_CALLSIGN.value()) {
        gf_setStatus(fmt::format("callsign \"{}\" was already set ...", text), true);
        gf_showStringParam(BLOCK_CALLSIGN);
        return;
    }
    BLOCK_CALLSIGN.setValue(text);
    gf_saveStringParam(BLOCK_CALLSIGN);
    gf_showStringParam(BLOCK_CALLSIGN);
    gf_enableControl(g_unblockButton, true);
    gf_setStatus(fmt::format("live aircraft with callsign \"{}\" will be blocked", text), true);
    // Raised after the callsign is stored, so whoever takes the request reads the new one.
    g_blockCallsignChanged.exchange(1);
}

// Takes an empty text or a four-character code that gf_findAirport knows. Any other input leaves
// DESTINATION as it was and restores the box.
void lf_onDestinationEnter()
{
    gf_clearStatus();
    std::string text = lf_readEditText(DESTINATION.controlId);
    if (text.empty()) {
        DESTINATION.setValue("");
        gf_enableControl(g_reReadButton, true);
        gf_setStatus("destination set to empty", true);
        return;
    }
    if (text.size() != 4) {
        gf_setStatus(fmt::format("destination \"{}\" is not valid", text), true);
        gf_showStringParam(DESTINATION);
        return;
    }
    text = lf_upperAscii(std::move(text));
    if (text == DESTINATION.value()) {
        gf_setStatus(fmt::format("destination \"{}\" was already set ...", text), true);
        gf_showStringParam(DESTINATION);
        return;
    }
    // The lookup also supplies the position that the new destination needs, so an unknown code
    // cannot be applied.
    if (const auto airport = gf_findAirport(text)) {
        lf_applyDestination(text, airport->lat, airport->lon);
        return;
    }
    gf_setStatus(fmt::format("destination \"{}\" is unknown ...", text), true);
    gf_showStringParam(DESTINATION);
}

// The setting is stored and shown before gf_newDestination is told. Re-read is disabled here and
// enabled again when the destination is emptied.
void lf_applyDestination(const std::string& code, double latitude, double longitude)
{
    DESTINATION.setValue(code);
    gf_saveStringParam(DESTINATION);
    gf_showStringParam(DESTINATION);
    gf_setStatus(fmt::format("New destination: {}", code), true);
    gf_newDestination(code, latitude, longitude);
    gf_enableControl(g_reReadButton, false);
}

// The text typed in the ALL_INSTALL_PATH box is stored in SIM_INSTALL_PATH. Only a path that was
// found leads to a restart; an empty text just clears the setting.
void lf_applyInstallPath(const std::string& text)
{
    gf_clearError();
    if (text.empty()) {
        if (!SIM_INSTALL_PATH.empty()) {
            gf_setStringParam(SIM_INSTALL_PATH, "");
        }
        return;
    }
    std::error_code error;
    const auto status = std::filesystem::status(std::filesystem::path(text), error);
    // Tested before the error code, because a missing path may set that too and would then be
    // reported as one that cannot be checked.
    if (status.type() == std::filesystem::file_type::not_found) {
        gf_setStatus(fmt::format("This install path does not exist: {}", text), true);
    } else if (error) {
        // The file system could not tell; the path stays as typed.
        gf_setStatus(fmt::format("This install path cannot be checked: {} ({})", text, error.message()), true);
    } else {
        gf_setStringParam(SIM_INSTALL_PATH, text);
        gf_setStatus(fmt::format("Install path exists, {} will restart", "TVNK_P3D"), true);
        gf_requestExit(ExitReason::RESTART_IPP, 3);
    }
}

// Splits, saves and shows the parts: 1590 minutes give 1 day, then (1590 - 1440) / 60 = 2 hours
// and 1590 % 60 = 30 minutes. Typing 90 minutes alone therefore ends as 1 hour and 30 minutes if
// the limits of the box admit 90.
void lf_splitTimeShift(int minutes)
{
    TIME_SHIFT_DAYS.setClamped(minutes / 1440);
    gf_saveIntParam(TIME_SHIFT_DAYS);
    gf_showIntParam(TIME_SHIFT_DAYS);
    // Uses the days as stored, so this line must follow the clamping of TIME_SHIFT_DAYS.
    TIME_SHIFT_HOURS.setClamped((minutes - TIME_SHIFT_DAYS.value() * 1440) / 60);
    gf_saveIntParam(TIME_SHIFT_HOURS);
    gf_showIntParam(TIME_SHIFT_HOURS);
    TIME_SHIFT_MINS.setClamped(minutes % 60);
    gf_saveIntParam(TIME_SHIFT_MINS);
    gf_showIntParam(TIME_SHIFT_MINS);
}

// With quiet set, the shift is stored and given to both clients but no traffic is replaced. A
// shift of zero shows its status line even then.
void lf_setTimeShift(int minutes, bool quiet)
{
    g_timeShiftActive = minutes > 0;
    // Limited before the split and before the clients get the number, so boxes, saved settings and
    // both clients agree.
    if (minutes > kMaxTimeShiftMinutes) {
        gf_logLine("Time shifting is limited to 4 weeks");
        minutes = kMaxTimeShiftMinutes;
    }
    lf_splitTimeShift(minutes);
    g_rtTrafficClient.toffset = minutes;
    g_rtWeatherClient.toffset = minutes;
    if (minutes != 0) {
        if (quiet) {
            return;
        }
        gf_setStatus(fmt::format("Time shifted {} minute{}", minutes, minutes > 1 ? "s" : ""), true);
    } else {
        gf_setStatus("Time shift = 0", true);
        // The split has just written zeros into the three boxes; blanking has to come after it.
        gf_clearEditBox(TIME_SHIFT_DAYS.controlId);
        gf_clearEditBox(TIME_SHIFT_HOURS.controlId);
        gf_clearEditBox(TIME_SHIFT_MINS.controlId);
        if (quiet) {
            return;
        }
    }
    // The act lists belong to the main loop: it replaces the traffic on its next cycle.
    g_timeShiftReplaceRequest.exchange(1);
}

// Called from gf_serveWindowRequests on the main loop. Live aircraft in the simulator are removed
// one by one, those merely requested are withdrawn by callsign, and the statics go altogether
// before a renewal is requested.
void lf_replaceTrafficAfterTimeShift()
{
    std::vector<std::string> requested;
    for (LiveAct& act : g_liveActs) {
        if (act.status == InSim) {
            gf_removeAct(act);
        } else if (act.status == CreationRequested) {
            // These are not in the simulator yet, so their callsigns are collected and withdrawn
            // in one call after the loop.
            requested.push_back(act.identity.callsign);
        }
    }
    gf_withdrawLiveCreations(requested);
    gf_removeAllStatics();
    g_renewalRequest.exchange(1);
}

// True means the id is one of the edit boxes, even when the input was refused or nothing changed.
bool lf_onEditEnter(platform::ControlId id)
{
    for (EditIntParam* box : k_intBoxes) {
        if (box->controlId == id) {
            gf_clearStatus();
            // Read before procesTbInt overwrites it; lf_afterIntChange needs it to see whether the
            // depth went up.
            const int oldValue = box->value();
            if (procesTbInt(*box)) {
                lf_afterIntChange(*box, oldValue);
            }
            return true;
        }
    }
    if (id == MAX_FIT_FL.controlId) {
        gf_clearStatus();
        // While g_apfLoaded is 0 the typed text is not even read, and Enter only clears the status
        // line.
        if (g_apfLoaded.load() != 0 && procesTbFloat(MAX_FIT_FL)) {
            lf_onParkingSettingChanged();
        }
        return true;
    }
    if (id == BLOCK_CALLSIGN.controlId) {
        gf_clearStatus();
        lf_onBlockCallsignEnter();
        return true;
    }
    if (id == DESTINATION.controlId) {
        gf_clearStatus();
        lf_onDestinationEnter();
        return true;
    }
    if (id == ALL_INSTALL_PATH.controlId) {
        gf_clearStatus();
        lf_applyInstallPath(lf_readEditText(ALL_INSTALL_PATH.controlId));
        return true;
    }
    return false;
}
