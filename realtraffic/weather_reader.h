#pragma once
// The Weather Reader thread: nearest METAR and weather at the user, publishing QNH.

#include <atomic>
#include <cstdint>

namespace zor {
class RtWeatherClient;
}

extern std::atomic<int32_t> g_qnh;  // last accepted QNH in hPa; 1013 after a traffic reset

void WeatherReader();
void lf_weatherLoop(zor::RtWeatherClient& client, int& status);
bool lf_requestNearestMetar(int& status);
// Main loop, at its start and every 15 s: the Weather and Traffic lamps on edges.
void gf_updateRtLamps();
