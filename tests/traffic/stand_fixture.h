#pragma once
// The stand fixture shared by the stand tests: a small stand table with two
// overlapping stands A1/A2, a cargo stand C3 and the reserved stand R4, half
// spans from the sample database, and live and static acts placed on it.

#include <algorithm>
#include <cstdint>
#include <string>

#include "foundation/geometry.h"
#include "foundation/week_time.h"
#include "parking/parking.h"
#include "parking/stands.h"
#include "refdata/dbase_queries.h"
#include "shell/ui_display_model.h"
#include "simlink/user_aircraft.h"
#include "traffic/traffic.h"
#include "engine_fixture.h"

inline constexpr double kDeg = 0.017453292519943295;
inline constexpr double kFeetPerMetre = 3.280839895013123;
inline const LatLon kA1{50, 8};

inline LatLon offset(const LatLon& from, double bearingDeg, double metres)
{
    return gf_destinationPoint(from, bearingDeg * kDeg, metres * kFeetPerMetre);
}

class StandArrival : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        g_apfLoaded = 1;
        {
            std::lock_guard lock(g_parkAirportMutex);
            g_parkAirport = Airport{"EHAM", "AMS", 50, 8, 0};
            g_reservedStand = "R4";
        }
        g_weekTime = gf_makeWeekTime(3, 20);
        g_mainWindow.apfUpdatesShown = 0;
        g_mainWindow.wantedStatics = 0;
        // Two A320 at A1 and A2 touch when the stands are nearer than 1.1 x two half spans.
        m_spacingMetres = 1.1 * 2 * gf_halfSpan("A320") * 1852;
        buildStands(0.99 * m_spacingMetres);
    }
    void TearDown() override
    {
        g_apfLoaded = 0;
        {
            std::lock_guard lock(g_parkAirportMutex);
            g_reservedStand.clear();
        }
        {
            std::lock_guard lock(g_userAircraftMutex);
            g_userAircraft = UserAircraft{};
        }
        g_userOnGround = false;
        g_weekTime = 0;
        g_mainWindow.apfUpdatesShown = 0;
        g_mainWindow.wantedStatics = 0;
        EngineTest::TearDown();
    }

    // A1 at 50 N 8 E heading 90 degrees; A2 the given distance east of it.
    void buildStands(double a2Metres)
    {
        g_parkposList.clear();
        auto add = [](const std::string& id, int32_t number, const LatLon& p, bool cargo) {
            Parkpos stand(id, {}, p.lat, p.lon, 90 * kDeg, 30, cargo, false, false);
            stand.number = number;
            g_parkposList.push_back(std::move(stand));
        };
        add("A1", 1, kA1, false);
        add("A2", 2, offset(kA1, 90, a2Metres), false);
        add("C3", 3, offset(kA1, 0, 300), true);
        add("R4", 4, offset(kA1, 180, 300), false);
        g_parkposList[0].overlaps = {2};
        g_parkposList[1].overlaps = {1};
        gf_publishStandSnapshot();
    }
    Parkpos& stand(int32_t number)
    {
        return *std::find_if(g_parkposList.begin(), g_parkposList.end(),
                             [&](const Parkpos& p) { return p.number == number; });
    }
    static LatLon at(const Parkpos& p) { return LatLon{p.latitude, p.longitude}; }
    // The act at the end of its path to the stand with that number (at A1).
    static void onPathTo(LiveAct& act, int32_t number)
    {
        act.phase = TaxiToStand;
        act.standId = number;
        act.standLat = kA1.lat;
        act.standLon = kA1.lon;
    }

    // A live act in the simulator, taxiing, with an airline and a registration.
    LiveAct& live(int32_t id, const LatLon& p, const std::string& type = "A320")
    {
        LiveAct& act = addLive(id, InSim, type, posAt(p.lat, p.lon, 1000));
        act.identity.airline = "KLM";
        act.identity.registration = "PH-" + std::to_string(id);
        act.pushSpeed = 3;
        act.onGround = 1;
        act.phase = Taxi;
        act.previousPhase = Airborne;
        return act;
    }
    // A live act parked at the stand.
    LiveAct& parkedAt(int32_t id, int32_t number, const std::string& type = "A320")
    {
        LiveAct& act = live(id, at(stand(number)), type);
        act.phase = Parked;
        act.standId = number;
        act.standLat = stand(number).latitude;
        act.standLon = stand(number).longitude;
        return act;
    }
    StaticAct& staticAt(int32_t id, int32_t status, int32_t number, const std::string& type = "A320")
    {
        StaticAct& s = addStatic(id, status, type);
        s.standId = number;
        s.standLat = stand(number).latitude;
        s.standLon = stand(number).longitude;
        return s;
    }
    // The act's buffer: the front where it stands, an entry at the speed, a stop at the point.
    static void stopsAt(LiveAct& act, const LatLon& stop, double speed = 3)
    {
        PosEntry front = posAt(act.lat, act.lon, 1000, speed);
        PosEntry next = posAt(stop.lat, stop.lon, 1200, speed);
        PosEntry last = posAt(stop.lat, stop.lon, 1500, 0);
        last.stationary = 1;
        act.buffer = {front, next, last};
    }
    double m_spacingMetres = 0;
};
