// The run state of the airport files and its one reset.
#include "parking/apf.h"

ParkAirportFile g_parkAirportFile;
uint8_t g_handmade = 0;

void gf_resetAirportFiles()
{
    g_parkAirportFile = ParkAirportFile{};
    g_handmade = 0;
}
