#pragma once
// Engine tests on the test thread: Log.txt in a temporary working folder, the
// traffic containers empty, acts built from hand-set buffers.

#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/simconnect/sim_control.h"
#include "simlink/sim_queues.h"
#include "tests/support/foundation_tempdir.h"
#include "traffic/acts.h"

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::string logText() const;
    bool logHas(const std::string& part) const;

    // The stand-in simulator reset and the link's connection open on it, as the
    // link's thread sets it up; exits are recorded, not run.
    void connectSim();
    // An AI aircraft in the stand-in, not made by the program.
    DWORD addSimObject(double lat = 50, double lon = 8);
    // Client events queued for the link since the last call.
    std::vector<SimClientEvent> takeEvents();
    // One message drain per cycle, the cycle counter moving on.
    void drain(int cycles = 1);
    void post(int32_t type, int32_t objectId, int32_t actId, double a = 0, double b = 0);

    tvnk_test::TempDir m_dir;
    std::optional<tvnk_test::ScopedCwd> m_cwd;
    std::filesystem::path m_savedDataFolder;
    bool m_connected = false;
};

// One buffer entry; airborne when the altitude is above 0.
PosEntry posAt(double lat, double lon, int32_t due, double groundSpeed = 0, double altitude = 0);
// A live act standing at the first entry, with the entries as its buffer.
LiveAct actWith(std::initializer_list<PosEntry> entries, int32_t category = 2);
