#pragma once
// What a run does to the program's window from an X connection of its own: wait until it is
// mapped, and press its close box the way a window manager does.
#include <string>

namespace runfolder {

// True once a top-level window with this title is mapped on the display.
bool windowMapped(const std::string& display, const std::string& title);
// Sends the window WM_DELETE_WINDOW; false when there is no such window or no display.
bool pressCloseBox(const std::string& display, const std::string& title);

} // namespace runfolder
