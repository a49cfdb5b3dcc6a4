/*
 * Finds substitute aircraft types for one that has no fitting livery. The build turns each
 * database group into comma-joined lines, loads these into the table of installed similar types,
 * and derives the table per airline from that one, so the order of the two steps matters. The
 * lookups shuffle the stored lists in place and hand out references to them, so even a lookup can
 * change the tables.
 */
#include "refdata/similar_types.h"

#include "refdata/dbase.h"
#include "refdata/dbase_queries.h"

#include "foundation/identity.h"
#include "foundation/log.h"
#include "foundation/random.h"
#include "foundation/strings.h"
#include "liveries/liveries.h"

#include <fmt/format.h>

#include <algorithm>

std::unordered_map<std::string, std::vector<std::string>> g_similarInstalled;
std::unordered_map<std::string, std::unordered_map<std::string, std::vector<std::string>>> g_similarByAirline;
std::vector<std::string> g_noSimilarModels;
std::vector<std::string> g_pickedSimilarModel;

// For a group A, B, C with liveries for B and C only, the lines are "A,B,C", "B,C" and "C,B": the
// leading type needs no livery itself.
std::vector<std::string> lf_similarModelLines(const std::vector<std::string>& group, const LiveryQueries& liveries)
{
    std::vector<std::string> lines;
    for (std::size_t a = 0; a < group.size(); ++a) {
        std::string line = group[a];
        for (std::size_t k = 0; k < group.size(); ++k)
            if (k != a && liveries.typeHasLivery(group[k]))
                line += "," + group[k];
        if (line.find(',') != std::string::npos)
            lines.push_back(std::move(line));
    }
    return lines;
}

void lf_addSimilarInstalled(const std::string& line)
{
    auto tokens = gf_splitComma(line);
    if (tokens.empty())
        return;
    std::string key = std::move(tokens.front());
    tokens.erase(tokens.begin());
    // The first line for a type wins. As the build passes the lines in sorted order, a type in two
    // groups keeps the list of its lower sorted line; the lists are not merged.
    g_similarInstalled.try_emplace(std::move(key), std::move(tokens));
}

void lf_addSimilarForAirline(const std::string& airline, const LiveryQueries& liveries)
{
    std::unordered_map<std::string, std::vector<std::string>> map;
    for (const auto& [type, similar] : g_similarInstalled) {
        // An airline that has a livery for the type itself needs no substitute.
        if (liveries.airlineHasLiveryType(airline, type))
            continue;
        std::vector<std::string> has;
        has.reserve(64);
        for (const auto& s : similar)
            if (liveries.airlineHasLiveryType(airline, s))
                has.push_back(s);
        has.shrink_to_fit();
        if (!has.empty())
            map.emplace(type, std::move(has));
    }
    // Neither empty lists nor empty maps are stored, so a hit in the airline lookup has at least
    // one type.
    if (!map.empty())
        g_similarByAirline.try_emplace(airline, std::move(map));
}

void gf_buildSimilarModels()
{
    lf_buildSimilarModels({gf_typeHasLivery, gf_airlineHasLiveryType, gf_liveryAirlines});
}

void lf_buildSimilarModels(const LiveryQueries& liveries)
{
    std::vector<std::string> lines;
    for (const auto& group : g_dbSimilarGroups)
        for (auto& line : lf_similarModelLines(group, liveries))
            lines.push_back(std::move(line));
    // std::unique drops only neighbouring duplicates, so the sort must come first.
    std::sort(lines.begin(), lines.end());
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    for (const auto& line : lines)
        lf_addSimilarInstalled(line);
    for (const auto& airline : liveries.liveryAirlines())
        lf_addSimilarForAirline(airline, liveries);
    gf_logLine(fmt::format("{} similar model definitions", g_similarInstalled.size()));
}

namespace {

void lf_shuffle(std::vector<std::string>& v)
{
    if (v.size() >= 2)
        std::shuffle(v.begin(), v.end(), g_randomEngine);
}

} // namespace

std::vector<std::string>& gf_similarModels(const std::string& type)
{
    if (const auto it = g_similarInstalled.find(type); it != g_similarInstalled.end()) {
        lf_shuffle(it->second);
        return it->second;
    }
    const std::vector<std::string>* list = nullptr;
    switch (gf_acCategory(type)) {
    case 0:
        list = &g_lightTypes;
        break;
    case 1:
        list = &g_bizjetTypes;
        break;
    case 5:
        list = &g_rotorcraftTypes;
        break;
    default:
        return g_noSimilarModels;
    }
    std::string pick;
    if (list->size() == 1)
        pick = list->front();
    else if (list->size() > 1)
        pick = (*list)[static_cast<std::uint32_t>(g_randomEngine()) % list->size()];
    // Empty when the category's list has no types; the size tests above also keep the modulo from
    // dividing by zero.
    if (pick.empty())
        return g_noSimilarModels;
    g_pickedSimilarModel.clear();
    g_pickedSimilarModel.push_back(std::move(pick));
    return g_pickedSimilarModel;
}

std::vector<std::string>& gf_similarModelsOfAirline(const AcIdentity& identity)
{
    const auto a = g_similarByAirline.find(identity.airline);
    if (a == g_similarByAirline.end())
        return g_noSimilarModels;
    const auto t = a->second.find(identity.type);
    if (t == a->second.end())
        return g_noSimilarModels;
    lf_shuffle(t->second);
    return t->second;
}

// A rebuild needs this first, because try_emplace leaves entries already present as they are.
void gf_resetSimilarModels()
{
    g_similarInstalled.clear();
    g_similarByAirline.clear();
    g_noSimilarModels.clear();
    g_pickedSimilarModel.clear();
}
