// The park airport, its stands and the shared parking flags.

#include "parking/parking.h"

// Defines the parking state shared by the other parking code, with small lookups on it. The
// getters for the park airport, the reserved stand and the front entry return copies made under
// this mutex, so callers hold no reference into data another thread may change.
std::recursive_mutex g_parkAirportMutex;
Airport g_parkAirport;
std::string g_reservedStand;
std::list<ParkAirport> g_parkAirports;

std::vector<Parkpos> g_parkposList;
std::atomic<int32_t> g_savedMaxLive{300};
std::atomic<uint8_t> g_apfLoaded{0};
std::atomic<bool> g_staticParkingActive{false};
std::atomic<bool> g_apfSettingsChanged{false};
int g_apfUpdates = 0;
std::atomic<int> g_rtTrafficWeek{0};
std::set<std::string> g_candidateCallsigns;
std::set<uint32_t> g_candidateHexIds;
std::vector<StaticCandidate> g_staticCandidates;
std::vector<SoftLearnGuard> g_softLearnGuard;

// Number 0 means no stand. The pointer leads into g_parkposList and is dead once that vector is
// cleared or grows.
Parkpos* gf_standByNumber(int32_t number)
{
    if (number == 0)
        return nullptr;
    for (Parkpos& stand : g_parkposList)
        if (stand.number == number)
            return &stand;
    return nullptr;
}

std::string gf_standIdText(int32_t number)
{
    if (number == 0)
        return "sid==0?";
    const Parkpos* stand = gf_standByNumber(number);
    return stand != nullptr ? stand->id : "unknown";
}

Airport gf_parkAirportCopy()
{
    std::lock_guard lock(g_parkAirportMutex);
    return g_parkAirport;
}

std::string gf_parkAirportIcao()
{
    std::lock_guard lock(g_parkAirportMutex);
    return g_parkAirport.code;
}

std::string gf_reservedStandCopy()
{
    std::lock_guard lock(g_parkAirportMutex);
    return g_reservedStand;
}

// On an empty list the caller's entry is left untouched.
bool gf_frontParkAirport(ParkAirport& entry)
{
    std::lock_guard lock(g_parkAirportMutex);
    if (g_parkAirports.empty())
        return false;
    entry = g_parkAirports.front();
    return true;
}
