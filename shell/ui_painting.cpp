// Painting of the main window: panels, lamps, counters, the settings captions and the status line.
#include "shell/ui_painting.h"

#include <fmt/format.h>

#include "foundation/folders.h"
#include "foundation/log.h"
#include "foundation/settings_catalogue.h"
#include "foundation/strings.h"
#include "parking/parking.h"
#include "platform/system/system.h"
#include "refdata/version.h"
#include "scenery/scenery.h"
#include "shell/ui_display_model.h"

namespace {

// Short name for the shared display model. Its hdc is set only while lf_paint runs, and the
// drawing helpers here dereference it without a test, so they may be called only from within
// lf_paint.
MainWindow& w = g_mainWindow;

void lf_fill(const platform::Rect& r, platform::Rgb colour)
{
    w.hdc->fillRect(r, colour);
}

void lf_line(int x1, int y1, int x2, int y2, platform::Rgb pen)
{
    w.hdc->line(x1, y1, x2, y2, pen);
}

platform::Rgb lf_yellowWhen(bool on)
{
    return on ? kYellow : kBlack;
}

// Grey marks a setting left at its default, yellow one that the user has changed.
platform::Rgb lf_yellowUnlessDefault(const IntParam& setting)
{
    return setting.value() == setting.defaultValue ? kGrey : kYellow;
}

// "s" unless the value is 1 or negative.
std::string lf_unitText(std::string_view unit, const IntParam& setting)
{
    return fmt::format("{}{}", unit, gf_pluralS(setting.value()));
}

// Texts the painter reads under the display lock, copied out so drawing holds no lock.
struct TextCopy {
    std::string simText;
    std::string userStandText;
    std::string userTitleText;
    std::string rtLicenseText;
    std::string parkAirportNameText;
    std::string parkPublisherText;
    std::string qfText;
};

// The values fill TextCopy by position. All members are strings, so a different order here or in
// the struct would still compile but show texts in the wrong places.
TextCopy lf_copyTexts()
{
    std::lock_guard lock(g_displayMutex);
    return {w.simText,           w.userStandText,     w.userTitleText, w.g_rtLicenseText,
            w.parkAirportNameText, w.parkPublisherText, w.qfText};
}

}  // namespace

void lf_drawText(int x, int y, const std::string& text, platform::Rgb colour)
{
    // The converted text is thrown away; the call only finds out whether the text can be
    // converted. Text that can't be is logged and left out, and the rest of the painting goes on.
    try {
        (void)platform::utf8ToUtf16(text);
    } catch (const platform::ConversionError& e) {
        gf_logLine(fmt::format("{} conversion exception {}, error code: {}", text, e.what(), e.code()));
        return;
    }
    w.hdc->text(x, y, text, colour);
}

void lf_drawLabel(int x, int y, const std::string& text, bool enabled)
{
    lf_drawText(x, y, text, enabled ? kBlack : kGrey);
}

// Later drawing covers earlier drawing, so the order matters: panel backgrounds first, then the
// dividing lines, then texts and lamps. The canvas is borrowed for this one call and the pointer
// is reset at the end.
void lf_paint(platform::Canvas& canvas)
{
    w.hdc = &canvas;
    lf_fill(titleRect, w.blackBrush);
    lf_fill(infoPanelRect, w.blackBrush);
    lf_fill(settingsPanelRect, w.lightBlueBrush);
    lf_fill(parkingPanelRect, w.blackBrush);
    lf_fill(statusLineRect, w.limeBrush);

    lf_line(0, 28, 880, 28, w.whitePen);
    lf_line(0, 113, 880, 113, w.whitePen);
    lf_line(0, 392, 880, 392, w.whitePen);

    lf_drawText(3, 7, fmt::format("Version {}", g_programVersion.text()), kLime);
    lf_drawText(390, 7, "TVNK_P3D", kLime);
    lf_drawText(632, 7, "live traffic for your simulator", kLime);

    for (const auto& [from, to] : w.separatorLines) {
        lf_line(from.x, from.y, to.x, to.y, w.blackPen);
    }
    lf_line(642, 140, 642, 308, w.blackPen);

    lf_paintInfoPanel();

    // Without the RT lamp neither number is drawn. With it, the pressure needs weather state 1 or
    // 2 and a positive value, and the live count needs traffic state 1 or 2. These are drawn
    // beside the captions that lf_paintInfoPanel puts on the same rows.
    if (w.g_rtLamp) {
        const int weather = w.g_weatherLamp;
        // The width of four keeps the number right-aligned: 998 is drawn with one leading blank,
        // 1013 with none.
        if ((weather == 1 || weather == 2) && w.g_qnhShown > 0) {
            lf_drawText(642, 63, fmt::format("qnh: {:4}", w.g_qnhShown.load()), kLime);
        }
        const int traffic = w.g_trafficLamp;
        if (traffic == 1 || traffic == 2) {
            lf_drawText(642, 91, fmt::format("live: {:3}", w.liveCount.load()), kLime);
        }
    }

    lf_paintLabels();
    lf_paintParkingPanel();

    std::string line;
    bool error = false;
    {
        // Text and error flag are taken under one lock, so the background colour always fits the
        // text. The block ends before drawing starts, which keeps the lock short. An error takes
        // precedence over a status.
        std::lock_guard lock(g_displayMutex);
        error = !w.errorText.empty();
        line = error ? w.errorText : w.statusText;
    }
    // Paints over the lime background from the start of lf_paint, which turns the line red while
    // an error is shown.
    lf_fill(statusLineRect, error ? w.redBrush : w.limeBrush);
    if (!line.empty()) {
        lf_drawText(3, 455, line, kYellow);
    }
    w.hdc = nullptr;
}

// Draws the upper panel from one copy of the texts. The simulator block is red without the
// simulator lamp, yellow with it, and lime once a flight is shown as running and the user's
// aircraft title is known; the simulator text line uses the same colour.
void lf_paintInfoPanel()
{
    const TextCopy t = lf_copyTexts();
    const bool simLamp = w.simLamp;

    platform::Rgb simColour = kRed;
    if (simLamp) {
        simColour = (w.flightRunningShown && !t.userTitleText.empty()) ? kLime : kYellow;
    }
    lf_fill({397, 30, 425, 112}, simColour);
    lf_drawText(398, 63, "Sim", kBlack);

    if (simLamp) {
        std::string simLine = t.simText;
        if (!t.userStandText.empty()) {
            simLine += ", user stand " + t.userStandText;
        }
        lf_drawText(5, 35, simLine, simColour);
        // The title can stay yellow beside a lime lamp, as it also needs the user aircraft's span
        // to be known.
        lf_drawText(5, 63, t.userTitleText, w.userSpanKnown ? simColour : kYellow);
    }

    // A count of zero or less is drawn as dots. For liveries the dots are red, for the two counts
    // after it they are yellow.
    const std::int64_t liveries = w.liveryCount;
    if (liveries > 0) {
        lf_drawText(5, 91, fmt::format("# liveries: {}", liveries), kLime);
    } else {
        lf_drawText(5, 91, "# liveries: ...", kRed);
    }

    const int simaddon = w.simaddonCount;
    if (simaddon > 0) {
        // A positive count alone isn't enough for lime here: it stays yellow until
        // g_simaddonAllDone is set.
        lf_drawText(141, 91, fmt::format("# {}: {}", "simaddon", simaddon), w.g_simaddonAllDone ? kLime : kYellow);
    } else {
        lf_drawText(141, 91, "# simaddon: ...", kYellow);
    }

    const int thirdp = w.thirdpCount;
    if (thirdp > 0) {
        lf_drawText(278, 91, fmt::format("# thirdp: {}", thirdp), kLime);
    } else {
        lf_drawText(278, 91, "# thirdp: ...", kYellow);
    }

    const bool rtLamp = w.g_rtLamp;
    // rtLampDark wins over both colours and makes the block black, so the black "RT" on it can't
    // be seen either. The texts to the right depend on rtLamp alone and stay visible meanwhile.
    lf_fill({425, 30, 453, 112}, w.rtLampDark ? kBlack : (rtLamp ? kLime : kRed));
    lf_drawText(430, 63, "RT", kBlack);

    if (rtLamp) {
        lf_drawText(458, 35, t.rtLicenseText, kLime);
        const int weather = w.g_weatherLamp;
        // State 3 hides the caption, 1 draws it in lime, and other values draw it in yellow. The
        // traffic caption follows the same scheme.
        if (weather != 3) {
            lf_drawText(458, 63, "Weather", weather == 1 ? kLime : kYellow);
        }
        const int traffic = w.g_trafficLamp;
        if (traffic != 3) {
            lf_drawText(458, 91, "Traffic", traffic == 1 ? kLime : kYellow);
        }
    }

    // Drawn last because the two lamp blocks meet at x = 425 and their fills would cover the line.
    lf_line(425, 29, 425, 112, w.blackPen);
}

// Draws the captions beside the controls. Heights come from the rowY of a setting in the same row,
// so captions move with their row, while the x positions are fixed. Black is the normal colour,
// grey marks something that doesn't apply now, and yellow makes a state stand out.
void lf_paintLabels()
{
    // These three states are read once, so that captions depending on the same state agree within
    // one painting.
    const bool time = w.timeShiftLabelsActive;
    const bool ptOnly = RT_PARKTRAFFIC_ONLY.value();
    const bool parkingActive = g_staticParkingActive.load();

    lf_drawLabel(652, TIME_SHIFT_DAYS.rowY, "Time shift:", time);
    lf_drawLabel(672, KEEP_SIM_TIME_PAR.rowY, "Save", time);
    lf_drawLabel(672, TIME_SHIFT_HOURS.rowY, "Sim Time", time);
    lf_drawText(672, LOG.rowY, "Log", kBlack);
    lf_drawText(768, ALWAYS_ON_TOP.rowY, "Stay on top", lf_yellowWhen(ALWAYS_ON_TOP.value()));
    lf_drawText(768, LEARN_SOFT.rowY, "Learn Soft", kBlack);
    lf_drawText(672, NAV_LIGHTS_WHILE_PARKED.rowY, "Nav lights", kBlack);
    // The other way round from "Stay on top": yellow appears when the setting is off.
    lf_drawText(768, GUID_CHANGES.rowY, "GUID changes", GUID_CHANGES.value() ? kBlack : kYellow);
    lf_drawLabel(788, TIME_SHIFT_DAYS.rowY, lf_unitText("day", TIME_SHIFT_DAYS), time);
    lf_drawLabel(788, TIME_SHIFT_HOURS.rowY, lf_unitText("hour", TIME_SHIFT_HOURS), time);
    lf_drawLabel(788, TIME_SHIFT_MINS.rowY, lf_unitText("minute", TIME_SHIFT_MINS), time);
    lf_drawText(5, ALL_INSTALL_PATH.rowY, "Install path:", kBlack);
    // The row comes from LIG_AUTOMATIC, but the colour follows SCAN_LIVERIES.
    lf_drawText(25, LIG_AUTOMATIC.rowY, "Scan for liveries", lf_yellowWhen(SCAN_LIVERIES.value()));
    lf_drawText(237, LIG_AUTOMATIC.rowY, "Automatic", kBlack);
    lf_drawText(450, LIG_PRIORITIZE.rowY, "Prioritize", kBlack);
    lf_drawText(556, SUPPRESS_STUB.rowY, "Stub", kBlack);
    lf_drawText(25, SCAN_AIRPORTS.rowY, "Scan for addon airports", lf_yellowWhen(SCAN_AIRPORTS.value()));
    lf_drawText(237, AFG_AUTOMATIC.rowY, "Automatic", kBlack);
    // Copied once so that the test, the number and the plural ending agree: 1 gives "1 airport", 3
    // gives "3 airports".
    const int offline = g_offlineLearningCount;
    if (offline > 0) {
        lf_drawText(323, SCAN_AIRPORTS.rowY,
                    fmt::format("{} airport{} in {} folder", offline, gf_pluralS(offline), g_tbloFolder.string()),
                    kYellow);
    }
    lf_drawText(5, MATCHING_DEPTH.rowY, "Max aircraft matching depth", kBlack);
    lf_drawText(253, LIGHT_AIRCRAFT.rowY, "Optional:", kBlack);
    // Grey follows the enabled state of the control itself, not the value of the setting, so the
    // caption matches what the user can click.
    lf_drawLabel(343, LIGHT_AIRCRAFT.rowY, "Light aircraft", platform::isEnabled(LIGHT_AIRCRAFT.controlId));
    lf_drawLabel(450, HELICOPTERS.rowY, "Helicopters", platform::isEnabled(HELICOPTERS.controlId));
    lf_drawLabel(556, HIGH_PERF_AIRCRAFT.rowY, "FighterJets", platform::isEnabled(HIGH_PERF_AIRCRAFT.controlId));
    lf_drawText(5, LATERAL_RANGE.rowY, "Traffic injection", kBlack);
    lf_drawText(167, LATERAL_RANGE.rowY, "radius:", kBlack);
    lf_drawText(260, LATERAL_RANGE.rowY, "nm,  or", kBlack);
    lf_drawText(343, AUTO_RANGE.rowY, "auto range", kBlack);
    // The height limit matters only with auto range, so its two captions are grey while that is
    // off.
    lf_drawLabel(430, AUTO_RANGE_ABOVE_HEIGHT.rowY, "ah:", AUTO_RANGE.value());
    lf_drawLabel(510, AUTO_RANGE_ABOVE_HEIGHT.rowY, "ft", AUTO_RANGE.value());
    lf_drawText(5, BLOCK_CALLSIGN.rowY, "Callsigns", kBlack);
    lf_drawText(172, BLOCK_CALLSIGN.rowY, "block:", kBlack);
    lf_drawText(5, COLLISION_USER_GND.rowY, "Collision avoidance", kBlack);
    lf_drawText(237, COLLISION_USER_GND.rowY, "User ground", kBlack);
    lf_drawText(343, COLLISION_USER_AIR.rowY, "User air", kBlack);
    lf_drawText(450, COLLISION_LIVE_PARKED_GND.rowY, "Live X parked", kBlack);
    lf_drawText(5, CUSTOM_MAX_PARK.rowY, fmt::format("Airport parking{}", parkingActive ? " active" : ""),
                lf_yellowWhen(parkingActive));
    lf_drawText(217, CUSTOM_MAX_PARK.rowY, "generic max park:", lf_yellowUnlessDefault(CUSTOM_MAX_PARK));
    lf_drawText(536, MAX_LIVE.rowY, "max live:", lf_yellowUnlessDefault(MAX_LIVE));
    lf_drawLabel(672, STRAIGHT_PBS_ONLY.rowY, "Straight push backs only", STRAIGHT_PBS_ONLY.value());
    lf_drawText(139, DESTINATION.rowY, "destination:", kBlack);
    lf_drawText(303, AIRPORT_RANGE.rowY, "range:", kBlack);
    lf_drawText(393, AIRPORT_RANGE.rowY, "nm", kBlack);
    lf_drawText(440, AIRPORT_HEIGHT.rowY, "height above gnd:", kBlack);
    lf_drawText(621, AIRPORT_HEIGHT.rowY, "ft", kBlack);
    // The countdown needs a non-zero g_apfLoaded, inactive static parking and 1 to 19 minutes
    // left, so 20 or 0 draws nothing. INITIAL_LOAD_ONLY suppresses it too, unless
    // RT_PARKTRAFFIC_ONLY is on.
    const int minutes = w.renewalMinutes;
    if (g_apfLoaded.load() != 0 && !parkingActive && (!INITIAL_LOAD_ONLY.value() || ptOnly) && minutes >= 1 &&
        minutes <= 19) {
        lf_drawText(5, AIRPORT_RANGE.rowY, fmt::format("(next in {} min)", minutes), kBlack);
    }
    // With RT_PARKTRAFFIC_ONLY on, the captions of this row turn grey, except "PT only" itself.
    lf_drawLabel(25, PARK_FAKE.rowY, "Fake", !ptOnly);
    lf_drawLabel(91, WEEK.rowY, "Week", !ptOnly);
    lf_drawLabel(171, PARK_SOFT.rowY, "Soft", !ptOnly);
    lf_drawLabel(264, parking_percentage.rowY, "wanted: ", !ptOnly);
    lf_drawLabel(363, parking_percentage.rowY, "%", !ptOnly);
    // Three states: grey under RT_PARKTRAFFIC_ONLY whatever the setting says, otherwise yellow
    // when on and black when off.
    lf_drawText(450, INITIAL_LOAD_ONLY.rowY, "ILO", ptOnly ? kGrey : lf_yellowWhen(INITIAL_LOAD_ONLY.value()));
    lf_drawLabel(506, MAX_FIT_FL.rowY, "Max fit:", !ptOnly);
    lf_drawText(662, RT_PARKTRAFFIC_ONLY.rowY, "PT only", kBlack);
}

// Draws two text rows 28 pixels apart. Without a park airport nothing is drawn, and until its park
// file is loaded only the airport name appears, in yellow. Everything below that return may
// therefore assume a loaded file.
void lf_paintParkingPanel()
{
    const Airport airport = gf_parkAirportCopy();
    if (airport.code.empty()) {
        return;
    }
    const int y0 = w.parkingRowY;
    const int y1 = y0 + 28;
    const bool loaded = w.parkFileLoaded;
    lf_drawText(5, y0, airport.displayName(), loaded ? kLime : kYellow);
    if (!loaded) {
        return;
    }
    const TextCopy t = lf_copyTexts();
    const bool ptOnly = RT_PARKTRAFFIC_ONLY.value();
    lf_drawText(85, y0,
                fmt::format(" {}, {}{}, wk={}", t.parkAirportNameText, t.parkPublisherText,
                            w.handmade ? " (h)" : "", g_rtTrafficWeek),
                kLime);
    if (w.staticParkingBusy) {
        lf_drawText(370, y0, "*S*", kLime);
    }
    // The qf text and the max park text further down are left out when RT_PARKTRAFFIC_ONLY is on.
    if (!ptOnly) {
        lf_drawText(430, y0, fmt::format("qf: {}", t.qfText), kLime);
    }
    // A reserved stand is shown even if it wasn't found; red instead of lime tells the user so.
    const std::string reserved = gf_reservedStandCopy();
    if (!reserved.empty()) {
        lf_drawText(571, y0, fmt::format("reserved stand: {}", reserved), w.reservedStandFound ? kLime : kRed);
    }
    lf_drawText(748, y0, fmt::format("# updates: {:4}", w.apfUpdatesShown.load()), kLime);
    lf_drawText(5, y1, fmt::format("# stands: {:3}", w.standCount.load()), kLime);
    lf_drawText(111, y1, fmt::format("parked live: {:3}", w.parkedLiveCount.load()), kLime);
    // An average of zero or less is left out rather than shown as a number.
    const float liveFit = w.liveAverageFit;
    if (liveFit > 0) {
        lf_drawText(249, y1, fmt::format("average fit: {}", gf_floatText(liveFit)), kLime);
    }
    // Read once because it steers several texts: above zero the parked static count is shown, and
    // zero gives "no max park live" instead of a limit. For example, 40 wanted at 50 percent ends
    // in "(=50 %)".
    const int wanted = w.wantedStatics;
    if (wanted > 0) {
        lf_drawText(430, y1, fmt::format("parked static: {:3}", w.parkedStaticCount.load()), kLime);
        const float staticFit = w.staticAverageFit;
        // The average fit of the statics is also hidden while WEEK is on.
        if (!WEEK.value() && staticFit > 0) {
            lf_drawText(571, y1, fmt::format("average fit: {}", gf_floatText(staticFit)), kLime);
        }
    }
    if (!ptOnly) {
        if (wanted != 0) {
            lf_drawText(708, y1, fmt::format("max park: {:3} (={} %)", wanted, w.wantedPercent.load()), kLime);
        } else {
            lf_drawText(708, y1, "no max park live", kLime);
        }
    }
}
