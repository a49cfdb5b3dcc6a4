// Departures from a stand in the stand-in simulator: a push-back straight or
// turning, or a pull-out, then the taxi, the take-off roll, rotation and climb.

#include <cmath>
#include <optional>

#include <gtest/gtest.h>

#include "foundation/geometry.h"
#include "foundation/settings_catalogue.h"
#include "parking/parking.h"
#include "platform/simconnect/sim_control.h"
#include "traffic/traffic.h"
#include "phase_scenario.h"

using namespace phase_scenario;

namespace {

constexpr double kDeg = k_pi / 180;

class Departure : public PhaseScenario {
protected:
    void TearDown() override
    {
        STRAIGHT_PBS_ONLY.resetToDefault();
        PhaseScenario::TearDown();
    }
    // Plays the departure to its end, noting the nose and where the push ended.
    void depart(const rtsim::StandDeparture& d)
    {
        m_flight = rtsim::standDeparture(kLat, kLon, kElevation, kT0, d);
        start({m_flight});
        std::optional<LatLon> previous;
        runWatching(m_flight, m_flight.end() - kT0 + 30, m_seen, [&](const LiveAct& a) {
            const LatLon here{a.lat, a.lon};
            if (a.phase == PushBack || (a.phase == Taxi && a.previousPhase == Parked)) {
                m_noses.push_back(a.heading);
                if (previous && gf_distanceNm(*previous, here) > 0)
                    m_tracks.push_back(previous->bearingTo(here));
            }
            if (a.phase == PushedBack && !m_pushedAt)
                m_pushedAt = here;
            if (a.phase == Airborne && !m_climbedOut) {
                m_climbedOut = true;
                m_heightAtClimb = a.heightAgl;
                m_pitchAtClimb = a.pitch;
                m_climbPitch = a.climbPitch;
            }
            m_rotationSteps = a.rotationSteps;
            previous = here;
        });
    }
    int32_t eventCycle(const std::string& word, int32_t from = 0) const
    {
        for (const Seen::Event& e : m_seen.events)
            if (e.cycle >= from && e.word == word)
                return e.cycle;
        return -1;
    }

    rtsim::ScriptedFlight m_flight;
    Seen m_seen;
    std::vector<double> m_noses, m_tracks;  // radians, while leaving the stand
    std::optional<LatLon> m_pushedAt;
    bool m_climbedOut = false;
    double m_heightAtClimb = 0, m_pitchAtClimb = 0, m_climbPitch = 0;
    int32_t m_rotationSteps = 0;
};

TEST_F(Departure, AStraightPushBackThenTaxiTakeOffAndClimb)
{
    STRAIGHT_PBS_ONLY.setValue(true);
    depart({});
    EXPECT_EQ(m_seen.phaseList(), (std::vector<int32_t>{Parked, PushBack, PushedBack, Taxi, TakeOff, Airborne}));
    ASSERT_FALSE(m_noses.empty());
    for (double nose : m_noses)
        ASSERT_LT(std::abs(gf_angleDiff(nose, kStandHeadingDeg * kDeg)), 1 * kDeg);
    for (double track : m_tracks)  // tail first
        ASSERT_LT(std::abs(gf_angleDiff(track, (kStandHeadingDeg + 180) * kDeg)), 1 * kDeg);
    ASSERT_TRUE(m_pushedAt);
    EXPECT_NEAR(gf_distanceNm({kLat, kLon}, *m_pushedAt), 2.5 * kStandRadiusNm, 0.001);

    // Engines start as the push ends; the act holds until its data move off.
    const int32_t pushed = m_seen.firstCycle(PushedBack);
    EXPECT_NEAR(eventCycle("ENGINE_AUTO_START 0"), pushed, 5);
    EXPECT_GT(m_seen.firstCycle(Taxi) - pushed, 2000);

    // The roll: spoilers in, the roll's lights, the throttle by the speeds.
    const int32_t taxi = m_seen.firstCycle(Taxi);
    EXPECT_EQ(m_seen.words({"SPOILERS_SET", "THROTTLE_SET", "LIGHTS"}, taxi),
              (std::vector<std::string>{"SPOILERS_SET 0", "LIGHTS 1111110", "THROTTLE_SET 4914", "THROTTLE_SET 8191",
                                        "THROTTLE_SET 16383", "LIGHTS 1111111", "THROTTLE_SET 11468"}));

    // The climb-out: gear up 300 cycles after the rotation, climb power at the
    // climb pitch and 800 ft above the ground.
    const int32_t rotation = m_seen.firstCycle(TakeOff);
    EXPECT_NEAR(eventCycle("GEAR_SET 0", rotation), rotation + m_rotationSteps + 300, 3);
    EXPECT_NEAR(eventCycle("THROTTLE_SET 11468"), m_seen.firstCycle(Airborne), 3);
    ASSERT_TRUE(m_climbedOut);
    EXPECT_GE(m_heightAtClimb, 800);
    EXPECT_LE(m_pitchAtClimb, m_climbPitch);
    EXPECT_TRUE(logHas("KLM1006  took-off to LHR"));

    const std::optional<DWORD> object = objectOf(m_flight.callsign);
    ASSERT_TRUE(object);
    checkTrace(*object, 180);
}

// The reported nose swings right early in the push: the push curves through 90
// degrees to that side, tail first.
TEST_F(Departure, APushBackTurningRight)
{
    rtsim::StandDeparture d;
    d.pushTurnDeg = 90;
    depart(d);
    EXPECT_EQ(m_seen.phaseList(), (std::vector<int32_t>{Parked, PushBack, PushedBack, Taxi, TakeOff, Airborne}));
    ASSERT_GT(m_noses.size(), 100u);
    EXPECT_NEAR(gf_angleDiff(kStandHeadingDeg * kDeg, m_noses.front()), 0, 1 * kDeg);
    EXPECT_NEAR(gf_angleDiff(kStandHeadingDeg * kDeg, m_noses.back()), 90 * kDeg, 3 * kDeg);
    double turned = 0;
    for (size_t i = 1; i < m_noses.size(); ++i) {
        const double step = gf_angleDiff(m_noses[i - 1], m_noses[i]);
        ASSERT_GE(step, -1e-9) << "the nose swings back at " << i;
        turned += step;
    }
    EXPECT_NEAR(turned, 90 * kDeg, 3 * kDeg);
    for (size_t i = 0; i + 1 < m_tracks.size(); ++i)  // the tail leads: the nose points away from the way moved
        ASSERT_GT(std::abs(gf_angleDiff(m_tracks[i], m_noses[i + 1])), 150 * kDeg) << i;
    ASSERT_TRUE(m_pushedAt);
    const double back = gf_distanceNm({kLat, kLon}, *m_pushedAt);
    EXPECT_GT(back, 1.5 * kStandRadiusNm);
    EXPECT_LT(back, 2.5 * kStandRadiusNm + 0.005);
    EXPECT_GT(m_pushedAt->lat, kLat);  // the tail swung north as the nose swung south
    checkTrace(*objectOf(m_flight.callsign), 180);
}

// Nose first out of the stand: no push, the engines start at once.
TEST_F(Departure, APullOut)
{
    rtsim::StandDeparture d;
    d.pullOut = true;
    depart(d);
    EXPECT_EQ(m_seen.phaseList(), (std::vector<int32_t>{Parked, Taxi, TakeOff, Airborne}));
    const int32_t taxi = m_seen.firstCycle(Taxi);
    EXPECT_NEAR(eventCycle("ENGINE_AUTO_START 0"), taxi, 3);
    EXPECT_EQ(m_seen.words({"LIGHTS", "ENGINE_AUTO_START", "THROTTLE_SET", "FLAPS_SET"}, taxi).at(0), "LIGHTS 1101010");
    EXPECT_TRUE(logHas("S1      : KLM1006  pulling out"));
    ASSERT_GT(m_tracks.size(), 10u);
    for (size_t i = 0; i < 10; ++i)  // nose first along the stand
        EXPECT_LT(std::abs(gf_angleDiff(m_tracks[i], kStandHeadingDeg * kDeg)), 2 * kDeg) << i;
    checkTrace(*objectOf(m_flight.callsign), 180);
}

// The data of a parked aircraft stop: it stays at its stand on one guessed
// entry due a week on, the stand counting as free for others; then it goes.
TEST_F(PhaseScenario, AParkedActWhoseDataStopKeepsItsStandForAWeek)
{
    const rtsim::ScriptedFlight f = rtsim::parkedAtStand(kLat, kLon, kElevation, kT0, kStandHeadingDeg, 120);
    start({f});
    Seen seen;
    runWatching(f, 120 + 60, seen);  // its last record came at 120 s
    const LiveAct* parked = act(f);
    ASSERT_NE(parked, nullptr);
    EXPECT_EQ(seen.phaseList(), (std::vector<int32_t>{Parked}));
    EXPECT_EQ(parked->standId, 1);
    EXPECT_EQ(parked->extrapolationCount, 1);
    EXPECT_FALSE(g_parkposList.at(0).occupied);
    EXPECT_GT(parked->buffer.back().dueCycle - g_cycleCount.load(), 60480000 - 20000);
    const DWORD object = static_cast<DWORD>(parked->objectId);
    const auto there = simstandin::object(object);
    EXPECT_LT(gf_distanceNm({there->lat, there->lon}, {kLat, kLon}) * 1852, 1);
    EXPECT_FALSE(there->removed);

    g_cycleCount = parked->buffer.back().dueCycle - 100;
    m_driver->run(400);
    EXPECT_EQ(act(f), nullptr);
    EXPECT_TRUE(simstandin::object(object)->removed);
}

}  // namespace
