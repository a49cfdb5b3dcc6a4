// The matching ladder: from the exact registration down to any livery of a similar type, as deep
// as MATCHING_DEPTH allows, never a special title by a random pick.

#include "liveries/livery_matching.h"

#include <unordered_set>

#include <fmt/format.h>

#include "foundation/random.h"
#include "liveries/liveries.h"
#include "liveries/livery_log.h"
#include "parking/parking.h"
#include "refdata/dbase_queries.h"
#include "refdata/similar_types.h"
#include "traffic/acts.h"

namespace {

// Finds a livery title for one aircraft and leaves it in the record. gf_matchLiveLivery and
// gf_matchStaticLivery first try the registration, then hand over to lf_matchBelowRegistration,
// which widens the search through lf_matchAirlineModel and lf_matchModel until a try succeeds.
// Those tries draw through lf_pickLivery and report success by a non-empty liveryTitle, so the
// title has to be empty when the ladder starts; an old one would count as a match at the first
// try. Both entry points drop a title the simulator refused.
const std::string kPrivateAirline = "PVT";
const std::string kGenericAirline{g_genericAirline};

// g_specialLiveries as a set compared by content; remade when the list has grown (it is only
// ever appended to while the registration codes are processed, and emptied only by tests).
std::unordered_set<std::string_view> g_specialSet;
// Length of g_specialLiveries when the set was last built; 0 goes with the empty set.
std::size_t g_specialSetFrom = 0;

bool lf_isSpecial(std::string_view title)
{
    // Only the lengths are compared, so an entry replaced in place would go unnoticed. The set
    // holds views, so the texts behind them must outlive it.
    if (g_specialSetFrom != g_specialLiveries.size()) {
        g_specialSet = std::unordered_set<std::string_view>(g_specialLiveries.begin(), g_specialLiveries.end());
        g_specialSetFrom = g_specialLiveries.size();
    }
    return g_specialSet.contains(title);
}

// The count must not be 0, as the modulo would divide by it. A single candidate uses up no random
// number; otherwise a draw of 7 with 3 candidates gives index 1.
std::size_t lf_randomIndex(std::size_t count)
{
    return count == 1 ? 0 : static_cast<std::uint32_t>(g_randomEngine()) % count;
}

// An unknown airline or type leaves the record untouched, and find adds no empty entries to the
// shared maps.
void lf_pickFrom(AcRecord& record, const std::unordered_map<std::string, TypeTitleViews>& map,
                 const std::string& airline, const std::string& type)
{
    const auto a = map.find(airline);
    if (a == map.end())
        return;
    const auto t = a->second.find(type);
    if (t != a->second.end())
        lf_pickLivery(record, t->second);
}

// Steps 2 to 9 of the ladder; sets step on success. Parked aircraft (anyAirline) take the
// airline steps also without an airline.
void lf_matchBelowRegistration(AcRecord& record, int depth, bool anyAirline, int& step)
{
    if (depth == 1)
        return;
    const AcIdentity& id = record.identity;
    // A private aircraft tries the generic liveries before its own airline code, even at depth 2,
    // hence step 4 ahead of step 2.
    if (id.airline == kPrivateAirline && lf_matchAirlineModel(record, kGenericAirline, id.type)) {
        step = 4;
        return;
    }
    const std::string dbOperator = gf_dbaseOperator(id.registration);
    // A parked aircraft without an airline looks up the empty string first and can still match
    // through the database airline.
    const bool airlineSteps = anyAirline || !id.airline.empty();
    if (airlineSteps) {
        if (lf_matchAirlineModel(record, id.airline, id.type) ||
            (!dbOperator.empty() && lf_matchAirlineModel(record, gf_dbaseAirline(id.registration), id.type))) {
            step = 2;
            return;
        }
    }
    if (depth == 2)
        return;
    // The own airline goes through all its similar types before the database airline gets a turn;
    // within a pass the first hit wins, so the list order decides.
    if (airlineSteps) {
        for (const std::string& similar : gf_similarModelsOfAirline(id))
            if (lf_matchAirlineModel(record, id.airline, similar)) {
                step = 3;
                return;
            }
        // The airline's own similar list, freshly shuffled, with the database airline.
        if (!dbOperator.empty()) {
            const std::string dbAirline = gf_dbaseAirline(id.registration);
            for (const std::string& similar : gf_similarModelsOfAirline(id))
                if (lf_matchAirlineModel(record, dbAirline, similar)) {
                    step = 3;
                    return;
                }
        }
    }
    // At depth 4 the generic airline is open to every category; at depth 3 only to the categories
    // let through below.
    if (depth == 4 && lf_matchAirlineModel(record, kGenericAirline, id.type)) {
        step = 4;
        return;
    }
    if (record.category == 0 || record.category == 1 || record.category == 5) {
        // A private aircraft has already failed this very try at the top.
        if (id.airline != kPrivateAirline && lf_matchAirlineModel(record, kGenericAirline, id.type)) {
            step = 4;
            return;
        }
        if (lf_matchModel(record, id.type)) {
            step = 5;
            return;
        }
        for (const std::string& similar : gf_similarModels(id.type))
            if (lf_matchModel(record, similar)) {
                step = 6;
                return;
            }
    }
}

void lf_logMatch(const AcRecord& record, int step)
{
    lf_logInfo(fmt::format("          {} ={}= {}", record.identity.logText(), step, record.liveryTitle));
}

} // namespace

// Without candidates the title stays as it was. A lone special candidate is drawn each time,
// leaves the plain list empty and so ends as an empty title, which lets the ladder go on to its
// next try.
void lf_pickLivery(AcRecord& record, const TitleViews& candidates)
{
    if (candidates.empty())
        return;
    record.liveryTitle = candidates[lf_randomIndex(candidates.size())];
    for (int repeat = 0; repeat < 5; ++repeat) {
        if (g_specialLiveries.empty() || !lf_isSpecial(record.liveryTitle))
            return;
        record.liveryTitle = candidates[lf_randomIndex(candidates.size())];
    }
    // Five draws were special; the last re-draw is not looked at.
    TitleViews plain;
    // Filtering the whole list guarantees a plain title whenever one exists, however unlucky the
    // draws were.
    for (const std::string_view title : candidates)
        if (!lf_isSpecial(title))
            plain.push_back(title);
    record.liveryTitle = plain.empty() ? std::string_view{} : plain[lf_randomIndex(plain.size())];
}

bool lf_matchRegcode(AcRecord& record)
{
    const std::string& registration = record.identity.registration;
    if (registration.empty())
        return false;
    // The first variant found wins, so the order of gf_regcodeVariants is the order of preference.
    for (const std::string& variant : gf_regcodeVariants(registration))
        if (const auto it = g_regcodeMap.find(variant); it != g_regcodeMap.end()) {
            record.liveryTitle = it->second;
            return true;
        }
    return false;
}

bool lf_matchAirlineModel(AcRecord& record, const std::string& airline, const std::string& type)
{
    lf_pickFrom(record, record.cargo ? g_cargoLiveries : g_paxLiveries, airline, type);
    // The fallback also applies when cargo liveries exist but are all special, since lf_pickLivery
    // then leaves the title empty.
    if (record.cargo && record.liveryTitle.empty())
        lf_pickFrom(record, g_paxLiveries, airline, type);
    return !record.liveryTitle.empty();
}

bool lf_matchModel(AcRecord& record, const std::string& type)
{
    const TypeTitleViews& map = g_modelLiveries[record.cargo ? 1 : 0];
    if (const auto it = map.find(type); it != map.end())
        lf_pickLivery(record, it->second);
    return !record.liveryTitle.empty();
}

void gf_matchLiveLivery(AcRecord& record)
{
    int step = 0;
    if (lf_matchRegcode(record))
        step = 1;
    else
        lf_matchBelowRegistration(record, MATCHING_DEPTH.value(), false, step);
    if (record.liveryTitle.empty())
        return;
    // A title the simulator refused drops the whole match.
    if (gf_isNotCreatedLivery(record.liveryTitle)) {
        record.liveryTitle = {};
        return;
    }
    // A title found by the ladder comes with a step from 1 to 6, so step 3 raises element 2.
    ++g_matchStepCounts[step - 1];
    lf_logMatch(record, step);
    record.reversers = record.liveryTitle.find("FSLTL_") != std::string_view::npos;
}

bool gf_matchStaticLivery(AcRecord& record, const Parkpos& stand)
{
    // An aircraft that already has a title keeps it, with no new draw and no look at the refused
    // titles.
    if (!record.liveryTitle.empty()) {
        lf_logInfo(fmt::format("          {} =s= {}", record.identity.logText(), record.liveryTitle));
        return true;
    }
    int step = 0;
    if (lf_matchRegcode(record))
        step = 1;
    else {
        // The stand, not the record's earlier flag, decides between cargo and passenger liveries,
        // and the record keeps the new value.
        record.cargo = stand.cargo;
        lf_matchBelowRegistration(record, MATCHING_DEPTH.value(), true, step);
    }
    if (!record.liveryTitle.empty() && gf_isNotCreatedLivery(record.liveryTitle)) {
        record.liveryTitle = {};
        return false;
    }
    // Parked aircraft are logged with their step but not counted in g_matchStepCounts.
    if (!record.liveryTitle.empty()) {
        lf_logMatch(record, step);
        return true;
    }
    lf_logInfo(fmt::format("{:8}: {} no livery match ...", stand.id, record.identity.idText()));
    return false;
}

void lf_resetSpecialLookup()
{
    g_specialSet.clear();
    // The length must go back together with the set: otherwise a new list of the old length would
    // pass for already loaded.
    g_specialSetFrom = 0;
}
