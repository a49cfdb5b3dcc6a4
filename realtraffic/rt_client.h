#pragma once
// The two RealTraffic web-API clients and their shared request framing.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <curl/curl.h>
#include <nlohmann/json.hpp>

#include "foundation/geometry.h"
#include "realtraffic/live_records.h"
#include "realtraffic/parked_traffic.h"

namespace zor {

// Query box in degrees: top, bottom (latitude), left, right (longitude).
struct QueryBox {
    double top = 52.44;
    double bottom = 52.17;
    double left = 4.54;
    double right = 4.98;
};

// The box with the user position and radius it was computed for; copied as one set.
struct QueryBoxState {
    QueryBox box;
    LatLon boxCentre{0, 0};
    double boxRange = -1;  // nm; -1 makes the first computation run
};

class RtClient {
public:
    RtClient();
    virtual ~RtClient();
    RtClient(const RtClient&) = delete;
    RtClient& operator=(const RtClient&) = delete;

    // Session GUID, sent as "GUID" in every request body; written by the session,
    // read by the readers and the start-up run, so it is copied under a lock.
    std::string guid() const;
    void setGuid(std::string value);

    nlohmann::json record;              // the traffic record being parsed (traffic client)
    CURL* curl = nullptr;               // easy handle of the request in progress
    std::string reply;                  // reply buffer of the data requests
    std::atomic<int32_t> toffset{0};    // minutes back in time
    std::atomic<int32_t> rrl{2000};     // ms between two traffic requests
    std::atomic<int32_t> wrrl{2000};    // ms between two weather requests and after auth
    std::atomic<bool> stop{false};      // the reader owning this client must end
    std::string sessionReply;           // reply buffer of auth and deauth

    // Restart: buffers and GUID emptied, stop and toffset cleared, record emptied
    // keeping its JSON type; rrl and wrrl keep the last values received.
    void reset();

private:
    mutable std::mutex m_guidMutex;
    std::string m_guid;
};

class RtTrafficClient : public RtClient {
public:
    RtTrafficClient();

    bool trafficSeen = false;           // edge memory of the Traffic lamp
    std::vector<PtRecord> parked;       // parked-traffic records
    QueryBox ptBox;                     // box of the parked-traffic request
    std::string ptReply;
    nlohmann::json ptJson;              // the parked record being parsed
    CURL* ptCurl = nullptr;
    std::vector<RtLiveRecord> live;     // the batch being built
    std::set<std::string> callsigns;    // collected while collectIds is set (under collectMutex)
    std::set<uint32_t> hexIds;
    std::mutex collectMutex;            // between the inserts and gf_takeCollectedIds
    std::atomic<double> rtTime{0};      // data time of the last parsed live record
    std::atomic<int32_t> qnh{1013};     // hPa, published by the Weather Reader
    std::atomic<int64_t> liveCount{0};  // records in the last batch
    std::atomic<bool> collectIds{false};
    bool reportBlocked = true;          // the next blocked record is reported

    // Query box, its centre and radius, as one set.
    QueryBoxState boxState() const;
    void setBoxState(const QueryBoxState& state);
    QueryBox box() const { return boxState().box; }

    // The user position the distance filter measures from.
    LatLon ownPosition() const;
    void setOwnPosition(double lat, double lon);

    // Elevation of the park airport in feet; unknown until set.
    void setAirportElevation(double feet);
    void clearAirportElevation();
    bool airportElevationKnown() const;
    double airportElevation() const;  // -1000 while unknown

    // Members of the record parser on `record`.
    bool readRegistration(RtLiveRecord& rec);
    bool isAircraftRecord(RtLiveRecord& rec);
    bool parseHexId(RtLiveRecord& rec);
    void correctAltitude(PosEntry& entry);

    // Parked traffic on `ptJson` / `ptReply`.
    bool requestParkedTraffic(int& status);
    void processLine(const std::string& key);
    void readPtRegistration(PtRecord& record);

    // The restart reset of the traffic client's own fields (the base reset included).
    void resetForRestart();

private:
    mutable std::mutex m_boxMutex;
    QueryBoxState m_box;
    mutable std::mutex m_positionMutex;
    LatLon m_ownPosition{0, 0};
    std::atomic<double> m_airportElevation;  // NaN while unknown
};

class RtWeatherClient : public RtClient {
public:
    RtWeatherClient();

    std::atomic<bool> qnhSeen{false};  // the lamp update last switched the Weather lamp on
    std::string metarIcao;             // nearest METAR station
    int32_t lastQnh = 1013;            // the QNH last published
    std::atomic<bool> metarOk{false};  // last nearest-METAR or weather request succeeded

    // The restart reset of the weather client's own fields (the base reset included).
    void resetForRestart();
};

}  // namespace zor

// The single instances (the traffic client first).
extern zor::RtTrafficClient g_rtTrafficClient;
extern zor::RtWeatherClient g_rtWeatherClient;

extern std::atomic<bool> g_rtProfessional;  // the licence is of type professional
// A time shift above 0 minutes is applied (the week clock may then follow the data time); set by
// the window's time-shift operation.
extern std::atomic<bool> g_timeShiftActive;

// libcurl write callback of every request: appends to *out.
size_t callbackwriter(char* data, size_t size, size_t nmemb, std::string* out);
// First line of each reader thread: ten blanks, then "<name> connected".
void lf_logThreadStarted(std::string_view name);

// Base address of the web API, scheme included ("https://host"). Plain http is
// accepted for loopback hosts only. Default: TVNK_RT_API_BASE from the
// environment, else the service's own address.
std::string gf_rtApiBase();
void gf_setRtApiBase(std::string base);
// True when the base may carry the licence: https, or http to a loopback host.
bool gf_rtApiBaseAllowed(const std::string& base);

// Installs the RealTraffic client's foundation hooks (week-clock data time, traffic
// range). Called once at start-up before the settings are loaded; also done by the
// authentication.
void gf_installRtHooks();
