// Registration of the program's definitions, events and group on a new connection,
// and the clean-up when the connection is closed.

#include <span>

#include <fmt/format.h>

#include "foundation/log.h"
#include "foundation/week_time.h"
#include "shell/app_exit.h"
#include "shell/ui_display_model.h"
#include "simlink/sim_client.h"
#include "simlink/sim_ids.h"
#include "simlink/sim_link_internal.h"

namespace {

// Registers the program's data definitions, events and notification group from constant tables,
// and takes them down again on close. Each definition grows by one field per call, so the row
// order of a table is the byte layout of the record and must match the struct that reads or fills
// it. lf_setUpSimConnect needs g_hSimConnect to be open already. lf_closeSimConnect clears
// definitions and subscriptions while the handle is still valid, closes it, and then asks for the
// program's exit unless one is running.
struct Datum {
    const char* name;
    const char* units;  // null for texts
    SIMCONNECT_DATATYPE type;
};

// Same order and types as the first eight members of PosUpdate: 8 doubles of 8 bytes make the
// 64-byte payload, and objectId behind them is not part of it. A row added or moved here needs the
// same change in the struct.
constexpr Datum k_aiPosition[] = {
    {"Plane Latitude", "degree", SIMCONNECT_DATATYPE_FLOAT64},
    {"Plane Longitude", "degree", SIMCONNECT_DATATYPE_FLOAT64},
    {"Plane Pitch degrees", "radians", SIMCONNECT_DATATYPE_FLOAT64},
    {"Plane Bank degrees", "radians", SIMCONNECT_DATATYPE_FLOAT64},
    {"Plane Heading degrees true", "radians", SIMCONNECT_DATATYPE_FLOAT64},
    {"Plane Altitude", "feet", SIMCONNECT_DATATYPE_FLOAT64},
    {"Vertical Speed", "feet per second", SIMCONNECT_DATATYPE_FLOAT64},
    {"Airspeed True", "knots", SIMCONNECT_DATATYPE_FLOAT64},
};

// Appended after the first six rows of k_aiPosition: 6 x 8 + 6 x 8 = 96 bytes, the size
// UserAircraft asserts. The 64-bit integer rows must stay integers, since the struct reads them as
// int64_t.
constexpr Datum k_userExtra[] = {
    {"Plane Alt Above Ground", "feet", SIMCONNECT_DATATYPE_FLOAT64},
    {"Ground Velocity", "knots", SIMCONNECT_DATATYPE_FLOAT64},
    {"ZULU TIME", "Seconds", SIMCONNECT_DATATYPE_INT64},
    {"ZULU DAY OF YEAR", "Number", SIMCONNECT_DATATYPE_INT64},
    {"ZULU YEAR", "Number", SIMCONNECT_DATATYPE_INT64},
    {"LIGHT STATES", "Mask", SIMCONNECT_DATATYPE_INT64},
};

// lf_onStaticCg reads these 16 bytes as two doubles in this order.
constexpr Datum k_staticCg[] = {
    {"Static CG to Ground", "feet", SIMCONNECT_DATATYPE_FLOAT64},
    {"Static Pitch", "radians", SIMCONNECT_DATATYPE_FLOAT64},
};

// Three 8-byte values and a 32-byte text: 24 + 32 = 56 bytes, with the text last.
constexpr Datum k_nearGround[] = {
    {"Plane Alt Above Ground", "feet", SIMCONNECT_DATATYPE_FLOAT64},
    {"Ground Altitude", "feet", SIMCONNECT_DATATYPE_FLOAT64},
    {"SIM ON GROUND", "Bool", SIMCONNECT_DATATYPE_INT64},
    {"ATC ID", nullptr, SIMCONNECT_DATATYPE_STRING32},
};

constexpr Datum k_controls[] = {
    {"SPOILERS HANDLE POSITION", "percent", SIMCONNECT_DATATYPE_FLOAT64},
    {"GENERAL ENG THROTTLE LEVER POSITION:1", "percent", SIMCONNECT_DATATYPE_FLOAT64},
    {"GENERAL ENG THROTTLE LEVER POSITION:2", "percent", SIMCONNECT_DATATYPE_FLOAT64},
};

// Ties one of the program's own event ids to the simulator's name for that event.
struct Mapping {
    SimEventId id;
    const char* name;
};

// In the order they are mapped.
constexpr Mapping k_clientEvents[] = {
    {EVT_GEAR, "GEAR_SET"},
    {EVT_ENGINE_AUTO_START, "ENGINE_AUTO_START"},
    {EVT_ENGINE_AUTO_SHUTDOWN, "ENGINE_AUTO_SHUTDOWN"},
    {EVT_THROTTLE, "THROTTLE_SET"},
    {EVT_FLAPS, "FLAPS_SET"},
    {EVT_SPOILERS, "SPOILERS_SET"},
    {EVT_NAV_LIGHTS, "NAV_LIGHTS_SET"},
    {EVT_BEACON_LIGHTS, "BEACON_LIGHTS_SET"},
    {EVT_LANDING_LIGHTS, "LANDING_LIGHTS_SET"},
    {EVT_TAXI_LIGHTS, "TAXI_LIGHTS_SET"},
    {EVT_STROBES, "STROBES_SET"},
    {EVT_LOGO_LIGHTS, "LOGO_LIGHTS_SET"},
    {EVT_CABIN_LIGHTS, "CABIN_LIGHTS_SET"},
    {EVT_ALL_LIGHTS_TOGGLE, "ALL_LIGHTS_TOGGLE"},
    {EVT_FREEZE_LAT_LON, "FREEZE_LATITUDE_LONGITUDE_SET"},
    {EVT_FREEZE_ALTITUDE, "FREEZE_ALTITUDE_SET"},
    {EVT_FREEZE_ATTITUDE, "FREEZE_ATTITUDE_SET"},
};

// Every client event but the engine auto-start, in the order they join the group.
constexpr SimEventId k_groupMembers[] = {
    EVT_NAV_LIGHTS, EVT_BEACON_LIGHTS, EVT_LANDING_LIGHTS, EVT_TAXI_LIGHTS, EVT_STROBES, EVT_LOGO_LIGHTS,
    EVT_CABIN_LIGHTS, EVT_ALL_LIGHTS_TOGGLE, EVT_FLAPS, EVT_SPOILERS, EVT_GEAR, EVT_ENGINE_AUTO_SHUTDOWN,
    EVT_THROTTLE, EVT_FREEZE_LAT_LON, EVT_FREEZE_ALTITUDE, EVT_FREEZE_ATTITUDE,
};

// Holds all nine definition ids; a new definition must be added here too, or closing will not
// clear it.
constexpr SimDefineId k_clearOrder[] = {DEF_USER_TITLE, DEF_USER_MODEL, DEF_USER_ON_GROUND,
                                        DEF_AI_POSITION, DEF_USER_AIRCRAFT, DEF_CONTROLS,
                                        DEF_NEAR_GROUND, DEF_STATIC_CG, DEF_LIGHT_ON_STATES};

// Appends to whatever the definition already holds, so a second call for the same id extends the
// record. The fields carry no tags and are told apart by position only.
void lf_addData(HANDLE h, SimDefineId definition, std::span<const Datum> data)
{
    for (const Datum& d : data)
        SimConnect_AddToDataDefinition(h, definition, d.name, d.units, d.type, 0.0F, SIMCONNECT_UNUSED);
}

}  // namespace

HRESULT lf_setUpSimConnect()
{
    HANDLE h = g_hSimConnect;
    SimConnect_SubscribeToSystemEvent(h, EVT_SIM, "Sim");
    SimConnect_SubscribeToSystemEvent(h, EVT_OBJECT_ADDED, "ObjectAdded");
    SimConnect_SubscribeToSystemEvent(h, EVT_OBJECT_REMOVED, "ObjectRemoved");
    SimConnect_SubscribeToSystemEvent(h, EVT_POSITION_CHANGED, "PositionChanged");
    SimConnect_SubscribeToSystemEvent(h, EVT_FLIGHT_LOADED, "FlightLoaded");
    SimConnect_SubscribeToSystemEvent(h, EVT_FRAME, "Frame");

    // The title has no fixed length, so lf_onUserTitle reads up to the end of the message; the
    // model below is a fixed 32-byte text.
    SimConnect_AddToDataDefinition(h, DEF_USER_TITLE, "TITLE", nullptr, SIMCONNECT_DATATYPE_STRINGV, 0.0F,
                                   SIMCONNECT_UNUSED);
    SimConnect_AddToDataDefinition(h, DEF_USER_MODEL, "ATC MODEL", nullptr, SIMCONNECT_DATATYPE_STRING32, 0.0F,
                                   SIMCONNECT_UNUSED);
    // Requested as a 64-bit integer although it is a Bool, because the reply is read as int64_t.
    SimConnect_AddToDataDefinition(h, DEF_USER_ON_GROUND, "SIM ON GROUND", "Bool", SIMCONNECT_DATATYPE_INT64,
                                   0.0F, SIMCONNECT_UNUSED);
    lf_addData(h, DEF_AI_POSITION, k_aiPosition);
    // first(6) takes latitude to altitude and leaves out vertical speed and airspeed, which
    // UserAircraft does not have. The next call must follow directly in this order to complete the
    // 96 bytes.
    lf_addData(h, DEF_USER_AIRCRAFT, std::span(k_aiPosition).first(6));
    lf_addData(h, DEF_USER_AIRCRAFT, k_userExtra);
    lf_addData(h, DEF_STATIC_CG, k_staticCg);
    SimConnect_AddToDataDefinition(h, DEF_LIGHT_ON_STATES, "Light On States", "Mask", SIMCONNECT_DATATYPE_INT64,
                                   0.0F, SIMCONNECT_UNUSED);
    lf_addData(h, DEF_NEAR_GROUND, k_nearGround);

    // Mapping comes before the group is filled, as the group takes client event ids that exist
    // only once they are mapped.
    for (const Mapping& m : k_clientEvents)
        SimConnect_MapClientEventToSimEvent(h, m.id, m.name);

    lf_addData(h, DEF_CONTROLS, k_controls);

    for (SimEventId id : k_groupMembers)
        SimConnect_AddClientEventToNotificationGroup(h, GROUP_AI, id, 1);
    // Only this call's result reaches the caller. Errors the simulator finds in the registrations
    // above arrive later as exception messages.
    return SimConnect_SetNotificationGroupPriority(h, GROUP_AI, SIMCONNECT_GROUP_PRIORITY_HIGHEST);
}

void lf_closeSimConnect()
{
    g_mainWindow.simLamp = false;
    gf_invalidate(infoPanelRect);
    HANDLE h = g_hSimConnect;
    for (SimDefineId id : k_clearOrder)
        SimConnect_ClearDataDefinition(h, id);
    // Relies on the system event ids being contiguous, here 201 to 206. The client events start at
    // 207, so a new system event has to be placed inside this range.
    for (uint32_t id = EVT_SIM; id <= EVT_FLIGHT_LOADED; ++id)
        SimConnect_UnsubscribeFromSystemEvent(h, id);
    if (SimConnect_Close(h) != S_OK)
        gf_logWarning("SimConnect close failed!");
    // With an exit already running, the log line and a second exit request are skipped, so the
    // reason given first is not followed by SIM_WAS_CLOSED.
    if (g_exiting.load() != 0)
        return;
    gf_logLine(fmt::format("{} Flight Simulator no longer connected, {} will stop ...", gf_utcClockText(),
                           "TVNK_P3D"));
    gf_requestExit(ExitReason::SIM_WAS_CLOSED, 0);
}
