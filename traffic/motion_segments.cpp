// The segment start of a live act: retiming of the next entry within its
// windows, the per-cycle steps of the new leg and the ground turn treatment.

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>

#include <fmt/format.h>

#include "foundation/log.h"
#include "parking/learning.h"
#include "traffic/motion.h"
#include "traffic/traffic.h"

namespace {

// No entry is left to play: the act goes, a taxiing one may teach its stand.
void lf_endOfTrack(LiveAct& act)
{
    // Learning reads the act, so it comes before the removal. The second argument is false for an
    // act that ends in the air.
    if (act.phase != Parked)
        gf_learnSoftOption(act, act.phase != Airborne);
    gf_removeAct(act);
}

// nearest() of a cycle count, kept inside int32 so a zero speed cannot overflow.
int32_t lf_nearestCycles(double cycles)
{
    // Written as a negation so that infinity and NaN end here too: a distance divided by zero
    // knots gives one thousand million cycles instead of an undefined conversion.
    if (!(cycles < 1e9))
        return 1'000'000'000;
    if (!(cycles > -1e9))
        return -1'000'000'000;
    return static_cast<int32_t>(std::lround(cycles));
}

void lf_clearCurve(LiveAct& act)
{
    // Without this reset moveOneCycle would go on following the previous leg's curve.
    act.curve.t0 = CurveSegment::kNone;
    act.curve.t1 = CurveSegment::kNone;
    act.curve.controlEast = CurveSegment::kNone;
    act.curve.controlNorth = CurveSegment::kNone;
    act.curveProgress = 0;
}

// Scales legTurnRate so that a turn fits the leg's duration.
void lf_adjustTurnRate(LiveAct& act, double distanceNm, int32_t duration)
{
    const double a = act.groundTurning ? act.groundTurnDeg : act.curveTurnDeg;
    // At least 1, because the duration is divided by it below.
    const int32_t k = std::max(lf_nearestCycles(a / act.legTurnRate / 100), 1);
    if (a == 0 || !(distanceNm > 0))
        return;
    const double r = static_cast<double>(duration) / k;
    if (a <= 45) {
        // With plenty of time the rate is lowered, but by no more than the smallest of three
        // limits. For 30 degrees, a rate of 0.003, 300 cycles and 60 m, k is 100 and r is 3; the
        // limits are 1, 1.5 and 3, so the rate stays as it is.
        if (r >= 1.2) {
            const double c = std::min({r * 10 / a, r * 30 / 1852 / distanceNm, r});
            if (c != 0)
                act.legTurnRate /= c;
        } else if (r != 0) {
            // A turn with too little time is sped up: r = 0.5 doubles the rate.
            act.legTurnRate /= r;
        }
        return;
    }
    // The factor is capped by the size of the turn: at most 2 for 60 degrees and 3 from 90 degrees
    // on.
    act.legTurnRate *= std::min(r, std::min(a, 90.0) / 30);
    if (a >= 90) {
        // The wider windows give setNextDue more room to shift the entry, so they must be set
        // before it is called.
        act.earlyWindow = std::max(act.earlyWindow, 2000);
        act.lateWindow = std::max(act.lateWindow, 2000);
    }
}

}  // namespace

int32_t lf_legCycles(double distanceNm, double knots)
{
    // An hour has 360000 cycles of 10 ms, so 1 nm at 20 knots takes 18000. The floor of 25 is a
    // quarter of a second.
    return std::max(lf_nearestCycles(distanceNm * 360000 / knots), 25);
}

void lf_relaxWindows(LiveAct& act)
{
    if (act.earlyWindow > 1000)
        act.earlyWindow = std::max(act.earlyWindow - 100, 1000);
    if (act.lateWindow > 1000)
        act.lateWindow = std::max(act.lateWindow - 100, 1000);
}

void nextPosMain(LiveAct& act)
{
    try {
        // Each pass starts a leg, drops an airborne stop or adds a guessed entry. Dropping a stop
        // can leave a single entry, and the next pass then extrapolates.
        for (;;) {
            if (act.buffer.size() >= 2) {
                // An aeroplane never stops in the air: its stationary entries are skipped.
                if (!act.onGround && act.category != 5 && act.buffer.at(1).stationary) {
                    act.buffer.erase(act.buffer.begin() + 1);
                    continue;
                }
                lf_startNextSegment(act);
                return;
            }
            if (!extrapolate(act))
                break;
        }
    } catch (const std::exception& e) {
        // An exception ends the track as well, so a buffer that cannot be played removes the act
        // instead of failing again in the next cycle.
        gf_logWarning(fmt::format("nextPosMain: {}", e.what()));
    }
    lf_endOfTrack(act);
}

void lf_startNextSegment(LiveAct& act)
{
    // This has to precede the ground preparation, which may set a new curve for this leg.
    lf_clearCurve(act);
    {
        const PosEntry& front = act.buffer.at(0);
        PosEntry& next = act.buffer.at(1);
        // Two equal points have no bearing, so the entry becomes a stop and legTrack keeps its
        // earlier value.
        if (!next.stationary && next.lat == front.lat && next.lon == front.lon)
            next.stationary = 1;
        if (!next.stationary)
            act.legTrack = front.position().bearingTo(next.position());
    }
    if (act.onGround)
        prepareGroundLeg(act);
    else
        retimeAirLeg(act);

    // The set-ups may have changed the buffer: entry 1 is read again.
    const PosEntry& next = act.buffer.at(1);
    if (next.stationary) {
        act.latStep = 0;
        act.lonStep = 0;
        if (!act.rollingOut && !act.takeOffRoll)
            lf_relaxWindows(act);
    } else {
        // The steps run from the act's actual position rather than the front entry, so an offset
        // left by the last leg is absorbed in this one. The floor of 25 also prevents a division
        // by zero when the entry is already due.
        const int32_t n = std::max(next.dueCycle - g_cycleCount.load(), 25);
        act.latStep = (next.lat - act.lat) / n;
        act.lonStep = lf_lonDelta(act.lon, next.lon) / n;
        if (act.onGround)
            setUpGroundLeg(act);
        else
            setUpAirLeg(act);
    }
    // Popped last, since the set-ups read the old front as the start of the leg. The leg's target
    // is the front from now on.
    act.buffer.pop_front();
}

double meanLegSpeed(const LiveAct& act)
{
    const PosEntry& front = act.buffer.at(0);
    const PosEntry& next = act.buffer.at(1);
    // Without reported speeds, distance and time give one: 0.01 nm in 600 cycles is 6 knots. The
    // minimum of 1 keeps later divisions finite.
    if (front.groundSpeed == 0 && next.groundSpeed == 0) {
        const double span = std::max(next.dueCycle - front.dueCycle, 25);
        return std::max(gf_distanceNm(front.position(), next.position()) * 360000 / span, 1.0);
    }
    return (front.groundSpeed + next.groundSpeed) / 2;
}

void setNextDue(LiveAct& act, int32_t duration)
{
    PosEntry& next = act.buffer.at(1);
    const int32_t now = g_cycleCount.load();
    int64_t due = static_cast<int64_t>(now) + duration;
    // The windows hold the play-out near the reported time; guessed entries are exempt. With now
    // 8000, a duration of 6000, a due cycle of 10000 and a late window of 3000, the result is
    // 13000 instead of 14000.
    if (act.extrapolationCount <= 0) {
        const int64_t latest = static_cast<int64_t>(next.dueCycle) + act.lateWindow;
        const int64_t earliest = static_cast<int64_t>(next.dueCycle) - act.earlyWindow;
        due = due > latest ? latest : std::max(due, earliest);
    }
    // The entry is never due in the past, even if its whole window has already gone by.
    due = std::clamp<int64_t>(due, now, std::numeric_limits<int32_t>::max());
    next.dueCycle = static_cast<int32_t>(due);
}

void retimeAirLeg(LiveAct& act)
{
    const PosEntry& front = act.buffer.at(0);
    const PosEntry& next = act.buffer.at(1);
    if (next.stationary) {
        if (act.category == 5)  // a helicopter hovers on its stops
            retimeGroundLeg(act);
        return;
    }
    double speed = 0;
    // The mean would be pulled down by the slower ground entry: 140 and 60 knots would fly the
    // last leg at 100 instead of 140. The value 100 stands in when the front has no speed.
    if (act.onApproach && !next.airborne)
        speed = front.groundSpeed > 0 ? front.groundSpeed : 100;
    else
        speed = meanLegSpeed(act);
    setNextDue(act, lf_legCycles(gf_distanceNm(front.position(), next.position()), speed));
}

void retimeGroundLeg(LiveAct& act)
{
    const PosEntry& front = act.buffer.at(0);
    const PosEntry& next = act.buffer.at(1);
    const int32_t now = g_cycleCount.load();
    if (next.stationary) {
        // The stop ends at its own due cycle, however late its start was reached.
        const int32_t span = std::max(next.dueCycle - front.dueCycle, 25);
        // A stop from 1000 to 1500 that is reached at 1200 lasts 300 more cycles; one that is
        // already over gets 25.
        setNextDue(act, std::max(front.dueCycle + span - now, 25));
        return;
    }
    // lf_adjustTurnRate scales this value in place, so each moving leg starts again from the act's
    // own rate.
    act.legTurnRate = act.turnRate;
    const double distance = gf_distanceNm(front.position(), next.position());
    const int32_t duration = lf_legCycles(distance, meanLegSpeed(act));
    // The curve and groundTurning must be settled by groundTurnTreatment before this, or the rate
    // would be fitted to the previous turn.
    if (act.curve.isSet() || act.groundTurning)
        lf_adjustTurnRate(act, distance, duration);
    setNextDue(act, duration);
}

double turnAtNext(const LiveAct& act)
{
    if (act.buffer.size() < 3)
        return 0;
    const double bearing = act.buffer.at(1).position().bearingTo(act.buffer.at(2).position());
    return gf_angleDiff(act.heading, bearing);
}

void groundTurnTreatment(LiveAct& act)
{
    if (act.buffer.size() >= 3) {
        const PosEntry& front = act.buffer.at(0);
        const PosEntry& next = act.buffer.at(1);
        const PosEntry& after = act.buffer.at(2);
        const double a = std::abs(turnAtNext(act)) * k_radToDeg;
        // A nearly straight course, or a stop after the next entry, needs no curve.
        if (after.stationary || a <= 3) {
            splitOnSpeedChange(act);
        } else if (a > 45 && gf_distanceNm(front.position(), next.position()) > 50.0 / 1852 && front.groundSpeed <= 43 &&
                   std::max(next.dueCycle - front.dueCycle, 25) >= 600) {
            // This applies to legs over 50 m and at least 6 seconds long, at up to 43 knots.
            // Without the midpoint the curve would begin far ahead of a sharp corner.
            insertMidpoint(act);  // the turn is left to the following segment
        } else if (a <= 160 && !(after.lat == front.lat && after.lon == front.lon)) {
            // Turns above 160 degrees, or a return to the starting point, are excluded because the
            // curve would fold back on itself. The references taken above are invalid after this
            // call.
            startCurve(act);
            act.curveTurnDeg = a;
        } else {
            splitOnSpeedChange(act);
        }
    } else if (act.buffer.size() == 2 && act.extrapolationCount <= 0) {
        splitOnSpeedChange(act);
    }
    // A leg steers either along its curve or toward legTrack, never both, and lf_adjustTurnRate
    // picks its angle by this flag.
    if (act.curve.isSet()) {
        act.groundTurning = 0;
    } else {
        act.groundTurnDeg = std::abs(gf_angleDiff(act.heading, act.legTrack)) * k_radToDeg;
        act.groundTurning = act.groundTurnDeg > 3;
    }
}
