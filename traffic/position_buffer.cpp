// New positions into the play-out buffer: the repeat, landing and stand
// filters, leaving a stand, short stops and the start of a take-off roll.

#include "traffic/position_buffer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>

#include <fmt/format.h>

#include "foundation/clock.h"
#include "foundation/geometry.h"
#include "foundation/log.h"
#include "foundation/settings_catalogue.h"
#include "foundation/week_time.h"
#include "parking/parking.h"
#include "simlink/sim_ids.h"
#include "simlink/sim_queues.h"
#include "traffic/categories.h"
#include "traffic/controls.h"
#include "traffic/motion.h"
#include "traffic/removal.h"
#include "traffic/traffic.h"

namespace {

// Decides for each reported position whether it enters the act's play-out buffer, and in what
// form. appendPosition chooses the filter by phase: landing, stand, push-back or plain movement.
// Filters may rewrite the entry, drop queued ones, change the phase or remove the act, and false
// means the record goes no further. What passes reaches lf_appendTail, which thins out stops,
// keeps due cycles rising and spots the start of a take-off. Most helpers read the back or front
// entry, so they need the non-empty buffer that appendPosition ensures.
constexpr double kNearStandNm = 0.0458963282937365;       // 85 m
constexpr double kLeaveStepNm = 0.0016198704103671706;    // 3 m
constexpr double kStandJumpNm = 0.10799136069114472;      // 200 m
constexpr double kStopMoveOnNm = 0.011879049676025918;    // 22 m
constexpr double kNearRepeatDeg = 0.00015;
// Seven days in cycles of 10 ms.
constexpr int64_t kWeekCycles = 60480000;
constexpr size_t kMaxBuffer = 200;

bool lf_samePosition(const PosEntry& a, const PosEntry& b)
{
    return a.lat == b.lat && a.lon == b.lon;
}

// Absolute turn in degrees from the act's heading to the bearing from one point to another.
double lf_turnDeg(const LiveAct& act, const PosEntry& from, const PosEntry& to)
{
    return std::fabs(gf_angleDiff(act.heading, from.position().bearingTo(to.position()))) * k_radToDeg;
}

// Real entries arrive again after extrapolated ones.
void lf_endExtrapolation(LiveAct& act)
{
    // A count of zero makes setNextDue respect the windows again. They start wide, at 30 seconds
    // or 50 for a late take-off roll, because guessed and reported times can differ a lot at this
    // point.
    act.extrapolationCount = 0;
    act.earlyWindow = 3000;
    act.lateWindow = act.takeOffRoll ? 5000 : 3000;
}

void lf_endHolding(LiveAct& act)
{
    if (act.holding) {
        act.holding = 0;
        act.holdStartCycle = 0;
    }
}

// An entry that repeats the back entry is refused when the aircraft cannot be
// standing still there.
bool lf_repeatRefused(const LiveAct& act, const PosEntry& e, const PosEntry& b, double rollSpeed)
{
    // A standstill is impossible in the air, and implausible in a take-off roll whose last entry
    // was already at rollSpeed or faster.
    return e.airborne || (act.status == InSim && !act.onGround) ||
           (act.takeOffRoll && e.groundSpeed > 0 && b.groundSpeed >= rollSpeed);
}

// The aircraft lifts off again during its landing roll.
void lf_touchAndGo(LiveAct& act)
{
    act.phase = Taxi;
    setUpTakeOffRoll(act, 3);
}

void lf_appendTail(LiveAct& act, PosEntry& e)
{
    std::deque<PosEntry>& buf = act.buffer;
    if (!e.airborne && buf.back().stationary) {
        if (!e.stationary) {
            // The aircraft moves on after a stop, which is the moment to judge whether the stop
            // was long enough to keep.
            removeSmallStop(act, e);
        } else {
            // When everything queued is a stop, the front entry and the new one say it all, so a
            // long wait does not fill the buffer.
            bool allStationary = true;
            for (const PosEntry& p : buf)
                allStationary = allStationary && p.stationary;
            if (allStationary)
                buf.resize(1);
        }
    }
    // Taken after the thinning above, which can change which entry is last.
    const PosEntry& back = buf.back();
    // Due cycles must rise strictly: after a back entry at 5000, one at 4990 becomes 5001.
    if (back.dueCycle >= e.dueCycle)
        e.dueCycle = back.dueCycle + 1;
    if (!act.takeOffRoll && act.onGround && act.status == InSim) {
        if (act.rollingOut) {
            // Two airborne entries in a row are required, so one stray report during the roll-out
            // does not start a take-off.
            if (back.airborne && e.airborne)
                lf_touchAndGo(act);
        } else if (act.phase == Taxi && (e.airborne || (e.groundSpeed >= 43 && back.groundSpeed >= 43))) {
            // A single airborne entry is enough here, but on the ground two successive entries of
            // at least 43 knots are needed, so one speed spike does not count.
            beginTakeOffRoll(act);
        }
    }
    buf.push_back(e);
    if (buf.size() == 2 && buf[0].stationary && buf[1].stationary) {
        // The first of two stops is ended at once, so the play-out moves on to the newer one.
        buf[0].dueCycle = g_cycleCount + 1;
        buf[0].groundSpeed = buf[1].groundSpeed;
    }
}

// A pushed-back act waits until the aircraft has clearly moved off.
bool lf_pushedBackMovesOff(LiveAct& act, PosEntry& e)
{
    const double d = gf_distanceNm(LatLon{act.lat, act.lon}, e.position());
    const double r = act.radius;
    // With a radius of 20 m, the aircraft must be over 55 m away and farther than in the last
    // record, or over 120 m away in any case. Until then the record is dropped and the act holds.
    if (!((d > 2.75 * r && d > act.pushedBackDistance) || d > 6 * r)) {
        if (!act.holding) {
            act.holding = 1;
            act.holdStartCycle = g_cycleCount;
        }
        // Kept for the next record, which must exceed it to count as moving away.
        act.pushedBackDistance = d;
        return false;
    }
    e.stationary = 0;
    if (act.extrapolationCount > 0) {
        // The front is a guessed entry that may lie far in the future; making it due next cycle
        // lets the new leg start promptly.
        act.buffer.front().dueCycle = g_cycleCount + 1;
        lf_endExtrapolation(act);
    }
    act.pushTurnKnown = 0;
    act.pushStage = 0;
    act.previousPhase = PushedBack;
    act.phase = Taxi;
    act.forgetStand();
    lf_endHolding(act);
    return true;
}

// The side to which a push-back turns, from the reported direction.
void lf_pushTurnSide(LiveAct& act, const PosEntry& e)
{
    if (STRAIGHT_PBS_ONLY.value() || act.pushStage != 2)
        return;
    // A track of exactly 0 without a valid true heading is treated as no direction at all.
    if (!e.trueHeadingValid && e.track == 0)
        return;
    const double direction = e.trueHeadingValid ? e.trueHeading : e.track * k_degToRad;
    act.pushTurnClockwise = gf_angleDiff(act.heading, direction) > 0 ? 1 : 0;
    act.pushTurnKnown = 1;
}

bool lf_movingFilter(LiveAct& act, PosEntry& e)
{
    // This comes first because it sets the stationary flag and may replace the entry with a copy
    // of the last one.
    if (!filterRepeat(act, e))
        return false;
    if (act.extrapolationCount > 0) {
        // In the air, a report that lies behind the guessed position would make the act turn back,
        // so it is dropped and the extrapolation goes on.
        if (!act.onGround && lf_turnDeg(act, act.buffer.back(), e) >= 100)
            return false;
        lf_endExtrapolation(act);
        act.buffer.front().dueCycle = g_cycleCount + 1;
        lf_endHolding(act);
    }
    return true;
}

}  // namespace

int64_t gf_wallTicks()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(gf_wallNow().time_since_epoch()).count() / 100;
}

void appendPosition(LiveAct& act, PosEntry e)
{
    std::deque<PosEntry>& buf = act.buffer;
    // More than 200 waiting entries mean the play-out is no longer consuming them, and the act is
    // given up.
    if (buf.size() > kMaxBuffer) {
        gf_removeAct(act);
        return;
    }
    // Nothing to compare with: the entry starts the buffer again.
    if (buf.empty()) {
        buf.push_back(e);
        return;
    }
    // A holding act whose aircraft turns up beyond the threshold is removed rather than moved
    // across the gap.
    if (act.holding && gf_distanceNm(e.position(), buf.front().position()) * 1852 > HOLDING_THRESHOLD_METERS.value()) {
        act.holding = 0;
        act.holdStartCycle = 0;
        gf_removeAct(act);
        return;
    }
    switch (act.phase) {
    case New:
        // A new act has no movement to judge yet, so the repeat filter and the rising due cycle
        // are enough.
        if (!filterRepeat(act, e))
            return;
        if (buf.back().dueCycle >= e.dueCycle)
            e.dueCycle = buf.back().dueCycle + 1;
        buf.push_back(e);
        return;
    case TaxiToStand:
    case Parked:
        // Records at the stand are dropped until the simulator object exists, and afterwards until
        // checkStandStop sees the aircraft leave.
        if (act.status == WaitingForCreation || act.status == CreationRequested || !checkStandStop(act, e))
            return;
        break;
    case PushBack:
        // During a push-back the record only helps to choose the turning side; its position is not
        // queued.
        lf_pushTurnSide(act, e);
        return;
    case PushedBack:
        if (!lf_pushedBackMovesOff(act, e))
            return;
        break;
    default:
        if (act.onApproach || act.rollingOut) {
            if (!filterLandingEntry(act, e))
                return;
        } else if (!lf_movingFilter(act, e)) {
            return;
        }
        break;
    }
    lf_appendTail(act, e);
}

bool filterRepeat(LiveAct& act, PosEntry& e)
{
    const PosEntry& b = act.buffer.back();
    // The flag is set before the rotorcraft exit because hovering stops also rely on it.
    e.stationary = lf_samePosition(e, b) ? 1 : 0;
    if (act.category == k_catRotorcraft)
        return true;
    if (e.stationary) {
        if (lf_repeatRefused(act, e, b, 30))
            return false;
        e.groundSpeed = 0;
        return true;
    }
    // 0.00015 degrees is about 17 m of latitude, so small position jitter counts as standing
    // still.
    if (std::fabs(e.lat - b.lat) <= kNearRepeatDeg && std::fabs(e.lon - b.lon) <= kNearRepeatDeg) {
        if (lf_repeatRefused(act, e, b, 50))
            return false;
        // The whole back entry is copied so that jitter cannot make the act creep. The copy also
        // has the old due cycle, which the append step raises by at least 1 when it is not later
        // than the back entry's.
        e = b;
        e.groundSpeed = 0;
        e.stationary = 1;
        return true;
    }
    // Zero speed at a new position is believed when the last speed was under 50 knots; after a
    // faster entry the record is dropped.
    if (e.groundSpeed == 0 && (act.takeOffRoll || e.airborne))
        return b.groundSpeed < 50;
    return true;
}

bool filterLandingEntry(LiveAct& act, PosEntry& e)
{
    std::deque<PosEntry>& buf = act.buffer;
    if (lf_samePosition(e, buf.back()))
        return false;
    // If the new position lies behind the last queued one, that entry overshot and is taken out.
    // At most two go, and the front entry is always kept.
    if (buf.size() >= 2 && lf_turnDeg(act, buf.back(), e) >= 90) {
        buf.pop_back();
        if (buf.size() >= 2 && lf_turnDeg(act, buf.back(), e) >= 90)
            buf.pop_back();
    }
    if (buf.size() == 1) {
        const double turn = lf_turnDeg(act, buf.front(), e);
        if (act.onApproach) {
            if (turn >= 90)
                return false;
        } else if (turn >= 150) {
            // While positions are being guessed the guess may itself be too far ahead, so the
            // record is dropped and the act waits for a later one.
            if (act.extrapolationCount > 0)
                return false;
            // The leg is restarted from where the act is now, so it does not first travel to an
            // outdated point and then turn round.
            PosEntry restart = buf.front();
            restart.lat = act.lat;
            restart.lon = act.lon;
            restart.dueCycle = g_cycleCount + 1;
            buf.front() = restart;
        }
    }
    if (act.extrapolationCount > 0)
        lf_endExtrapolation(act);
    const PosEntry& back = buf.back();
    // Compared afresh, because entries may have been popped or the front one moved.
    e.stationary = lf_samePosition(e, back) ? 1 : 0;
    // A landing aircraft is not allowed to speed up: 130 knots after 120 is stored as 120. Up to
    // 40 knots, normal taxi speed changes pass.
    if (!e.stationary && e.groundSpeed > back.groundSpeed && e.groundSpeed > 40)
        e.groundSpeed = back.groundSpeed;
    return true;
}

bool checkStandStop(LiveAct& act, PosEntry& e)
{
    const double a = gf_distanceNm(LatLon{act.standLat, act.standLon}, e.position());
    act.seenAtStand = 1;
    // An act that already broke off an approach to the stand is matched within 170 m instead of 85
    // m.
    const double near = act.previousPhase == TaxiToStand ? 2 * kNearStandNm : kNearStandNm;
    bool leaving = false;
    if (a <= near) {
        act.parkedSince = gf_wallTicks();
        // Zero means that no reference distance exists yet, so the first record near the stand
        // only sets it.
        if (act.standDistLast == 0) {
            act.standDistFirst = a;
            act.standDistLast = a;
            act.standLeaveCount = 0;
            act.leaveStandPending = 0;
            return false;
        }
        // Only outward steps of 3 m or more count, which filters jitter. With a radius of 20 m and
        // distances of 5, 9, 13 and 17 m, the third step brings the gain to 12 m, over half the
        // radius, and the act leaves.
        if (a >= act.standDistLast + kLeaveStepNm) {
            act.standLeaveCount += 1;
            act.standDistLast = a;
            const double gone = a - act.standDistFirst;
            leaving = (act.standLeaveCount >= 3 && gone >= 0.5 * act.radius) || gone > act.radius;
        } else if (a <= act.standDistLast - kLeaveStepNm) {
            // Coming closer restarts the count, but standDistLast stays at the farthest point
            // counted so far.
            act.standLeaveCount = 0;
        }
        if (!leaving) {
            act.leaveStandPending = 0;
            return false;
        }
    } else if (act.phase == TaxiToStand) {
        // The aircraft is still under way, so the act goes back to Taxi without leaveStand. The
        // stored phase widens the radius for the next records.
        act.previousPhase = TaxiToStand;
        act.phase = Taxi;
        e.stationary = 0;
        return true;
    } else if (a > kStandJumpNm) {
        // A jump of over 200 m is no departure that could be shown, so an act in the simulator is
        // removed; one not yet there just takes the new position.
        if (act.status != InSim)
            return true;
        gf_removeAct(act);
        return false;
    }
    e.stationary = 0;
    act.leaveStandPending = 1;
    // Skipping leaveStand here keeps a stand that was already given up from being learnt or freed
    // a second time.
    if (act.previousPhase == Parked)
        return true;
    leaveStand(act);
    // The old phase (5 or 6) is kept, so a second leaving record finds the act gone already.
    act.previousPhase = act.phase;
    act.phase = Parked;
    return true;
}

void leaveStand(LiveAct& act)
{
    if (act.extrapolationCount > 0) {
        if (act.phase == Parked && act.landedHere) {
            // The guessed entry at the stand is due one week after the last real one.
            const int64_t t = int64_t{g_cycleCount} + kWeekCycles - act.buffer.front().dueCycle;
            // t is the time since the last real entry, as the added week cancels out. A heavy that
            // leaves within 1 hour, a large within 25 minutes or a business jet within 15 minutes
            // of landing is taken as towed.
            if ((act.category == k_catHeavy && t < 360000) || (act.category == k_catLarge && t < 150000) ||
                (act.category == k_catBuzjets && t < 90000))
                act.towed = 1;
            act.landedHere = 0;
        }
        // Must follow the calculation of t, which needs the old due cycle.
        if (act.phase == Parked)
            act.buffer.front().dueCycle = g_cycleCount + 1;
        lf_endExtrapolation(act);
    }
    if (!act.identity.airline.empty() && act.cargo == act.cargoStand) {
        const WeekTime now = g_weekTime.load();
        // The guard is updated only when the option was added, and each act keeps one entry whose
        // slot is overwritten.
        if (gf_addRealOption(act.standId, act, true, now, true)) {
            const int32_t slot = gf_weekTimeSlot(now);
            auto it = std::find_if(g_softLearnGuard.begin(), g_softLearnGuard.end(),
                                   [&](const SoftLearnGuard& g) { return g.id == act.id; });
            if (it != g_softLearnGuard.end())
                it->slot = slot;
            else
                g_softLearnGuard.push_back({act.id, slot});
        }
    }
    // Freed last, since learning still uses the stand's id; it happens whether or not anything was
    // learnt.
    gf_freeStand(act.standId);
}

void removeSmallStop(LiveAct& act, const PosEntry& e)
{
    try {
        const size_t size = act.buffer.size();
        if (size < 3)
            return;
        // Searches backwards from the second-last entry for the last moving one, because the back
        // entry is known to be a stop. Runs of one to five stops are examined; longer ones are
        // kept.
        for (size_t i = 3; i <= 7 && i <= size; ++i) {
            if (!act.buffer.at(size - i + 1).stationary) {
                // With five entries of which the last two are stops, i is 4 and n is 3, so
                // checkstops starts at index 2, the last moving entry.
                checkstops(act, static_cast<int32_t>(i - 1), e);
                return;
            }
        }
    } catch (const std::exception& ex) {
        // Thinning is optional, so after a failure the new entry is still appended.
        gf_logWarning(fmt::format("removeSmallStop {}", ex.what()));
    }
}

void checkstops(LiveAct& act, int32_t n, const PosEntry& e)
{
    try {
        std::deque<PosEntry>& buf = act.buffer;
        const PosEntry& q = buf.at(buf.size() - static_cast<size_t>(n));
        const PosEntry& b = buf.at(buf.size() - 1);
        const double seconds = (b.dueCycle - q.dueCycle) / 100.0;
        // A stop shorter than 15 seconds, or one after which the aircraft is still within 22 m, is
        // removed. Cutting n - 1 entries leaves the moving one as the new back: due cycles 1000
        // and 2200 are 12 seconds apart, so that stop goes.
        if (seconds < 15 || gf_distanceNm(e.position(), q.position()) <= kStopMoveOnNm)
            buf.resize(buf.size() - static_cast<size_t>(n - 1));
    } catch (const std::exception& ex) {
        gf_logWarning(fmt::format("checkstops, num:{} {}", n, ex.what()));
    }
}
