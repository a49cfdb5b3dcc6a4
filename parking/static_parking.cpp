// The static parking computation: the wanted count, the option searches up to the maximal fit,
// the lock of the parking controls and the average fits of the parking panel.
#include "parking/stands.h"
#include "parking/static_parking.h"

#include <algorithm>

#include <fmt/format.h>

#include "foundation/clock.h"
#include "foundation/log.h"
#include "foundation/settings_catalogue.h"
#include "foundation/strings.h"
#include "realtraffic/traffic_reader.h"
#include "shell/ui_controls.h"
#include "shell/ui_display_model.h"
#include "shell/ui_status_lines.h"
#include "traffic/traffic.h"

// Computes which static aircraft the airport gets and how well they fit the current time.
// lf_computeStaticParking clears the old state, takes over parked traffic, then searches stand
// options back in half-hour steps until the wanted number of stands is used or the maximal fit is
// reached. Real options come first; soft ones only fill a remaining gap. The stand marks and
// g_staticCandidates are shared by all these steps, so the marks must be cleared and reservations
// set before any search. The parking controls end up locked when there are candidates and unlocked
// when there are none.
std::vector<LiveStayer> g_liveStayers;
std::vector<StaticStayer> g_staticStayers;
std::vector<StaticToRemove> g_staticsToRemove;
std::vector<int32_t> g_markedStaticIds;
int32_t g_lastRealFitOffset = 47;
// The last offset searched by the soft pass; -1 while no soft pass has followed the latest real
// one.
int32_t g_lastSoftFitOffset = -1;
int32_t g_staticIdCounter = 0;

void gf_resetStaticParking()
{
    g_staticCandidates.clear();
    g_liveStayers.clear();
    g_staticStayers.clear();
    g_staticsToRemove.clear();
    g_markedStaticIds.clear();
    g_lastRealFitOffset = MAX_FIT.value();
    g_lastSoftFitOffset = -1;
}

void lf_logInfo(const std::string& text)
{
    if (LOG.value())
        gf_logLine(text);
}

// Half-hours from t to now, from 0 to 335. From day 7 slot 46 to day 1 slot 2 is one day, so 48 +
// 2 - 46 = 4, or two hours. A t later than now counts as almost a week old.
int32_t lf_weekTimeAge(WeekTime t, WeekTime now)
{
    const int32_t days = ((gf_weekTimeDay(now) - gf_weekTimeDay(t)) % 7 + 7) % 7;
    const int32_t age = days * 48 + gf_weekTimeSlot(now) - gf_weekTimeSlot(t);
    return ((age % 336) + 336) % 336;
}

WeekTime lf_weekTimeBefore(WeekTime now, int64_t offset)
{
    // Weekdays 1..7 and slots 0..47 as one count of half-hours in the week.
    const int64_t week = 7 * 48;
    int64_t at = (gf_weekTimeDay(now) - 1) * 48 + gf_weekTimeSlot(now) - offset;
    // C++ keeps the sign in %, hence the second step. Day 1 slot 2 less 4 gives -2, then 334,
    // which is day 7 slot 46.
    at = ((at % week) + week) % week;
    return gf_makeWeekTime(static_cast<int>(at / 48) + 1, static_cast<int>(at % 48));
}

void lf_takeStand(Parkpos& stand)
{
    stand.usedByStatic = 1;
    // Only the stands listed in overlaps are blocked, and numbers without a stand are skipped.
    for (int32_t n : stand.overlaps)
        if (Parkpos* other = gf_standByNumber(n))
            other->blocked = 1;
}

void lf_clearStandMarks()
{
    for (Parkpos& stand : g_parkposList) {
        stand.usedByStatic = 0;
        // This also wipes the reservations, so lf_reserveStands has to run again afterwards.
        stand.reserved = 0;
        stand.blocked = 0;
    }
}

// Reserved and blocked stands are not counted, only those taken by lf_takeStand.
int32_t lf_countUsedStands()
{
    return static_cast<int32_t>(
        std::count_if(g_parkposList.begin(), g_parkposList.end(), [](const Parkpos& s) { return s.usedByStatic != 0; }));
}

static int64_t lf_roundedPercent(int64_t part, int64_t whole)
{
    // Without this an empty stand table would divide by zero. For 1 of 8 the formula below gives
    // 208 / 16 = 13, the rounded 12.5 percent.
    if (whole <= 0)
        return 0;
    // Halves away from zero on non-negative values.
    return (part * 200 + whole) / (whole * 2);
}

int64_t lf_wantedStatics()
{
    // A negative custom percentage means that none is set, and the general one applies.
    const int64_t p = CUSTOM_PARKING_PERCENTAGE.value() >= 0 ? CUSTOM_PARKING_PERCENTAGE.value()
                                                               : parking_percentage.value();
    const int64_t n = static_cast<int64_t>(g_parkposList.size());
    int64_t w = 0;
    // Tiny airports get one aircraft even where rounding would give none: 10 percent of 3 stands
    // is 0.3. Elsewhere the share is rounded, so 30 percent of 25 stands is 1600 / 200 = 8.
    if (n <= 1 || (n <= 3 && p < 50))
        w = 1;
    else
        w = (p * n * 2 + 100) / 200;
    int64_t shown = p;
    // -1 means no cap. With 40 stands at 50 percent, a cap of 10 cuts 20 to 10, and the panel then
    // shows 25 percent.
    if (CUSTOM_MAX_PARK.value() != -1) {
        w = std::min<int64_t>(w, CUSTOM_MAX_PARK.value());
        shown = lf_roundedPercent(w, n);
    }
    g_mainWindow.wantedStatics = static_cast<int32_t>(w);
    g_mainWindow.wantedPercent = static_cast<int32_t>(shown);
    gf_invalidate(parkingPanelRect);
    return w;
}

WeekTime lf_logWeekTime()
{
    // Read once and handed on, so the whole computation uses the same week time even if the clock
    // moves to the next slot.
    const WeekTime now = g_weekTime.load();
    const int day = gf_weekTimeDay(now);
    lf_logInfo(fmt::format("\n{} (utc) It is day {} ({}), {} hours", gf_clockText(), day, gf_dayName(day),
                           gf_floatText(static_cast<float>(gf_weekTimeSlot(now) * 0.5 + 0.5))));
    return now;
}

void lf_clearCandidateSets()
{
    // lf_searchStands passes over options whose callsign is in this set, so old entries would keep
    // aircraft out for no reason.
    g_candidateCallsigns.clear();
    g_candidateHexIds.clear();
    gf_takeCollectedIds();
}

static void lf_setSoftFlag(bool on)
{
    if (g_mainWindow.staticParkingBusy.exchange(on) != on)
        gf_invalidate(parkingPanelRect);
}

static void lf_setFit(std::atomic<float>& field, float value)
{
    // exchange sets the value and tells in one step whether a redraw is needed.
    if (field.exchange(value) != value)
        gf_invalidate(parkingPanelRect);
}

static std::string lf_maxFitHours()
{
    return gf_floatText(static_cast<float>(MAX_FIT.value() * 0.5 + 0.5));
}

void lf_computeStaticParking()
{
    const WeekTime weekTime = lf_logWeekTime();
    gf_setStatus("Making changes to airport parking parameters is disabled while static parking takes place ...", false);
    g_staticCandidates.clear();
    g_liveStayers.clear();
    g_staticStayers.clear();
    lf_setFit(g_mainWindow.staticAverageFit, -1.0F);
    lf_setFit(g_mainWindow.liveAverageFit, -1.0F);
    lf_setSoftFlag(false);

    lf_clearCandidateSets();
    // The order matters: clearing after lf_reserveStands would free the reserved stands for static
    // aircraft.
    lf_clearStandMarks();
    lf_reserveStands();
    gf_applyPtOnly();

    if (gf_fetchParkedTraffic())
        lf_mapParkedTraffic();

    const bool ptOnly = RT_PARKTRAFFIC_ONLY.value();
    if (!ptOnly) {
        // Candidates taken over from parked traffic count towards the wanted number, so the option
        // search only has to fill the rest.
        const size_t fromPt = g_staticCandidates.size();
        lf_logInfo(fmt::format("{} parking position{} from PT", fromPt, fromPt == 1 ? "" : "s"));
        const int64_t w = lf_wantedStatics();
        if (w > static_cast<int64_t>(g_staticCandidates.size()))
            lf_searchStaticCandidates(weekTime, w, 0);
        // The smallest offsets come first, so the cut below drops the candidates whose time lies
        // furthest back.
        std::stable_sort(g_staticCandidates.begin(), g_staticCandidates.end(),
                         [](const StaticCandidate& a, const StaticCandidate& b) { return a.slotOffset < b.slotOffset; });
        if (static_cast<int64_t>(g_staticCandidates.size()) > w)
            g_staticCandidates.resize(static_cast<size_t>(std::max<int64_t>(w, 0)));
    }

    const int64_t k = static_cast<int64_t>(g_staticCandidates.size());
    const int64_t pct = lf_roundedPercent(k, static_cast<int64_t>(g_parkposList.size()));
    // Nothing will be parked, so the controls are released here and the lock at the end is not
    // reached.
    if (k == 0) {
        lf_logInfo("no parking positions found");
        lf_unlockParkingControls();
        return;
    }
    if (ptOnly)
        lf_logInfo(fmt::format("{} positions from RT parktraffic only\n", k));
    else
        lf_logInfo(fmt::format("{} positions ({}% vs wanted {}%, with Max fit={} hours)\n", k, pct,
                               parking_percentage.value(), lf_maxFitHours()));
    // The order is now reversed: the largest offset comes first in the final list.
    std::stable_sort(g_staticCandidates.begin(), g_staticCandidates.end(),
                     [](const StaticCandidate& a, const StaticCandidate& b) { return a.slotOffset > b.slotOffset; });
    gf_lockParkingControls();
}

// Keeps the entries that bring total (candidates plus stayers) up to w.
static void lf_appendAndCut(std::vector<StaticCandidate>& offsetList, int64_t w, int32_t stayers)
{
    g_staticCandidates.insert(g_staticCandidates.end(), offsetList.begin(), offsetList.end());
    offsetList.clear();
    // Entries are dropped from the back, so those of the last offset go first. When the stayers
    // alone reach w, no candidate is left.
    while (!g_staticCandidates.empty() && static_cast<int64_t>(g_staticCandidates.size()) + stayers > w)
        g_staticCandidates.pop_back();
}

void lf_searchStaticCandidates(WeekTime weekTime, int64_t wanted, int32_t stayers)
{
    std::vector<StaticCandidate> offsetList;
    // Only a pass that reached the goal leaves its last offset in the list, where it may
    // overshoot. Otherwise everything has been merged already.
    if (lf_searchOptsUpToMaxFit(weekTime, true, wanted, offsetList))
        lf_appendAndCut(offsetList, wanted, stayers);
    offsetList.clear();
    // Soft options are tried only for a remaining gap, and only when PARK_SOFT or PARK_FAKE allows
    // them.
    if (static_cast<int64_t>(g_staticCandidates.size()) + stayers < wanted && (PARK_SOFT.value() || PARK_FAKE.value())) {
        if (lf_searchOptsUpToMaxFit(weekTime, false, wanted, offsetList))
            lf_appendAndCut(offsetList, wanted, stayers);
    }
}

bool lf_searchOptsUpToMaxFit(WeekTime weekTime, bool real, int64_t wanted, std::vector<StaticCandidate>& offsetList)
{
    // Stands taken before this pass are remembered, so that the log counts only the new ones.
    const int32_t u0 = lf_countUsedStands();
    const int32_t maxFit = MAX_FIT.value();
    bool reached = false;
    int32_t i = 0;
    for (;; ++i) {
        offsetList.clear();
        lf_searchStands(weekTime, real, i, offsetList);
        // The test counts used stands rather than candidates. The list of this offset stays
        // unmerged for the caller to cut.
        if (lf_countUsedStands() >= wanted) {
            reached = true;
            break;
        }
        // Merging before the next offset lets lf_passOver recognise these aircraft and not place
        // them a second time.
        g_staticCandidates.insert(g_staticCandidates.end(), offsetList.begin(), offsetList.end());
        offsetList.clear();
        // Tested after the search, so the offset maxFit itself is still searched, and a maximal
        // fit of 0 still gives one pass.
        if (i >= maxFit)
            break;
    }
    if (real) {
        g_lastRealFitOffset = i;
        g_lastSoftFitOffset = -1;
    } else {
        g_lastSoftFitOffset = i;
    }
    const int32_t j = lf_countUsedStands() - u0;
    if (j > 0) {
        const int slot = gf_weekTimeSlot(weekTime);
        const std::string period =
            WEEK.value() ? std::string(", week") : fmt::format(", day {}", gf_weekTimeDay(weekTime));
        lf_logInfo(fmt::format("{} {} position{} found, Max fit={} hours{}{}", j, real ? "real" : "soft",
                               j > 1 ? "s" : "", lf_maxFitHours(), period,
                               fmt::format(", hh:{} or {} hrs fit: {} hour", slot,
                                           gf_floatText(static_cast<float>(slot * 0.5 + 0.5)),
                                           gf_floatText(static_cast<float>(i * 0.5 + 0.5)))));
    }
    // The flag is set only by a soft pass that took stands; a real pass clears it.
    g_mainWindow.staticParkingBusy = !real && j > 0;
    gf_invalidate(parkingPanelRect);
    return reached;
}

// The number of the acts that count and, with show, their mean fit in hours in the field.
template <class Act, class Counts>
static int32_t lf_averageFit(const std::vector<Act>& acts, Counts counts, bool show, std::atomic<float>& field)
{
    const WeekTime now = g_weekTime.load();
    int32_t count = 0;
    int64_t sum = 0;
    for (const Act& act : acts) {
        if (counts(act)) {
            ++count;
            sum += lf_weekTimeAge(static_cast<WeekTime>(act.parkedSlot), now);
        }
    }
    // The sum is in half-hours. Ages of 2 and 5 give 7 / 4 + 0.5 = 2.25 hours; without acts the
    // field shows 0 and nothing is divided.
    if (show)
        lf_setFit(field, count == 0 ? 0.0F : static_cast<float>(static_cast<double>(sum) / (2.0 * count) + 0.5));
    return count;
}

// Acts being removed still count here. With WEEK on the field is left alone, but the number is
// returned all the same.
int32_t gf_averageFitStatic(bool show)
{
    return lf_averageFit(
        g_staticActs, [](const StaticAct& act) { return act.status == InSim || act.status == Removing; },
        show && !WEEK.value(), g_mainWindow.staticAverageFit);
}

int32_t gf_averageFitLive(bool show)
{
    return lf_averageFit(
        g_liveActs, [](const LiveAct& act) { return act.phase == Parked && act.status == InSim; }, show,
        g_mainWindow.liveAverageFit);
}

void gf_lockParkingControls()
{
    // The flag is raised before the controls are disabled one by one.
    g_staticParkingActive.exchange(true);
    for (const ParamControl* c : std::initializer_list<const ParamControl*>{
             &parking_percentage, &INITIAL_LOAD_ONLY, &PARK_FAKE, &PARK_SOFT, &CUSTOM_MAX_PARK, &RT_PARKTRAFFIC_ONLY,
             &MAX_FIT_FL, &WEEK, &g_flushStaticButton, &g_reReadButton})
        gf_enableControl(*c, false);
    gf_clearStatus();
    gf_invalidate(settingsPanelRect);
}

// Four controls are enabled directly and gf_applyPtOnly runs in between. A control added to the
// list in gf_lockParkingControls also needs a way back from here.
void lf_unlockParkingControls()
{
    g_staticParkingActive.exchange(false);
    lf_showRenewalMinutes(19);
    gf_invalidate(settingsPanelRect);
    gf_enableControl(CUSTOM_MAX_PARK, true);
    gf_enableControl(RT_PARKTRAFFIC_ONLY, true);
    gf_applyPtOnly();
    gf_enableControl(g_flushStaticButton, true);
    gf_enableControl(g_reReadButton, true);
    gf_clearStatus();
    gf_invalidate(settingsPanelRect);
}
