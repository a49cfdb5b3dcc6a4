// Creation of the main window and its saved position.
#include <chrono>

#include <pugixml.hpp>

#include "foundation/clock.h"
#include "foundation/folders.h"
#include "foundation/hooks.h"
#include "foundation/settings_file.h"
#include "shell/ui_commands.h"
#include "shell/ui_controls.h"
#include "shell/ui_display_model.h"
#include "shell/ui_status_lines.h"

namespace {

// A stored position on a bound (a minimised window's, say) is put back to the default.
void lf_unclampLoaded(IntParam& setting)
{
    // Both ends of the range count as "on a bound", so a position that was stored exactly at
    // minimum or maximum goes back to the default as well.
    const int v = setting.value();
    if (v == setting.minimum || v == setting.maximum) {
        setting.setClamped(setting.defaultValue);
        gf_saveIntParam(setting);
    }
}

// Works like lf_unclampLoaded, but falls back to the position held before the save instead of the
// default.
void lf_restoreIfOnBound(IntParam& setting, int previous)
{
    const int v = setting.value();
    if (v == setting.minimum || v == setting.maximum) {
        setting.setClamped(previous);
        gf_saveIntParam(setting);
    }
}

}  // namespace

bool initInstance(std::string_view className)
{
    // Tests the flag up to 19 times with 18 sleeps of 50 ms between, so it gives up after about
    // 900 ms and returns false before any window is created.
    for (int sleeps = 0; !g_mainWindow.constructed.load(std::memory_order_acquire); ++sleeps) {
        if (sleeps == 18) {
            return false;
        }
        gf_sleepFor(std::chrono::milliseconds(50));
    }

    // Status texts of the lower layers reach the status line from now on.
    g_statusLineHook.set([](const std::string& text, bool logIt) { gf_setStatus(text, logIt); });
    gf_installSettingsHooks();

    pugi::xml_document doc;
    // If the file can't be loaded, both settings keep the values they already hold and the window
    // opens there.
    if (doc.load_file(g_parametersPath.c_str())) {
        g_mainWindow.MAIN_WINDOW_X.readFromXml(doc, false);
        g_mainWindow.MAIN_WINDOW_Y.readFromXml(doc, false);
        lf_unclampLoaded(g_mainWindow.MAIN_WINDOW_X);
        lf_unclampLoaded(g_mainWindow.MAIN_WINDOW_Y);
    }

    if (!platform::createMainWindow(className, g_mainWindow.MAIN_WINDOW_X.value(),
                                    g_mainWindow.MAIN_WINDOW_Y.value(), gf_mainWindowHandlers())) {
        return false;
    }
    // Set only after creation succeeded, so a failed start leaves the flag untouched.
    g_mainWindow.hwnd = true;
    platform::showWindow();
    return true;
}

void lf_restoreWindowPosIfClamped(int previousLeft, int previousTop)
{
    lf_restoreIfOnBound(g_mainWindow.MAIN_WINDOW_X, previousLeft);
    lf_restoreIfOnBound(g_mainWindow.MAIN_WINDOW_Y, previousTop);
}

void saveWindowPosition()
{
    // Both old values must be read before setClamped overwrites them, because
    // lf_restoreWindowPosIfClamped needs them at the end.
    const int previousLeft = g_mainWindow.MAIN_WINDOW_X.value();
    const int previousTop = g_mainWindow.MAIN_WINDOW_Y.value();
    const auto position = platform::windowPosition();
    if (!position) {
        return;
    }
    g_mainWindow.MAIN_WINDOW_X.setClamped(position->x);
    gf_saveIntParam(g_mainWindow.MAIN_WINDOW_X);
    g_mainWindow.MAIN_WINDOW_Y.setClamped(position->y);
    gf_saveIntParam(g_mainWindow.MAIN_WINDOW_Y);
    // Each axis is judged on its own: with x on a bound and y inside its range, only x returns to
    // its previous value and is saved a second time.
    lf_restoreWindowPosIfClamped(previousLeft, previousTop);
}

