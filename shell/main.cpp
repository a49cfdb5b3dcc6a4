// Entry point of TVNK_P3D; the application run lives in the shell library.
#include <cstdlib>
#include <string_view>

#include "shell/app_entry.h"

int main()
{
    // TVNK_HEADLESS=1 runs without a window on screen (the recording backend).
    const char* headless = std::getenv("TVNK_HEADLESS");
    return wWinMain(headless != nullptr && *headless != '\0' && std::string_view(headless) != "0");
}
