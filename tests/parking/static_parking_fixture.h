/*
 * Gives static parking tests a known start and short helpers to build a scene. SetUp empties the
 * global traffic, candidate sets and parked list, then fixes the week time, half spans and random
 * seed; TearDown undoes this so that nothing reaches the next test. A test normally builds the
 * stands first, then adds options or parked aircraft, and finally runs the search at the fixed
 * time. The helpers write straight into the global tables, so a scene lasts until the traffic is
 * reset.
 */
#pragma once
// Static parking tests: the parking fixture with the traffic emptied, the week time and the
// random engine fixed, no RealTraffic session (no parked traffic) and a livery catalogue.
#include <gtest/gtest.h>

#include "foundation/random.h"
#include "foundation/settings_catalogue.h"
#include "parking/static_parking.h"
#include "realtraffic/rt_client.h"
#include "refdata/dbase.h"
#include "shell/ui_display_model.h"
#include "tests/parking/parking_fixture.h"
#include "tests/support/livery_catalogue_builder.h"
#include "tests/support/synthetic_airport.h"
#include "traffic/position_buffer.h"
#include "traffic/traffic.h"
#include <fmt/format.h>
#include <functional>
#include <map>

// Run both before and after each test, so a test may change these three settings without restoring
// them.
inline void resetStaticParkingSettings()
{
    CUSTOM_PARKING_PERCENTAGE.resetToDefault();
    CUSTOM_MAX_PARK.resetToDefault();
    HELICOPTERS.resetToDefault();
}

class StaticParkingTest : public ParkingTest {
protected:
    void SetUp() override
    {
        // The base fixture goes first here and last in TearDown, so its state is in place
        // throughout the work of this class.
        ParkingTest::SetUp();
        resetStaticParkingSettings();
        gf_resetTraffic();
        g_rtTrafficClient.setGuid("");
        g_rtTrafficClient.parked.clear();
        g_candidateCallsigns.clear();
        g_candidateHexIds.clear();
        g_staticIdCounter = 0;
        // Half spans in nautical miles, from metres. At 32.4 m the B77W is larger than the default
        // 20 m stand radius, while the other three are below it.
        g_dbHalfSpans = {{"B738", 17.9 / 1852}, {"A320", 17.9 / 1852}, {"B77W", 32.4 / 1852}, {"C172", 5.5 / 1852}};
        // Day 1, slot 20. Options meant to match the present need that day and slot.
        g_weekTime = gf_makeWeekTime(1, 20);
        // A fixed seed repeats the same random choices in every run.
        gf_seedRandom(7);
    }
    void TearDown() override
    {
        gf_resetTraffic();
        g_rtTrafficClient.parked.clear();
        g_candidateCallsigns.clear();
        g_candidateHexIds.clear();
        g_dbHalfSpans.clear();
        tvnk_test::resetLiveryIndexAndMatching();
        resetStaticParkingSettings();
        ParkingTest::TearDown();
    }

    // Stands on a 100 m grid (no overlaps with 20 m radius) and no options.
    static void stands(int n, double spacing = 100, double radius = 20)
    {
        // With the defaults, neighbouring stands keep 100 - 2 * 20 = 60 m between their edges. A
        // test that wants overlaps passes a spacing below twice the radius.
        tvnk_test::SyntheticAirport a;
        a.stands = n;
        a.spacingMetres = spacing;
        a.radiusMetres = radius;
        tvnk_test::buildSyntheticAirport(a);
    }
    static void option(int stand, const std::string& callsign, const std::string& coupled, int day,
                       std::initializer_list<int> slots, bool real = true, const std::string& reg = "",
                       const std::string& airline = "KLM", const std::string& type = "B738")
    {
        tvnk_test::addSyntheticOption(stand, tvnk_test::syntheticOption(airline, type, callsign, coupled, reg, day,
                                                                         slots, real));
    }
    // Searches at the current g_weekTime, so a test that wants another time must store it there
    // first. Each call starts with an empty result list.
    static std::vector<StaticCandidate> search(int32_t offset, bool real = true)
    {
        std::vector<StaticCandidate> found;
        lf_searchStands(g_weekTime.load(), real, offset, found);
        return found;
    }
    static StaticAct& addStatic(int stand, const std::string& callsign, int32_t status = InSim, int32_t source = 1,
                                const std::string& airline = "KLM", const std::string& type = "B738")
    {
        // Stand numbers start at 1 and the table at 0. Using at() makes a stand that was not built
        // throw instead of reading past the end.
        const Parkpos& s = g_parkposList.at(static_cast<size_t>(stand - 1));
        AcRecord r;
        r.identity.airline = airline;
        r.identity.type = type;
        r.identity.callsign = callsign;
        // Taken before the aircraft is added, so the first one gets id 1 and object id 501.
        r.id = static_cast<int32_t>(g_staticActs.size()) + 1;
        g_staticActs.emplace_back(r, s.number, s.latitude, s.longitude, s.heading, s.cargo);
        g_staticActs.back().status = status;
        g_staticActs.back().source = source;
        g_staticActs.back().objectId = 500 + r.id;
        // Counts as parked since the current week time. The stand itself is not marked occupied
        // here.
        g_staticActs.back().parkedSlot = static_cast<uint64_t>(g_weekTime.load());
        return g_staticActs.back();
    }
    // The stand number is only stored, not looked up, so unlike addStatic this also works without
    // a stand table.
    static LiveAct& addLive(int stand, const std::string& callsign, int32_t phase = Parked, int32_t status = InSim)
    {
        AcRecord r;
        r.identity.callsign = callsign;
        r.identity.airline = "KLM";
        r.identity.type = "B738";
        r.id = 0x400000 + static_cast<int32_t>(g_liveActs.size());
        g_liveActs.emplace_back(PosEntry{}, r, 0.0);
        LiveAct& a = g_liveActs.back();
        a.standId = stand;
        a.phase = phase;
        a.status = status;
        // Counted after the insertion, so the first is 901, while its id above ends in 0. The
        // range stays apart from that of addStatic for up to 400 statics.
        a.objectId = 900 + static_cast<int32_t>(g_liveActs.size());
        a.parkedSince = gf_wallTicks();
        return a;
    }
};
