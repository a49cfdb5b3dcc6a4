#pragma once
// The main window's display model: everything the window shows, written by every subsystem
// and painted by the UI thread.
//
// Rules for writers on any thread:
// - Text fields are written and read under g_displayMutex; hold it only for the copy, never
//   while calling the status-line functions or the control setters of ui_controls.h.
// - Numbers, flags and lamps are atomics: plain assignment is enough; a painted value may be one
//   repaint late.
// - After a write, invalidate the region that shows the field (gf_invalidate(infoPanelRect) or
//   platform::invalidate); counters only when their value changed. Invalidating never blocks and
//   may be done with or without g_displayMutex held.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "foundation/settings_objects.h"
#include "platform/window/window.h"

// Regions of the client area (left, top, right, bottom), painted and invalidated as a whole.
inline constexpr platform::Rect titleRect{0, 0, 880, 28};
inline constexpr platform::Rect infoPanelRect{0, 28, 880, 112};
inline constexpr platform::Rect settingsPanelRect{0, 112, 880, 392};
inline constexpr platform::Rect parkingPanelRect{0, 392, 880, 448};
inline constexpr platform::Rect statusLineRect{0, 448, 880, 476};

// Fixed window size the program asks for (outer size with the caption; the client area is
// platform::kClientWidth x platform::kClientHeight).
inline constexpr int kMainWindowWidth = 880;
inline constexpr int kMainWindowHeight = 516;

// The program's own window messages (posted with platform::postAppMessage to the main window).
inline constexpr platform::AppMessage kMsgStartRun = 0x8001;   // start (or restart) a run
inline constexpr platform::AppMessage kMsgFinalQuit = 0x8002;  // save position, close log, quit

namespace zor {

class MainWindow {
public:
    MainWindow();
    virtual ~MainWindow() = default;
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // Window position on the screen, saved by the window itself.
    IntParam MAIN_WINDOW_X{"MAIN_WINDOW_X", 400, -30000, 30000};
    IntParam MAIN_WINDOW_Y{"MAIN_WINDOW_Y", 20, -30000, 30000};

    // Drawing tools (colours of the brushes and pens).
    const platform::Rgb redBrush{255, 0, 0};
    const platform::Rgb lightBlueBrush{153, 204, 255};
    const platform::Rgb blackBrush{0, 0, 0};
    const platform::Rgb limeBrush{50, 205, 50};
    const platform::Rgb yellowBrush{255, 255, 0};
    const platform::Rgb blackPen{0, 0, 0};
    const platform::Rgb whitePen{255, 255, 255};
    // Horizontal lines of the settings panel, each from .first to .second.
    const std::pair<platform::Point, platform::Point> separatorLines[7]{
        {{0, 140}, {880, 140}}, {{0, 168}, {642, 168}}, {{0, 196}, {642, 196}}, {{0, 224}, {880, 224}},
        {{0, 252}, {642, 252}}, {{0, 280}, {642, 280}}, {{0, 308}, {880, 308}}};

    // Guards the text fields below (also reachable as the global g_displayMutex).
    std::mutex g_displayMutex;
    // Canvas of the paint in progress; valid only inside the paint handler on the UI thread.
    platform::Canvas* hdc = nullptr;
    // Set once the main window exists (initInstance).
    std::atomic<bool> hwnd{false};

    // Texts (UTF-8), under g_displayMutex.
    std::string statusText;           // status line (ui_status_lines.h)
    std::string errorText;            // error line (ui_status_lines.h)
    std::string userTitleText;        // title of the user's aircraft, at most 48 characters
    std::string parkAirportNameText;  // park airport's name from its airport file
    std::string parkPublisherText;    // publisher of the park airport's file
    std::string qfText;               // quality-factor text of the park airport's file
    std::string simText;              // "{} ({}.{}.{}.{})": the connected simulator
    std::string g_rtLicenseText;      // "RT {} license, {} day{} left"
    std::string userStandText;        // stand nearest to the user's aircraft

    // Numbers, flags and lamps (atomics).
    std::atomic<float> staticAverageFit{-1.0F};  // hours; shown when above 0
    std::atomic<float> liveAverageFit{-1.0F};    // hours; shown when above 0
    std::atomic<std::int64_t> liveryCount{-1};   // installed liveries; <= 0 until counted
    const std::int32_t parkingRowY = 399;        // first text row of the parking panel
    std::atomic<std::int32_t> displaySeconds{0};  // counted by the per-second step
    std::atomic<std::int32_t> statusSecond{0};    // under g_displayMutex (ui_status_lines.h)
    std::atomic<std::int32_t> apfUpdatesShown{0};
    std::atomic<std::int32_t> liveCount{0};       // live aircraft in the sim not parked at a stand
    std::atomic<std::int32_t> simaddonCount{0};   // files in airports\my_ORBX
    std::atomic<std::int32_t> thirdpCount{0};     // files in airports\my_thirdparty
    std::atomic<std::int32_t> wantedStatics{0};   // "max park"
    std::atomic<std::int32_t> wantedPercent{0};
    std::atomic<std::int32_t> parkedLiveCount{0};
    std::atomic<std::int32_t> parkedStaticCount{0};
    std::atomic<std::int32_t> g_qnhShown{0};      // hPa; 0 or below hides it
    std::atomic<std::int32_t> standCount{0};
    std::atomic<std::int32_t> renewalMinutes{0};
    std::atomic<bool> handmade{false};
    std::atomic<bool> rtLampDark{true};           // RT lamp black: the sim link is not ready yet
    std::atomic<bool> g_rtLamp{false};            // RealTraffic accepted the licence
    std::atomic<bool> parkFileLoaded{false};
    std::atomic<bool> simLamp{false};             // a SimConnect connection is open
    std::atomic<bool> flightRunningShown{false};
    std::atomic<bool> userSpanKnown{true};
    std::atomic<bool> g_simaddonAllDone{true};
    std::atomic<bool> staticParkingBusy{false};
    std::atomic<bool> reservedStandFound{false};
    std::atomic<bool> timeShiftLabelsActive{true};
    std::atomic<bool> constructed{false};         // set last by the constructor
    std::atomic<std::int32_t> g_trafficLamp{3};   // 1 running, 2 idle, 3 stopped
    std::atomic<std::int32_t> g_weatherLamp{3};   // 1 running, 2 idle, 3 stopped
};

}  // namespace zor

using zor::MainWindow;

extern MainWindow g_mainWindow;
// The display lock, g_mainWindow.g_displayMutex under its own name.
extern std::mutex& g_displayMutex;

// Marks a region of the main window for repainting; any thread, never blocks.
void gf_invalidate(const platform::Rect& region);
// Shows the minutes to the next renewal of the static traffic; any thread.
void lf_showRenewalMinutes(int minutes);

// Creates and shows the main window at the saved position; false when the display model is not
// ready in time or the window cannot be made. className is the title ("TVNK_P3D"). UI thread.
bool initInstance(std::string_view className);
// Stores the window's screen position in MAIN_WINDOW_X / MAIN_WINDOW_Y and saves both.
void saveWindowPosition();
void lf_restoreWindowPosIfClamped(int previousLeft, int previousTop);

// The display-model part of a restart: texts emptied, counters, lamps and averages back to their
// start values. Repaints nothing (the next run repaints its panels).
void gf_resetDisplayModel();
