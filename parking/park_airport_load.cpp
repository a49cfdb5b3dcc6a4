// Loading the park airport's stands (soft learning decided, the user's stand reserved), leaving
// the park airport (learning saved once, the user's settings given back) and stopping all parking.
#include "parking/park_airport_choice.h"

#include <algorithm>
#include <vector>

#include <fmt/format.h>

#include "foundation/log.h"
#include "foundation/settings_catalogue.h"
#include "parking/apf.h"
#include "parking/stands.h"
#include "parking/static_parking.h"
#include "realtraffic/query_box.h"
#include "realtraffic/rt_client.h"
#include "shell/ui_controls.h"
#include "shell/ui_display_model.h"
#include "simlink/user_aircraft.h"
#include "traffic/traffic.h"

namespace {

// Soft learning stays allowed below this real quality factor or below this many stands.
constexpr int32_t kSoftQualityLimit = 45;
constexpr std::size_t kSoftStandLimit = 20;

// The per-airport settings a learned file may set.
struct AirportSettings {
    bool learnSoft = false;
    bool autoRange = false;
    bool parkFake = false;
    bool week = false;
    bool parkSoft = false;
    bool initialLoadOnly = false;
    bool ptOnly = false;
    int lateralRange = 0;
    int maxFit = 0;
};

// One pair of snapshots around a load. Comparing them tells what the load changed, and comparing
// the second with the current values tells what the user changed afterwards.
struct RememberedSettings {
    AirportSettings before;
    AirportSettings loaded;
    // True only from the end of a load until the settings are given back, so half a pair is never
    // used.
    bool valid = false;
};
RememberedSettings s_settings;

// The values are matched to the fields of AirportSettings by position. Most are bools, so a
// swapped pair would still compile and restore the wrong setting; keep both orders the same.
AirportSettings lf_currentSettings()
{
    return AirportSettings{LEARN_SOFT.value(), AUTO_RANGE.value(), PARK_FAKE.value(),
                           WEEK.value(),       PARK_SOFT.value(),  INITIAL_LOAD_ONLY.value(),
                           RT_PARKTRAFFIC_ONLY.value(), LATERAL_RANGE.value(), MAX_FIT.value()};
}

// A setting the load changed and the user left alone gets its value from before the load.
template <class T>
bool lf_shouldRestore(T now, T loaded, T before)
{
    // With 40 before and 60 loaded, a current 60 goes back to 40, while a current 80 is the user's
    // choice and stays. If the load left 40 at 40, there is nothing to give back.
    return now == loaded && loaded != before;
}

void lf_restoreBool(BoolParam& setting, bool loaded, bool before)
{
    if (!lf_shouldRestore(setting.value(), loaded, before))
        return;
    setting.setValue(before);
    setting.showCheck();
}

// The strings are replaced together under the display mutex, so a reader that locks it cannot mix
// the texts of two airports. The repaint is requested after the lock is released.
void lf_showTexts(const std::string& name, const std::string& publisher, const std::string& qf)
{
    {
        std::lock_guard lock(g_displayMutex);
        g_mainWindow.parkAirportNameText = name;
        g_mainWindow.parkPublisherText = publisher;
        g_mainWindow.qfText = qf;
    }
    gf_invalidate(parkingPanelRect);
}

// Needs the stand table already filled by gf_readApf, because its size counts too. A real quality
// of 60 with 19 stands still allows soft learning; 45 with 20 stands does not.
void lf_decideSoftLearning(uint64_t quality)
{
    if (gf_qualityReal(quality) < kSoftQualityLimit || g_parkposList.size() < kSoftStandLimit) {
        g_learnSoftAllowed = true;
        gf_enableControl(LEARN_SOFT, true);
        return;
    }
    g_learnSoftAllowed = false;
    if (LEARN_SOFT.value()) {
        LEARN_SOFT.setValue(false);
        LEARN_SOFT.showCheck();
        gf_enableControl(LEARN_SOFT, false);
        // Marks the switch-off as a change of the airport's settings, which makes
        // lf_leaveParkAirport save the file.
        g_apfSettingsChanged = true;
    }
}

// The stand the user stands at becomes the park airport's line of the list.
void lf_recordUserStand()
{
    // Stays empty when the user's ground position is unknown; the code below then keeps a stand
    // recorded earlier instead of blanking it. The lookup is done before the lock is taken.
    std::string stand;
    if (g_userGroundKnown.load()) {
        const UserAircraft user = gf_userSnapshotCopy();
        stand = gf_nearestStandName(LatLon{user.lat, user.lon});
    }
    std::lock_guard lock(g_parkAirportMutex);
    const std::string& icao = g_parkAirport.code;
    // The airport already leads the list, so the file is written only when a different stand was
    // found.
    if (!g_parkAirports.empty() && g_parkAirports.front().icao == icao) {
        if (!stand.empty() && stand != g_parkAirports.front().reservedStand) {
            g_parkAirports.front().reservedStand = stand;
            gf_writeMyParkAirports();
        }
        return;
    }
    if (stand.empty()) {
        // A listed airport keeps its reserved stand, so that its line is not rewritten without it.
        const auto listed = std::find_if(g_parkAirports.begin(), g_parkAirports.end(),
                                         [&](const ParkAirport& p) { return p.icao == icao; });
        if (listed != g_parkAirports.end())
            stand = listed->reservedStand;
    }
    // It has to go to the front: gf_writeMyParkAirports writes the front entry only, and
    // lf_applyReservedStand looks for the reserved stand there.
    g_parkAirports.push_front(ParkAirport{icao, stand, g_parkAirport.lat, g_parkAirport.lon, 0});
    gf_writeMyParkAirports();
}

// Runs after lf_recordUserStand, which may just have set the front entry's stand. With another
// airport in front, or a stand missing from the table, g_reservedStand becomes empty.
void lf_applyReservedStand()
{
    bool found = false;
    {
        std::lock_guard lock(g_parkAirportMutex);
        const bool front = !g_parkAirports.empty() && g_parkAirports.front().icao == g_parkAirport.code;
        const std::string listed = front ? g_parkAirports.front().reservedStand : std::string();
        found = !listed.empty() && lf_findParkposById(listed) != nullptr;
        g_reservedStand = found ? listed : std::string();
    }
    // A listed stand the table lacks shows as not valid.
    g_mainWindow.reservedStandFound = found;
    gf_invalidate(parkingPanelRect);
}

} // namespace

// The old stands go first, then the settings are remembered, then the file is read, as reading it
// can change those settings. On an error the stand table's follow-up steps are skipped, but the
// second snapshot is still taken so that leaving can undo what was set.
std::string lf_loadParkAirportStands()
{
    g_parkposList.clear();
    // Publishes the emptied table at once, so that users of the snapshot do not keep the previous
    // airport's stands during the load.
    gf_publishStandSnapshot();
    gf_resetStaticParking();
    lf_rememberSettingsBeforeLoad();

    const std::string icao = gf_parkAirportIcao();
    const std::string path = lf_locateApf(icao);
    if (path.empty()) {
        lf_rememberSettingsAfterLoad();
        return fmt::format("{} not found", icao);
    }
    // Cleared so that a value the new file lacks is not left over from the previous airport.
    g_parkAirportFile.airport_name.clear();
    g_parkAirportFile.publisher.clear();
    g_parkAirportFile.altitude = 0;
    uint64_t quality = 0;
    const std::string error = gf_readApf(path, g_parkAirportFile, quality);
    if (error.empty()) {
        lf_decideSoftLearning(quality);
        lf_recordUserStand();
        lf_applyReservedStand();
    }
    // Taken after lf_decideSoftLearning, so a LEARN_SOFT it switched off counts as changed by the
    // load and comes back on leaving.
    lf_rememberSettingsAfterLoad();

    g_mainWindow.parkFileLoaded = error.empty();
    {
        std::lock_guard lock(g_displayMutex);
        g_mainWindow.parkAirportNameText = g_parkAirportFile.airport_name;
    }
    gf_invalidate(parkingPanelRect);
    g_apfUpdates = 0;
    return error;
}

void lf_leaveParkAirport()
{
    // Saving comes first, while the stands, the airport and its settings are all still in place;
    // the steps below reset them.
    if (g_apfLoaded.load() && (g_apfSettingsChanged.load() || g_apfUpdates > 0)) {
        lf_saveLearnedApf();
        g_apfUpdates = 0;
    }
    lf_restoreSettingsAfterLeave();

    g_handmade = 0;
    // With this at zero, a second call finds nothing loaded and does not save again.
    g_apfLoaded.exchange(0);
    g_rtTrafficWeek = 0;
    gf_enableControl(g_flushStaticButton, false);
    gf_enableControl(parking_percentage, false);

    std::string left;
    {
        std::lock_guard lock(g_parkAirportMutex);
        // Kept before the record is reset, because the destination test below still needs the
        // code.
        left = g_parkAirport.code;
        g_parkAirport = Airport{};
        g_reservedStand.clear();
        // The departure kept the front while it was the park airport; now the destination
        // takes it back, or it could never be chosen in the air.
        const std::string destination = DESTINATION.value();
        // After a flight from EDDF to EHAM, leaving EDDF puts EHAM in front. When the destination
        // is the airport just left, the order stays as it is.
        if (!destination.empty() && destination != left) {
            const auto it = std::find_if(g_parkAirports.begin(), g_parkAirports.end(),
                                         [&](const ParkAirport& p) { return p.icao == destination; });
            if (it != g_parkAirports.end())
                g_parkAirports.splice(g_parkAirports.begin(), g_parkAirports, it);
        }
    }
    g_rtTrafficClient.clearAirportElevation();

    // Reads and zeroes the shown count in one step, and repaints only if there was something to
    // wipe.
    if (g_mainWindow.apfUpdatesShown.exchange(0) != 0)
        gf_invalidate(parkingPanelRect);

    g_liveStayers.clear();
    g_staticCandidates.clear();
    g_parkposList.clear();
    gf_publishStandSnapshot();

    lf_showTexts("", "", "");
    g_mainWindow.parkFileLoaded = false;
    g_mainWindow.handmade = false;
    g_mainWindow.reservedStandFound = false;
    gf_invalidate(parkingPanelRect);
}

// Static aircraft go first, then live ones on or near the ground, and the park airport last, so
// live aircraft give up their stands while the stand table still exists.
void gf_stopAllParking()
{
    g_staticCandidates.clear();
    gf_removeAllStatics();

    // Withdrawing a creation erases its act, so the callsigns are collected first.
    std::vector<std::string> requested;
    for (LiveAct& act : g_liveActs) {
        const int32_t phase = act.phase;
        // Aircraft in any other phase are left alone and keep flying.
        if (phase != PushBack && phase != PushedBack && phase != Taxi && phase != TakeOff && phase != Parked)
            continue;
        act.forgetStand();
        // Aircraft in the simulator are removed directly and requested ones are withdrawn after
        // the loop; with any other status they only lose their stand.
        if (act.status == InSim)
            gf_removeAct(act);
        else if (act.status == CreationRequested)
            requested.push_back(act.identity.callsign);
    }
    gf_withdrawLiveCreations(requested);

    lf_leaveParkAirport();
}

// The pair stays invalid until the load ends, so an interrupted load leaves nothing to restore.
void lf_rememberSettingsBeforeLoad()
{
    s_settings.before = lf_currentSettings();
    s_settings.valid = false;
}

void lf_rememberSettingsAfterLoad()
{
    s_settings.loaded = lf_currentSettings();
    s_settings.valid = true;
}

void lf_restoreSettingsAfterLeave()
{
    // A learned file may have set MAX_LIVE for the airport; a load error gives it back too.
    if (MAX_LIVE.value() != g_savedMaxLive.load()) {
        MAX_LIVE.setValue(g_savedMaxLive.load());
        gf_showIntParam(MAX_LIVE);
        gf_applyMaxLive();
    }
    // MAX_LIVE above has its own saved value and does not depend on the snapshots; everything
    // below does.
    if (!s_settings.valid)
        return;
    // Cleared at once, so a second leave cannot put old values over later choices.
    s_settings.valid = false;
    const AirportSettings& before = s_settings.before;
    const AirportSettings& loaded = s_settings.loaded;
    // The range goes through gf_setTrafficRange instead of a plain setValue, and the shown number
    // is refreshed separately.
    if (lf_shouldRestore(LATERAL_RANGE.value(), loaded.lateralRange, before.lateralRange)) {
        gf_setTrafficRange(before.lateralRange);
        gf_showIntParam(LATERAL_RANGE);
    }
    if (lf_shouldRestore(AUTO_RANGE.value(), loaded.autoRange, before.autoRange)) {
        AUTO_RANGE.setValue(before.autoRange);
        AUTO_RANGE.showCheck();
        lf_applyAutoRange(before.autoRange);
    }
    lf_restoreBool(LEARN_SOFT, loaded.learnSoft, before.learnSoft);
    lf_restoreBool(PARK_FAKE, loaded.parkFake, before.parkFake);
    lf_restoreBool(WEEK, loaded.week, before.week);
    lf_restoreBool(PARK_SOFT, loaded.parkSoft, before.parkSoft);
    lf_restoreBool(INITIAL_LOAD_ONLY, loaded.initialLoadOnly, before.initialLoadOnly);
    lf_restoreBool(RT_PARKTRAFFIC_ONLY, loaded.ptOnly, before.ptOnly);
    if (lf_shouldRestore(MAX_FIT.value(), loaded.maxFit, before.maxFit))
        lf_setMaxFit(before.maxFit);
}

// Drops the snapshots without giving any value back; a following leave can then restore only
// MAX_LIVE.
void lf_forgetRememberedSettings()
{
    s_settings = RememberedSettings{};
}
