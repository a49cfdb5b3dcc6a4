// Titles the simulator refused to create, user error 81 when there are too many, and the
// matching's Log.txt writers (the daily summary and the unmatched codes).

#include <unordered_set>

#include <fmt/format.h>

#include "foundation/errors.h"
#include "foundation/strings.h"
#include "liveries/liveries.h"
#include "liveries/livery_log.h"
#include "liveries/livery_matching.h"
#include "shell/ui_status_lines.h"
#include "traffic/acts.h"
#include "traffic/traffic.h"

// Keeps the record of refused creations and writes the matching's reports. gf_noteLiveryNotCreated
// feeds three stores together: the vector counts towards the limit, the set answers
// gf_isNotCreatedLivery for the matching, and the list supplies the summary.
// gf_resetLiveryMatching has to empty all of them at once, or they would contradict each other.
std::vector<std::string_view> g_notCreatedLiveries;
std::list<std::string> g_notCreatedReport;
std::array<std::int32_t, 6> g_matchStepCounts{};

namespace {

constexpr std::size_t kMaxNotCreated = 20;
constexpr std::string_view kSimName = "P3D";

// g_notCreatedLiveries by content: a second processing can hold two copies of one title.
std::unordered_set<std::string_view> g_notCreatedSet;

} // namespace

bool gf_isNotCreatedLivery(std::string_view title)
{
    return g_notCreatedSet.contains(title);
}

void gf_noteLiveryNotCreated(const AcRecord& record)
{
    gf_setStatus(fmt::format("{} \"{}\" could not be created by your Sim!", record.identity.callsign,
                             record.liveryTitle),
                 true);
    g_notCreatedLiveries.push_back(record.liveryTitle);
    g_notCreatedSet.insert(record.liveryTitle);
    g_notCreatedReport.push_front(record.identity.type + " " + record.identity.airline);
    // Repeats of one title count too, as the vector and not the set is measured. The 20th refusal
    // is stored and logged before the exception leaves, and any later one throws again.
    if (g_notCreatedLiveries.size() >= kMaxNotCreated) {
        const std::string text =
            fmt::format("there are too many liveries that could not be created by {}!", kSimName);
        gf_logLine(fmt::format("\n{}Error 81, {}\n", "===> ", text));
        throw zor::UserErrorException(81, text + ", see Log.txt");
    }
}

std::vector<std::string> lf_notCreatedReport()
{
    // unique drops only neighbours that are equal, so the sort must come first: "T2 B", "T1 A",
    // "T2 B" becomes two lines. The newest-first order is lost for good.
    g_notCreatedReport.sort();
    g_notCreatedReport.unique();
    std::vector<std::string> lines;
    lines.reserve(g_notCreatedReport.size());
    for (const std::string& line : g_notCreatedReport)
        lines.push_back("  " + line);
    return lines;
}

void gf_logUnmatchedCodes()
{
    // With no codes even the heading is left out.
    if (g_noMatchCodes.empty() || !LOG.value())
        return;
    gf_logLine("\nNo match found for: ");
    for (const std::string& code : g_noMatchCodes)
        gf_logLine(code);
    gf_logLine("");
}

void gf_logLiveryMatchSummary()
{
    gf_logLine(gf_starBanner(64, 0, true, false, "live traffic livery matching summary"));
    gf_logLine("Matches at step: ");
    // Steps count from 1, the array from 0; steps without a match are printed as 0.
    for (std::size_t step = 1; step <= g_matchStepCounts.size(); ++step)
        gf_logLine(fmt::format("  {}: {}", step, g_matchStepCounts[step - 1]));
    const std::vector<std::string> report = lf_notCreatedReport();
    if (!report.empty()) {
        gf_logLine(fmt::format("\nCould not be created by {}:", kSimName));
        for (const std::string& line : report)
            gf_logLine(line);
    }
    gf_logLine(gf_starBanner(64, 36, false, true, ""));
}

void gf_resetLiveryMatching()
{
    g_notCreatedLiveries.clear();
    g_notCreatedSet.clear();
    g_notCreatedReport.clear();
    g_matchStepCounts = {};
    // The special-title lookup is private to the matching code, so it is reset through this call.
    lf_resetSpecialLookup();
}
