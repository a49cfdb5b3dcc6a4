// Flaps, gear, throttle and the parked lights as client events.

#include <functional>
#include <random>

#include "foundation/random.h"
#include "foundation/settings_catalogue.h"
#include "simlink/sim_ids.h"
#include "traffic/controls.h"
#include "traffic_fixture.h"

namespace {

using Controls = TrafficTest;

// The object id is left out because sent() checks it on the way. The defaulted comparison lets
// whole vectors be compared, so the order and number of events count too.
struct Sent {
    uint32_t event;
    int32_t data;
    bool operator==(const Sent&) const = default;
};

std::vector<Sent> sent(const std::vector<SimClientEvent>& events, uint32_t objectId)
{
    std::vector<Sent> out;
    for (const SimClientEvent& e : events) {
        EXPECT_EQ(e.objectId, objectId);
        out.push_back({e.eventId, e.data});
    }
    return out;
}

TEST_F(Controls, CallsQueueOnlyChangedSettings)
{
    struct Case {
        const char* name;
        int32_t category;
        std::function<void(Act&)> calls;
        std::vector<Sent> expected;
        int32_t throttleIndex;
        int32_t flapsIndex;
    };
    // Throttle index 5 and flaps index 4 are the defaults of an untouched Act and stand for no
    // remembered setting. Passing one queues nothing but makes the next real setting count as a
    // change: throttle 3, 5, 3 sends 11468 twice, while 3, 3 sends it once. Gear keeps no such
    // memory, so down twice is sent twice. Category 5 ignores flaps and gear and leaves flapsIndex
    // at 4.
    const Case cases[] = {
        {"throttle 3, 3", 2, [](Act& a) { setThrottle(a, 3); setThrottle(a, 3); },
         {{EVT_THROTTLE, 11468}}, 3, 4},
        {"throttle 3, 5, 3", 2, [](Act& a) { setThrottle(a, 3); setThrottle(a, 5); setThrottle(a, 3); },
         {{EVT_THROTTLE, 11468}, {EVT_THROTTLE, 11468}}, 3, 4},
        {"throttle 0 1 2 4", 2, [](Act& a) { for (int i : {0, 1, 2, 4}) setThrottle(a, i); },
         {{EVT_THROTTLE, 0}, {EVT_THROTTLE, 4914}, {EVT_THROTTLE, 8191}, {EVT_THROTTLE, 16383}}, 4, 4},
        {"helicopter throttle", 5, [](Act& a) { setThrottle(a, 4); }, {{EVT_THROTTLE, 16383}}, 4, 4},
        {"flaps 0 1 2 3 3", 2, [](Act& a) { for (int i : {0, 1, 2, 3, 3}) setFlaps(a, i); },
         {{EVT_FLAPS, 0}, {EVT_FLAPS, 3072}, {EVT_FLAPS, 10240}, {EVT_FLAPS, 16383}}, 5, 3},
        {"flaps 2 then none then 2", 2, [](Act& a) { setFlaps(a, 2); setFlaps(a, 4); setFlaps(a, 2); },
         {{EVT_FLAPS, 10240}, {EVT_FLAPS, 10240}}, 5, 2},
        {"helicopter flaps", 5, [](Act& a) { setFlaps(a, 1); setFlaps(a, 3); }, {}, 5, 4},
        {"gear down twice, up", 3, [](Act& a) { setGear(a, true); setGear(a, true); setGear(a, false); },
         {{EVT_GEAR, 1}, {EVT_GEAR, 1}, {EVT_GEAR, 0}}, 5, 4},
        {"helicopter gear", 5, [](Act& a) { setGear(a, true); }, {}, 5, 4},
    };
    for (const Case& c : cases) {
        Act act;
        act.objectId = 4242;
        act.category = c.category;
        c.calls(act);
        // The comparison is exact, so takeEvents() has to hand over only what this case queued;
        // events left over from the case before would fail it.
        EXPECT_EQ(sent(takeEvents(), 4242), c.expected) << c.name;
        EXPECT_EQ(act.throttleIndex, c.throttleIndex) << c.name;
        EXPECT_EQ(act.flapsIndex, c.flapsIndex) << c.name;
    }
}

// Flaps 4 and throttle 5 are still accepted, so 5 and 6 are the first indexes past the end. The
// check has to come before an index is stored or an event queued, since the Act must be unchanged
// after the throw.
TEST_F(Controls, IndexesBeyondTheTablesThrow)
{
    Act act;
    EXPECT_THROW(setFlaps(act, 5), std::out_of_range);
    EXPECT_THROW(setFlaps(act, -1), std::out_of_range);
    EXPECT_THROW(setThrottle(act, 6), std::out_of_range);
    EXPECT_EQ(act.flapsIndex, 4);
    EXPECT_EQ(act.throttleIndex, 5);
    EXPECT_TRUE(takeEvents().empty());
}

std::vector<Sent> parkedEvents(bool nav, int cabin)
{
    return {{EVT_THROTTLE, 0},        {EVT_FLAPS, 0},          {EVT_ENGINE_AUTO_SHUTDOWN, 0},
            {EVT_NAV_LIGHTS, nav},    {EVT_BEACON_LIGHTS, 0},  {EVT_LANDING_LIGHTS, 0},
            {EVT_TAXI_LIGHTS, 0},     {EVT_STROBES, 0},        {EVT_LOGO_LIGHTS, 1},
            {EVT_CABIN_LIGHTS, cabin}};
}

TEST_F(Controls, ShutDownParksWithTheCabinLitNineTimesInTen)
{
    NAV_LIGHTS_WHILE_PARKED.setValue(false);
    int lit = 0, dark = 0;
    for (uint32_t seed = 0; seed < 40; ++seed) {
        // A twin generator with the same seed foretells the draw: a first number ending in 9 means
        // a dark cabin. This holds only while shutDownAtStand() decides the cabin from the first
        // number after gf_seedRandom().
        std::mt19937 expected(seed);
        const int cabin = expected() % 10 == 9 ? 0 : 1;
        (cabin ? lit : dark) += 1;
        gf_seedRandom(seed);
        Act act;
        act.objectId = 77;
        shutDownAtStand(act);
        EXPECT_EQ(sent(takeEvents(), 77), parkedEvents(false, cabin)) << "seed " << seed;
    }
    EXPECT_GT(lit, 0);
    EXPECT_GT(dark, 0);  // the seeds reach both outcomes
}

TEST_F(Controls, CargoStandKeepsTheCabinDarkAndNavFollowsTheSetting)
{
    NAV_LIGHTS_WHILE_PARKED.setValue(true);
    // Several seeds are tried to show that the random draw has no say at a cargo stand: the cabin
    // light is 0 for all twenty.
    for (uint32_t seed = 0; seed < 20; ++seed) {
        gf_seedRandom(seed);
        Act act;
        act.objectId = 78;
        act.cargoStand = 1;
        act.throttleIndex = 0;  // idle already: only the flaps go
        shutDownAtStand(act);
        std::vector<Sent> expected = parkedEvents(true, 0);
        expected.erase(expected.begin());
        EXPECT_EQ(sent(takeEvents(), 78), expected) << "seed " << seed;
    }
}

}  // namespace
