#pragma once
// The numbers the program registers with the simulator once per connection: data
// definitions, requests, system and client events and the one notification group.
// Senders of requests and the handlers of their replies are chosen by them.

#include <cstdint>

enum SimDefineId : uint32_t {
    DEF_CONTROLS = 401,         // spoilers handle, throttle levers 1 and 2 (percent)
    DEF_AI_POSITION = 402,      // the 64-byte payload of a PosUpdate
    DEF_USER_AIRCRAFT = 403,    // UserAircraft, 96 bytes
    DEF_NEAR_GROUND = 404,      // height above ground, ground altitude, on ground, ATC ID (56 bytes)
    DEF_STATIC_CG = 405,        // static CG to ground, static pitch
    DEF_LIGHT_ON_STATES = 406,  // registered, never requested
    DEF_USER_TITLE = 407,       // TITLE, variable-length text
    DEF_USER_MODEL = 408,       // ATC MODEL, 32 bytes
    DEF_USER_ON_GROUND = 409,   // SIM ON GROUND
};

enum SimRequestId : uint32_t {
    REQ_AC_IN_RANGE = 101,
    REQ_STATIC_CG = 102,
    REQ_RELEASE_CONTROL = 103,
    REQ_CREATE_AI = 104,
    REQ_REMOVE_AI = 105,
    REQ_USER_TITLE = 106,
    REQ_USER_MODEL = 107,
    REQ_USER_ON_GROUND = 108,
    REQ_USER_POSITION = 109,
    REQ_FLIGHT_PLAN = 110,
    REQ_HELI_IN_RANGE = 111,  // REQ_AC_IN_RANGE for helicopters: a by-type request id of its own, as a
                              // reused one may replace the earlier request
    REQ_NEW_OBJECT = 112,     // DEF_NEAR_GROUND once for a new object that no by-type reply listed
};

enum SimEventId : uint32_t {
    // System events.
    EVT_SIM = 201,
    EVT_OBJECT_ADDED = 202,
    EVT_OBJECT_REMOVED = 203,
    EVT_FRAME = 204,
    EVT_POSITION_CHANGED = 205,
    EVT_FLIGHT_LOADED = 206,
    // Client events, all sent to one AI object.
    EVT_BEACON_LIGHTS = 207,
    EVT_NAV_LIGHTS = 208,
    EVT_TAXI_LIGHTS = 209,
    EVT_STROBES = 210,
    EVT_LANDING_LIGHTS = 211,
    EVT_CABIN_LIGHTS = 212,
    EVT_LOGO_LIGHTS = 213,
    EVT_ALL_LIGHTS_TOGGLE = 214,
    EVT_FREEZE_LAT_LON = 215,
    EVT_FREEZE_ALTITUDE = 216,
    EVT_FREEZE_ATTITUDE = 217,
    EVT_FLAPS = 218,            // data 0..16383
    EVT_SPOILERS = 219,         // 0 retracted, 16383 extended
    EVT_GEAR = 220,             // 1 down, 0 up
    EVT_ENGINE_AUTO_START = 221,  // not in GROUP_AI, still sent with it
    EVT_ENGINE_AUTO_SHUTDOWN = 222,
    EVT_THROTTLE = 223,         // 0..16383
};

inline constexpr uint32_t GROUP_AI = 301;
