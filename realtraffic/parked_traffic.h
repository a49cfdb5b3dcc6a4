#pragma once
// RealTraffic's parked traffic around the park airport (main-loop thread).

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/identity.h"

struct PtRecord {
    AcIdentity identity;  // airline, type, callsign, registration
    double lat = 0;       // degrees
    double lon = 0;       // degrees
    uint32_t hexId = 0;   // the reply's key read as hexadecimal; above 10000
    int32_t slot = 0;     // half-hour slot of the observation; after the fetch its age 0..47
    std::string stand;    // stand name reported by RealTraffic
};

// Requests the parked traffic in a 3-nm box around the park airport into
// g_rtTrafficClient.parked, sorted newest first and without duplicate stands or
// callsigns. False when the request failed; a refusal with status 400 or 403 shows on
// the error line and ends only this request.
bool gf_fetchParkedTraffic();

// Removes the records older than MAX_FIT half hours (keeps the order of the rest).
void lf_dropOldPt(std::vector<PtRecord>& list);
// Copy of the sorted list keeping the first record of each stand and of each non-empty callsign.
std::vector<PtRecord> lf_uniquePt(std::vector<PtRecord>::const_iterator first,
                                  std::vector<PtRecord>::const_iterator last);
