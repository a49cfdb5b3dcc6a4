#pragma once
// The engine fixture with the stand-in simulator behind the link's connection,
// the message drain cycle by cycle and acts built from hand-set buffers.

#include <filesystem>
#include <initializer_list>

#include "platform/simconnect/sim_control.h"
#include "traffic_fixture.h"

class EngineTest : public TrafficTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The stand-in simulator reset and the link's connection open on it, as the
    // link's thread sets it up; exits are recorded, not run.
    void connectSim();
    // An AI aircraft in the stand-in, not made by the program.
    DWORD addSimObject(double lat = 50, double lon = 8);
    // One message drain per cycle, the cycle counter moving on.
    void drain(int cycles = 1);
    void post(int32_t type, int32_t objectId, int32_t actId, double a = 0, double b = 0);

    std::filesystem::path m_savedDataFolder;
    bool m_connected = false;
};

// One buffer entry; airborne when the altitude is above 0.
PosEntry posAt(double lat, double lon, int32_t due, double groundSpeed = 0, double altitude = 0);
// A live act in the simulator standing at the first entry, with the entries as its buffer.
LiveAct actWith(std::initializer_list<PosEntry> entries, int32_t category = 2);
