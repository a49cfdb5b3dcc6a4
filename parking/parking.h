#pragma once
// Static parking and the airport files: the park airport, its stands and the
// services the shell, the simulator link and the RealTraffic client call.

#include <atomic>
#include <cstdint>
#include <list>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/geometry.h"
#include "foundation/week_time.h"
#include "refdata/airports.h"
#include "traffic/acts.h"

// One learned option of a stand.
struct ParkposOpt {
    std::string airline;
    std::string type;
    std::string reg;
    std::string callsign;
    std::string coupledCallsign;
    uint64_t hh = 0;      // half-hour set, bit i = slot i of the day
    int32_t number = 0;   // 1-based within its stand, 0 = dropped
    int32_t day = 0;      // weekday 1..7
    int32_t fromFile = 0;
    int32_t real = 0;
    bool passedOver = false;
};

// The last half hour an aircraft was learned at a stand.
struct StandVisit {
    int32_t weekday = 0;
    int32_t slot = 0;
    int32_t optNumber = 0;
};

// One stand of the park airport.
struct Parkpos {
    std::vector<ParkposOpt> opts;
    std::unordered_map<int32_t, StandVisit> realVisits;
    std::unordered_map<int32_t, StandVisit> softVisits;
    std::string id;
    std::vector<int32_t> overlaps;
    double latitude = 0;   // degrees
    double longitude = 0;  // degrees
    double heading = 0;    // radians
    double radius = 0;     // nm
    int32_t number = 0;
    uint8_t manual = 0;
    uint8_t radiusChanged = 0;
    uint8_t cargoChanged = 0;
    uint8_t duplicateMark = 0;
    uint8_t usedByStatic = 0;
    uint8_t occupied = 0;
    uint8_t reserved = 0;
    uint8_t blocked = 0;
    uint8_t cargo = 0;
    uint8_t ramp = 0;
    uint8_t heli = 0;

    Parkpos() { overlaps.reserve(8); }
    // No room in overlaps here: the scenery scan makes millions of stands that never get any;
    // the airport-file readers reserve it for the stands of the park airport.
    Parkpos(std::string standId, std::vector<ParkposOpt> options, double lat, double lon, double headingRad,
            double radiusMetres, bool isCargo, bool isRamp, bool isHeli)
        : opts(std::move(options)), id(std::move(standId)), latitude(lat), longitude(lon),
          heading(headingRad), radius(radiusMetres * 0.0005399568034557236), cargo(isCargo),
          ramp(isRamp), heli(isHeli)
    {
    }
};

// One wanted static aircraft; the list is consumed from its back.
struct StaticCandidate {
    int32_t ptHexId = 0;     // parked-traffic record it stands for, 0 for an option
    int32_t source = 1;      // 1 stand option, 0 parked-traffic record
    int32_t standNumber = 0;
    int32_t slotOffset = 0;  // half-hours before now (a parked-traffic record: its age)
    std::string airline;
    std::string type;
    std::string callsign;
    std::string coupledCallsign;
    std::string reg;
    bool nextSlot = false;   // still at the stand in the next half-hour
};

// The half-hour in which an aircraft was last used for learning at a departure.
struct SoftLearnGuard {
    int32_t id = 0;
    int32_t slot = 0;
};

// One entry of the park-airport list.
struct ParkAirport {
    std::string icao;
    std::string reservedStand;  // "" for none
    double latitude = 0;
    double longitude = 0;
    double distanceNm = 0;
};

// ---- The park airport (written on the main-loop thread) ----

// Guards the park-airport record, g_reservedStand and g_parkAirports: readers
// on other threads take copies under it.
extern std::recursive_mutex g_parkAirportMutex;
extern Airport g_parkAirport;              // code "" while there is no park airport
extern std::string g_reservedStand;        // the stand kept free for the user, "" when none
extern std::list<ParkAirport> g_parkAirports;

// Consistent copies for readers on any thread.
Airport gf_parkAirportCopy();
std::string gf_parkAirportIcao();
std::string gf_reservedStandCopy();
// The front entry of the park-airport list, if any.
bool gf_frontParkAirport(ParkAirport& entry);

extern std::vector<Parkpos> g_parkposList;     // the park airport's stands
// MAX_LIVE away from a park airport (a park airport's file may set MAX_LIVE); the window's box sets it.
extern std::atomic<int32_t> g_savedMaxLive;
extern std::atomic<uint8_t> g_apfLoaded;       // the park airport's stand file is loaded
extern std::atomic<bool> g_staticParkingActive;
extern std::atomic<bool> g_apfSettingsChanged;             // a per-airport setting changed
extern int g_apfUpdates;                       // learned updates since the file was loaded
extern std::atomic<int> g_rtTrafficWeek;                 // the airport file's RT_traffic_week
extern std::set<std::string> g_candidateCallsigns;
extern std::set<uint32_t> g_candidateHexIds;
extern std::vector<StaticCandidate> g_staticCandidates;  // main-loop thread
extern std::vector<SoftLearnGuard> g_softLearnGuard;     // main-loop thread

// The stand with this number in the stand table; nullptr for 0 or an unknown number.
Parkpos* gf_standByNumber(int32_t number);
// The stand's id for log lines: "sid==0?" for number 0, "unknown" when no stand has it.
std::string gf_standIdText(int32_t number);

// ---- Services ----

void gf_checkParkAirport(bool loadNow);
void gf_lockParkingControls();
void gf_parkingAdjustments(bool ptOnlySwitchedOn);
void gf_clearReservedStand();
bool gf_reReadParkAirports(bool applyReserved, std::string& message);
bool lf_readMyParkAirports();
void gf_writeMyParkAirports();
void lf_searchForCoupledCsAroundThisTime(WeekTime now, AcRecord& aircraft);
void gf_removeAllStatics();
// Turns the last static candidate into a static act.
void gf_placeNextStatic();
// Learns that the aircraft stands at the stand in the week time's half-hour;
// true when an option was created or got a new half-hour.
bool gf_addRealOption(int32_t standNumber, const AcRecord& aircraft, bool continueVisit, WeekTime weekTime,
                      bool leaving);
// The free stand at the position for the aircraft within the range (nm); nullptr when none.
Parkpos* gf_findStandAt(const LatLon& position, const AcRecord& aircraft, double rangeNm, bool optionFallback);
// Keeps live and static parked aircraft at the wanted number when a live one parks.
void gf_enforceMaxPark(bool parkingNow);
void gf_stopAllParking();
int32_t gf_averageFitStatic(bool show);
int32_t gf_averageFitLive(bool show);
void gf_newDestination(const std::string& icao, double latitude, double longitude);
// The id of the park airport's stand nearest to the position within 55 m; ""
// when none. Safe to call from several threads.
std::string gf_nearestStandName(const LatLon& position);
// Distance in nm from the position to the nearest stand of the airport's stand
// file (stand id written to standId); 100 when there is none.
double gf_readDestApfForClosestStand(const std::string& icao, const LatLon& position, std::string& standId);
