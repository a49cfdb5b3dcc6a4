// Per-second replacement rules: statics that duplicate or touch a live act
// make way for it, and live acts in the user aircraft's way make room.

#include "traffic/replacement_rules.h"

#include <cmath>

#include <fmt/format.h>

#include "foundation/geometry.h"
#include "foundation/log.h"
#include "foundation/settings_catalogue.h"
#include "foundation/strings.h"
#include "parking/static_parking.h"
#include "simlink/user_aircraft.h"
#include "traffic/traffic.h"

namespace {

// Earth radius times radians per degree, about 60 nm. It turns a latitude difference into a
// distance without trigonometry.
constexpr double kNmPerDegree = k_earthRadiusNm * k_degToRad;  // of latitude

// The user position at which the ground rule last visited the static acts.
LatLon g_userGroundCheckPos;

const char* lf_groundText(bool onGround)
{
    return onGround ? "on ground" : "airborne";
}

// Compares the live callsigns with the static's previous and coupled callsigns, not with its
// current one. An empty live coupled callsign is skipped, since it would match a static whose
// field is empty too. The stem counts only when the live callsign ends in an underscore.
bool lf_callsignMatch(const LiveDuplicateRule& rule, const AcIdentity& statik)
{
    const AcIdentity& live = rule.live.identity;
    auto either = [&](const std::string& text) {
        return text == statik.previousCallsign || text == statik.coupledCallsign;
    };
    return either(live.callsign) || (!live.coupledCallsign.empty() && either(live.coupledCallsign)) ||
           (!live.callsign.empty() && live.callsign.back() == '_' && either(rule.callsignStem));
}

// sin of the angle between a heading line and the line to a point, times the
// distance: how far off that heading line the point lies, in feet.
double lf_lateralFeet(double angle, double distanceNm)
{
    // The absolute sine ignores side and direction: 10 and 170 degrees give the same offset, so
    // points ahead and behind are treated alike.
    return std::fabs(std::sin(angle)) * distanceNm * k_feetPerNm;
}

}  // namespace

void lf_resetUserGroundCheck()
{
    g_userGroundCheckPos = LatLon{};
}

// Only decides and logs; the caller does the removal. The id is tested first, then the
// registration, then the callsigns, and the first match settles it.
bool gf_staticDuplicatesLive(const StaticAct& statik, const LiveDuplicateRule& rule)
{
    if (statik.status != InSim)
        return false;
    const LiveAct& live = rule.live;
    const AcIdentity& own = statik.identity;
    const AcIdentity& other = live.identity;
    if (statik.source == 0 && statik.ptHexId == live.id) {
        if (LOG.value())
            gf_logLine(fmt::format("{:8}: {:8} removed, new {} {} has same hexid", gf_standIdText(statik.standId),
                                   own.callsign, lf_groundText(rule.onGround), other.callsign));
        return true;
    }
    // Two unknown registrations are both empty and would otherwise count as equal.
    if (!other.registration.empty() && other.registration == own.registration) {
        if (LOG.value())
            gf_logLine(fmt::format("{:8}: {:8} {} removed, new {} {} has same regcode {}",
                                   gf_standIdText(statik.standId), own.callsign, own.airlineTypeText(),
                                   lf_groundText(rule.onGround), other.callsign, other.registration));
        return true;
    }
    if (!lf_callsignMatch(rule, own))
        return false;
    if (LOG.value())
        gf_logLine(fmt::format("{:8}: {:8} \"{} {}\" removed, new {} {} \"{} {}\" has {} callsign",
                               gf_standIdText(statik.standId), own.callsign, own.previousCallsign,
                               own.coupledCallsign, lf_groundText(rule.onGround), other.callsign,
                               other.previousCallsign, other.coupledCallsign,
                               other.callsign == own.previousCallsign ? "same" : "coupled"));
    return true;
}

void gf_removeStaticTwin(const LiveAct& live)
{
    if (!live.onGround || live.status != InSim)
        return;
    const AcIdentity& id = live.identity;
    // Takes out the first matching static that is in the simulator and stops, so one call removes
    // at most one. Matches in another status are passed over.
    for (StaticAct& statik : g_staticActs) {
        const bool twin = gf_equalsWithStar(id.callsign, statik.identity.callsign) ||
                          (!id.registration.empty() && statik.identity.registration == id.registration);
        if (twin && statik.status == InSim) {
            gf_removeAct(statik);
            return;
        }
    }
}

bool removeStaticIfColliding(const LiveAct& live, StaticAct& statik)
{
    if (statik.status != InSim)
        return false;
    // Radii are in nm, with a tenth added as clearance: two acts of 0.02 nm each must be more than
    // 0.044 nm apart.
    const double limit = 1.1 * (live.radius + statik.radius);
    // Every live act meets every static once a second: the latitude difference
    // alone, never more than the distance, settles most pairs.
    if (std::fabs(live.lat - statik.standLat) * kNmPerDegree > limit * (1 + 1e-9))
        return false;
    // The live act counts at its present position, the static at its stand.
    if (gf_distanceNm(LatLon{live.lat, live.lon}, LatLon{statik.standLat, statik.standLon}) > limit)
        return false;
    if (LOG.value())
        gf_logLine(fmt::format("{:8}: {:8} removed for collision avoidance with live {}",
                               gf_standIdText(statik.standId), statik.identity.callsign, live.identity.callsign));
    gf_removeAct(statik);
    return true;
}

bool gf_avoidUserInAir(LiveAct& live)
{
    if (live.status != InSim)
        return false;
    const UserAircraft u = gf_userSnapshotCopy();
    const LatLon user{u.lat, u.lon};
    const LatLon act{live.lat, live.lon};
    const double e = gf_distanceNm(user, act);
    // The bearing runs from the user to the act. In the air it is compared with the act's heading,
    // on the ground with the user's own.
    const double bearing = user.bearingTo(act);
    bool inTheWay = false;
    // An airborne act is in the way within 4 nm and less than 1000 ft of altitude difference, if
    // the user is at most 700 ft off its heading line. At 2 nm an angle of 3 degrees gives about
    // 636 ft and counts, while 4 degrees gives about 848 ft and does not. An act on the ground
    // matters only while the user is below 500 ft above ground, within 1 nm and 50 ft of the
    // user's heading line.
    if (!live.onGround)
        inTheWay = e <= 4 && std::fabs(live.altitude - u.altitude) < 1000 &&
                   lf_lateralFeet(gf_angleDiff(bearing, live.heading), e) <= 700;
    else if (u.altAboveGround < 500)
        inTheWay = e <= 1 && lf_lateralFeet(gf_angleDiff(u.heading, bearing), e) <= 50;
    if (!inTheWay)
        return false;
    gf_removeAct(live);
    return true;
}

void gf_avoidUserOnGround()
{
    const UserAircraft u = gf_userSnapshotCopy();
    const LatLon user{u.lat, u.lon};
    // Until the user's model is reported its span counts as nothing.
    const double h = gf_userHalfSpan().value_or(0.0);
    // Live acts come first, and at most one act goes per call. The return after a live removal
    // comes before the user position is stored, so it does not use up the visit to the statics.
    for (LiveAct& live : g_liveActs) {
        if (live.onGround && live.status == InSim &&
            gf_distanceNm(user, LatLon{live.lat, live.lon}) <= 1.15 * (h + live.radius)) {
            gf_removeAct(live);
            return;
        }
    }
    // The statics are measured at their fixed stands, so their distances change only when the user
    // moves. The exact comparison is meant: any movement at all starts a new visit.
    if (user.lat == g_userGroundCheckPos.lat && user.lon == g_userGroundCheckPos.lon)
        return;
    g_userGroundCheckPos = user;
    for (StaticAct& statik : g_staticActs) {
        if (statik.status == InSim &&
            gf_distanceNm(user, LatLon{statik.standLat, statik.standLon}) <= 1.1 * (h + statik.radius)) {
            gf_removeAct(statik);
            return;
        }
    }
}
