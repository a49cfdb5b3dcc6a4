#pragma once
// A private X server for the end-to-end run, and what the test does to the program's window
// through it (from its own connection, never the program's).
#include <filesystem>
#include <string>
#include <sys/types.h>

namespace e2e {

class XServer {
public:
    // Starts Xvfb, which picks a free display itself; display() is empty when it did not start.
    XServer();
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;
    const std::string& display() const { return m_display; }

private:
    void stop();
    pid_t m_pid = -1;
    std::string m_display;
};

// True once a top-level window with this title is mapped on the display.
bool windowMapped(const std::string& display, const std::string& title);
// Presses the window's close box (WM_DELETE_WINDOW, as a window manager sends it).
bool pressCloseBox(const std::string& display, const std::string& title);
// Writes a PNG of the whole screen; false when it could not be made.
bool screenshot(const std::string& display, const std::filesystem::path& png);

} // namespace e2e
