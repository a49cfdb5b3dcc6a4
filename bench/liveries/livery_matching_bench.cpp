// Livery matching inside the 10-ms main-loop cycle: a batch of 500 new aircraft of a realistic
// mix, and one worst-case match, each printed as its share of one cycle ("cycle_share").
#include "liveries/liveries.h"
#include "liveries/livery_index.h"
#include "liveries/livery_matching.h"

#include "foundation/random.h"
#include "foundation/settings_catalogue.h"
#include "refdata/dbase.h"
#include "refdata/similar_types.h"
#include "tests/support/livery_catalogue_builder.h"
#include "traffic/acts.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <chrono>
#include <random>

namespace {

using tvnk_test::LiveryRow;

using Clock = std::chrono::steady_clock;
constexpr double kCycleSeconds = 0.010;

// Share of one main-loop cycle taken by one iteration.
double cycleShare(Clock::duration total, benchmark::IterationCount iterations)
{
    return std::chrono::duration<double>(total).count() / static_cast<double>(iterations) / kCycleSeconds;
}

AcRecord record(std::string airline, std::string type, std::string registration, int category, bool cargo)
{
    AcRecord r;
    r.identity.airline = std::move(airline);
    r.identity.type = std::move(type);
    r.identity.registration = std::move(registration);
    r.identity.callsign = "BNC123";
    r.category = category;
    r.cargo = cargo;
    return r;
}

// 20 000 liveries over 400 airlines and 60 large and 20 light types; 4 096 special and 19
// refused titles; similar-type groups of four; a regcode for every 50th livery.
struct Mix {
    std::vector<AcRecord> aircraft;
};

Mix buildMix()
{
    tvnk_test::resetLiveryIndexAndMatching();
    gf_resetDbase();
    std::mt19937 rng(11);
    std::vector<std::string> large, light, airlines;
    for (int i = 0; i < 60; ++i)
        large.push_back(fmt::format("L{:03}", i));
    for (int i = 0; i < 20; ++i)
        light.push_back(fmt::format("S{:03}", i));
    for (int i = 0; i < 400; ++i)
        airlines.push_back(fmt::format("{}{}{}", char('A' + i / 26 % 26), char('A' + i % 26), char('A' + i / 7 % 26)));
    g_dbLargeTypes = std::set<std::string>(large.begin(), large.end());
    for (std::size_t g = 0; g + 4 <= large.size(); g += 4)
        g_dbSimilarGroups.push_back({large[g], large[g + 1], large[g + 2], large[g + 3]});
    for (std::size_t g = 0; g + 4 <= light.size(); g += 4)
        g_dbSimilarGroups.push_back({light[g], light[g + 1], light[g + 2], light[g + 3]});

    // Each airline has liveries of 12 large types: 3 of each similar group it flies, so the
    // fourth type of each group is a similar-type fallback.
    std::vector<LiveryRow> rows;
    std::vector<std::pair<std::string, std::string>> regcodes;
    for (std::size_t a = 0; a < airlines.size() && rows.size() < 19000; ++a)
        for (int g = 0; g < 4; ++g) {
            const std::size_t group = (a + static_cast<std::size_t>(g) * 3) % 15;
            for (int t = 0; t < 3; ++t)
                for (int k = 0; k < 4; ++k) {
                    const std::string title = fmt::format("{} {} livery {}", airlines[a], large[group * 4 + t], k);
                    rows.push_back({airlines[a], large[group * 4 + t], title, "", k == 3});
                    if (rows.size() % 50 == 0)
                        regcodes.push_back({fmt::format("R{:05}", rows.size()), title});
                }
        }
    // Light aircraft: private and generic liveries of the first three types of each group.
    while (rows.size() < 20000) {
        const std::size_t i = rows.size();
        const std::string& type = light[(i % 5) * 4 + i % 3];
        rows.push_back({i % 2 ? "PVT" : "ZZZ", type, fmt::format("light {} {}", type, i)});
    }
    tvnk_test::buildLiveryCatalogue(rows);
    for (const auto& [reg, title] : regcodes)
        g_regcodeMap[reg] = lf_findLiveryTitle(title);
    for (std::size_t i = 0; i < rows.size() && g_specialLiveries.size() < 4096; i += 4)
        g_specialLiveries.push_back(lf_findLiveryTitle(rows[i].title));
    gf_buildSimilarModels();
    // The categories that fill type lists; those without a box never save a setting.
    lf_countCategoryLiveries(0);
    lf_countCategoryLiveries(1);
    for (int i = 0; i < 19; ++i) {
        AcRecord refused = record("", "", "", 2, false);
        refused.liveryTitle = lf_findLiveryTitle(rows[1 + i * 997].title);
        gf_noteLiveryNotCreated(refused);
    }

    Mix mix;
    for (int i = 0; i < 500; ++i) {
        const std::string& airline = airlines[rng() % 300];
        const std::size_t group = (rng() % airlines.size() + 0) % 15;
        switch (i % 5) {
        case 0:  // a registration of the regcode map
            mix.aircraft.push_back(record(airline, large[0], regcodes[rng() % regcodes.size()].first, 2, false));
            break;
        case 1:  // airline and type
        case 2: {
            const auto& types = g_paxLiveries.at(airline);
            auto it = types.begin();
            std::advance(it, static_cast<long>(rng() % types.size()));
            mix.aircraft.push_back(record(airline, it->first, "", 2, i % 10 == 2));
            break;
        }
        case 3:  // a similar type of the airline, or nothing at all for a type it does not fly
            mix.aircraft.push_back(record(airline, large[group * 4 + 3], "", 2, false));
            break;
        default:  // light aircraft: generic, type only or a similar type only
            mix.aircraft.push_back(record("XYZ", light[rng() % light.size()], "", 0, false));
            break;
        }
    }
    return mix;
}

void BM_MatchBatch(benchmark::State& state)
{
    const Mix mix = buildMix();
    MATCHING_DEPTH.setValue(4);
    gf_seedRandom(3);
    std::vector<AcRecord> batch = mix.aircraft;
    std::int64_t matched = 0;
    const auto start = Clock::now();
    for (auto _ : state) {
        for (AcRecord& r : batch) {
            r.liveryTitle = {};
            gf_matchLiveLivery(r);
            matched += !r.liveryTitle.empty();
        }
        benchmark::ClobberMemory();
    }
    state.counters["cycle_share"] = cycleShare(Clock::now() - start, state.iterations());
    state.counters["cycle_share_target"] = 0.10;
    state.counters["matched_of_500"] = static_cast<double>(matched) / static_cast<double>(state.iterations());
    tvnk_test::resetLiveryIndexAndMatching();
    gf_resetDbase();
}
BENCHMARK(BM_MatchBatch)->Unit(benchmark::kMicrosecond);

// One type of 15 000 candidates of which all but one are special: six draws, then the walk
// that gathers the one plain title.
void BM_MatchWorstCase(benchmark::State& state)
{
    tvnk_test::resetLiveryIndexAndMatching();
    gf_resetDbase();
    std::vector<LiveryRow> rows;
    for (int i = 0; i < 15000; ++i)
        rows.push_back({"WST", "W738", fmt::format("worst case livery number {:05}", i)});
    tvnk_test::buildLiveryCatalogue(rows);
    for (int i = 1; i < 15000; ++i)
        g_specialLiveries.push_back(lf_findLiveryTitle(rows[static_cast<std::size_t>(i)].title));
    MATCHING_DEPTH.setValue(4);
    gf_seedRandom(5);
    AcRecord r = record("WST", "W738", "", 2, false);
    const auto start = Clock::now();
    for (auto _ : state) {
        r.liveryTitle = {};
        gf_matchLiveLivery(r);
        benchmark::DoNotOptimize(r.liveryTitle);
    }
    if (r.liveryTitle != rows[0].title)
        state.SkipWithError("the plain title was not chosen");
    state.counters["cycle_share"] = cycleShare(Clock::now() - start, state.iterations());
    state.counters["cycle_share_target"] = 0.10;
    tvnk_test::resetLiveryIndexAndMatching();
}
BENCHMARK(BM_MatchWorstCase)->Unit(benchmark::kMicrosecond);

} // namespace
