// The real main window under an X server of its own: it opens with its controls and draws its
// panels. What is drawn where is the headless tests' job; this only checks that it opened and drew.
#include <gtest/gtest.h>  // before the X headers, whose macros clash with it

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>
#include <X11/Xutil.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "foundation/folders.h"
#include "foundation/log.h"
#include "shell/app_exit.h"
#include "shell/ui_controls.h"
#include "shell/ui_display_model.h"
#include "tests/support/window_xvfb.h"

namespace {

unsigned long lf_pixelAt(int x, int y)
{
    XImage* image = XGetImage(fl_display, fl_xid(Fl::first_window()), x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) {
        return ~0UL;
    }
    const unsigned long p = XGetPixel(image, 0, 0) & 0xFFFFFF;
    XDestroyImage(image);
    return p;
}

struct Samples {
    unsigned long title = 0, settings = 0, status = 0, simLamp = 0;
    int children = 0;
};

}  // namespace

TEST(WindowFltk, MainWindowOpensAndDrawsItsPanels)
{
    XvfbServer server;
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    ::setenv("DISPLAY", server.display().c_str(), 1);
    const auto folder = std::filesystem::temp_directory_path() / ("tvnk_window_fltk_" + std::to_string(::getpid()));
    gf_setProgramDataFolder(folder);
    std::filesystem::create_directories(g_programDataFolder);

    platform::selectBackend(platform::Backend::Fltk);
    ASSERT_TRUE(initInstance("TVNK_P3D"));

    static Samples samples;
    static Fl_Timeout_Handler look = [](void*) {
        Fl::flush();  // draw what is pending before looking
        XSync(fl_display, False);
        // The X server maps and exposes the window in its own time: look again until it drew.
        if (lf_pixelAt(400, 470) != 0x32CD32UL) {
            Fl::repeat_timeout(0.05, look);
            return;
        }
        samples.title = lf_pixelAt(10, 10);
        samples.settings = lf_pixelAt(870, 200);
        samples.status = lf_pixelAt(400, 470);
        samples.simLamp = lf_pixelAt(410, 40);
        samples.children = Fl::first_window()->children();
        const std::string dir = TVNK_SCREENSHOT_DIR;
        const std::string cmd = "xwd -root -silent -out '" + dir + "/main_window.xwd' && convert 'xwd:" + dir +
                                "/main_window.xwd' '" + dir + "/main_window.png'";
        EXPECT_EQ(std::system(cmd.c_str()), 0);
        g_exitReason = static_cast<int>(ExitReason::USER_CLOSED_SIM);  // as after the close box
        platform::postAppMessage(kMsgFinalQuit);  // saves the position and quits
    };
    Fl::add_timeout(0.0, look);
    // A guard against a hang; it fires only when the window never runs its loop.
    Fl::add_timeout(20.0, [](void*) { platform::quit(99); });

    EXPECT_EQ(platform::runMessageLoop(), 0);
    g_exitReason = 0;
    EXPECT_EQ(samples.children, kControlCount);
    EXPECT_EQ(samples.title, 0x000000UL);
    EXPECT_EQ(samples.settings, 0x99CCFFUL);
    EXPECT_EQ(samples.status, 0x32CD32UL);
    EXPECT_EQ(samples.simLamp, 0xFF0000UL);
    EXPECT_GT(std::filesystem::file_size(std::string(TVNK_SCREENSHOT_DIR) + "/main_window.png"), 0U);
    EXPECT_TRUE(std::filesystem::exists(g_parametersPath)) << "the final quit saved the window position";
    std::filesystem::remove_all(folder);
}
