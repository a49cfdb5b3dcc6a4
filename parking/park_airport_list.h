#pragma once
// The park-airport list read from airports\my_park_airports.txt and the my_thirdparty folder, and
// the rewrite of the front airport's line. The main loop, the window thread and the simulator
// link all change the list and the file: every use runs under g_parkAirportMutex.
#include <string>

#include "parking/parking.h"

// One line of the file; clears ok when the line names an airport the airport list lacks.
void lf_parseParkAirportLine(const std::string& line, bool& ok);
// An entry with exactly this code exists.
bool lf_isParkAirportListed(const std::string& icao);
// Appends the airports that have a file in airports\my_thirdparty; throws when the folder
// cannot be listed.
void lf_addThirdpartyParkAirports();
// Rewrites the line to "ICAO,stand" of the front entry when it names the front airport.
bool lf_updateReservedStandLine(std::string& line);
