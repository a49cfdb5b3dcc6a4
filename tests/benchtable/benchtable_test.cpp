// The bench table takes every counter that has a "_target" twin, and nothing else.
#include "tools/benchtable/bench_table.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// Six entries give three figures. The first two also carry a counter without a twin (live_in_sim,
// stands/s), and BM_Walk has a twin without a counter (orphan_target); none of these may yield a
// figure. The last three entries yield nothing: an aggregate run, a run with an error, and one
// whose counter is a string beside a bare "_target".
const char* kReport = R"({
  "context": {"date": "today"},
  "benchmarks": [
    {"name": "BM_Cycle/500", "run_type": "iteration", "label": "traffic cycle",
     "cycle_share": 0.002, "cycle_share_target": 0.01, "live_in_sim": 500},
    {"name": "BM_Walk", "run_type": "iteration", "x_raw_read": 6.6, "x_raw_read_target": 1.5,
     "stands/s": 1e6, "orphan_target": 3},
    {"name": "BM_Load", "ratio": 2.25, "ratio_target": -1},
    {"name": "BM_Cycle/500_mean", "run_type": "aggregate", "cycle_share": 0.002, "cycle_share_target": 0.01},
    {"name": "BM_Broken", "error_occurred": true, "ratio": 1, "ratio_target": 2},
    {"name": "BM_Text", "ratio": "1", "ratio_target": 2, "_target": 5}
  ]
})";

TEST(BenchTable, FiguresAreCountersWithATargetTwin)
{
    const auto figures = benchtable::figuresOf(nlohmann::json::parse(kReport));
    // Ends the test on a wrong count, since the indexing below would run past a shorter list.
    ASSERT_EQ(figures.size(), 3u);
    EXPECT_EQ(figures[0].benchmark, "BM_Cycle/500");
    EXPECT_EQ(figures[0].label, "traffic cycle");
    EXPECT_EQ(figures[0].counter, "cycle_share");
    EXPECT_DOUBLE_EQ(figures[0].measured, 0.002);
    // The target is an optional, so this equality also fails when it is empty.
    EXPECT_EQ(figures[0].target, 0.01);
    EXPECT_EQ(figures[1].counter, "x_raw_read");
    EXPECT_EQ(figures[2].counter, "ratio");
    EXPECT_FALSE(figures[2].target.has_value());  // negative: none stated
}

TEST(BenchTable, TableShowsEachFigureItsTargetAndWhetherItIsMet)
{
    const std::string text = benchtable::tableText(benchtable::figuresOf(nlohmann::json::parse(kReport)));
    // Rows as their columns, white space folded.
    std::vector<std::string> rows;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string row, word;
        // Reading by word drops the padding, so column widths may change freely; a blank line
        // would still count as an empty row.
        while (words >> word)
            row += (row.empty() ? "" : " ") + word;
        rows.push_back(row);
    }
    // 0.002 against 0.01 is within, 6.6 against 1.5 is not, and a figure without a target gets a
    // dash.
    const std::vector<std::string> expected = {
        "figure counter measured target within",
        std::string(72, '-'),
        "traffic cycle (BM_Cycle/500) cycle_share 0.002 0.01 yes",
        "BM_Walk x_raw_read 6.6 1.5 NO",
        "BM_Load ratio 2.25 none stated -",
    };
    EXPECT_EQ(rows, expected) << text;
    // A report without a benchmarks array is an error, not an empty table.
    EXPECT_THROW(benchtable::figuresOf(nlohmann::json::parse(R"({"context": {}})")), nlohmann::json::exception);
}

} // namespace
