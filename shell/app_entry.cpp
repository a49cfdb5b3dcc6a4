// Process entry and the life of the UI thread.
#include "shell/app_entry.h"

#include <exception>
#include <iostream>
#include <system_error>

#include "foundation/folders.h"
#include "foundation/log.h"
#include "platform/system/system.h"
#include "platform/window/window.h"
#include "refdata/version.h"
#include "shell/app_links.h"
#include "shell/ui_display_model.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kInstanceName = "Local\\$Tolvenark_P3D$";

} // namespace

int lf_runApplication()
{
    if (!initInstance("TVNK_P3D")) {
        gf_logLine("initInstance failed");
        std::cerr << "TVNK_P3D: the main window could not be created (no display?)\n";
        return 1;
    }
    try {
        gf_makeFolder(g_programDataFolder);
    } catch (const std::exception& e) {
        // Without its data folder the program can keep no settings: end before the run starts.
        gf_logLine(std::string("Error ") + e.what());
        std::cerr << "TVNK_P3D: " << e.what() << '\n';
        return 1;
    }
    if (platform::windowExists())
        platform::postAppMessage(kMsgStartRun);
    return platform::runMessageLoop();
}

int wWinMain(bool headless)
{
    if (platform::acquireSingleInstance(kInstanceName) == platform::InstanceLock::HeldByOther) {
        // The first copy's window and log stay untouched; a terminal still learns why.
        std::cerr << "TVNK_P3D is already running\n";
        return -1;
    }
    gf_registerProgramVersion();
    try {
        gf_openLog();
    } catch (const std::exception& e) {
        // No log and no window yet: standard error is the only place left to say it.
        std::error_code ec;
        std::cerr << "TVNK_P3D cannot start: Log.txt cannot be opened in " << fs::current_path(ec).string()
                  << " (" << e.what() << ")\n";
        return 1;
    }
    gf_setProgramDataFolder(gf_appDataFolder());
    gf_shellLinks() = gf_programShellLinks();
    platform::selectBackend(headless ? platform::Backend::Headless : platform::Backend::Fltk);
    // Ctrl-C in a terminal, kill, a closed terminal or a shutdown close the program as its close
    // box does.
    platform::installTerminationSignals();
    const int exitCode = lf_runApplication();
    platform::removeTerminationSignals();
    return exitCode;
}
