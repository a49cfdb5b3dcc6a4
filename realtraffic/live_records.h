#pragma once
// One aircraft of a location-traffic reply, parsed and filtered on the Traffic Reader thread.

#include <cstdint>
#include <string>

#include "foundation/identity.h"
#include "foundation/strings.h"  // g_towPrefix
#include "traffic/acts.h"

struct RtLiveRecord {
    AcIdentity identity;  // type, route, callsign and registration are filled
    PosEntry pos;         // dueCycle 0 and stationary 0 as parsed
    double rtTime = 0;    // data time, seconds since 1970 (UTC)
    uint32_t hexId = 0;   // always above 10000 in an accepted record
};

namespace zor {
class RtTrafficClient;
}

// Parses the client's `record` (a JSON array) and appends it to `live` when it passes
// every filter. Throws nothing.
void processLine(zor::RtTrafficClient& client);
// Sets the record's callsign from the current record; false drops the record.
bool lf_filterCallsign(zor::RtTrafficClient& client, RtLiveRecord& rec);

extern std::string g_lastBlockedCallsign;  // the callsign last reported as blocked
