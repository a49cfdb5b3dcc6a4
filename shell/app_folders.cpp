// The user's application-data folder, asked of the system at every call.
#include "platform/system/system.h"
#include "shell/app_entry.h"

std::filesystem::path gf_appDataFolder()
{
    return platform::appDataFolder();
}
