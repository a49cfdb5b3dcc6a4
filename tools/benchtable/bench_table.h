#pragma once
// The figure table of scripts/bench. A benchmark states a figure by two counters: the measured
// value under any name, and its target under the same name with "_target" appended (an upper
// bound; a negative target means that none is stated). The benchmark's label, when it sets one,
// names the figure in the table.
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace benchtable {

struct Figure {
    std::string benchmark;         // "BM_TrafficCycle/500"
    std::string label;             // the benchmark's label, may be empty
    std::string counter;           // "cycle_share"
    double measured = 0.0;
    std::optional<double> target;  // none when the target is negative
};

// The figures of one Google Benchmark JSON report, in report order; aggregate and failed runs
// are left out. Throws nlohmann::json::exception for a report without its "benchmarks" list.
std::vector<Figure> figuresOf(const nlohmann::json& report);

// One row per figure: figure, counter, measured, target, and whether the figure is within it.
std::string tableText(const std::vector<Figure>& figures);

} // namespace benchtable
