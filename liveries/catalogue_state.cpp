// Process-wide state of the livery catalogue that the rest of the program reads.

#include "liveries/liveries.h"
#include "liveries/livery_data.h"

std::atomic<bool> g_liveriesProcessed{false};
std::vector<std::string> g_lightTypes;
std::vector<std::string> g_bizjetTypes;
std::vector<std::string> g_rotorcraftTypes;
std::vector<std::string_view> g_specialLiveries;
std::unordered_map<std::string, std::string_view> g_regcodeMap;
std::list<LiveryData> g_liveries;

void gf_reserveLiveryLists()
{
    static bool reserved = false;
    if (reserved)
        return;
    reserved = true;
    g_specialLiveries.reserve(4096);
    g_lightTypes.reserve(64);
    g_bizjetTypes.reserve(128);
    g_rotorcraftTypes.reserve(32);
}
