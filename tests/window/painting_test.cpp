/*
 * Checks what the window paints for a given state of the display model. The headless paint()
 * returns the recorded drawing calls, and the fixture's helpers search them for a fill or a text
 * and give back its colour. Tests set the model, the park airport or the settings, call repaint()
 * and then look at the result; without a new repaint() the helpers still answer from the previous
 * painting. The last test paints while other threads write the status line, to show that a text is
 * never seen half written.
 */
#include <atomic>
#include <optional>
#include <thread>
#include <vector>

#include "foundation/settings_catalogue.h"
#include "parking/parking.h"
#include "refdata/version.h"
#include "shell/ui_display_model.h"
#include "shell/ui_painting.h"
#include "shell/ui_status_lines.h"
#include "tests/window/window_fixture.h"

namespace {

using platform::Rect;
using platform::Rgb;
using platform::headless::PaintCall;

// The two lamps touch: this one ends at x 425, where k_rtLamp begins.
constexpr Rect k_simLamp{397, 30, 425, 112};
constexpr Rect k_rtLamp{425, 30, 453, 112};

// Holds the calls of the latest repaint() in m_calls. An empty optional from a helper means "not
// painted like that", so comparing it with a colour fails the test instead of crashing it.
class Painting : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        openWindow();
    }
    void TearDown() override
    {
        // The park airport is global and would otherwise still be there for the next test. It is
        // cleared before the base class tears down.
        lf_setParkAirport("", "");
        WindowTest::TearDown();
    }

    void repaint() { m_calls = platform::headless::paint(); }

    // The colour of the last fill of exactly r.
    std::optional<Rgb> fillOf(const Rect& r) const
    {
        std::optional<Rgb> colour;
        for (const PaintCall& c : m_calls) {
            if (c.kind == PaintCall::Kind::FillRect && c.rect == r) {
                // No early return: a later fill covers an earlier one, so the last colour is the
                // one that stays visible.
                colour = c.colour;
            }
        }
        return colour;
    }
    std::optional<PaintCall> textCall(const std::string& text) const
    {
        for (const PaintCall& c : m_calls) {
            // The whole text must match, not a part of it, and the first match wins.
            if (c.kind == PaintCall::Kind::Text && c.text == text) {
                return c;
            }
        }
        return std::nullopt;
    }
    // The colour of the text drawn at (x, y), checking it is there.
    std::optional<Rgb> colourOf(const std::string& text, int x, int y) const
    {
        const auto c = textCall(text);
        // A text at another place counts as missing, so one EXPECT_EQ checks text, position and
        // colour together.
        if (!c || c->x1 != x || c->y1 != y) {
            return std::nullopt;
        }
        return c->colour;
    }
    bool anyTextInRows(int top, int bottom) const
    {
        for (const PaintCall& c : m_calls) {
            // top is included and bottom is not, so neighbouring ranges such as 392 to 448 and 448
            // to 476 share no row.
            if (c.kind == PaintCall::Kind::Text && c.y1 >= top && c.y1 < bottom) {
                return true;
            }
        }
        return false;
    }

    static void lf_setParkAirport(const std::string& code, const std::string& reserved)
    {
        // Code and reserved stand change under one lock, so a reader holding the mutex never sees
        // a new airport with an old stand.
        std::lock_guard lock(g_parkAirportMutex);
        // Starts from a blank Airport so that no other field of the previous one is kept.
        g_parkAirport = Airport{};
        g_parkAirport.code = code;
        g_reservedStand = reserved;
    }

    std::vector<PaintCall> m_calls;
};

}  // namespace

TEST_F(Painting, FreshStartBeforeAnyConnection)
{
    repaint();
    EXPECT_EQ(fillOf(titleRect), kBlack);
    EXPECT_EQ(fillOf(infoPanelRect), kBlack);
    EXPECT_EQ(fillOf(settingsPanelRect), (Rgb{153, 204, 255}));
    EXPECT_EQ(fillOf(parkingPanelRect), kBlack);
    EXPECT_EQ(fillOf(statusLineRect), kLime);
    // With no simulator the sim lamp is red, while the RT lamp stays black until rtLampDark is
    // cleared.
    EXPECT_EQ(fillOf(k_simLamp), kRed);
    EXPECT_EQ(fillOf(k_rtLamp), kBlack);
    EXPECT_EQ(colourOf("# liveries: ...", 5, 91), kRed);
    EXPECT_EQ(colourOf("# simaddon: ...", 141, 91), kYellow);
    EXPECT_EQ(colourOf("# thirdp: ...", 278, 91), kYellow);
    EXPECT_EQ(colourOf("TVNK_P3D", 390, 7), kLime);
    EXPECT_EQ(colourOf("Sim", 398, 63), kBlack);
    EXPECT_EQ(colourOf("RT", 430, 63), kBlack);
    EXPECT_FALSE(textCall("Weather"));
    EXPECT_FALSE(anyTextInRows(392, 448)) << "parking panel stays empty";
    EXPECT_FALSE(anyTextInRows(448, 476)) << "status line stays empty";
    EXPECT_EQ(colourOf("Version " + g_programVersion.text(), 3, 7), kLime);
}

TEST_F(Painting, ConnectedAndFlying)
{
    {
        // The texts are shared and are written under the mutex. The block ends before repaint(),
        // so painting can take the lock itself.
        std::lock_guard lock(g_displayMutex);
        g_mainWindow.simText = "Prepar3D (5.4.9.28482)";
        g_mainWindow.userStandText = "A12";
        g_mainWindow.userTitleText = "Airliner 737";
        g_mainWindow.g_rtLicenseText = "RT standard license, 20 days left";
    }
    g_mainWindow.simLamp = true;
    g_mainWindow.flightRunningShown = true;
    g_mainWindow.rtLampDark = false;
    g_mainWindow.g_rtLamp = true;
    g_mainWindow.g_weatherLamp = 1;
    g_mainWindow.g_qnhShown = 1013;
    g_mainWindow.g_trafficLamp = 2;
    g_mainWindow.liveCount = 7;
    g_mainWindow.liveryCount = 1234;
    g_mainWindow.simaddonCount = 3;
    // Keeps the simaddon line yellow although its count is known; the thirdp line beside it, with
    // a count, is lime.
    g_mainWindow.g_simaddonAllDone = false;
    g_mainWindow.thirdpCount = 2;
    repaint();

    EXPECT_EQ(fillOf(k_simLamp), kLime);
    EXPECT_EQ(fillOf(k_rtLamp), kLime);
    // Two texts of the model are joined into one drawn text, so it has to be searched for as a
    // whole.
    EXPECT_EQ(colourOf("Prepar3D (5.4.9.28482), user stand A12", 5, 35), kLime);
    EXPECT_EQ(colourOf("Airliner 737", 5, 63), kLime);
    EXPECT_EQ(colourOf("RT standard license, 20 days left", 458, 35), kLime);
    EXPECT_EQ(colourOf("Weather", 458, 63), kLime);
    EXPECT_EQ(colourOf("Traffic", 458, 91), kYellow);
    EXPECT_EQ(colourOf("qnh: 1013", 642, 63), kLime);
    // The count is padded to four columns: 7 gets three blanks, and 38 in "parked static:  38"
    // gets two.
    EXPECT_EQ(colourOf("live:   7", 642, 91), kLime);
    EXPECT_EQ(colourOf("# liveries: 1234", 5, 91), kLime);
    EXPECT_EQ(colourOf("# simaddon: 3", 141, 91), kYellow);
    EXPECT_EQ(colourOf("# thirdp: 2", 278, 91), kLime);

    // Span unknown: the title turns yellow; a stopped weather reader shows no word and no QNH.
    g_mainWindow.userSpanKnown = false;
    g_mainWindow.g_weatherLamp = 3;
    repaint();
    EXPECT_EQ(colourOf("Airliner 737", 5, 63), kYellow);
    EXPECT_FALSE(textCall("Weather"));
    EXPECT_FALSE(textCall("qnh: 1013"));
    // The live count belongs to the traffic and stays when the weather reader has stopped.
    EXPECT_TRUE(textCall("live:   7"));
}

TEST_F(Painting, SimOpenButNotFlyingAndRtRefused)
{
    {
        std::lock_guard lock(g_displayMutex);
        g_mainWindow.simText = "Prepar3D (6.0.1.2)";
    }
    g_mainWindow.simLamp = true;
    g_mainWindow.rtLampDark = false;
    repaint();
    // The lamp and the simulator's name are yellow because flightRunningShown was not set;
    // ConnectedAndFlying sets it as well and gets lime.
    EXPECT_EQ(fillOf(k_simLamp), kYellow);
    EXPECT_EQ(colourOf("Prepar3D (6.0.1.2)", 5, 35), kYellow);
    // The RT lamp is no longer dark but g_rtLamp was not set, which paints it red.
    EXPECT_EQ(fillOf(k_rtLamp), kRed);
    EXPECT_FALSE(textCall("Traffic"));
}

TEST_F(Painting, ErrorShowing)
{
    gf_setStatus("a status", false);
    repaint();
    EXPECT_EQ(fillOf(statusLineRect), kLime);
    EXPECT_EQ(colourOf("a status", 3, 455), kYellow);

    // The error takes the place of the status, turns the line red and is painted without the
    // "Error " that its log line carries.
    gf_setError("1001: RT error");
    repaint();
    EXPECT_EQ(fillOf(statusLineRect), kRed);
    EXPECT_EQ(colourOf("1001: RT error", 3, 455), kYellow);
    EXPECT_FALSE(textCall("a status"));
}

TEST_F(Painting, ParkAirportLoaded)
{
    lf_setParkAirport("EHAM", "B12");
    repaint();
    EXPECT_EQ(colourOf("EHAM", 5, 399), kYellow) << "not loaded yet: the name only";
    // Starts at 400 rather than 392 to leave out the airport name itself, drawn at y 399.
    EXPECT_FALSE(anyTextInRows(400, 448));

    g_apfLoaded = 1;
    g_mainWindow.parkFileLoaded = true;
    {
        std::lock_guard lock(g_displayMutex);
        g_mainWindow.parkAirportNameText = "Schiphol";
        g_mainWindow.parkPublisherText = "Maker";
        g_mainWindow.qfText = "0.8";
    }
    g_mainWindow.handmade = true;
    g_mainWindow.staticParkingBusy = true;
    // A reserved stand that was not found is still named, but in red.
    g_mainWindow.reservedStandFound = false;
    g_mainWindow.apfUpdatesShown = 12;
    g_mainWindow.standCount = 140;
    g_mainWindow.parkedLiveCount = 4;
    g_mainWindow.liveAverageFit = 1.5F;
    g_mainWindow.wantedStatics = 40;
    g_mainWindow.wantedPercent = 30;
    g_mainWindow.parkedStaticCount = 38;
    g_mainWindow.staticAverageFit = 2.0F;
    g_rtTrafficWeek = 3;
    repaint();

    EXPECT_EQ(colourOf("EHAM", 5, 399), kLime);
    // One text made of several parts: name, publisher, "(h)" from handmade and the week from
    // g_rtTrafficWeek.
    EXPECT_EQ(colourOf(" Schiphol, Maker (h), wk=3", 85, 399), kLime);
    EXPECT_EQ(colourOf("*S*", 370, 399), kLime);
    EXPECT_EQ(colourOf("qf: 0.8", 430, 399), kLime);
    EXPECT_EQ(colourOf("reserved stand: B12", 571, 399), kRed);
    EXPECT_EQ(colourOf("# updates:   12", 748, 399), kLime);
    EXPECT_EQ(colourOf("# stands: 140", 5, 427), kLime);
    EXPECT_EQ(colourOf("parked live:   4", 111, 427), kLime);
    EXPECT_EQ(colourOf("average fit: 1.5", 249, 427), kLime);
    EXPECT_EQ(colourOf("parked static:  38", 430, 427), kLime);
    // 2.0 is drawn as "2", while 1.5 above keeps its decimal.
    EXPECT_EQ(colourOf("average fit: 2", 571, 427), kLime);
    EXPECT_EQ(colourOf("max park:  40 (=30 %)", 708, 427), kLime);

    // No max park: neither the static count nor its fit; PT only hides qf and the max-park text.
    g_mainWindow.wantedStatics = 0;
    repaint();
    EXPECT_FALSE(textCall("parked static:  38"));
    EXPECT_FALSE(textCall("average fit: 2"));
    EXPECT_TRUE(colourOf("no max park live", 708, 427));
    RT_PARKTRAFFIC_ONLY.setValue(true);
    repaint();
    EXPECT_FALSE(textCall("no max park live"));
    EXPECT_FALSE(textCall("qf: 0.8"));
    // g_apfLoaded is global and TearDown in this fixture does not touch it.
    g_apfLoaded = 0;
}

TEST_F(Painting, CaptionsFollowTheirSettings)
{
    struct Case {
        const char* text;
        int x;
        int y;
    };
    // The values 1, 0 and 2 cover the wording: 1 gives the singular "day", while 0 and 2 give the
    // plurals "hours" and "minutes".
    TIME_SHIFT_DAYS.setValue(1);
    TIME_SHIFT_HOURS.setValue(0);
    TIME_SHIFT_MINS.setValue(2);
    repaint();
    EXPECT_EQ(colourOf("day", 788, 259), kBlack);
    EXPECT_EQ(colourOf("hours", 788, 231), kBlack);
    EXPECT_EQ(colourOf("minutes", 788, 287), kBlack);
    EXPECT_EQ(colourOf("Traffic injection", 5, 231), kBlack);
    EXPECT_EQ(colourOf("Stay on top", 768, 147), kBlack);
    EXPECT_EQ(colourOf("GUID changes", 768, 203), kBlack);
    // Grey before a custom maximum is set; the 10 set below turns the same caption yellow.
    EXPECT_EQ(colourOf("generic max park:", 217, 315), kGrey);
    EXPECT_EQ(colourOf("Airport parking", 5, 315), kBlack);

    ALWAYS_ON_TOP.setValue(true);
    // This caption is yellow when its setting is off, the opposite of "Stay on top", which is
    // yellow when on.
    GUID_CHANGES.setValue(false);
    CUSTOM_MAX_PARK.setValue(10);
    g_mainWindow.timeShiftLabelsActive = false;
    RT_PARKTRAFFIC_ONLY.setValue(true);
    INITIAL_LOAD_ONLY.setValue(true);
    repaint();
    EXPECT_EQ(colourOf("Stay on top", 768, 147), kYellow);
    EXPECT_EQ(colourOf("GUID changes", 768, 203), kYellow);
    EXPECT_EQ(colourOf("generic max park:", 217, 315), kYellow);
    EXPECT_EQ(colourOf("Time shift:", 652, 259), kGrey);
    // These captions go grey when PT only and ILO are both on, while "PT only" itself, checked
    // after the loop, stays black.
    for (const Case& c : {Case{"Fake", 25, 371}, Case{"Week", 91, 371}, Case{"Soft", 171, 371},
                          Case{"wanted: ", 264, 371}, Case{"%", 363, 371}, Case{"ILO", 450, 371},
                          Case{"Max fit:", 506, 371}}) {
        EXPECT_EQ(colourOf(c.text, c.x, c.y), kGrey) << c.text;
    }
    EXPECT_EQ(colourOf("PT only", 662, 371), kBlack);
}

TEST_F(Painting, RenewalCountdownOnlyBetweenOneAndNineteen)
{
    g_apfLoaded = 1;
    // Both ends are tested from inside and outside: 19 and 1 are shown, 20 and 0 are not.
    for (const auto& [minutes, shown] : {std::pair{19, true}, {1, true}, {20, false}, {0, false}}) {
        g_mainWindow.renewalMinutes = minutes;
        repaint();
        EXPECT_EQ(textCall("(next in " + std::to_string(minutes) + " min)").has_value(), shown) << minutes;
    }
    g_apfLoaded = 0;
}

TEST_F(Painting, TextThatIsNotUtf8IsLoggedAndSkipped)
{
    // 0xFF cannot occur in UTF-8, so the whole status is skipped, not just the bad byte.
    gf_setStatus("bad \xff text", false);
    repaint();
    EXPECT_FALSE(anyTextInRows(448, 476));
    EXPECT_NE(logText().find("conversion exception"), std::string::npos);
    EXPECT_TRUE(textCall("TVNK_P3D")) << "painting goes on";
}

using StatusLineThreads = WindowTest;

// Writers on other threads while the UI thread paints: every painted status is one whole text.
TEST_F(StatusLineThreads, PainterSeesWholeTexts)
{
    openWindow();
    // The two texts differ in both letter and length, so a mixture or a cut text equals neither.
    const std::string a(200, 'a');
    const std::string b(300, 'b');
    std::atomic<bool> stop{false};
    std::vector<std::thread> writers;
    for (int t = 0; t < 3; ++t) {
        writers.emplace_back([&, t] {
            for (int i = 0; !stop; ++i) {
                // Writers switch between the texts on every pass, and neighbours start on opposite
                // ones (thread 0 with a, thread 1 with b), so the text keeps changing while it is
                // painted.
                gf_setStatus((i + t) % 2 == 0 ? a : b, false);
                gf_ageStatusLine();
            }
        });
    }
    for (int i = 0; i < 200; ++i) {
        const auto calls = platform::headless::paint();
        for (const auto& call : calls) {
            // 455 is the y at which the status line's text is drawn; texts elsewhere in the window
            // are ignored.
            if (call.kind == platform::headless::PaintCall::Kind::Text && call.y1 == 455) {
                ASSERT_TRUE(call.text == a || call.text == b) << call.text.size();
            }
        }
    }
    // Must come before the joins, because the writers loop until they see it.
    stop = true;
    for (auto& w : writers) {
        w.join();
    }
}
