// Least bodies of the static-parking services until static parking exists:
// no park airport is ever chosen, so no stand, no static aircraft.

#include "parking/parking.h"
#include "traffic/traffic.h"

void gf_checkParkAirport(bool) {}

bool gf_reReadParkAirports(bool, std::string& message)
{
    const bool ok = lf_readMyParkAirports();
    if (ok)
        message = "my_park_airports.txt read";
    return ok;
}

void gf_stopAllParking()
{
    gf_removeAllStatics();
    std::lock_guard lock(g_parkAirportMutex);
    g_parkAirport = Airport{};
    g_reservedStand.clear();
}

