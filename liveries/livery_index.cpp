// The catalogue, the airline and type-only maps built from it, and the queries on them.

#include "liveries/livery_index.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <unordered_set>

#include "liveries/liveries.h"
#include "liveries/livery_data.h"

std::unordered_map<std::string, std::unordered_map<std::string, std::vector<LiveryTitle>>> g_liveryCatalogue;
std::unordered_map<std::string, TypeTitleViews> g_paxLiveries;
std::unordered_map<std::string, TypeTitleViews> g_cargoLiveries;
std::array<TypeTitleViews, 2> g_modelLiveries;

namespace {

// Every catalogue title by its own text: lf_findLiveryTitle without a walk. Keys are views
// into the catalogue, so they live as long as it does.
std::unordered_set<std::string_view> g_titleIndex;

using TypeTitles = std::unordered_map<std::string, std::vector<LiveryTitle>>;

// Files the gathered titles under the type in a vector of exactly their number, so that views
// taken from the map's vector (short titles live inside the string objects) never see a
// reallocation. An existing key keeps its entry and the titles are dropped.
void lf_flushTitles(std::vector<LiveryTitle>& titles, TypeTitles& inner, const std::string& type)
{
    if (titles.empty())
        return;
    if (auto [it, inserted] = inner.try_emplace(type); inserted) {
        it->second.reserve(titles.size());
        std::move(titles.begin(), titles.end(), std::back_inserter(it->second));
    }
    titles.clear();
}

// Files the airline's types in the catalogue and their titles in the title lookup, while they
// are still in the cache; an existing airline keeps its entry and the types are dropped.
void lf_flushAirline(TypeTitles& inner, const std::string& airline)
{
    if (inner.empty())
        return;
    if (auto [it, inserted] = g_liveryCatalogue.try_emplace(airline, std::move(inner)); inserted)
        for (const auto& [type, entries] : it->second)
            for (const LiveryTitle& entry : entries)
                g_titleIndex.insert(entry.title);
    inner = {};
}

// Copies a non-empty vector of views into the map, trimmed to its length; an existing key keeps
// its entry. The working vector is emptied and keeps its room.
void lf_insertViews(TypeTitleViews& map, const std::string& key, TitleViews& views)
{
    if (views.empty())
        return;
    if (auto [it, inserted] = map.try_emplace(key); inserted)
        it->second.assign(views.begin(), views.end());
    views.clear();
}

// The first 8 bytes of a type code, most significant first and padded with zero bytes: two
// codes with different heads compare as their heads do; equal heads and equal lengths up to 8
// mean equal codes.
std::uint64_t lf_typeHead(std::string_view type)
{
    std::uint64_t head = 0;
    for (std::size_t i = 0; i < sizeof head; ++i)
        head = head << 8 | (i < type.size() ? static_cast<unsigned char>(type[i]) : 0u);
    return head;
}

} // namespace

void lf_buildLiveryCatalogue()
{
    g_titleIndex.reserve(g_titleIndex.size() + g_liveries.size());
    std::string airline;
    std::string type;
    std::vector<LiveryTitle> titles;
    titles.reserve(128);
    TypeTitles inner;
    for (const LiveryData& livery : g_liveries) {
        // A type change flushes before an airline change: when both change at one livery the
        // gathered titles still go under the old type of the old airline.
        if (livery.type != type) {
            lf_flushTitles(titles, inner, type);
            type = livery.type;
        }
        if (livery.airl != airline) {
            lf_flushTitles(titles, inner, type);
            lf_flushAirline(inner, airline);
            airline = livery.airl;
        }
        titles.push_back({std::string(livery.title), livery.cargo});
    }
    lf_flushTitles(titles, inner, type);
    lf_flushAirline(inner, airline);
}

void lf_buildAirlineLiveryMaps()
{
    TitleViews paxViews;
    TitleViews cargoViews;
    for (const auto& [airline, types] : g_liveryCatalogue) {
        TypeTitleViews pax;
        TypeTitleViews cargo;
        for (const auto& [type, entries] : types) {
            for (const LiveryTitle& entry : entries)
                (entry.cargo ? cargoViews : paxViews).push_back(entry.title);
            lf_insertViews(cargo, type, cargoViews);
            lf_insertViews(pax, type, paxViews);
        }
        if (!cargo.empty())
            g_cargoLiveries.try_emplace(airline, std::move(cargo));
        if (!pax.empty())
            g_paxLiveries.try_emplace(airline, std::move(pax));
    }
}

void lf_buildModelLiveryMaps()
{
    struct TypeTitle {
        std::uint64_t head; // lf_typeHead of the type
        std::string_view type;
        std::string_view title;
        bool cargo;
    };
    std::vector<TypeTitle> records;
    records.reserve(g_titleIndex.size());
    for (const auto& [airline, types] : g_liveryCatalogue) {
        for (const auto& [type, entries] : types) {
            const std::uint64_t head = lf_typeHead(type);
            for (const LiveryTitle& entry : entries)
                records.push_back({head, type, entry.title, entry.cargo});
        }
    }
    // Byte-wise order of the types; every type key of every airline is a text of its own, so
    // the heads spare the sort a visit to each of them.
    std::sort(records.begin(), records.end(), [](const TypeTitle& a, const TypeTitle& b) {
        if (a.head != b.head)
            return a.head < b.head;
        return (a.type.size() != b.type.size() || a.type.size() > sizeof a.head) && a.type < b.type;
    });

    std::string type;
    TitleViews pax;
    TitleViews cargo;
    pax.reserve(15000);
    cargo.reserve(15000);
    const auto flush = [&] {
        lf_insertViews(g_modelLiveries[1], type, cargo);
        lf_insertViews(g_modelLiveries[0], type, pax);
    };
    for (const TypeTitle& record : records) {
        if (record.type != type) {
            flush();
            type = record.type;
        }
        (record.cargo ? cargo : pax).push_back(record.title);
    }
    flush();
}

std::string_view lf_findLiveryTitle(std::string_view title)
{
    const auto it = g_titleIndex.find(title);
    return it == g_titleIndex.end() ? std::string_view{} : *it;
}

bool gf_typeHasLivery(const std::string& type)
{
    return g_modelLiveries[0].contains(type) || g_modelLiveries[1].contains(type);
}

bool gf_airlineHasLiveryType(const std::string& airline, const std::string& type)
{
    const auto it = g_liveryCatalogue.find(airline);
    return it != g_liveryCatalogue.end() && it->second.contains(type);
}

std::vector<std::string> gf_liveryAirlines()
{
    std::vector<std::string> airlines;
    airlines.reserve(g_liveryCatalogue.size());
    for (const auto& [airline, types] : g_liveryCatalogue)
        airlines.push_back(airline.substr(0, 3));
    return airlines;
}

std::optional<std::vector<std::string>> lf_genericAirlineTypes()
{
    const auto it = g_liveryCatalogue.find(std::string(g_genericAirline));
    if (it == g_liveryCatalogue.end())
        return std::nullopt;
    std::vector<std::string> types;
    types.reserve(it->second.size());
    for (const auto& [type, entries] : it->second)
        types.push_back(type);
    return types;
}

void gf_resetLiveryIndex()
{
    g_titleIndex.clear();
    g_modelLiveries[0].clear();
    g_modelLiveries[1].clear();
    g_paxLiveries.clear();
    g_cargoLiveries.clear();
    g_liveryCatalogue.clear();
}
