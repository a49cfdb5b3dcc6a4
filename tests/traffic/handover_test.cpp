// The live-batch hand-over between the Traffic Reader and the main loop.

#include <gtest/gtest.h>

#include <thread>

#include "realtraffic/live_records.h"
#include "realtraffic/rt_client.h"
#include "traffic/traffic.h"

namespace {

RtLiveRecord recordAt(double rtTime, uint32_t hexId = 20000)
{
    RtLiveRecord r;
    r.rtTime = rtTime;
    r.hexId = hexId;
    return r;
}

class Handover : public ::testing::Test {
protected:
    void SetUp() override
    {
        gf_setRtHandOver(false);
        std::lock_guard lock(g_liveBatchMutex);
        g_liveBatch.clear();
    }
    void TearDown() override { SetUp(); }
    zor::RtTrafficClient client;
};

TEST_F(Handover, DueCyclesFollowTheBatchMedian)
{
    gf_setRtHandOver(true);
    const int32_t base = 30 * 100 + g_cycleCount;
    for (double t : {10.0, 10.5, 11.0, 11.5, 10.97, 11.03})
        client.live.push_back(recordAt(t));
    gf_scheduleRtBatch(client, 30);

    ASSERT_TRUE(client.live.empty());
    std::lock_guard lock(g_liveBatchMutex);
    ASSERT_EQ(g_liveBatch.size(), 6u);
    // Sorted times 10.0 10.5 10.97 11.0 11.03 11.5: the median is element 3, 11.0.
    // Offsets are truncated towards zero in tenths of a second.
    const int32_t expected[] = {-100, -50, 0, 50, 0, 0};
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(g_liveBatch[i].pos.dueCycle - base, expected[i]) << "record " << i;
}

TEST_F(Handover, SingleRecordIsDueAfterTheDelay)
{
    gf_setRtHandOver(true);
    client.live.push_back(recordAt(5.25));
    const int32_t base = 30 * 100 + g_cycleCount;
    gf_scheduleRtBatch(client, 30);
    std::lock_guard lock(g_liveBatchMutex);
    ASSERT_EQ(g_liveBatch.size(), 1u);
    EXPECT_EQ(g_liveBatch[0].pos.dueCycle, base);
}

TEST_F(Handover, LiveBatchIsDroppedWhileInactiveOrBusy)
{
    client.live.push_back(recordAt(1));
    gf_scheduleRtBatch(client, 30);  // main loop not taking batches
    EXPECT_TRUE(client.live.empty());
    {
        std::lock_guard lock(g_liveBatchMutex);
        EXPECT_TRUE(g_liveBatch.empty());
    }

    gf_setRtHandOver(true);
    client.live.push_back(recordAt(1, 30001));
    gf_scheduleRtBatch(client, 30);
    client.live.push_back(recordAt(2, 30002));
    client.live.push_back(recordAt(3, 30003));
    gf_scheduleRtBatch(client, 30);  // the first batch is not used up yet
    EXPECT_TRUE(client.live.empty());
    std::lock_guard lock(g_liveBatchMutex);
    ASSERT_EQ(g_liveBatch.size(), 1u);
    EXPECT_EQ(g_liveBatch[0].hexId, 30001u);
}

TEST_F(Handover, EmptyBatchClearsTheDataTime)
{
    client.rtTime = 123.0;
    gf_scheduleRtBatch(client, 30);
    EXPECT_EQ(client.rtTime.load(), 0.0);
}

TEST(HandoverThreads, ReaderAndMainLoopExchangeWholeBatchesInOrder)
{
    zor::RtTrafficClient client;
    gf_setRtHandOver(true);
    constexpr uint32_t kBatches = 300;
    std::atomic<bool> done{false};
    std::thread reader([&] {
        for (uint32_t b = 0; b < kBatches; ++b) {
            client.live.push_back(recordAt(b, 20000 + b));
            client.live.push_back(recordAt(b + 0.5, 20000 + b));
            gf_scheduleRtBatch(client, 30);
            EXPECT_TRUE(client.live.empty());
        }
        done = true;
    });
    uint32_t lastHex = 0;
    int taken = 0;
    // A batch arrives whole or not at all, and never older than the last one.
    auto takeBatch = [&] {
        std::vector<RtLiveRecord> batch;
        {
            std::lock_guard lock(g_liveBatchMutex);
            batch.swap(g_liveBatch);
        }
        if (batch.empty())
            return;
        ASSERT_EQ(batch.size(), 2u);
        EXPECT_EQ(batch[0].hexId, batch[1].hexId);
        EXPECT_GT(batch[0].hexId, lastHex);
        lastHex = batch[0].hexId;
        ++taken;
    };
    while (!done) {
        takeBatch();
        ++g_cycleCount;  // the main loop counts its cycles while the reader schedules
    }
    reader.join();
    takeBatch();  // the batch that waited when the reader ended
    EXPECT_GE(taken, 1);
    gf_setRtHandOver(false);
    std::lock_guard lock(g_liveBatchMutex);
    g_liveBatch.clear();
}

}  // namespace
