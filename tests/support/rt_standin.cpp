/*
 * Puts the process-wide RealTraffic clients and display state at start values and runs a local
 * server in place of the service. RtStandIn resets, starts the server, then points the API base at
 * it; its destructor flags both clients to stop, stops the server and resets again.
 */
#include "tests/support/rt_standin.h"

#include <chrono>

#include "foundation/clock.h"
#include "foundation/settings_catalogue.h"
#include "realtraffic/query_box.h"
#include "realtraffic/rt_client.h"
#include "realtraffic/rt_licence.h"
#include "realtraffic/weather_reader.h"
#include "shell/ui_display_model.h"
#include "shell/ui_status_lines.h"

namespace tvnk_test {

void resetRtClientState()
{
    g_rtTrafficClient.resetForRestart();
    g_rtTrafficClient.trafficSeen = false;
    g_rtTrafficClient.rrl = 2000;
    g_rtTrafficClient.wrrl = 2000;
    g_rtTrafficClient.parked.clear();
    g_rtWeatherClient.resetForRestart();
    g_rtWeatherClient.rrl = 2000;
    g_rtWeatherClient.wrrl = 2000;
    g_rtProfessional = false;
    g_qnh = 1013;
    g_lastBlockedCallsign.clear();
    g_rtLicense.clear();
    BLOCK_CALLSIGN.setValue("");
    g_trafficRangeNm = 40.0;
    // Must agree with g_trafficRangeNm: 40 nautical miles are 74080 m, and the added 10000 m make
    // 84080.
    g_trafficRangeMetres = 40 * 1852 + 10000;
    g_autoRangeAtAirport = 0;
    gf_clearError();
    gf_resetDisplayModel();
}

RtStandIn::RtStandIn()
{
    resetRtClientState();
    server.setStamp([] {
        using namespace std::chrono;
        return duration_cast<milliseconds>(gf_steadyNow().time_since_epoch()).count();
    });
    server.start();
    // Comes after the start because the port in the URL is picked at run time.
    gf_setRtApiBase(server.baseUrl());
}

RtStandIn::~RtStandIn()
{
    g_rtTrafficClient.stop = true;
    g_rtWeatherClient.stop = true;
    server.stop();
    resetRtClientState();
}

}  // namespace tvnk_test
