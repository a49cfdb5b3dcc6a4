// Routing of every simulator message, the open check, exceptions and system events.

#include <algorithm>
#include <cstring>
#include <locale>

#include <fmt/format.h>

#include "foundation/errors.h"
#include "foundation/geometry.h"
#include "foundation/log.h"
#include "foundation/settings_catalogue.h"
#include "shell/app_exit.h"
#include "shell/ui_display_model.h"
#include "shell/ui_status_lines.h"
#include "simlink/sim_client.h"
#include "simlink/sim_ids.h"
#include "simlink/sim_link_internal.h"
#include "simlink/user_aircraft.h"
#include "traffic/traffic.h"

namespace {

// Routes each simulator message to its handler and turns it into flags, engine messages, object
// ids or exit requests. lf_dispatch runs on the SimClient thread for every message a poll takes;
// frame events also drive the flush of the request queues. Errors the run cannot survive, such as
// a wrong simulator version, are thrown as UserErrorException and caught in SimClient. The two
// flags here describe the current connection and must be reset after each open, before its first
// message is dispatched.
std::atomic<bool> s_quitReceived{false};
// Stays true once the flight has run, whereas g_flightRunning follows each "Sim" event up and
// down.
std::atomic<bool> s_flightSeenRunning{false};

void lf_postObjectRemoved(uint32_t objectId)
{
    SimMsg msg;
    msg.objectId = static_cast<int32_t>(objectId);
    msg.type = SimMsgObjectRemoved;
    gf_postSimMsg(msg);
}

void lf_onObjectAddRemove(const SIMCONNECT_RECV_EVENT_OBJECT_ADDREMOVE* event)
{
    // The simulator reports rotorcraft as helicopters: the program's helicopters are AI aircraft too.
    if (event->eObjType != SIMCONNECT_SIMOBJECT_TYPE_AIRCRAFT && event->eObjType != SIMCONNECT_SIMOBJECT_TYPE_HELICOPTER)
        return;
    const uint32_t objectId = event->dwData;
    if (event->uEventID == EVT_OBJECT_ADDED) {
        // The id waits in g_newObjectIds until its first data record arrives, because this event
        // does not carry the callsign needed to find the creation it belongs to.
        if (objectId > g_userObjectId.load())
            g_newObjectIds.push_back(objectId);
    } else if (event->uEventID == EVT_OBJECT_REMOVED) {
        lf_postObjectRemoved(objectId);
    }
}

void lf_onFrame(const SIMCONNECT_RECV_EVENT_FRAME* frame)
{
    lf_flushRequests();
    // Frames 1 to 29 only count; the 30th stores the rate and starts again at 0.
    if (++g_frameCounter >= 30) {
        g_frameCounter = 0;
        g_frameRate.exchange(frame->fFrameRate);
    }
}

bool lf_contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

}  // namespace

void gf_simConnectionOpened()
{
    // A QUIT left over from the previous connection would make the dispatch loop close the new one
    // at its first failing call.
    s_quitReceived = false;
    s_flightSeenRunning = false;
}

bool gf_simQuitReceived()
{
    // A failing dispatch call alone does not end the loop; it must come together with this flag.
    return s_quitReceived.load();
}

bool gf_simFlightSeenRunning()
{
    return s_flightSeenRunning.load();
}

void lf_dispatch(SIMCONNECT_RECV* message, DWORD, void*)
{
    if (message == nullptr)
        return;
    // dwID tells which derived structure the message really is, so each cast below must stay
    // paired with its own id.
    switch (message->dwID) {
    case SIMCONNECT_RECV_ID_EXCEPTION:
        lf_onException(static_cast<const SIMCONNECT_RECV_EXCEPTION*>(message));
        break;
    case SIMCONNECT_RECV_ID_OPEN:
        lf_onOpen(static_cast<const SIMCONNECT_RECV_OPEN*>(message));
        break;
    case SIMCONNECT_RECV_ID_QUIT:
        // Only noted here: the dispatch loop closes the connection, once a dispatch call no longer
        // returns S_OK.
        s_quitReceived = true;
        g_flightRunning.exchange(0);
        break;
    case SIMCONNECT_RECV_ID_EVENT:
        lf_onEvent(static_cast<const SIMCONNECT_RECV_EVENT*>(message));
        break;
    case SIMCONNECT_RECV_ID_EVENT_OBJECT_ADDREMOVE:
        lf_onObjectAddRemove(static_cast<const SIMCONNECT_RECV_EVENT_OBJECT_ADDREMOVE*>(message));
        break;
    case SIMCONNECT_RECV_ID_EVENT_FILENAME:
        gf_logWarning("New file loaded");
        lf_reserveUserStand();
        gf_requestExit(ExitReason::RESTART, 30);
        break;
    case SIMCONNECT_RECV_ID_EVENT_FRAME:
        lf_onFrame(static_cast<const SIMCONNECT_RECV_EVENT_FRAME*>(message));
        break;
    case SIMCONNECT_RECV_ID_SIMOBJECT_DATA:
        lf_onSimObjectData(static_cast<const SIMCONNECT_RECV_SIMOBJECT_DATA*>(message));
        break;
    case SIMCONNECT_RECV_ID_SIMOBJECT_DATA_BYTYPE:
        lf_onSimObjectDataByType(static_cast<const SIMCONNECT_RECV_SIMOBJECT_DATA_BYTYPE*>(message));
        break;
    case SIMCONNECT_RECV_ID_ASSIGNED_OBJECT_ID:  // the object is found through ObjectAdded and request 101
    case SIMCONNECT_RECV_ID_CLIENT_DATA:
        break;
    default:
        gf_logLine(fmt::format("! Unknown Dispatch dwID {}", message->dwID));
        break;
    }
}

void lf_onOpen(const SIMCONNECT_RECV_OPEN* open)
{
    if (open == nullptr)
        return;
    // The field has a fixed size, so the length is bounded in case no terminator lies within it.
    const std::string name(open->szApplicationName,
                           strnlen(open->szApplicationName, sizeof open->szApplicationName));
    if (name.empty()) {
        gf_logLine("! Simulator name empty?");
        return;
    }
    // Lit before the name and version checks, so it is on even when the simulator is then refused.
    g_mainWindow.simLamp = true;
    gf_invalidate(infoPanelRect);

    // The classic locale keeps the filter independent of the user's language: only ASCII letters,
    // digits and white space remain, so "Sim-X v5" becomes "SimX v5".
    const std::locale& classic = std::locale::classic();
    std::string clean;
    for (char c : name)
        if (std::isalnum(c, classic) || std::isspace(c, classic))
            clean += c;
    if (clean == "KittyHawk" || clean == "SunRise")
        throw zor::UserErrorException(78, clean + ", (MSFS) not being P3D connects ... ?");

    const std::string text =
        fmt::format("{} ({}.{}.{}.{})", clean, open->dwApplicationVersionMajor, open->dwApplicationVersionMinor,
                    open->dwApplicationBuildMajor, open->dwApplicationBuildMinor);
    gf_logLine(text + " connected ");
    {
        // The mutex covers just the text; it is released before the repaint is requested.
        std::lock_guard lock(g_displayMutex);
        g_mainWindow.simText = text;
    }
    gf_invalidate(infoPanelRect);

    const std::string path = SIM_INSTALL_PATH.value();
    const int version = g_p3dVersion.load();
    // The connected name must carry the version, and the install path or P3D_VERSION must agree.
    // With path "Prepar3D v5" and version 5, a name with "v6" leaves both v5 and v6 false and is
    // refused below.
    const bool v5 = lf_contains(text, "v5") && (lf_contains(path, "v5") || lf_contains(path, "V5") || version == 5);
    const bool v6 = lf_contains(text, "v6") && (lf_contains(path, "v6") || lf_contains(path, "V6") || version == 6);
    if (v5 || v6) {
        gf_clearStatus();
        return;
    }
    // Must come before the throw, which leaves the function, so that the path can be edited while
    // the error shows.
    ALL_INSTALL_PATH.enable();
    throw zor::UserErrorException(78, fmt::format("wrong P3D version \"{}\" connects ... ?", text));
}

void lf_onException(const SIMCONNECT_RECV_EXCEPTION* exception)
{
    if (exception == nullptr)
        return;
    switch (exception->dwException) {
    case SIMCONNECT_EXCEPTION_UNRECOGNIZED_ID: {
        const UserAircraft user = lf_userAircraftCopy();
        // Reported only once the user aircraft has a position; before that the exception is
        // ignored.
        if (LatLon{user.lat, user.lon}.hasPosition())
            gf_logWarning("SIMCONNECT_EXCEPTION_UNRECOGNIZED_ID");
        break;
    }
    case SIMCONNECT_EXCEPTION_VERSION_MISMATCH:
        throw zor::UserErrorException(95,
                                      fmt::format("Simconnect Version Mismatch, dwindex: {} ", exception->dwIndex));
    case SIMCONNECT_EXCEPTION_TOO_MANY_OBJECTS:
        gf_setStatus("SimConnect: too many objects (max 1000)", true);
        break;
    case SIMCONNECT_EXCEPTION_INVALID_DATA_SIZE:
        gf_logLine("SIMCON EXCEP 19");
        break;
    case SIMCONNECT_EXCEPTION_CREATE_OBJECT_FAILED: {
        // dwSendID is the packet id that lf_createAiAircraft stored right after its create call,
        // which leads back to the act.
        auto it = std::find_if(g_sentPackets.begin(), g_sentPackets.end(),
                               [&](const SentPacket& p) { return p.packetId == exception->dwSendID; });
        if (it == g_sentPackets.end())
            break;
        // Read before the last entry is moved over this one. The list is unordered, so this
        // removes an entry without shifting the others.
        const int32_t actId = it->actId;
        *it = std::move(g_sentPackets.back());
        g_sentPackets.pop_back();
        // The creation call itself succeeded, so this message is how the engine learns of the
        // later failure. Act 0 stands for no act and is not reported.
        if (actId != 0) {
            SimMsg msg;
            msg.actId = actId;
            msg.type = SimMsgCreationFailed;
            gf_postSimMsg(msg);
        }
        break;
    }
    case SIMCONNECT_EXCEPTION_LOAD_FLIGHTPLAN_FAILED:
        gf_logWarning("Simconnect Exception: load flight plan failed");
        break;
    case SIMCONNECT_EXCEPTION_OPERATION_INVALID_FOR_OBJECT_TYPE:
        gf_logLine("SIMCON EXCEP 24");
        break;
    default:
        gf_logWarning(fmt::format("SIMCON EXCEP {}", exception->dwException));
        break;
    }
}

void lf_onEvent(const SIMCONNECT_RECV_EVENT* event)
{
    if (event == nullptr)
        return;
    switch (event->uEventID) {
    case EVT_SIM: {
        // Any data value other than 1 counts as not running.
        const bool running = event->dwData == 1;
        if (running)
            s_flightSeenRunning = true;
        g_flightRunning.exchange(running ? 1 : 0);
        g_mainWindow.flightRunningShown = running;
        gf_invalidate(infoPanelRect);
        break;
    }
    case EVT_POSITION_CHANGED:
        gf_logWarning("User ac position changed");
        // Restarts without reserving the user's stand first, unlike the two cases where a file or
        // flight is loaded.
        gf_requestExit(ExitReason::RESTART, 30);
        break;
    case EVT_FLIGHT_LOADED:
        gf_logWarning("Flight loaded");
        lf_reserveUserStand();
        gf_requestExit(ExitReason::RESTART, 30);
        break;
    default:
        break;
    }
}
