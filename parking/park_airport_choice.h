#pragma once
// The park-airport choice: the 16-s check that keeps, leaves or finds the park airport, loading
// its stands, leaving it, stopping all parking and the Re-read of the park-airport list.
// Main-loop thread (gf_stopAllParking also on the exit thread after the run threads ended);
// the park-airport record and list are changed under g_parkAirportMutex, which is never held
// across a download, a removal request or a stand lookup.
#include <string>

#include "foundation/geometry.h"
#include "parking/parking.h"

// The park airport's stands are to be loaded and static parking computed at the next check.
extern bool g_parkLoadRequest;

// The check's halves: without a park airport and with one.
void lf_findParkAirport(const LatLon& user, double altitudeFeet, bool loadNow);
void lf_checkParkAirportInSight(const LatLon& user, double altitudeFeet);
// False when the airport list does not hold the code.
bool lf_setParkAirport(const std::string& icao);
void lf_loadAndCompute(bool now);
void lf_startCalculation(bool showStatus);
// "" on success, else why the park airport has no stands.
std::string lf_loadParkAirportStands();
void lf_leaveParkAirport();

// Remembers the per-airport settings before a load and as the load left them; gives back, on
// leaving, each one the load changed and the user did not change since.
void lf_rememberSettingsBeforeLoad();
void lf_rememberSettingsAfterLoad();
void lf_restoreSettingsAfterLeave();
void lf_forgetRememberedSettings();

// The choice's run state (load request, last user position, remembered settings); restart reset.
void gf_resetParkAirportChoice();
