#pragma once
// A simulator link against the stand-in simulator, driven by the test: a connection
// opened and set up as the link's thread does it, dispatches and frames pumped on
// the test's thread, exits recorded instead of run, Log.txt in a temporary folder.

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/simconnect/sim_control.h"
#include "simlink/sim_queues.h"
#include "tests/support/foundation_tempdir.h"
#include "tests/support/simlink_session.h"

using tvnk_test::waitFor;

class SimLinkTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Opens the link's connection and registers everything on it (no dispatch yet).
    void connect();
    // Dispatches of the link's connection until nothing waits.
    void dispatch();
    // One simulator frame, then a dispatch.
    void frame();
    // The user aircraft at a position, and its first position reply taken.
    void placeUser(double lat, double lon, double altitude = 300.0);

    // Every SimMsg posted since the last call.
    std::vector<SimMsg> takeMsgs();
    std::string logText() const;
    bool logHas(const std::string& part) const;
    int logCount(const std::string& part) const;
    std::string statusText() const;
    std::string errorText() const;
    // The exit requested since SetUp (ExitReason as int), if any,.
    std::optional<int> exitReason() const;

    tvnk_test::TempDir m_dir;
    std::optional<tvnk_test::ScopedCwd> m_cwd;
    std::filesystem::path m_savedDataFolder;
};

// A creation request for a title installed in the stand-in.
CreateRequest makeCreateRequest(int32_t actId, const std::string& callsign, double lat = 50.001, double lon = 8.5);
// The title every test installs.
inline const std::string kTestTitle = "Test Airliner Blue";
