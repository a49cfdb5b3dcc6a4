// The traffic engine's process-wide containers, their reservation and reset,
// and the hand-over of RealTraffic batches.

#include <algorithm>
#include <cmath>
#include <utility>

#include "parking/apf.h"
#include "parking/park_airport_choice.h"
#include "parking/parking.h"
#include "parking/stands.h"
#include "parking/static_parking.h"
#include "realtraffic/live_records.h"
#include "realtraffic/rt_client.h"
#include "realtraffic/weather_reader.h"
#include "shell/ui_display_model.h"
#include "traffic/replacement_rules.h"
#include "traffic/traffic.h"

// Holds the state that the traffic cycle works on and turns each RealTraffic batch into positions
// with a due cycle. gf_scheduleRtBatch stamps the records and leaves them in one of two places
// under g_liveBatchMutex, from which the traffic cycle merges them, so the reader does not touch
// the acts. gf_resetTraffic empties the containers and puts the airport, QNH and display counts
// back to their starting values.
std::atomic<int32_t> g_cycleCount{0};
std::vector<LiveAct> g_liveActs;
std::vector<StaticAct> g_staticActs;
std::deque<CreateRequest> g_liveCreateQueue;
std::deque<CreateRequest> g_staticCreateQueue;
std::deque<int32_t> g_removeQueue;
std::vector<int32_t> g_pendingCreateIds;
std::vector<std::string> g_ghostCallsigns;
std::set<std::string> g_noMatchCodes;
// The views do not own their text, so a title must outlive its entry here.
std::unordered_map<int32_t, std::string_view> g_liveryMemory;
std::list<int32_t> g_liveCheckQueue;
std::set<int32_t> g_givenUpIds;
bool g_flareActive = false;
std::filesystem::path g_flightPlanFolder;

std::mutex g_simMsgMutex;
std::vector<SimMsg> g_simMsgs;
std::vector<SimMsg> g_lightChecks;

std::mutex g_liveBatchMutex;
std::vector<RtLiveRecord> g_liveBatch;
std::vector<std::vector<RtLiveRecord>> g_bufferedBatches;
bool g_mainLoopActive = false;

void gf_postSimMsg(const SimMsg& msg)
{
    std::lock_guard lock(g_simMsgMutex);
    g_simMsgs.push_back(msg);
}

void gf_setRtHandOver(bool on)
{
    std::lock_guard lock(g_liveBatchMutex);
    g_mainLoopActive = on;
}

void gf_scheduleRtBatch(zor::RtTrafficClient& client, int32_t delaySeconds)
{
    std::vector<RtLiveRecord>& batch = client.live;
    if (batch.empty()) {
        client.rtTime = 0;
        return;
    }
    std::vector<double> times;
    times.reserve(256);
    for (const RtLiveRecord& r : batch)
        times.push_back(r.rtTime);
    std::sort(times.begin(), times.end());
    // The median is the reference, so a few very old reports hardly shift the others. With an even
    // count it is the upper of the middle two: the third of four.
    const double median = times.size() == 1 ? times[0] : times[times.size() / 2];
    const int32_t base = delaySeconds * 100 + g_cycleCount;
    // Ages are cut to tenths of a second, towards zero, at 10 cycles each. With a delay of 30 at
    // cycle 5000 the base is 8000; a report 1.27 s older than the median gives -12 tenths and is
    // due at 7880.
    for (RtLiveRecord& r : batch)
        r.pos.dueCycle = base + 10 * static_cast<int32_t>(std::trunc((r.rtTime - median) * 10));

    // The reader never touches the acts: buffered batches are merged by the
    // traffic cycle too, so their merging cannot overlap a cycle.
    {
        std::lock_guard lock(g_liveBatchMutex);
        // A delay of 30 marks the batch for the single live slot, any other delay for the buffered
        // list. The slot takes a batch only while the main loop is active and the previous one has
        // been collected; otherwise the batch is discarded below.
        if (delaySeconds != 30)
            g_bufferedBatches.push_back(std::move(batch));
        else if (g_mainLoopActive && g_liveBatch.empty())
            g_liveBatch = std::move(batch);
    }
    batch.clear();
}

void gf_reserveTrafficContainers()
{
    static bool reserved = false;
    if (reserved)
        return;
    reserved = true;
    g_liveActs.reserve(512);
    g_staticActs.reserve(256);
    g_parkposList.reserve(512);
    g_simMsgs.reserve(256);
    g_lightChecks.reserve(128);
    g_pendingCreateIds.reserve(64);
    g_ghostCallsigns.reserve(64);
    g_staticCandidates.reserve(512);
}

void gf_resetTraffic()
{
    {
        std::lock_guard lock(g_parkAirportMutex);
        g_parkAirport = Airport{};
    }
    g_rtTrafficClient.clearAirportElevation();

    if (g_mainWindow.liveCount.exchange(0) != 0)
        gf_invalidate(infoPanelRect);
    // Exchanged in its own statement so that both counts are zeroed; inside the || it could be
    // skipped.
    const bool parkedShown = g_mainWindow.parkedLiveCount.exchange(0) != 0;
    if ((g_mainWindow.parkedStaticCount.exchange(0) != 0) || parkedShown)
        gf_invalidate(parkingPanelRect);

    {
        std::lock_guard lock(g_simMsgMutex);
        g_simMsgs.clear();
        g_lightChecks.clear();
    }
    g_ghostCallsigns.clear();
    lf_resetUserGroundCheck();
    gf_resetStaticParking();
    g_liveryMemory.clear();
    g_pendingCreateIds.clear();
    {
        std::lock_guard lock(g_parkAirportMutex);
        g_parkAirports.clear();
    }
    g_removeQueue.clear();
    g_liveCreateQueue.clear();
    g_staticCreateQueue.clear();
    g_staticActs.clear();
    {
        std::lock_guard lock(g_liveBatchMutex);
        g_liveBatch.clear();
        g_bufferedBatches.clear();
    }
    g_flareActive = false;
    g_staticParkingActive = false;
    gf_invalidate(parkingPanelRect);
    g_softLearnGuard.clear();
    g_liveActs.clear();
    g_parkposList.clear();
    gf_resetAirportFiles();
    gf_resetParkAirportChoice();
    gf_publishStandSnapshot();
    g_qnh = 1013;
    g_apfUpdates = 0;
    // Codes without a livery and acts given up on may be tried again after a reset.
    g_noMatchCodes.clear();
    g_givenUpIds.clear();
}
