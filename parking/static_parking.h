#pragma once
// Static parking: which stands get a parked aircraft and with which identity (computation, option
// search, parked traffic to stands), their placement one at a time, the 20-minute renewal and the
// maximum park. Main-loop thread; the stand table is read without a lock.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/week_time.h"
#include "parking/parking.h"
#include "realtraffic/parked_traffic.h"
#include "traffic/acts.h"

// A live aircraft that stays parked through a renewal.
struct LiveStayer {
    std::string callsign;
    int32_t standNumber = 0;
    int32_t minutesParked = 0;
};

// A static aircraft that stays through a renewal.
struct StaticStayer {
    std::string callsign;  // as shown, with its "*"
    std::string previousCallsign;
    std::string coupledCallsign;
    std::string registration;
    std::string airline;
    std::string type;
    WeekTime parkedWeekTime = 0;
    int32_t standNumber = 0;
    bool reCreate = false;  // leaves after this half-hour; shown again under its coupled callsign
};

struct StaticToRemove {
    std::string callsign;
    int32_t standNumber = 0;
};

extern std::vector<LiveStayer> g_liveStayers;       // minutesParked ascending
extern std::vector<StaticStayer> g_staticStayers;
extern std::vector<StaticToRemove> g_staticsToRemove;
// Statics set to status 4 by this renewal before their removal request was queued.
extern std::vector<int32_t> g_markedStaticIds;
extern int32_t g_lastRealFitOffset;
extern int32_t g_lastSoftFitOffset;
extern int32_t g_staticIdCounter;

// Empties the candidate list and the renewal's lists and resets the fit offsets (traffic reset,
// a park airport's stands loaded).
void gf_resetStaticParking();

// Half-hours from t forward to now, 0..335.
int32_t lf_weekTimeAge(WeekTime t, WeekTime now);
// The week time offset half-hours before now.
WeekTime lf_weekTimeBefore(WeekTime now, int64_t offset);
// The stand gets usedByStatic and its overlaps blocked.
void lf_takeStand(Parkpos& stand);
// Clears usedByStatic, reserved and blocked on every stand.
void lf_clearStandMarks();
int32_t lf_countUsedStands();

int64_t lf_wantedStatics();
void lf_computeStaticParking();
void lf_searchStaticCandidates(WeekTime weekTime, int64_t wanted, int32_t stayers);
bool lf_searchOptsUpToMaxFit(WeekTime weekTime, bool real, int64_t wanted, std::vector<StaticCandidate>& offsetList);
void lf_clearCandidateSets();
WeekTime lf_logWeekTime();
void lf_unlockParkingControls();

void lf_searchStands(WeekTime weekTime, bool real, int32_t offset, std::vector<StaticCandidate>& offsetList);
bool lf_sameCandidateIdentity(const StaticCandidate& candidate, const ParkposOpt& option);

void lf_mapParkedTraffic();
bool lf_ptIsLive(const PtRecord& record, const LiveAct& act);

void lf_liveStayers();
void lf_removeLongestParkedLive(int64_t count);

// An informational line, written only while LOG is ticked.
void lf_logInfo(const std::string& text);
