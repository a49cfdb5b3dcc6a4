// closewindow: presses the close box of the program's window on $DISPLAY, so that the program
// ends the way it does when the user closes it. Exit code 1 when there is no such window.
#include "tools/runfolder/x_window.h"

#include <cstdlib>
#include <iostream>

int main()
{
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        std::cerr << "closewindow: no DISPLAY\n";
        return 1;
    }
    return runfolder::pressCloseBox(display, "TVNK_P3D") ? 0 : 1;
}
