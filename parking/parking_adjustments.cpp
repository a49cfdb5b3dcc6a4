// The 20-minute renewal of static parking against the live and parked traffic, and the maximum
// park that keeps live plus static parked aircraft at the wanted count between renewals.
#include <algorithm>

#include <fmt/format.h>

#include "foundation/log.h"
#include "foundation/settings_catalogue.h"
#include "foundation/strings.h"
#include "parking/stand_options.h"
#include "parking/stands.h"
#include "parking/static_parking.h"
#include "refdata/dbase_queries.h"
#include "shell/ui_display_model.h"
#include "shell/ui_status_lines.h"
#include "traffic/position_buffer.h"
#include "traffic/traffic.h"

namespace {

// Smallest offset first, so the trim in gf_parkingAdjustments, which pops from the back, drops the
// oldest candidates.
bool lf_byOffsetAscending(const StaticCandidate& a, const StaticCandidate& b) { return a.slotOffset < b.slotOffset; }
// The order for placing: the list is consumed from its back, so the candidate with the smallest
// offset is placed first.
bool lf_byOffsetDescending(const StaticCandidate& a, const StaticCandidate& b) { return a.slotOffset > b.slotOffset; }

bool lf_sameAirlineType(const StaticCandidate& c, const AcIdentity& id)
{
    return c.airline == id.airline && c.type == id.type;
}

int64_t lf_secondsParked(const LiveAct& act)
{
    // Dividing by 10,000,000 turns wall ticks into whole seconds; lf_liveStayers divides the same
    // difference by 600,000,000 for minutes.
    return (gf_wallTicks() - act.parkedSince) / 10000000;
}

// A static this renewal marked as being removed gets its request now; gf_removeAct alone would
// take status 4 for a request already queued.
void lf_removeStatic(StaticAct& act)
{
    auto marked = std::find(g_markedStaticIds.begin(), g_markedStaticIds.end(), act.id);
    if (act.status == Removing && marked != g_markedStaticIds.end()) {
        // The id is erased together with the status reset, so a second listing of the same static
        // finds no mark and does not reset its status again.
        g_markedStaticIds.erase(marked);
        act.status = InSim;
    }
    gf_removeAct(act);
}

void lf_markForRemoval(StaticAct& act)
{
    // The status makes lf_judgeOptionStatics pass this static over, the stored id lets
    // lf_removeStatic tell this mark from a request already sent, and the list entry is what later
    // causes the request. All three are needed together.
    act.status = Removing;
    g_markedStaticIds.push_back(act.id);
    g_staticsToRemove.push_back({act.identity.callsign, act.standId});
}

bool lf_starredMatch(const std::string& staticCallsign, const std::string& callsign)
{
    // A static's callsign carries a trailing star, so "ABC12*" matches "ABC12". The empty check
    // keeps a candidate without a callsign from matching a static called just "*".
    return !callsign.empty() && staticCallsign == callsign + "*";
}

void lf_takeStandOf(int32_t number)
{
    // Number 0 and unknown numbers give nullptr and are skipped.
    if (Parkpos* stand = gf_standByNumber(number))
        lf_takeStand(*stand);
}

StaticStayer lf_stayerOf(const StaticAct& act)
{
    // A copy, so the stayer can be sorted, erased or turned into a candidate without touching the
    // act. reCreate is left alone here; lf_markDepartures decides it later.
    StaticStayer s;
    s.callsign = act.identity.callsign;
    s.previousCallsign = act.identity.previousCallsign;
    s.coupledCallsign = act.identity.coupledCallsign;
    s.registration = act.identity.registration;
    s.airline = act.identity.airline;
    s.type = act.identity.type;
    // parkedSlot is read as a full week time, weekday included, not as a bare half-hour number.
    s.parkedWeekTime = static_cast<WeekTime>(act.parkedSlot);
    s.standNumber = act.standId;
    return s;
}

// The statics against the parked-traffic and first candidates.
void lf_compareStaticsWithCandidates(bool ptOnlySwitchedOn, WeekTime now)
{
    for (StaticAct& act : g_staticActs) {
        if (act.status != InSim)
            continue;
        const std::string& cs = act.identity.callsign;
        const int32_t staticAge = lf_weekTimeAge(static_cast<WeekTime>(act.parkedSlot), now);
        if (act.source == 1) {
            // On a switch to parked traffic only, gf_parkingAdjustments has already listed these
            // option statics for removal.
            if (ptOnlySwitchedOn)
                continue;
            auto it = std::find_if(g_staticCandidates.begin(), g_staticCandidates.end(), [&](const StaticCandidate& c) {
                return c.standNumber == act.standId || lf_starredMatch(cs, c.callsign);
            });
            if (it == g_staticCandidates.end())
                continue;
            // The static yields only to a more recent candidate that is not the same aircraft.
            // With offset 2 against a static age of 5 it is marked and the candidate stays to
            // replace it; with offset 5 against age 2, or equal values, the candidate is dropped.
            // A static kept here is not yet a stayer: lf_judgeOptionStatics still has to judge it.
            if (it->slotOffset < staticAge && (!lf_starredMatch(cs, it->callsign) || !lf_sameAirlineType(*it, act.identity)))
                lf_markForRemoval(act);
            else
                g_staticCandidates.erase(it);
        } else {
            // Checked before any callsign, so a listed hex id removes the static even if a
            // candidate would match it on the same stand; that candidate then stays in the list.
            if (g_candidateHexIds.count(static_cast<uint32_t>(act.ptHexId)) != 0) {
                lf_markForRemoval(act);
                continue;
            }
            auto it = std::find_if(g_staticCandidates.begin(), g_staticCandidates.end(), [&](const StaticCandidate& c) {
                // Any one of callsign, coupled callsign or registration is enough. Empty
                // registrations are excluded, otherwise two aircraft with unknown registrations
                // would count as the same one.
                return lf_starredMatch(cs, c.callsign) || lf_starredMatch(cs, c.coupledCallsign) ||
                       (!c.reg.empty() && c.reg == act.identity.registration);
            });
            // No match means the aircraft is no longer among the candidates; a match on another
            // stand means it has moved. In the second case the candidate is kept, so the aircraft
            // is placed again at its new stand.
            if (it == g_staticCandidates.end() || it->standNumber != act.standId) {
                lf_markForRemoval(act);
            } else {
                g_staticStayers.push_back(lf_stayerOf(act));
                // The aircraft already stands there, so its candidate must go or it would be
                // counted and placed twice.
                g_staticCandidates.erase(it);
            }
        }
    }
}

// The candidate on or beside a static's stand decides; true when the static is removed.
bool lf_candidateDecides(const StaticAct& act, std::vector<StaticCandidate>::iterator it, int32_t staticAge,
                         bool identityCounts)
{
    // The same aircraft on its own stand stays whatever the ages are. The caller passes false for
    // overlapping stands, where only the ages decide.
    if (identityCounts && lf_sameAirlineType(*it, act.identity) &&
        (lf_starredMatch(act.identity.callsign, it->callsign) ||
         lf_starredMatch(act.identity.callsign, it->coupledCallsign))) {
        g_staticCandidates.erase(it);
        return false;
    }
    // When this returns true the candidate stays in the list and takes the stand: offset 3 beats
    // age 4. At offset 4 against age 4 the static stays and the candidate is erased.
    if (it->slotOffset < staticAge)
        return true;
    g_staticCandidates.erase(it);
    return false;
}

// An option of its airline and type held its stand within the last m half-hours.
bool lf_optionStillHolds(const StaticAct& act, const Parkpos& stand, WeekTime now)
{
    // Looks back as far as the larger of the two last fit offsets, but at most 47 half-hours, so
    // the search reaches no further than the day before.
    const int32_t m = std::min(47, std::max(g_lastRealFitOffset, g_lastSoftFitOffset));
    const int day = gf_weekTimeDay(now);
    const int dayBefore = day == 1 ? 7 : day - 1;
    for (const ParkposOpt& o : stand.opts) {
        if (!gf_optInUse(o) || o.day != day || !gf_sameAirlineAndType(o, act.identity))
            continue;
        int remaining = -1;
        if (testRange(o, gf_weekTimeSlot(now), m, remaining))
            return true;
        // testRange sets remaining only when the window runs past midnight without a hit. At slot
        // 3 with m = 10 it tests slots 3 to 0 and leaves 7, and the search goes on from slot 47 of
        // the day before with that offset.
        if (remaining >= 0) {
            for (const ParkposOpt& b : stand.opts) {
                int unused = -1;
                if (gf_optInUse(b) && b.day == dayBefore && gf_sameAirlineAndType(b, act.identity) &&
                    testRange(b, 47, remaining, unused))
                    return true;
            }
        }
    }
    return false;
}

// The statics placed from options are judged.
void lf_judgeOptionStatics(WeekTime now)
{
    for (StaticAct& act : g_staticActs) {
        // Statics marked by lf_compareStaticsWithCandidates have status Removing and are skipped,
        // so they are not listed a second time.
        if (act.source != 1 || act.status != InSim)
            continue;
        const AcIdentity& id = act.identity;
        // If the previous or coupled callsign is already in the candidate callsigns, the static
        // goes without any comparison of ages. Empty callsigns are not looked up.
        if ((!id.previousCallsign.empty() && g_candidateCallsigns.count(id.previousCallsign) != 0) ||
            (!id.coupledCallsign.empty() && g_candidateCallsigns.count(id.coupledCallsign) != 0)) {
            g_staticsToRemove.push_back({id.callsign, act.standId});
            continue;
        }
        const int32_t staticAge = lf_weekTimeAge(static_cast<WeekTime>(act.parkedSlot), now);
        auto own = std::find_if(g_staticCandidates.begin(), g_staticCandidates.end(),
                                [&](const StaticCandidate& c) { return c.standNumber == act.standId; });
        // A candidate on the static's own stand settles the matter; overlapping stands are looked
        // at only when there is none.
        if (own != g_staticCandidates.end()) {
            if (lf_candidateDecides(act, own, staticAge, true))
                g_staticsToRemove.push_back({id.callsign, act.standId});
            else
                g_staticStayers.push_back(lf_stayerOf(act));
            continue;
        }
        const Parkpos* stand = gf_standByNumber(act.standId);
        bool decided = false;
        if (stand != nullptr) {
            for (int32_t n : stand->overlaps) {
                const Parkpos* other = gf_standByNumber(n);
                if (other == nullptr)
                    continue;
                // Both half spans are compared with the distance in nm between the two stands.
                // Half spans of 0.010 and 0.012 conflict at a distance of 0.020, but not at 0.025.
                const double d = gf_distanceNm(LatLon{act.standLat, act.standLon}, LatLon{other->latitude, other->longitude});
                auto it = std::find_if(g_staticCandidates.begin(), g_staticCandidates.end(), [&](const StaticCandidate& c) {
                    return c.standNumber == n && gf_halfSpan(c.type) + gf_halfSpan(id.type) > d;
                });
                if (it == g_staticCandidates.end())
                    continue;
                if (lf_candidateDecides(act, it, staticAge, false))
                    g_staticsToRemove.push_back({id.callsign, act.standId});
                else
                    g_staticStayers.push_back(lf_stayerOf(act));
                decided = true;
                // The first overlapping stand with a conflicting candidate decides; later overlaps
                // are not examined for this static.
                break;
            }
        }
        if (decided)
            continue;
        // With no candidate in the way, the static still needs an option of its airline and type
        // that held the stand recently. A stand number that is no longer in the table also leads
        // to removal.
        if (stand != nullptr && lf_optionStillHolds(act, *stand, now))
            g_staticStayers.push_back(lf_stayerOf(act));
        else
            g_staticsToRemove.push_back({id.callsign, act.standId});
    }
}

// A stayer whose option leaves after this half-hour is shown again as its departure.
void lf_markDepartures(WeekTime now)
{
    const int day = gf_weekTimeDay(now);
    for (StaticStayer& s : g_staticStayers) {
        if (s.coupledCallsign.empty())
            continue;
        // A stayer whose shown callsign no longer contains its previous callsign is passed over,
        // because the new candidate would be built from that previous callsign.
        if (!s.previousCallsign.empty() && s.callsign.find(s.previousCallsign) == std::string::npos)
            continue;
        const Parkpos* stand = gf_standByNumber(s.standNumber);
        if (stand == nullptr)
            continue;
        // Options store the callsign without the star, so "ABC12*" has to be compared as "ABC12".
        const std::string bare =
            !s.callsign.empty() && s.callsign.back() == '*' ? s.callsign.substr(0, s.callsign.size() - 1) : s.callsign;
        for (const ParkposOpt& o : stand->opts) {
            if (!gf_optInUse(o) || o.day != day || o.callsign != bare || o.airline != s.airline || o.type != s.type)
                continue;
            // The first matching option of today decides, even if a later one would also match.
            s.reCreate = !gf_holdsNextSlot(*stand, o, now);
            break;
        }
    }
}

void lf_removeListedStatics()
{
    for (auto it = g_staticsToRemove.rbegin(); it != g_staticsToRemove.rend(); ++it) {
        for (StaticAct& act : g_staticActs) {
            // Matching is by stand number, not by callsign. Removing has to be let in as well,
            // because lf_markForRemoval has already set it on statics whose request is still to be
            // sent.
            if (act.standId == it->standNumber && (act.status == InSim || act.status == Removing)) {
                // One already on its way out is not asked twice.
                lf_removeStatic(act);
                break;
            }
        }
    }
}

void lf_removeLiveOnStand(int32_t standNumber)
{
    for (LiveAct& act : g_liveActs)
        if (act.standId == standNumber && act.phase == Parked && act.status == InSim) {
            gf_removeAct(act);
            return;
        }
}

}  // namespace

void lf_liveStayers()
{
    // Rebuilt from scratch on each call, so gf_parkingAdjustments can call it again after removing
    // live aircraft.
    g_liveStayers.clear();
    const int64_t nowTicks = gf_wallTicks();
    for (LiveAct& act : g_liveActs) {
        if (act.phase != Parked || act.status != InSim)
            continue;
        int32_t minutes = 0;
        // An aircraft with seenAtStand set keeps 0 minutes: it never reaches the time limit and
        // sorts among the newest. The others leave after 90 minutes, or 180 for category 3, unless
        // INITIAL_LOAD_ONLY is on.
        if (act.seenAtStand == 0) {
            minutes = static_cast<int32_t>((nowTicks - act.parkedSince) / 600000000);
            const int32_t limit = act.category == 3 ? 180 : 90;
            if (!INITIAL_LOAD_ONLY.value() && minutes > limit) {
                gf_removeAct(act);
                continue;
            }
        }
        g_liveStayers.push_back({act.identity.callsign, act.standId, minutes});
    }
    // Newest first, so the trim in gf_parkingAdjustments finds the longest parked at the back.
    std::stable_sort(g_liveStayers.begin(), g_liveStayers.end(),
                     [](const LiveStayer& a, const LiveStayer& b) { return a.minutesParked < b.minutesParked; });
}

void lf_removeLongestParkedLive(int64_t count)
{
    // Pointers are sorted so that g_liveActs keeps its own order. The ranking uses parkedSince
    // alone, so seenAtStand gives no advantage here, unlike in lf_liveStayers.
    std::vector<LiveAct*> parked;
    for (LiveAct& act : g_liveActs)
        if (act.phase == Parked && act.status == InSim)
            parked.push_back(&act);
    std::stable_sort(parked.begin(), parked.end(),
                     [](const LiveAct* a, const LiveAct* b) { return lf_secondsParked(*a) > lf_secondsParked(*b); });
    for (int64_t i = 0; i < count && i < static_cast<int64_t>(parked.size()); ++i) {
        LiveAct& act = *parked[static_cast<size_t>(i)];
        gf_removeAct(act);
        lf_logInfo(fmt::format("live parked {} at {} removed", act.identity.logText(), gf_standIdText(act.standId)));
    }
}

void gf_parkingAdjustments(bool ptOnlySwitchedOn)
{
    // The order of the steps matters: live aircraft claim stands first, then parked traffic, then
    // learned options fill up to the wanted count. Only after judging and trimming are the
    // removals sent, and the remaining candidates wait for gf_placeNextStatic.
    const WeekTime now = lf_logWeekTime();
    lf_clearCandidateSets();
    gf_lockParkingControls();
    g_mainWindow.staticParkingBusy = false;
    gf_invalidate(parkingPanelRect);

    g_staticsToRemove.clear();
    g_markedStaticIds.clear();
    g_staticStayers.clear();
    g_liveStayers.clear();
    g_staticCandidates.clear();
    for (Parkpos& stand : g_parkposList) {
        stand.usedByStatic = 0;
        stand.reserved = 0;
        stand.blocked = 0;
        int32_t number = 0;
        for (ParkposOpt& o : stand.opts) {
            o.number = ++number;
            o.passedOver = false;
        }
    }
    // Must follow the loop above, which clears the reserved flag on every stand.
    lf_reserveStands();

    if (ptOnlySwitchedOn)
        for (const StaticAct& act : g_staticActs)
            if (act.source == 1 && act.status == InSim)
                g_staticsToRemove.push_back({act.identity.callsign, act.standId});

    const int64_t w = lf_wantedStatics();
    lf_liveStayers();
    const bool ptOnly = RT_PARKTRAFFIC_ONLY.value();
    // With 12 live stayers and 10 wanted, the 2 longest parked leave and the list is built again
    // before its stands are taken. A wanted count of 0 or less removes no live aircraft here.
    if (!ptOnly && w > 0 && static_cast<int64_t>(g_liveStayers.size()) > w) {
        const int64_t excess = static_cast<int64_t>(g_liveStayers.size()) - w;
        gf_setStatus(fmt::format("Parking adjustments: {} more live ac than wanted", excess), true);
        lf_removeLongestParkedLive(excess);
        lf_liveStayers();
    }
    // Live aircraft take their stands before parked traffic is mapped and options are searched.
    for (const LiveStayer& s : g_liveStayers)
        lf_takeStandOf(s.standNumber);

    if (gf_fetchParkedTraffic()) {
        lf_mapParkedTraffic();
        lf_compareStaticsWithCandidates(ptOnlySwitchedOn, now);
        const size_t n = g_staticCandidates.size();
        lf_logInfo(fmt::format("{} parking position{} from PT", n, n == 1 ? "" : "s"));
        // In this mode the wanted count is not applied: no options are searched and no candidates
        // are trimmed.
        if (ptOnly) {
            gf_setStatus(fmt::format("ParkTraffic changes: {} to be removed, {} to be added", g_staticsToRemove.size(),
                                     g_staticCandidates.size()),
                         true);
            lf_removeListedStatics();
            if (!g_staticCandidates.empty())
                gf_lockParkingControls();
            return;
        }
    } else if (ptOnly) {
        std::stable_sort(g_staticCandidates.begin(), g_staticCandidates.end(), lf_byOffsetDescending);
        // Option statics listed for a switch to parked traffic only still leave.
        lf_removeListedStatics();
        return;
    }

    // So far these are only the parked-traffic stayers; the option statics are judged after the
    // search.
    for (const StaticStayer& s : g_staticStayers)
        lf_takeStandOf(s.standNumber);
    const int32_t stayers = static_cast<int32_t>(g_liveStayers.size() + g_staticStayers.size());
    // With 20 wanted, 6 candidates and 5 stayers, 20 > 11 and the search runs; at 20 or more
    // together it is skipped.
    if (w > static_cast<int64_t>(g_staticCandidates.size()) + stayers)
        lf_searchStaticCandidates(now, w, stayers);

    // Runs after the search because it weighs each option static against the candidates found
    // there.
    lf_judgeOptionStatics(now);
    std::stable_sort(g_staticStayers.begin(), g_staticStayers.end(), [now](const StaticStayer& a, const StaticStayer& b) {
        return lf_weekTimeAge(a.parkedWeekTime, now) < lf_weekTimeAge(b.parkedWeekTime, now);
    });
    lf_markDepartures(now);
    for (auto it = g_staticStayers.begin(); it != g_staticStayers.end();) {
        if (!it->reCreate) {
            ++it;
            continue;
        }
        // The stayer becomes a candidate for the same stand and its static is listed for removal,
        // so the total stays the same. The original age is kept, which lets the trim below rank it
        // by its real parking time.
        StaticCandidate c;
        c.ptHexId = 0;
        c.source = 1;
        c.standNumber = it->standNumber;
        c.slotOffset = lf_weekTimeAge(it->parkedWeekTime, now);
        c.airline = it->airline;
        c.type = it->type;
        c.callsign = it->previousCallsign;
        c.coupledCallsign = it->coupledCallsign;
        c.reg = it->registration;
        c.nextSlot = false;
        g_staticCandidates.push_back(std::move(c));
        g_staticsToRemove.push_back({it->callsign, it->standNumber});
        it = g_staticStayers.erase(it);
    }

    std::stable_sort(g_staticCandidates.begin(), g_staticCandidates.end(), lf_byOffsetAscending);
    // 8 candidates, 5 live and 10 static stayers with 20 wanted give 3, so the three oldest
    // candidates go. Had there been only 2 candidates, both would go and then the longest parked
    // static. Live aircraft come last. A negative result leaves the loop unused.
    int64_t f = static_cast<int64_t>(g_staticCandidates.size() + g_liveStayers.size() + g_staticStayers.size()) - w;
    while (f > 0) {
        if (!g_staticCandidates.empty()) {
            g_staticCandidates.pop_back();
        } else if (!g_staticStayers.empty()) {
            g_staticsToRemove.push_back({g_staticStayers.back().callsign, g_staticStayers.back().standNumber});
            g_staticStayers.pop_back();
        } else if (!g_liveStayers.empty() && w > 0) {
            // With INITIAL_LOAD_ONLY the aircraft stays, but its entry is still popped so that the
            // loop can end.
            if (!INITIAL_LOAD_ONLY.value())
                lf_removeLiveOnStand(g_liveStayers.back().standNumber);
            g_liveStayers.pop_back();
        } else {
            break;
        }
        --f;
    }
    std::stable_sort(g_staticCandidates.begin(), g_staticCandidates.end(), lf_byOffsetDescending);
    gf_setStatus(fmt::format("Parking adjustments: {} to be removed, {} to be added\n", g_staticsToRemove.size(),
                             g_staticCandidates.size()),
                 true);
    // Sent last, because the departures and the trim above still add entries to the list.
    lf_removeListedStatics();
    if (!g_staticCandidates.empty())
        gf_lockParkingControls();
}

void gf_enforceMaxPark(bool parkingNow)
{
    if (RT_PARKTRAFFIC_ONLY.value())
        return;
    int64_t i = 0;
    LiveAct* longest = nullptr;
    for (LiveAct& act : g_liveActs) {
        if (act.phase != Parked || act.status != InSim)
            continue;
        ++i;
        if (longest == nullptr || lf_secondsParked(act) > lf_secondsParked(*longest))
            longest = &act;
    }
    const int64_t c = g_mainWindow.wantedStatics.load();
    // The aircraft that is parking at this moment is not yet counted in the loop, so it is added
    // here: 10 wanted, 10 parked and one parking make 11, and the longest parked one leaves.
    const int64_t p = parkingNow ? 1 : 0;
    if (!INITIAL_LOAD_ONLY.value() && c > 0 && c < p + i && longest != nullptr) {
        lf_logInfo(fmt::format("{:}: {:8} max park exceeded, removed", gf_standIdText(longest->standId),
                               longest->identity.callsign));
        gf_removeAct(*longest);
    }
    // Statics with status Removing still count as standing there.
    const int64_t j = std::count_if(g_staticActs.begin(), g_staticActs.end(),
                                    [](const StaticAct& a) { return a.status == InSim || a.status == Removing; });
    if (j > 0 && c < p + i + j) {
        const WeekTime now = g_weekTime.load();
        // This reorders g_staticActs itself, so indexes, pointers or references into it no longer
        // mean the same act afterwards.
        std::stable_sort(g_staticActs.begin(), g_staticActs.end(), [now](const StaticAct& a, const StaticAct& b) {
            return lf_weekTimeAge(static_cast<WeekTime>(a.parkedSlot), now) <
                   lf_weekTimeAge(static_cast<WeekTime>(b.parkedSlot), now);
        });
        StaticAct& earliest = g_staticActs.back();
        // At most one static is asked to leave per call, and none if the oldest is not InSim.
        if (earliest.status == InSim)
            gf_removeAct(earliest);
    }
}
