// Least bodies of the static-parking services until static parking exists:
// no park airport is ever chosen, so no stand, no static aircraft.

#include "parking/parking.h"
#include "traffic/traffic.h"

void gf_checkParkAirport(bool) {}

void gf_lockParkingControls()
{
    g_staticParkingActive = true;
}

void gf_parkingAdjustments(bool)
{
    g_staticParkingActive = false;
}

bool gf_reReadParkAirports(bool, std::string& message)
{
    const bool ok = lf_readMyParkAirports();
    if (ok)
        message = "my_park_airports.txt read";
    return ok;
}

void gf_removeAllStatics()
{
    for (StaticAct& act : g_staticActs) {
        if (act.status == InSim)
            gf_removeAct(act);
        else if (act.status == WaitingForCreation || act.status == CreationRequested)
            act.deleteFlag = 1;
    }
}

// Takes the candidate off, as the placement does, without placing anything.
void gf_placeNextStatic()
{
    if (!g_parkposList.empty() && !g_staticCandidates.empty())
        g_staticCandidates.pop_back();
}

void gf_stopAllParking()
{
    gf_removeAllStatics();
    std::lock_guard lock(g_parkAirportMutex);
    g_parkAirport = Airport{};
    g_reservedStand.clear();
}

int32_t gf_averageFitStatic(bool)
{
    int32_t n = 0;
    for (const StaticAct& act : g_staticActs)
        if (act.status == InSim || act.status == Removing)
            ++n;
    return n;
}

int32_t gf_averageFitLive(bool)
{
    int32_t n = 0;
    for (const LiveAct& act : g_liveActs)
        if (act.phase == Parked && act.status == InSim)
            ++n;
    return n;
}

void gf_enforceMaxPark(bool) {}
