// The user's stand asked from other threads while the main-loop thread fills, changes and
// empties the stand table.

#include <atomic>
#include <set>
#include <thread>

#include "tests/parking/stands_fixture.h"

using namespace stands_test;

namespace {

class StandTableThreads : public StandsTest {};

// Positions stay the same and only the ids change, so a reader at one place may get A1 or NA1
// depending on the table published.
std::vector<Parkpos> renamed(const std::string& prefix)
{
    std::vector<Parkpos> table = smallTable();
    for (Parkpos& p : table)
        p.id = prefix + p.id;
    return table;
}

} // namespace

TEST_F(StandTableThreads, ReadersSeeOnlyWholePublishedTables)
{
    const std::vector<Parkpos> first = smallTable();
    const std::vector<Parkpos> second = renamed("N");
    // The empty name is allowed because an empty table is published in every round.
    std::set<std::string> allowed{""};
    std::vector<LatLon> positions;
    for (const auto* table : {&first, &second})
        for (const Parkpos& p : *table) {
            allowed.insert(p.id);
            positions.push_back(LatLon{p.latitude, p.longitude});
        }
    // On the ground, since in the air each answer would be empty.
    setUserAircraft(kBase, true);

    std::atomic<bool> done{false};
    std::atomic<int> wrong{0};
    std::atomic<int> named{0};
    auto reader = [&](int start) {
        int i = start;
        while (!done.load() || i - start < 200) {  // some answers after the last fill too
            LatLon at = positions[static_cast<size_t>(i) % positions.size()];
            // At most 6e-6 degrees, about 0.7 m.
            at.lat += 1e-6 * (i % 7);  // a new position each time, still on the stand
            const std::string id = gf_nearestStandName(at);
            // Results are counted in atomics and checked once both threads have been joined.
            if (!allowed.contains(id))
                ++wrong;
            else if (!id.empty())
                ++named;
            ++i;
        }
    };
    std::thread a(reader, 0);
    std::thread b(reader, 5);
    for (int round = 0; round < 300; ++round) {
        setTable(round % 2 ? second : first);
        // Changes the live table in place without publishing, while the readers keep asking. The
        // next setTable installs a fresh copy, so the radii do not grow from round to round.
        for (Parkpos& p : g_parkposList)
            p.radius *= 1.01;
        setTable({});
        setTable(round % 2 ? first : second);
    }
    done = true;
    a.join();
    b.join();
    EXPECT_EQ(wrong.load(), 0);
    // Guards against a run in which the readers met nothing but empty tables.
    EXPECT_GT(named.load(), 0);
}
