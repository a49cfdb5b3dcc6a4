#pragma once
// A tiny client of the stand-in simulator for its own tests: opens a connection, registers the program's
// definitions and collects copies of every message a dispatch delivers.

#include "platform/simconnect/sim_control.h"
#include "platform/simconnect/simconnect.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace tinyclient {

// Holds the whole message, header included. The offsets given to f64, i64 and text count from byte
// 40, where record() also begins, so f64(8) reads bytes 48 to 55. Those three don't check the
// length: the caller must know that the record reaches that far.
struct Msg {
    DWORD id = 0;
    std::vector<std::uint8_t> bytes;

    template <class T>
    T as() const {
        T t{};
        // The smaller size wins: a short message leaves the rest of T zero from the initialisation
        // above, and a long one is cut at sizeof(T).
        std::memcpy(static_cast<void*>(&t), bytes.data(), std::min(sizeof(T), bytes.size()));
        return t;
    }
    std::vector<std::uint8_t> record() const {
        // A message of 40 bytes or fewer has no record; the test keeps begin() + 40 from passing
        // the end.
        return bytes.size() <= 40 ? std::vector<std::uint8_t>{} : std::vector<std::uint8_t>(bytes.begin() + 40, bytes.end());
    }
    double f64(std::size_t offset) const {
        double v = 0;
        std::memcpy(&v, bytes.data() + 40 + offset, 8);
        return v;
    }
    std::int64_t i64(std::size_t offset) const {
        std::int64_t v = 0;
        std::memcpy(&v, bytes.data() + 40 + offset, 8);
        return v;
    }
    std::string text(std::size_t offset) const {
        // Reads up to the first zero byte, so the field must hold its terminator within the
        // message.
        return std::string(reinterpret_cast<const char*>(bytes.data() + 40 + offset));
    }
};

// The context must be a std::vector<Msg>; messages are appended in the order of delivery.
inline void collect(SIMCONNECT_RECV* p, DWORD cb, void* context) {
    auto* out = static_cast<std::vector<Msg>*>(context);
    Msg m;
    m.id = p->dwID;
    m.bytes.assign(reinterpret_cast<std::uint8_t*>(p), reinterpret_cast<std::uint8_t*>(p) + cb);
    // A wrong size fails the test, yet the message is still kept so that the later checks can run.
    EXPECT_EQ(p->dwSize, cb);
    out->push_back(std::move(m));
}

struct Client {
    HANDLE h = nullptr;

    HRESULT open(const char* name = "TVNK_P3D") { return SimConnect_Open(&h, name, nullptr, 0, nullptr, 0); }

    // Dispatches until a call delivers nothing: every message waiting, and the answers they lead to.
    // After QUIT the next call fails, which ends it too.
    std::vector<Msg> dispatch() {
        std::vector<Msg> out;
        EXPECT_EQ(SimConnect_CallDispatch(h, &collect, &out), S_OK);
        // Starting at 0 makes an empty first call skip the loop. With calls that deliver 3, 1 and
        // 0 messages, the comparisons are 3 > 0, 4 > 3 and 4 > 4, so the third call ends it.
        std::size_t before = 0;
        while (out.size() > before) {
            before = out.size();
            if (SimConnect_CallDispatch(h, &collect, &out) != S_OK) break;
        }
        return out;
    }

    // One call of CallDispatch.
    std::vector<Msg> dispatchOnce() {
        std::vector<Msg> out;
        EXPECT_EQ(SimConnect_CallDispatch(h, &collect, &out), S_OK);
        return out;
    }

    // Only the messages of one kind from one dispatch.
    std::vector<Msg> dispatch(DWORD id) {
        std::vector<Msg> out;
        // Drains the queue completely: messages of other kinds are thrown away here, and a later
        // dispatch won't find them.
        for (auto& m : dispatch())
            if (m.id == id) out.push_back(std::move(m));
        return out;
    }

    DWORD lastPacket() {
        DWORD id = 0;
        EXPECT_EQ(SimConnect_GetLastSentPacketID(h, &id), S_OK);
        return id;
    }

    DWORD number() const { return simstandin::connectionNumber(h); }

    // The definitions, events and group the program registers.
    void setUp() {
        // ASSERT_EQ returns from the lambda only, so after a failed definition setUp goes on with
        // the next one; in the loops below it leaves setUp itself.
        auto add = [&](DWORD def, const char* name, const char* units, SIMCONNECT_DATATYPE type) {
            ASSERT_EQ(SimConnect_AddToDataDefinition(h, def, name, units, type, 0.0f, SIMCONNECT_UNUSED), S_OK);
        };
        const char* sys[][2] = {{"201", "Sim"}, {"202", "ObjectAdded"}, {"203", "ObjectRemoved"},
                                {"205", "PositionChanged"}, {"206", "FlightLoaded"}, {"204", "Frame"}};
        for (auto& e : sys) ASSERT_EQ(SimConnect_SubscribeToSystemEvent(h, std::stoul(e[0]), e[1]), S_OK);
        add(407, "TITLE", nullptr, SIMCONNECT_DATATYPE_STRINGV);
        add(408, "ATC MODEL", nullptr, SIMCONNECT_DATATYPE_STRING32);
        add(409, "SIM ON GROUND", "Bool", SIMCONNECT_DATATYPE_INT64);
        const char* pos[][2] = {{"Plane Latitude", "degree"}, {"Plane Longitude", "degree"},
                                {"Plane Pitch degrees", "radians"}, {"Plane Bank degrees", "radians"},
                                {"Plane Heading degrees true", "radians"}, {"Plane Altitude", "feet"},
                                {"Vertical Speed", "feet per second"}, {"Airspeed True", "knots"}};
        for (auto& d : pos) add(402, d[0], d[1], SIMCONNECT_DATATYPE_FLOAT64);
        // The order of the add calls is the layout of the record. 403 shares the first six entries
        // of pos with 402, then takes two more doubles and four 64-bit integers: 12 fields of 8
        // bytes, 96 in all.
        for (int i = 0; i < 6; ++i) add(403, pos[i][0], pos[i][1], SIMCONNECT_DATATYPE_FLOAT64);
        add(403, "Plane Alt Above Ground", "feet", SIMCONNECT_DATATYPE_FLOAT64);
        add(403, "Ground Velocity", "knots", SIMCONNECT_DATATYPE_FLOAT64);
        add(403, "ZULU TIME", "Seconds", SIMCONNECT_DATATYPE_INT64);
        add(403, "ZULU DAY OF YEAR", "Number", SIMCONNECT_DATATYPE_INT64);
        add(403, "ZULU YEAR", "Number", SIMCONNECT_DATATYPE_INT64);
        add(403, "LIGHT STATES", "Mask", SIMCONNECT_DATATYPE_INT64);
        add(405, "Static CG to Ground", "feet", SIMCONNECT_DATATYPE_FLOAT64);
        add(405, "Static Pitch", "radians", SIMCONNECT_DATATYPE_FLOAT64);
        add(406, "Light On States", "Mask", SIMCONNECT_DATATYPE_INT64);
        add(404, "Plane Alt Above Ground", "feet", SIMCONNECT_DATATYPE_FLOAT64);
        add(404, "Ground Altitude", "feet", SIMCONNECT_DATATYPE_FLOAT64);
        add(404, "SIM ON GROUND", "Bool", SIMCONNECT_DATATYPE_INT64);
        add(404, "ATC ID", nullptr, SIMCONNECT_DATATYPE_STRING32);
        const char* events[][2] = {{"220", "GEAR_SET"}, {"221", "ENGINE_AUTO_START"}, {"222", "ENGINE_AUTO_SHUTDOWN"},
                                   {"223", "THROTTLE_SET"}, {"218", "FLAPS_SET"}, {"219", "SPOILERS_SET"},
                                   {"208", "NAV_LIGHTS_SET"}, {"207", "BEACON_LIGHTS_SET"},
                                   {"211", "LANDING_LIGHTS_SET"}, {"209", "TAXI_LIGHTS_SET"}, {"210", "STROBES_SET"},
                                   {"213", "LOGO_LIGHTS_SET"}, {"212", "CABIN_LIGHTS_SET"},
                                   {"214", "ALL_LIGHTS_TOGGLE"}, {"215", "FREEZE_LATITUDE_LONGITUDE_SET"},
                                   {"216", "FREEZE_ALTITUDE_SET"}, {"217", "FREEZE_ATTITUDE_SET"}};
        for (auto& e : events) ASSERT_EQ(SimConnect_MapClientEventToSimEvent(h, std::stoul(e[0]), e[1]), S_OK);
        add(401, "SPOILERS HANDLE POSITION", "percent", SIMCONNECT_DATATYPE_FLOAT64);
        add(401, "GENERAL ENG THROTTLE LEVER POSITION:1", "percent", SIMCONNECT_DATATYPE_FLOAT64);
        add(401, "GENERAL ENG THROTTLE LEVER POSITION:2", "percent", SIMCONNECT_DATATYPE_FLOAT64);
        // ENGINE_AUTO_START (221) is mapped above but isn't a member of the group; the other 16
        // events are.
        for (DWORD e : {208, 207, 211, 209, 210, 213, 212, 214, 218, 219, 220, 222, 223, 215, 216, 217})
            ASSERT_EQ(SimConnect_AddClientEventToNotificationGroup(h, 301, e, 1), S_OK);
        ASSERT_EQ(SimConnect_SetNotificationGroupPriority(h, 301, SIMCONNECT_GROUP_PRIORITY_HIGHEST), S_OK);
    }
};

// Fields go by position: altitude, pitch and bank are 0, the heading is 90 degrees, the on-ground
// flag is 1 and the airspeed 0.
inline SIMCONNECT_DATA_INITPOSITION groundAt(double lat, double lon) {
    return SIMCONNECT_DATA_INITPOSITION{lat, lon, 0.0, 0.0, 0.0, 90.0, 1, 0};
}

// A derived fixture that overrides SetUp must call this one first, or the reset would wipe out
// what it has prepared.
class StandIn : public ::testing::Test {
protected:
    void SetUp() override { simstandin::reset(); }
    void TearDown() override { simstandin::reset(); }
};

}  // namespace tinyclient
