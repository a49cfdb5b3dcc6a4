/*
 * Answers questions about aircraft types, airlines and registrations from the tables the database
 * read has filled, without changing them. The airline, type and operator queries share one record
 * lookup, which tries several written forms of a registration. On empty tables nothing is found,
 * and a type gets category 0.
 */
#include "refdata/dbase_queries.h"

int gf_acCategory(const std::string& type)
{
    // The order decides for a type found in several sets: one that is both large and heavy gives
    // 2. An unknown type gives 0, so the result can always index the six-element averages.
    if (g_dbLargeTypes.contains(type))
        return 2;
    if (g_dbHeavyTypes.contains(type))
        return 3;
    if (g_dbBuzjetTypes.contains(type))
        return 1;
    if (g_dbRotorcraftTypes.contains(type))
        return 5;
    if (g_dbHighPerfTypes.contains(type))
        return 4;
    return 0;
}

bool gf_isValidModel(const std::string& type)
{
    return !type.empty() && g_validModels.contains(type);
}

bool gf_isIcaoAirline(const std::string& code)
{
    return !code.empty() && g_dbIcaoAirlines.contains(code);
}

double gf_halfSpan(const std::string& type)
{
    if (const auto it = g_dbHalfSpans.find(type); it != g_dbHalfSpans.end())
        return it->second;
    return g_avgHalfSpanByCategory[gf_acCategory(type)];
}

std::vector<std::string> gf_regcodeVariants(const std::string& r)
{
    std::vector<std::string> out;
    out.reserve(3);
    // "DABCD" gives "DA-BCD", "D-ABCD" and "DABCD", in this order; "N123AB", a text with a hyphen
    // or one under five characters gives just itself.
    if (r.size() >= 5 && r[0] != 'N' && r.find('-') == std::string::npos) {
        out.push_back(r.substr(0, 2) + "-" + r.substr(2));
        out.push_back(r.substr(0, 1) + "-" + r.substr(1));
    }
    out.push_back(r);
    return out;
}

bool gf_dbaseLookup(std::optional<DbaseRecord>& record, const std::string& registration)
{
    const auto it = g_dbase.find(registration);
    if (it == g_dbase.end())
        return false;
    record = it->second;
    return true;
}

std::optional<DbaseRecord> gf_dbaseRecord(const std::string& registration)
{
    std::optional<DbaseRecord> record;
    if (registration.empty())
        return record;
    // The first form found wins, so the order of the variants is a priority. A miss leaves the
    // record unset, hence nullopt when no form matches.
    for (const auto& v : gf_regcodeVariants(registration))
        if (gf_dbaseLookup(record, v))
            break;
    return record;
}

std::string gf_dbaseAirline(const std::string& registration)
{
    const auto r = gf_dbaseRecord(registration);
    // An unknown registration and a record with an empty airline both give "".
    return r ? r->airl : std::string();
}

std::string gf_dbaseType(const std::string& registration)
{
    const auto r = gf_dbaseRecord(registration);
    return r ? r->type : std::string();
}

std::string gf_dbaseOperator(const std::string& registration)
{
    const auto r = gf_dbaseRecord(registration);
    return r ? r->opr : std::string();
}

std::string gf_findPrivateRegcode(const std::string& text)
{
    // The registration may stand anywhere in the text, also inside a longer word. The length test
    // against the text merely spares a search that cannot succeed.
    for (const auto& [reg, record] : g_dbase)
        if (record.airl == "PVT" && reg.size() <= 4 && reg.size() <= text.size() &&
            text.find(reg) != std::string::npos)
            return reg;
    return {};
}
