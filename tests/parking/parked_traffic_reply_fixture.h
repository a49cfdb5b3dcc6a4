#pragma once
// Static parking tests with the RealTraffic stand-in serving the parked traffic: a session, the
// park airport at the synthetic airport's origin, and records built at stand positions.
#include <nlohmann/json.hpp>

#include "foundation/clock.h"
#include "foundation/geometry.h"
#include "parking/parking.h"
#include "tests/parking/static_parking_fixture.h"
#include "tests/support/rt_standin.h"

class ParkedReplyTest : public StaticParkingTest {
protected:
    void SetUp() override
    {
        StaticParkingTest::SetUp();
        g_rtTrafficClient.setGuid("g-pt");
        {
            std::lock_guard lock(g_parkAirportMutex);
            g_parkAirport = Airport{"EHAM", "AMS", 52.0, 4.0, -11};
            g_reservedStand = "";
        }
        g_validModels = {"B738", "A320", "B77W", "C172"};
    }
    void TearDown() override
    {
        {
            std::lock_guard lock(g_parkAirportMutex);
            g_parkAirport = Airport{};
            g_reservedStand = "";
        }
        g_validModels.clear();
        StaticParkingTest::TearDown();
    }

    // The position of a stand, moved that many metres on a bearing (degrees).
    static LatLon near(int stand, double metres = 0, double bearingDeg = 180)
    {
        const Parkpos& s = g_parkposList.at(static_cast<size_t>(stand - 1));
        return gf_destinationPoint(LatLon{s.latitude, s.longitude}, bearingDeg * k_pi / 180, metres / 0.3048);
    }
    // One parked-traffic record seen `age` half-hours ago.
    static nlohmann::json record(const LatLon& at, const std::string& stand, const std::string& callsign, int age,
                                 const std::string& reg = "", const std::string& type = "B738")
    {
        return nlohmann::json::array(
            {at.lat, at.lon, stand, type, reg, static_cast<double>(gf_unixNow() - 1800 * age), callsign});
    }
    // Serves one reply with these records (hex id text -> record) to the next request.
    void serve(const nlohmann::json& data)
    {
        rt.server.script(rtsim::Route::ParkedTraffic,
                         rtsim::Reply::json(nlohmann::json{{"status", 200}, {"data", data}}.dump()));
    }
    static std::vector<int32_t> candidateStands()
    {
        std::vector<int32_t> stands;
        for (const StaticCandidate& c : g_staticCandidates)
            stands.push_back(c.standNumber);
        return stands;
    }

    tvnk_test::RtStandIn rt;
};
