// Replies about the user aircraft: position and time, on-ground tick, title, type
// and half span; and the reserved stand of the park airport.

#include <algorithm>
#include <chrono>
#include <cstring>
#include <exception>

#include <fmt/format.h>

#include "foundation/errors.h"
#include "foundation/geometry.h"
#include "foundation/identity.h"
#include "foundation/log.h"
#include "parking/parking.h"
#include "realtraffic/rt_client.h"
#include "refdata/dbase.h"
#include "refdata/dbase_queries.h"
#include "shell/app_exit.h"
#include "shell/ui_display_model.h"
#include "shell/ui_status_lines.h"
#include "simlink/sim_ids.h"
#include "simlink/sim_link_internal.h"
#include "simlink/user_aircraft.h"
#include "traffic/traffic.h"

namespace {

// Position of the last position reply; zero (no position) until the first.
LatLon s_previousPosition;

// The zero-terminated text at the start of a reply's record, never past its end.
std::string lf_recordText(const SIMCONNECT_RECV_SIMOBJECT_DATA* message, size_t maxLength)
{
    const char* text = reinterpret_cast<const char*>(lf_recordData(message));
    // The smaller of the two limits wins, and strnlen stops at the first zero. A 32-byte field
    // filled to the end without a terminator therefore gives 32 characters and reads nothing
    // beyond.
    const size_t limit = std::min(maxLength, lf_recordSize(message));
    return std::string(text, strnlen(text, limit));
}

// T must be trivially copyable. A record shorter than T leaves the remaining bytes zero, a longer
// one is cut, and copying the bytes makes the alignment of the data inside the message irrelevant.
template <class T>
T lf_record(const SIMCONNECT_RECV_SIMOBJECT_DATA* message)
{
    T value{};
    std::memcpy(&value, lf_recordData(message), std::min(sizeof value, lf_recordSize(message)));
    return value;
}

// Seconds since 1970 of a simulation date and time.
int64_t lf_unixSeconds(int64_t year, int64_t dayOfYear, int64_t secondOfDay)
{
    using namespace std::chrono;
    const sys_days newYear = std::chrono::year(static_cast<int>(year)) / January / 1;
    // The day of the year starts at 1, hence the minus 1. For 2024, day 60, second 3600: 1 January
    // is day 19723 since 1970, (19723 + 60 - 1) x 86400 + 3600 = 1709168400, which is 29 February
    // 01:00 UTC.
    return (newYear.time_since_epoch().count() + dayOfYear - 1) * 86400 + secondOfDay;
}

void lf_setUserHalfSpan(double halfSpan)
{
    std::lock_guard lock(g_userHalfSpanMutex);
    g_userHalfSpan = halfSpan;
}

void lf_onUserPosition(const SIMCONNECT_RECV_SIMOBJECT_DATA* message)
{
    UserAircraft user = lf_record<UserAircraft>(message);
    // Keeps the rule that the stored altitude is never negative; a place below sea level is stored
    // as 0.
    if (user.altitude < 0)
        user.altitude = 0;
    {
        std::lock_guard lock(g_userAircraftMutex);
        g_userAircraft = user;
    }
    const LatLon position{user.lat, user.lon};
    // More than 10 nm between two successive replies counts as a jump and asks for a restart.
    // gf_resetUserAircraft empties the previous position, so the first reply after it cannot
    // trigger this again.
    if (s_previousPosition.hasPosition() && gf_distanceNm(s_previousPosition, position) > 10.0) {
        gf_logLine("Teleport");
        gf_requestExit(ExitReason::RESTART, 30);
    }
    s_previousPosition = position;

    const std::string name = gf_nearestStandName(position);
    bool changed = false;
    // A new name is shown, a name that has gone clears the text, and an unchanged one does
    // nothing, so the panel is redrawn only on a change. g_displayMutex is held just for the text.
    if (!name.empty() && name != g_userStandName) {
        std::lock_guard lock(g_displayMutex);
        g_mainWindow.userStandText = name;
        changed = true;
    } else if (name.empty() && !g_userStandName.empty()) {
        std::lock_guard lock(g_displayMutex);
        g_mainWindow.userStandText.clear();
        changed = true;
    }
    if (changed)
        gf_invalidate(infoPanelRect);
    g_userStandName = name;

    // The simulation clock is taken over only while this flag is set; otherwise g_simUtcSeconds
    // stays as it is.
    if (g_rtProfessional.load())
        g_simUtcSeconds.exchange(lf_unixSeconds(user.zuluYear, user.zuluDayOfYear, user.zuluTime));
    g_userObjectId = message->dwObjectID;
}

void lf_onStaticCg(const SIMCONNECT_RECV_SIMOBJECT_DATA* message)
{
    // The member order must match k_staticCg, as the bytes are copied straight in.
    struct {
        double cgToGround;
        double pitch;
    } record = lf_record<decltype(record)>(message);
    SimMsg msg;
    msg.objectId = static_cast<int32_t>(message->dwObjectID);
    msg.type = SimMsgStaticCg;
    msg.a = record.cgToGround;
    msg.b = record.pitch;
    gf_postSimMsg(msg);
}

// The steps of the type reply; any failure but a user error becomes error 73.
void lf_readUserModel(const SIMCONNECT_RECV_SIMOBJECT_DATA* message)
{
    std::string model = lf_recordText(message, 32);
    // Error 71 passes through lf_onUserModel unchanged, while other kinds of exception from here
    // on turn into error 73 there.
    if (model.empty())
        throw zor::UserErrorException(71, "atc_model= in [General] section of your aircraft.cfg is empty or missing");
    gf_logIndented(fmt::format("model raw: {} ", model));
    std::string line = "SimConnect: User aircraft model: " + model;

    // Models with either of these texts get the half span of an E190 and category 0, and count as
    // known. The early return skips the lookup and the summary line below.
    if (model.find("camerapod") != std::string::npos || model.find("Crew Vessel") != std::string::npos) {
        g_mainWindow.userSpanKnown = true;
        model = "E190";
        lf_setUserHalfSpan(gf_halfSpan(model));
        g_userCategory = 0;
        return;
    }
    // A text longer than four characters is not looked up and gets g_maxHalfSpan. That exact value
    // then marks the span as unknown, which is why comparing doubles with != works here.
    double h = model.size() <= 4 ? gf_halfSpan(model) : g_maxHalfSpan;
    lf_setUserHalfSpan(h);
    bool known = h != g_maxHalfSpan;
    // The title must have arrived before the model for this to work; gf_requestUserTitleAndModel
    // asks for it first. The 13 characters are the nine of the prefix, blank included, plus a
    // four-character type.
    if (!known && g_userTitle.size() >= 13) {
        const std::string prefix = g_userTitle.substr(0, 13);
        for (const char* type : {"A319", "A320", "A321"}) {
            if (prefix != std::string("Aerosoft ") + type)
                continue;
            model = type;
            line = "SimConnect: User aircraft model deduced from title: " + model;
            h = gf_halfSpan(model);
            if (h != 0) {
                lf_setUserHalfSpan(h);
                known = true;
            } else {
                // A half span of 0 is not usable, so the maximum stays and known remains false.
                // The category below is still taken from the deduced type.
                lf_setUserHalfSpan(g_maxHalfSpan);
            }
            break;
        }
    }
    g_mainWindow.userSpanKnown = known;
    if (known) {
        // The half span is kept in nautical miles, and 1852 converts it to metres: 0.01 nm is
        // logged as 18.5 meter.
        line += fmt::format(", half wing span: {:.1F} meter", gf_userHalfSpan().value_or(0.0) * 1852);
    } else {
        gf_setStatus("User aircraft wing span unknown, max is taken instead, please report in my Forum!", true);
    }
    g_userCategory = gf_acCategory(model);
    line += fmt::format(", category: {}", gf_categoryName(g_userCategory));
    gf_logIndented(line);
}

}  // namespace

// Chooses the handler by the request id the reply carries; a null message or an id not listed is
// ignored.
void lf_onSimObjectData(const SIMCONNECT_RECV_SIMOBJECT_DATA* message)
{
    if (message == nullptr)
        return;
    switch (message->dwRequestID) {
    case REQ_STATIC_CG:
        lf_onStaticCg(message);
        break;
    case REQ_USER_TITLE:
        lf_onUserTitle(message);
        break;
    case REQ_USER_MODEL:
        lf_onUserModel(message);
        break;
    case REQ_USER_ON_GROUND: {
        const UserAircraft user = lf_userAircraftCopy();
        // The on-ground value counts only once a position reply has come, since before that the
        // stored position is empty. The tick below is set regardless, so the main loop keeps its
        // one-second beat without a position.
        if (LatLon{user.lat, user.lon}.hasPosition()) {
            g_userOnGround = lf_record<int64_t>(message) != 0;
            g_userGroundKnown = true;
        }
        g_secondTick.exchange(1);
        break;
    }
    case REQ_USER_POSITION:
        lf_onUserPosition(message);
        break;
    case REQ_NEW_OBJECT:
        lf_onNewObjectData(message);
        break;
    default:
        break;
    }
}

void lf_onUserTitle(const SIMCONNECT_RECV_SIMOBJECT_DATA* message)
{
    std::string title = lf_recordText(message, lf_recordSize(message));
    if (title.empty()) {
        gf_logLine("! title of your ac is empty?");
        return;
    }
    // Cut before the comparison, because g_userTitle holds the cut text: a 60-character title
    // would otherwise look new on every reply.
    if (title.size() > 48)
        title.resize(48);
    if (title == g_userTitle)
        return;
    {
        std::lock_guard lock(g_displayMutex);
        g_mainWindow.userTitleText = title;
    }
    gf_invalidate(infoPanelRect);
    g_userTitle = title;
    gf_logIndented("SimConnect: User aircraft title: " + title);
}

void lf_onUserModel(const SIMCONNECT_RECV_SIMOBJECT_DATA* message)
{
    try {
        lf_readUserModel(message);
    } catch (const zor::UserErrorException&) {
        throw;
    } catch (...) {
        throw zor::UserErrorException(73, "It looks like you have not selected an aircraft as user vehicle");
    }
}

void lf_reserveUserStand()
{
    // Needs an on-ground reply received with a known position, and at most 2 knots. The speed
    // comes from the once-a-second snapshot, the position below from the latest reply.
    if (!g_userGroundKnown.load() || gf_userSnapshotCopy().groundSpeed > 2.0)
        return;
    const UserAircraft user = lf_userAircraftCopy();
    const std::string name = gf_nearestStandName(LatLon{user.lat, user.lon});
    if (name.empty())
        return;
    bool changed = false;
    {
        std::lock_guard lock(g_parkAirportMutex);
        if (!g_parkAirports.empty()) {
            ParkAirport& front = g_parkAirports.front();
            // Only the first entry is considered, and only if it is the current park airport. An
            // equal stand leaves changed false, so nothing is written.
            if (front.icao == g_parkAirport.code && front.reservedStand != name) {
                front.reservedStand = name;
                changed = true;
            }
        }
    }
    // Called after g_parkAirportMutex is released, so the writing does not run under this lock.
    if (changed)
        gf_writeMyParkAirports();
}

void gf_resetUserAircraft()
{
    g_userTitle.clear();
    g_userStandName.clear();
    {
        // Both copies are reset under one lock, so no reader can get a new snapshot beside an old
        // reply.
        std::lock_guard lock(g_userAircraftMutex);
        g_userAircraft = UserAircraft{};
        g_userSnapshot = UserAircraft{};
    }
    s_previousPosition = LatLon{};
    g_secondTick.exchange(0);
    // g_userOnGround keeps its old value; clearing this flag marks it as not known until the next
    // on-ground reply that has a position.
    g_userGroundKnown = false;
    {
        std::lock_guard lock(g_userHalfSpanMutex);
        g_userHalfSpan.reset();
    }
    // Gives the next run its full allowance of two failures before the third sets the error state
    // again.
    g_simConnectErrorCount = 0;
    g_userObjectId = 2;
}
