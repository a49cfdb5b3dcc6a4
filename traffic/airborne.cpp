// Air legs of a live act: the altitude, pitch, heading and bank steps, and the
// lights, throttle, gear and flaps by height and vertical speed, with the
// approach and climb configurations near the park airport.

#include <algorithm>
#include <cmath>
#include <exception>

#include <fmt/format.h>

#include "foundation/log.h"
#include "parking/parking.h"
#include "realtraffic/weather_reader.h"
#include "simlink/sim_queues.h"
#include "traffic/categories.h"
#include "traffic/controls.h"
#include "traffic/flight_phases.h"
#include "traffic/motion.h"
#include "traffic/traffic.h"

namespace {

// Plans the flight of a live act from its present state to buffer entry 1, as changes per cycle at
// 100 cycles a second. setUpAirLeg copies the leg's speeds, sets the altitude, pitch, heading and
// bank steps, and then sends lights and controls. The order matters: the altitude step may replace
// the vertical speed that the pitch step reads, or drop entries and so change where the leg ends.
// Entries 0 and 1 must exist, otherwise .at() throws.
inline constexpr CategoryValues k_maxPitchChangeDeg{0.01, 0.0085, 0.0075, 0.005, 0.03, 0.03};
inline constexpr CategoryValues k_maxBankDeg{40, 35, 30, 20, 90, 75};
inline constexpr CategoryValues k_maxBankChangeDeg{0.035, 0.0275, 0.02, 0.015, 0.1, 0.06};
inline constexpr CategoryValues k_approachHeightFeet{625, 2050, 2050, 2050, 625, 625};

int32_t lf_legDuration(const LiveAct& act)
{
    // The floor of 25 cycles keeps the divisor of the step calculations positive when the entry is
    // nearly or already due: due 1010 at cycle 1000 gives 25, not 10.
    return std::max(act.buffer.at(1).dueCycle - g_cycleCount.load(), 25);
}

// Wrapped into (-pi, pi].
double lf_wrapPi(double a)
{
    // std::remainder already gives -pi to pi, so only the lower end needs moving; 3.5 becomes
    // about -2.78.
    a = std::remainder(a, 2 * k_pi);
    return a <= -k_pi ? a + 2 * k_pi : a;
}

bool lf_parkAirportSet()
{
    return !g_parkAirport.code.empty();
}

bool lf_within10NmOfPark(const LiveAct& act)
{
    return gf_distanceNm(LatLon{act.lat, act.lon}, g_parkAirport.position()) <= 10;
}

// A guessed vertical speed for the rest of the leg.
void lf_setSink(LiveAct& act, double fpm)
{
    // Stored in the entry as well, since lf_pitchStep reads the vertical speed from there.
    act.buffer.at(1).verticalSpeed = fpm;
    act.legVerticalSpeed = fpm;
    // Feet per minute to feet per cycle: a minute has 6000 cycles, so -600 becomes -0.1.
    act.altitudeStep = fpm / 6000;
}

void lf_altitudeStep(LiveAct& act, int32_t n)
{
    const PosEntry& front = act.buffer.at(0);
    const PosEntry& next = act.buffer.at(1);
    if (front.airborne && next.airborne) {
        const double a = (next.altitude - act.altitude) / n;
        if (act.onApproach) {
            if (front.altitude == next.altitude && act.heightAgl <= 1000 &&
                front.verticalSpeed + next.verticalSpeed <= 100)
                lf_setSink(act, descentRate(act));  // level data close to the ground
            else
                act.altitudeStep = a;
        } else if (act.heightAgl <= 1000) {
            // Below 1000 ft a climb of at least 0.2 ft per cycle (1200 ft/min) is forced even when
            // the data are level; the act's cap wins if it is lower.
            act.altitudeStep = std::min(act.climbCap, std::max(a, 0.2));
        } else {
            act.altitudeStep = std::min(a, act.climbCap);
        }
    } else if (front.airborne) {  // the touchdown leg
        // Aims at the airport's elevation only when an airport is set and the QNH is at most 1013.
        // A higher QNH uses descentRate; with no airport the sink is a fixed 601 ft/min.
        if (lf_parkAirportSet() && g_qnh.load() <= 1013)
            act.altitudeStep = (g_parkAirport.alt - act.altitude) / n;
        else
            lf_setSink(act, g_qnh.load() > 1013 ? descentRate(act) : -601);
        setGear(act, true);
    } else if (next.airborne) {  // lift-off
        // A next altitude at or below the present one gives a level leg, never a descent.
        act.altitudeStep = next.altitude > act.altitude ? std::min((next.altitude - act.altitude) / n, act.climbCap) : 0;
    } else {
        airLegFromGroundEntries(act);
    }
}

void lf_pitchStep(LiveAct& act, int32_t n)
{
    const double v = act.buffer.at(1).verticalSpeed;
    // Descents count half, and both ends are limited. 1200 ft/min up gives -3 - 4.4 = -7.4
    // degrees, nose up; 1200 down counts as -600 and gives -0.8.
    const double shown = v < 0 ? std::max(v, -3000.0) * 0.5 : std::min(v, 2400.0);
    const double target = (-3 - shown / 600 * 2.2) * k_degToRad;
    const double limit = k_maxPitchChangeDeg.at(static_cast<size_t>(act.category)) * k_degToRad;
    act.pitchStep = std::clamp((target - act.pitch) / n, -limit, limit);
}

void lf_headingAndBank(LiveAct& act, int32_t n)
{
    const PosEntry& next = act.buffer.at(1);
    double b = 0;
    if (next.headingFlag && next.bankValid && next.trueHeadingValid && act.heightAgl < (act.onApproach ? 2000 : 1000))
        b = lf_wrapPi(next.trueHeading - act.heading);
    else
        b = turnAtNext(act);
    act.headingStep = b / n;
    // A reported bank is met at the end of the leg without the category limits, which apply only
    // to the bank that setBankStep derives from the turn.
    if (next.bankValid)
        act.bankStep = (next.bank - act.bank) / n;
    else
        setBankStep(act, b, n);
}

void lf_lightsAndControls(LiveAct& act)
{
    const bool rotor = act.category == k_catRotorcraft;
    if (act.buffer.at(0).altitude >= 10000) {
        // The two flags exclude each other, so each light set is sent once on entering its height
        // band and not on every leg.
        if (act.highLightsSet)
            return;
        act.highLightsSet = 1;
        act.lowLightsSet = 0;
        gf_queueLightStates(act.objectId, LightStates{1, 1, 0, 0, 0, 0, 1});
        setThrottle(act, rotor ? 4 : 3);
        setGear(act, false);
        setFlaps(act, 0);
        return;
    }
    if (!act.lowLightsSet) {
        act.lowLightsSet = 1;
        act.highLightsSet = 0;
        gf_queueLightStates(act.objectId, LightStates{1, 1, 1, 1, 1, 1, 1});
    }
    if (act.heightAgl <= k_approachHeightFeet.at(static_cast<size_t>(act.category)))
        approachControls(act);
    else
        climbControls(act);
}

}  // namespace

void setUpAirLeg(LiveAct& act)
{
    if (act.phase != TakeOff && act.phase != Airborne) {
        act.previousPhase = act.phase;
        act.phase = Airborne;
    }
    {
        const PosEntry& next = act.buffer.at(1);
        act.legSpeed = next.airspeed;
        act.legVerticalSpeed = next.verticalSpeed;
    }
    // While a flare is under way its altitude and pitch steps are left alone.
    if (act.flareStage == 0) {
        lf_altitudeStep(act, lf_legDuration(act));
        if (act.phase != TakeOff)
            lf_pitchStep(act, lf_legDuration(act));
    }
    // Asked again, as findAirborneData may have moved the due cycle of the leg's end.
    lf_headingAndBank(act, lf_legDuration(act));
    lf_lightsAndControls(act);
}

void airLegFromGroundEntries(LiveAct& act)
{
    double climb = 0;
    for (const PosEntry& e : act.buffer)
        climb += e.verticalSpeed;
    if (!act.onApproach && climb > 100) {  // the data show a climb: RealTraffic still reports the roll
        const int64_t last = std::min<int64_t>(static_cast<int64_t>(act.buffer.size()) - 1, 10);
        for (int64_t k = 3; k <= last; ++k) {
            if (findAirborneData(act, k)) {
                setGear(act, true);
                return;
            }
        }
        lf_setSink(act, std::max(act.buffer.at(1).verticalSpeed, 601.0));
        setGear(act, true);
        return;
    }
    lf_setSink(act, descentRate(act));
    setGear(act, true);
}

bool findAirborneData(LiveAct& act, int64_t k)
{
    try {
        if (static_cast<int64_t>(act.buffer.size()) < k || !act.buffer.at(static_cast<size_t>(k - 1)).airborne)
            return false;
        // The entries between the front and the airborne one go, so that the latter becomes entry
        // 1: for k = 4, indexes 1 and 2 are erased and index 3 moves up.
        act.buffer.erase(act.buffer.begin() + 1, act.buffer.begin() + (k - 1));
        const PosEntry& front = act.buffer.at(0);
        const double distance = gf_distanceNm(front.position(), act.buffer.at(1).position());
        setNextDue(act, lf_legCycles(distance, meanLegSpeed(act)));
        const PosEntry& next = act.buffer.at(1);
        const int32_t n = lf_legDuration(act);
        // The leg now ends at another entry: its horizontal steps follow it.
        act.latStep = (next.lat - act.lat) / n;
        act.lonStep = lf_lonDelta(act.lon, next.lon) / n;
        act.altitudeStep = next.altitude > act.altitude ? std::min((next.altitude - act.altitude) / n, act.climbCap) : 0;
        return true;
    } catch (const std::out_of_range& e) {
        gf_logWarning(fmt::format("findAirborneData, index:{} {}", k, e.what()));
        return false;
    }
}

double descentRate(const LiveAct& act)
{
    if (act.heightAgl <= 100)
        return -600;
    const double mean = (act.buffer.at(0).verticalSpeed + act.buffer.at(1).verticalSpeed) / 2;
    // Each hPa above 1013 adds 6 ft/min of descent, and the result is never slower than 601 down:
    // a mean of -700 at QNH 1023 gives -760, a mean of -300 at 1013 gives -601.
    return std::min(mean - (g_qnh.load() - 1013) * 6.0, -601.0);
}

void setBankStep(LiveAct& act, double headingChange, int32_t n)
{
    const size_t c = static_cast<size_t>(act.category);
    const double maxBank = k_maxBankDeg.at(c) * k_degToRad;
    const double maxChange = k_maxBankChangeDeg.at(c) * k_degToRad;
    // The bank has the opposite sign to the turn and matches its angle up to the category limit: a
    // turn of +30 degrees gives a heavy -20.
    const double target = std::clamp(-headingChange, -maxBank, maxBank);
    act.bankStep = std::clamp((target - act.bank) / n, -maxChange, maxChange);
}

void climbControls(LiveAct& act)
{
    lf_relaxWindows(act);
    gf_queueCabinLights(act.objectId, 1);
    act.takeOffRoll = 0;
    act.onApproach = 0;
    const bool rotor = act.category == k_catRotorcraft;
    const double vs = act.buffer.at(0).verticalSpeed;
    if (vs <= -250 && act.throttleIndex == 3)
        setThrottle(act, rotor ? 4 : 2);
    else if (vs > 400 && act.throttleIndex == 4)
        setThrottle(act, rotor ? 4 : 3);
    if (act.heightAgl >= 2400) {
        setGear(act, false);
        setFlaps(act, 0);
    } else if (act.heightAgl >= 2000) {
        if (vs <= 100 && act.flapsIndex == 0)
            setFlaps(act, 1);
    } else if (vs <= 100) {
        if (act.flapsIndex == 0)
            setFlaps(act, 1);
        else if (act.flapsIndex == 1)
            setFlaps(act, 2);
    }
}

void approachControls(LiveAct& act)
{
    gf_queueCabinLights(act.objectId, 0);
    const double vs = act.buffer.at(0).verticalSpeed;
    if (vs <= -250) {
        // The approach is set up once, and only within 10 NM of a known park airport.
        if (act.onApproach || !lf_parkAirportSet() || !lf_within10NmOfPark(act))
            return;
        setThrottle(act, act.category == k_catRotorcraft ? 4 : 1);
        setFlaps(act, 3);
        setGear(act, true);
        g_liveCheckQueue.push_back(act.id);
        act.onApproach = 1;
        act.climbConfigSet = 0;
        act.forgetStand();
        act.takeOffCounter = 1;
        act.lateWindow = act.takeOffRoll ? 5000 : 3000;
        act.earlyWindow = 3000;
        return;
    }
    const bool abandon = vs > 600 || (act.onApproach && (!lf_parkAirportSet() || !lf_within10NmOfPark(act)));
    // climbConfigSet lets these settings go out once; the next approach clears it.
    if (!abandon || act.climbConfigSet)
        return;
    lf_relaxWindows(act);
    setThrottle(act, 4);
    setGear(act, false);
    act.climbConfigSet = 1;
    act.onApproach = 0;
    setFlaps(act, 0);
    // Lets setUpAirLeg plan altitude and pitch again.
    act.flareStage = 0;
}
