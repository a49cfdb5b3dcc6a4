/*
 * Turns one live traffic record, a JSON array held by the client, into an RtLiveRecord or drops
 * it. processLine drives the work: it reads the fields by position, lets the client's methods
 * check registration, aircraft kind and id, corrects the altitude, filters the callsign and
 * appends the survivor to the client's live list. Later steps use values set by earlier ones, so
 * their order matters. Records dropped late may already have moved the client's data time, its
 * collected ids or the state of the blocked-callsign report.
 */
#include "realtraffic/live_records.h"

#include <set>

#include <fmt/format.h>

#include "foundation/errors.h"
#include "foundation/geometry.h"
#include "foundation/log.h"
#include "foundation/settings_catalogue.h"
#include "parking/parking.h"
#include "realtraffic/query_box.h"
#include "realtraffic/rt_client.h"
#include "realtraffic/rt_json.h"
#include "shell/ui_status_lines.h"
#include "simlink/sim_queues.h"
#include "traffic/traffic.h"

std::string g_lastBlockedCallsign;

using nlohmann::json;
using zor::gf_rtElement;
using zor::gf_rtNumber;
using zor::gf_rtText;

namespace zor {

// Text longer than 12 characters or the word null counts as no registration. A record without one
// is refused only when element 7 is F; otherwise it goes on and may still be identified by its
// callsign.
bool RtTrafficClient::readRegistration(RtLiveRecord& rec)
{
    std::string reg = gf_rtText(gf_rtElement(record, 9));
    if (reg.size() > 12 || reg == "null") reg.clear();
    rec.identity.registration = reg;
    return !(reg.empty() && gf_rtText(gf_rtElement(record, 7)) == "F");
}

// Needs rec.identity.type to be set already. An empty category or type refuses the record, as does
// a type longer than four characters.
bool RtTrafficClient::isAircraftRecord(RtLiveRecord& rec)
{
    static const std::set<std::string> k_noAircraft{"GRND", "GLID", "SERV", "BALL", "PARA", "SHIP", "EMER"};
    const std::string cat = gf_rtText(gf_rtElement(record, 28));
    if (cat.empty() || cat == "B1" || cat == "B2" || cat == "B4" || cat == "C1" || cat == "C2") return false;
    const std::string& type = rec.identity.type;
    if (type.empty() || type.size() > 4) return false;
    return k_noAircraft.count(type) == 0;
}

bool RtTrafficClient::parseHexId(RtLiveRecord& rec)
{
    const std::string text = gf_rtText(gf_rtElement(record, 0));
    if (text.empty()) return false;
    rec.hexId = gf_rtHexValue(text);
    // Ids up to and including 10000 are refused; 10001 is the lowest accepted.
    return rec.hexId > 10000;
}

// Sets the altitude to 0 for aircraft judged to be on the ground, which processLine then reads as
// not airborne. The entry's ground speed must be filled in before the call.
void RtTrafficClient::correctAltitude(PosEntry& entry)
{
    const json& f4 = gf_rtElement(record, 4);
    const json& f18 = gf_rtElement(record, 18);
    // Element 18 is used only when element 4 is not a number. With neither, the value is 0 and the
    // aircraft counts as on the ground.
    const double v = f4.is_number() ? f4.get<double>() : (f18.is_number() ? f18.get<double>() : 0.0);
    if (v <= 0) {
        entry.altitude = 0;
        return;
    }
    // Pressure correction of 30 per unit away from 1013: with qnh 1023 a reported 2000 becomes
    // 2300, with qnh 1003 it becomes 1700.
    double a = (qnh.load() - 1013) * 30.0 + v;
    if (a < 0) a = 0;
    if (a > 0 && a < 14000) {
        const double d = a - airportElevation();
        const double gs = entry.groundSpeed;
        // The higher above the airport, the slower the aircraft must be to count as landed. At 80
        // above the elevation, speed 70 gives altitude 0, while speed 100 keeps the altitude.
        if (d <= 0) a = 0;
        else if ((d <= 45 && gs <= 120) || (d <= 90 && gs <= 80) || (d <= 120 && gs <= 43)) a = 0;
    }
    // At a ground speed of 35 or less the aircraft is put on the ground whatever its altitude.
    if (entry.groundSpeed <= 35 && a > 0) a = 0;
    entry.altitude = a;
}

}  // namespace zor

// A callsign of null or one containing @ is blanked but the record passes; processLine then keeps
// it only if it has a registration. The record's hexId must be set before, because the blocked
// message carries it.
bool lf_filterCallsign(zor::RtTrafficClient& client, RtLiveRecord& rec)
{
    std::string& cs = rec.identity.callsign;
    cs = gf_rtText(gf_rtElement(client.record, 13));
    if (cs == "null") {
        cs.clear();
        return true;
    }
    if (!cs.empty() && cs.find('@') != std::string::npos) {
        cs.clear();
        return true;
    }
    if (cs.compare(0, g_towPrefix.size(), g_towPrefix) == 0 && cs.size() >= g_towPrefix.size()) return false;
    if (cs == "ERARMTR0" || cs == "AIRPORT1") return false;
    const std::string blocked = BLOCK_CALLSIGN.value();
    if (!blocked.empty() && blocked == cs) {
        // reportBlocked makes the message and status line appear once, not with each record of the
        // blocked aircraft.
        if (client.reportBlocked) {
            client.reportBlocked = false;
            g_lastBlockedCallsign = blocked;
            SimMsg msg;
            msg.objectId = 0;
            msg.actId = static_cast<int32_t>(rec.hexId);
            msg.counter = 0;
            msg.type = SimMsgCallsignBlocked;
            gf_postSimMsg(msg);
            gf_setStatus("Reader: Live aircraft " + g_lastBlockedCallsign + " blocked", true);
        } else if (blocked != g_lastBlockedCallsign) {
            gf_setStatus("Reader: Live aircraft " + g_lastBlockedCallsign + " no longer blocked", true);
            client.reportBlocked = true;
            g_lastBlockedCallsign.clear();
        }
        return false;
    }
    return true;
}

void processLine(zor::RtTrafficClient& client)
{
    try {
        const json& r = client.record;
        RtLiveRecord rec;
        const double t = gf_rtNumber(gf_rtElement(r, 10));
        rec.rtTime = t;
        // Set before any filter, so the client's data time follows dropped records too.
        client.rtTime = t;
        if (!client.readRegistration(rec)) return;
        rec.identity.type = gf_rtText(gf_rtElement(r, 8));
        // Clearing these placeholders makes isAircraftRecord refuse the record, since it does not
        // accept an empty type.
        if (rec.identity.type == "0" || rec.identity.type == "ZZZZ") rec.identity.type.clear();
        if (!client.isAircraftRecord(rec)) return;
        PosEntry& e = rec.pos;
        e.lat = gf_rtNumber(gf_rtElement(r, 1));
        e.lon = gf_rtNumber(gf_rtElement(r, 2));
        if (zor::gf_rtBadPosition(e.lat, e.lon))
            throw zor::SysErrorException(744, fmt::format("lalo:{}", gf_latLonText({e.lat, e.lon})));
        if (gf_distanceNm(client.ownPosition(), {e.lat, e.lon}) > g_trafficRangeNm.load()) return;
        e.trueHeadingValid = 0;
        e.headingFlag = 0;
        // A true heading is taken from this source only. With another source, or a negative value,
        // both flags stay 0 and trueHeading must not be relied on.
        if (gf_rtText(gf_rtElement(r, 17)) == "adsb_icao") {
            const double v = gf_rtNumber(gf_rtElement(r, 25));
            if (v == 0) {
                // North is stored as a full turn instead of 0, so a track filled in from it below
                // becomes 360 and not 0.
                e.trueHeading = 2 * k_pi;
                e.trueHeadingValid = 1;
                e.headingFlag = 1;
            } else if (v > 0 && v <= 360) {
                e.trueHeading = v * k_degToRad;
                e.trueHeadingValid = 1;
                e.headingFlag = 1;
            } else if (v > 360) {
                throw zor::SysErrorException(746, fmt::format("true heading:{:.2F}", v));
            }
        }
        if (!client.parseHexId(rec)) return;
        e.groundSpeed = gf_rtNumber(gf_rtElement(r, 5));
        client.correctAltitude(e);
        e.airborne = e.altitude > 0;
        // With automatic range and a loaded airport, high overflights are left out: at an airport
        // altitude of 400, an aircraft at 3400 stays and one at 3401 is dropped.
        if (e.airborne && g_autoRangeAtAirport.load() && g_apfLoaded.load() &&
            e.altitude - gf_parkAirportCopy().alt > 3000)
            return;
        if (!lf_filterCallsign(client, rec)) return;
        if (rec.identity.registration.empty() && rec.identity.callsign.empty()) return;
        // Collected before the parking distance check, so a ground aircraft far from the airport
        // is still noted here although it does not reach live.
        if (client.collectIds.load()) {
            std::lock_guard lock(client.collectMutex);
            if (!rec.identity.callsign.empty()) client.callsigns.insert(rec.identity.callsign);
            client.hexIds.insert(rec.hexId);
        }
        if (!e.airborne) {
            const Airport park = gf_parkAirportCopy();
            // Ground aircraft matter only near the parking airport; without one, none are kept.
            if (park.code.empty()) return;
            if (gf_distanceNm({park.lat, park.lon}, {e.lat, e.lon}) > 5) return;
        }
        e.track = gf_rtNumber(gf_rtElement(r, 3));
        if (e.track == 0 && e.trueHeadingValid) e.track = e.trueHeading * k_radToDeg;
        e.verticalSpeed = gf_rtNumber(gf_rtElement(r, 15));
        rec.identity.route.origin = gf_rtText(gf_rtElement(r, 11));
        rec.identity.route.destination = gf_rtText(gf_rtElement(r, 12));
        if (rec.identity.route.origin == "null") rec.identity.route.origin.clear();
        if (rec.identity.route.destination == "null") rec.identity.route.destination.clear();
        const json& bank = gf_rtElement(r, 23);
        // The values 0 and -1 count as no bank. The sign is turned round on conversion to radians:
        // 10 degrees becomes about -0.175.
        if (e.airborne && bank.is_number() && bank.get<double>() != 0 && bank.get<double>() != -1) {
            e.bank = -bank.get<double>() * k_degToRad;
            e.bankValid = 1;
        } else {
            e.bankValid = 0;
        }
        const json& speed = gf_rtElement(r, 20);
        // Without a usable speed one is assumed from the altitude, upper limits included: 2000
        // gives 180, 2001 gives 220.
        if (speed.is_number() && speed.get<double>() != -1) e.airspeed = speed.get<double>();
        else if (e.altitude <= 2000) e.airspeed = 180;
        else if (e.altitude <= 5000) e.airspeed = 220;
        else if (e.altitude <= 10000) e.airspeed = 250;
        else if (e.altitude <= 20000) e.airspeed = 350;
        else e.airspeed = 430;
        e.stationary = 0;
        client.live.push_back(std::move(rec));
    } catch (const zor::SysErrorException&) {
        // a bad position or heading: dropped without a line
    } catch (const std::exception& ex) {
        gf_logLine(fmt::format("exception in processLine: {}", ex.what()));
    }
}
