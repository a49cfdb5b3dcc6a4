#pragma once
// The traffic engine on the test's thread: empty containers and queues, the
// small reference database, seeded randomness, default settings, Log.txt in a
// temporary folder.

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "simlink/sim_queues.h"
#include "tests/support/foundation_tempdir.h"
#include "traffic/acts.h"

class TrafficTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A live act of a type in the sample database, placed at its first entry.
    LiveAct& addLive(int32_t id, int32_t status, const std::string& type = "A320", const PosEntry& first = {});
    StaticAct& addStatic(int32_t id, int32_t status, const std::string& type = "A320");
    // A stand in the stand table.
    void addStand(int32_t number, double lat, double lon, bool occupied = false);
    bool standOccupied(int32_t number) const;
    // The user aircraft's snapshot at a position (heading in radians, heights in feet).
    void placeUser(double lat, double lon, double altitude = 0, double heading = 0, double aboveGround = 0);

    // Every client event queued since the last call.
    std::vector<SimClientEvent> takeEvents();
    std::string logText() const;
    bool logHas(const std::string& part) const;

    tvnk_test::TempDir m_dir;
    std::optional<tvnk_test::ScopedCwd> m_cwd;
};

// An entry at a position, due at a cycle.
PosEntry entryAt(double lat, double lon, int32_t dueCycle = 0, double groundSpeed = 0, bool airborne = false);
// The position d nm north of the point.
double latNorth(double lat, double nm);
