/*
 * Turns benchmark reports into a text table in two independent steps. figuresOf pairs each target
 * counter with its measured counter, and tableText sizes the columns over all rows before it pads
 * them. Neither keeps state, so figures of several reports can be joined before one table is made.
 */
#include "tools/benchtable/bench_table.h"

#include <fmt/format.h>

#include <algorithm>

namespace benchtable {

namespace {

constexpr std::string_view kTargetSuffix = "_target";

// Four significant digits: 0.0123456 becomes 0.01235 and 1234567 becomes 1.235e+06.
std::string lf_number(double v)
{
    return fmt::format("{:.4g}", v);
}

} // namespace

std::vector<Figure> figuresOf(const nlohmann::json& report)
{
    std::vector<Figure> figures;
    for (const nlohmann::json& run : report.at("benchmarks")) {
        if (run.value("run_type", "iteration") == "aggregate" || run.value("error_occurred", false))
            continue;
        // Runs keep the order of the report, but nlohmann::json iterates the keys within a run in
        // sorted order.
        for (const auto& [key, value] : run.items()) {
            // The size check also refuses a key that is just the suffix, which would leave an
            // empty counter name.
            if (key.size() <= kTargetSuffix.size() || !key.ends_with(kTargetSuffix) || !value.is_number())
                continue;
            const std::string counter = key.substr(0, key.size() - kTargetSuffix.size());
            const auto measured = run.find(counter);
            // A target without a numeric counter of its own name yields no figure.
            if (measured == run.end() || !measured->is_number())
                continue;
            Figure f;
            f.benchmark = run.value("name", "");
            f.label = run.value("label", "");
            f.counter = counter;
            f.measured = measured->get<double>();
            // A target of 0 is a real bound; a negative one leaves the field empty.
            if (value.get<double>() >= 0.0)
                f.target = value.get<double>();
            figures.push_back(std::move(f));
        }
    }
    return figures;
}

std::string tableText(const std::vector<Figure>& figures)
{
    std::vector<std::vector<std::string>> rows{{"figure", "counter", "measured", "target", "within"}};
    for (const Figure& f : figures) {
        // The bound is inclusive: a measured value equal to its target is within it.
        const std::string within = !f.target ? "-" : f.measured <= *f.target ? "yes" : "NO";
        rows.push_back({f.label.empty() ? f.benchmark : f.label + " (" + f.benchmark + ")", f.counter,
                        lf_number(f.measured), f.target ? lf_number(*f.target) : "none stated", within});
    }
    // The header fixes the number of columns, so no row may have more cells than it.
    std::vector<std::size_t> width(rows.front().size(), 0);
    for (const auto& row : rows)
        for (std::size_t c = 0; c < row.size(); ++c)
            width[c] = std::max(width[c], row[c].size());
    std::string text;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            const bool number = c == 2 || c == 3;
            text += c ? "  " : "";
            text += number ? fmt::format("{:>{}}", rows[r][c], width[c]) : fmt::format("{:<{}}", rows[r][c], width[c]);
        }
        // Removes the padding of the last column.
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
        text += '\n';
        if (r == 0) {
            // The rule spans all widths plus the two spaces between columns. With no figures that
            // is 33 + 2 * 4 = 41 dashes.
            std::size_t total = 0;
            for (std::size_t w : width)
                total += w;
            text += std::string(total + 2 * (width.size() - 1), '-') + '\n';
        }
    }
    return text;
}

} // namespace benchtable
