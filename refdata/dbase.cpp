/*
 * Fetches the reference database as XML and spreads its sections over global tables, decoding the
 * stored type, airline and registration codes on the way. The order of the sections matters: wing
 * spans and fixes are checked against the valid models, and the wing-span averages need the size
 * categories. An unreadable file or an empty required list ends the read with an exception, while
 * an unknown wing-span model, a bad fix or a malformed registration record is logged and skipped.
 * The tables are filled without a lock, so the read must be over before other threads look into
 * them.
 */
#include "refdata/dbase.h"

#include "refdata/dbase_queries.h"
#include "refdata/downloads.h"
#include "refdata/scrambling.h"

#include "foundation/errors.h"
#include "foundation/folders.h"
#include "foundation/log.h"
#include "foundation/strings.h"
#include "foundation/text_file.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

std::set<std::string> g_validModels;
std::set<std::string> g_dbHighPerfTypes;
std::set<std::string> g_dbHeavyTypes;
std::set<std::string> g_dbLargeTypes;
std::set<std::string> g_dbBuzjetTypes;
std::set<std::string> g_dbRotorcraftTypes;
std::set<std::string> g_dbCargoTypes;
std::vector<std::vector<std::string>> g_dbSimilarGroups;
std::set<std::string> g_dbIcaoAirlines;
std::set<std::string> g_dbCargoOperators;
std::vector<std::vector<std::string>> g_dbPublisherLists;
std::map<std::string, double> g_dbHalfSpans;
double g_maxHalfSpan = 0.0;
double g_avgHalfSpanByCategory[6] = {0, 0, 0, 0, 0, 0};
std::unordered_map<std::string, std::string> g_modelFixes;
std::set<std::string> g_dbSimaddonAirports;
std::vector<ThirdPartyEntry> g_dbThirdParties;
std::unordered_map<std::string, DbaseRecord> g_dbase;
bool g_dbaseRead = false;

namespace {

// One nautical mile is 1852 m, so this is 1 / 1852.
constexpr double kMetresToNm = 0.0005399568034557236;

bool lf_isTrue(const std::string& v)
{
    // Only the first character counts: "1", "true" and "Yes" are true, while "", "0" and "no" are
    // false.
    return !v.empty() && (v[0] == '1' || v[0] == 't' || v[0] == 'T' || v[0] == 'y' || v[0] == 'Y');
}

// Decodes the airline codes of a list one by one: a malformed code is skipped with
// a warning instead of ending the read.
void lf_insertAirlines(const std::set<std::string>& stored, std::set<std::string>& target, const std::string& section)
{
    for (const auto& s : stored) {
        try {
            // Only a runtime_error skips the code; an exception of another kind leaves the loop
            // and ends the read.
            target.insert(gf_decryptAirl(s));
        } catch (const std::runtime_error& e) {
            gf_logWarning(fmt::format("airline code \"{}\" in {} skipped: {}", s, section, e.what()));
        }
    }
}

void lf_readSimilarGroups(const pugi::xml_document& doc)
{
    g_dbSimilarGroups.reserve(64);
    for (const auto& similar : doc.child("similar_types").children("similar")) {
        auto group = gf_splitCommaList(gf_attributeString(similar, "types"));
        lf_decryptTypeList(group);
        // Sorted after decoding, because the order of the stored codes says nothing about that of
        // the decoded ones. The groups themselves stay in file order.
        std::sort(group.begin(), group.end());
        g_dbSimilarGroups.push_back(std::move(group));
    }
    g_dbSimilarGroups.shrink_to_fit();
}

void lf_readPublishers(const pugi::xml_document& doc, const std::string& path)
{
    try {
        g_dbPublisherLists.reserve(640);
        std::list<std::string> texts;
        for (const auto& pub : doc.child("publishers").children("pub"))
            texts.push_back(gf_attributeString(pub, "names"));
        // unique() drops only adjacent repeats, so the texts must be sorted first. Whole texts are
        // compared: "A,B" and "B,A" stay two lists.
        texts.sort();
        texts.unique();
        lf_addPublisherLists(texts);
        g_dbPublisherLists.shrink_to_fit();
    } catch (const std::exception& e) {
        throw zor::SysErrorException(299, fmt::format("exception {} in reading publishers from \"{}\"", e.what(), path));
    }
}

// Returns whether at least one row was accepted.
bool lf_readWingspans(const pugi::xml_document& doc, const std::string& path)
{
    bool accepted = false;
    try {
        for (const auto& w : doc.child("wingspans").children("wingspan")) {
            std::string type = gf_attributeString(w, "type");
            // An empty type is not decoded; it is skipped below together with the types missing
            // from g_validModels.
            if (!type.empty())
                type = gf_decryptType(type);
            if (type.empty() || !g_validModels.contains(type)) {
                gf_logWarning(fmt::format("wingspan model {} is no valid model, skipped", type));
                continue;
            }
            // Full span in metres to half span in nautical miles: 60 m gives 30 m, which is about
            // 0.0162 nm.
            const double half = gf_attributeAsDouble(w, "meters") * 0.5 * kMetresToNm;
            // The first row of a type wins. The maximum runs over every accepted row, so no stored
            // half span exceeds it.
            g_dbHalfSpans.try_emplace(type, half);
            g_maxHalfSpan = std::max(g_maxHalfSpan, half);
            accepted = true;
        }
    } catch (const std::exception& e) {
        throw zor::SysErrorException(288, fmt::format("exception {} in reading wingspans from \"{}\"", e.what(), path));
    }
    return accepted;
}

void lf_averageHalfSpans()
{
    int counts[6] = {0, 0, 0, 0, 0, 0};
    double sums[6] = {0, 0, 0, 0, 0, 0};
    for (const auto& [type, half] : g_dbHalfSpans) {
        // The category is 0 to 5 and so fits both arrays. The size category sets must be filled by
        // now, or every type would count as category 0.
        const int c = gf_acCategory(type);
        counts[c] += 1;
        sums[c] += half;
    }
    // A category without any row keeps the default instead of 0 / 0.
    for (int c = 0; c < 6; ++c)
        g_avgHalfSpanByCategory[c] = counts[c] ? sums[c] / counts[c] : kDefaultHalfSpanNm;
}

void lf_readFixes(const pugi::xml_document& doc)
{
    const auto fixes = doc.child("fixes");
    // The section is optional: a file without it adds no fixes and raises no error.
    if (!fixes)
        return;
    for (const auto& fx : fixes.children("fx")) {
        const std::string wrong = gf_attributeString(fx, "wro");
        const std::string valid = gf_attributeString(fx, "cor");
        // Only the replacement is checked, against the models read earlier. The first fix for a
        // wrong text wins; a later one is logged and dropped.
        if (!valid.empty() && g_validModels.contains(valid)) {
            if (!g_modelFixes.try_emplace(wrong, valid).second)
                gf_logLine(fmt::format("wrong part of fix: \"{}\", already exists, skipped", wrong));
        } else {
            gf_logLine(fmt::format("wrong fix {}->{}, the latter is not a valid model", wrong, valid));
        }
    }
    gf_logLine(fmt::format("   {} fixes", g_modelFixes.size()));
}

void lf_readRegistrations(const pugi::xml_document& doc)
{
    // This table starts anew on each read. The others are added to, so gf_resetDbase has to run
    // before a file is read a second time, or groups and publisher lists would double.
    g_dbase.clear();
    for (const auto& db : doc.child("dbase").children("db")) {
        const std::string storedReg = gf_attributeString(db, "reg");
        // Declared outside the try so that the warning can name the decoded registration, or the
        // stored text when decoding it failed.
        std::string reg;
        try {
            reg = gf_decryptRegcode(storedReg);
            DbaseRecord r;
            r.airl = gf_decryptAirl(gf_attributeString(db, "airl"));
            const std::string type = gf_attributeString(db, "type");
            // An empty type stays empty and is not handed to the decoder; the record is still
            // kept.
            r.type = type.empty() ? type : gf_decryptType(type);
            r.opr = gf_decryptAirl(gf_attributeString(db, "opr"));
            r.cargo = lf_isTrue(gf_attributeString(db, "cargo"));
            // The first record of a registration wins; a duplicate is logged and leaves it
            // unchanged.
            if (!g_dbase.try_emplace(reg, std::move(r)).second)
                gf_logLine(fmt::format("regcode {} already exists", reg));
        } catch (const std::exception& e) {
            // One malformed record must not cost the rest of the table.
            gf_logWarning(fmt::format("dbase record \"{}\" skipped: {}", reg.empty() ? storedReg : reg, e.what()));
        }
    }
}

} // namespace

std::vector<std::string> gf_splitCommaList(const std::string& text)
{
    return gf_splitComma(text);
}

double gf_attributeAsDouble(const pugi::xml_node& node, const std::string& name)
{
    if (!node)
        return 0.0;
    const auto attr = node.attribute(name.c_str());
    if (!attr)
        return 0.0;
    // strtod does not throw: text without a leading number gives 0, and trailing text is ignored,
    // so "35.8 m" gives 35.8.
    return std::strtod(attr.value(), nullptr);
}

void lf_readSectionList(const pugi::xml_document& doc, const std::string& section, std::set<std::string>& target,
                        const std::string& element, const std::string& attribute)
{
    // child() finds the first top-level element of that name only.
    const auto node = doc.child(section.c_str());
    // A missing section yields a null node without children, so it ends in the same error as an
    // empty one. Lists of repeated elements merge in the set, where duplicates vanish.
    for (const auto& child : node.children(element.c_str()))
        for (auto& token : gf_splitCommaList(gf_attributeString(child, attribute.c_str())))
            target.insert(std::move(token));
    // Looks at the whole target, not at what this call added, so the check speaks for the section
    // only when the target came in empty.
    if (target.empty())
        throw zor::UserErrorException(61,
                                      fmt::format("In an xml file section {} {} {} is empty ", section, element, attribute));
}

void lf_readTypeSection(const pugi::xml_document& doc, const std::string& section, std::set<std::string>& target,
                        const std::string& element)
{
    // A fresh set makes the emptiness check apply to this section alone, and keeps stored codes
    // out of the decoded table. An exception from gf_decryptType ends the read, unlike a malformed
    // airline code.
    std::set<std::string> stored;
    lf_readSectionList(doc, section, stored, element, "types");
    for (const auto& s : stored)
        target.insert(gf_decryptType(s));
}

void lf_readAirlineSection(const pugi::xml_document& doc, const std::string& section, std::set<std::string>& target)
{
    // Gathered in a set of its own for the same reason as in lf_readTypeSection; decoding then
    // goes code by code, so one bad code does not cost the section.
    std::set<std::string> stored;
    lf_readSectionList(doc, section, stored, "ICAO", "codes");
    lf_insertAirlines(stored, target, section);
}

void lf_readThirdParties(const pugi::xml_document& doc)
{
    // Optional like the fixes: there is no emptiness check, and entries are kept in file order,
    // duplicates included.
    for (const auto& e : doc.child("thirdpartiesP3D").children("thirdpartieP3D"))
        g_dbThirdParties.push_back({gf_attributeString(e, "pub"), gf_splitCommaList(gf_attributeString(e, "arpts"))});
}

void lf_decryptTypeList(std::vector<std::string>& codes)
{
    for (auto& c : codes)
        c = gf_decryptType(c);
}

void lf_addPublisherLists(const std::list<std::string>& texts)
{
    for (const auto& text : texts) {
        g_dbPublisherLists.push_back(gf_splitCommaList(text));
        g_dbPublisherLists.back().shrink_to_fit();
    }
}

void gf_readDbaseFile(const std::string& path)
{
    pugi::xml_document doc;
    const pugi::xml_parse_result loaded = doc.load_file(path.c_str());
    // Thrown before any table is touched. A failure in a later section leaves the tables read up
    // to then filled.
    if (!loaded)
        throw zor::UserErrorException(60, fmt::format("\"{}\" not read because of {}", path, loaded.description()));

    lf_readTypeSection(doc, "aircrafts", g_validModels, "aircraft");
    lf_readTypeSection(doc, "high_performance", g_dbHighPerfTypes, "hpf");
    lf_readTypeSection(doc, "heavy", g_dbHeavyTypes, "hvy");
    lf_readTypeSection(doc, "large", g_dbLargeTypes, "lar");
    lf_readTypeSection(doc, "buzjet", g_dbBuzjetTypes, "bzj");
    lf_readTypeSection(doc, "rotorcraft", g_dbRotorcraftTypes, "rot");
    lf_readTypeSection(doc, "cargo_types", g_dbCargoTypes, "cargo_type");
    lf_readSimilarGroups(doc);
    lf_readAirlineSection(doc, "ICAO_airlines", g_dbIcaoAirlines);
    lf_readAirlineSection(doc, "cargo_operators", g_dbCargoOperators);
    lf_readPublishers(doc, path);
    // Without an accepted row the averages are not computed and keep their earlier values, which
    // are zeros at start and after a reset.
    if (lf_readWingspans(doc, path))
        lf_averageHalfSpans();
    lf_readFixes(doc);
    lf_readSectionList(doc, "simaddonsP3D", g_dbSimaddonAirports, "simaddonP3D", "arpts");
    if (g_dbThirdParties.capacity() < 200)
        g_dbThirdParties.reserve(200);
    lf_readThirdParties(doc);
    lf_readRegistrations(doc);
    gf_logLine(fmt::format("{} dbase records read", g_dbase.size()));
}

bool gf_readDbase()
{
    const std::filesystem::path target = g_inputFolder / "temp2.xml";
    if (!lf_downloadDbase(target))
        throw zor::SysErrorException(23, "data base could not be read from on-line?");
    gf_readDbaseFile(target.string());
    // Reached only when the read succeeded; after an exception the file stays until the next
    // download removes it.
    if (std::filesystem::exists(target))
        std::filesystem::remove(target);
    return true;
}

void gf_resetDbase()
{
    // These tables share one type and can be cleared through one list of pointers. A new set has
    // to be added here, or its entries would survive a reset.
    for (auto* s : {&g_validModels, &g_dbHighPerfTypes, &g_dbHeavyTypes, &g_dbLargeTypes, &g_dbBuzjetTypes,
                    &g_dbRotorcraftTypes, &g_dbCargoTypes, &g_dbIcaoAirlines, &g_dbCargoOperators,
                    &g_dbSimaddonAirports})
        s->clear();
    g_dbSimilarGroups.clear();
    g_dbPublisherLists.clear();
    g_dbHalfSpans.clear();
    g_maxHalfSpan = 0.0;
    std::fill(std::begin(g_avgHalfSpanByCategory), std::end(g_avgHalfSpanByCategory), 0.0);
    g_modelFixes.clear();
    g_dbThirdParties.clear();
    g_dbase.clear();
    g_dbaseRead = false;
}
