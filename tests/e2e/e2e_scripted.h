#pragma once
// The RealTraffic stand-in's scripted flights as the stand-in simulator shows them: the
// objects of the scripted callsigns sampled over time (position, heading, altitude), and what
// their tracks tell of a departure from a stand and of an arrival to one.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "foundation/geometry.h"
#include "platform/simconnect/sim_control.h"
#include "tests/e2e/e2e_support.h"
#include "tools/rtserver/rt_traffic_gen.h"

namespace e2e {

struct ObjectSample {
    double t = 0;  // seconds since the watch started
    LatLon at;
    double headingRad = 0, altitudeFt = 0;
    DWORD connection = 0, object = 0;
};

// Samples the objects whose ATC id the scripted-callsign test accepts, every period, on a
// thread of its own between start() and stop().
class ObjectWatch {
public:
    ~ObjectWatch() { stop(); }
    void start(std::chrono::milliseconds period);
    void stop();
    // The samples of the first object of a callsign, oldest first: a later object of the same
    // callsign is another act of the program, not the one whose way is followed.
    std::vector<ObjectSample> track(const std::string& callsign) const;
    // The objects that carried the callsign.
    std::size_t objectsOf(const std::string& callsign) const;

private:
    void sample();
    mutable std::mutex m_mutex;
    std::map<std::string, std::vector<ObjectSample>> m_tracks;
    std::chrono::steady_clock::time_point m_start;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// A departure from a stand: created on it, moved tail first away from it, then nose first on
// the ground, then climbing. Each text is empty until seen.
struct DepartureSeen {
    bool atStand = false, pushedBack = false, taxied = false, climbed = false;
    std::string summary;  // for a failure text
};
DepartureSeen lf_departureSeen(const std::vector<ObjectSample>& track, const LatLon& stand);

// An arrival: created in the air, down on the ground, taxiing, and at rest on one of the stands.
struct ArrivalSeen {
    bool landed = false, taxied = false;
    std::string restsAt;  // the stand's name when it stands still within 2 m of it
    std::string summary;
};
ArrivalSeen lf_arrivalSeen(const std::vector<ObjectSample>& track,
                           const std::vector<std::pair<std::string, LatLon>>& stands);

// Limits after the main loop, which the first cycle of the script begins about at; the
// program plays each track 30 s late.
struct ScriptLimits {
    std::chrono::seconds parked, pushedBack, taxied, climbed, landed, arrivalTaxied, atStand;
};
inline constexpr ScriptLimits kScriptLimits{std::chrono::seconds(60),  std::chrono::seconds(80),
                                            std::chrono::seconds(130), std::chrono::seconds(180),
                                            std::chrono::seconds(150), std::chrono::seconds(170),
                                            std::chrono::seconds(190)};

// The first cycle of the script (cycles from scriptStart at the airport), against the stands of
// the run's file (D1, A1, A2 by name): the departure pushed back from D1, taxiing and climbing,
// the arrival landed, taxiing and at rest on A1 or A2, each within its limit after the main
// loop; their Log.txt lines; the window's counts beside the simulator's objects. Every miss is
// a finding.
void lf_checkScriptedFlights(const ObjectWatch& watch, const rtsim::Airport& airport, double scriptStart,
                             const std::vector<std::pair<std::string, LatLon>>& stands,
                             std::chrono::steady_clock::time_point mainLoopAt, const std::filesystem::path& log,
                             Findings& findings);

} // namespace e2e
