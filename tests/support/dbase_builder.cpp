/*
 * Turns a DbaseTable of plain codes into the dbase.xml text, and that text into a zip archive.
 * dbaseXml walks the table section by section: type and airline codes pass through the dbase
 * encoders and registrations through gf_encryptRegcode, while publishers, fixes, airports,
 * wingspan metres and cargo marks are written as they stand. The encoders throw on codes they
 * cannot store, so a bad row ends the whole build with an exception. sample and realistic supply
 * ready tables, the second growing the first with seeded random rows.
 */
#include "tests/support/dbase_builder.h"

#include "platform/zip/zip_writer.h"
#include "refdata/scrambling.h"
#include "tests/support/dbase_encoder.h"

#include <pugixml.hpp>

#include <random>
#include <sstream>

namespace {

// The comma goes before each item but the first, so no items give "" and an empty item between two
// others leaves two commas side by side.
std::string join(const std::vector<std::string>& items)
{
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i)
            out += ',';
        out += items[i];
    }
    return out;
}

// An empty code is passed through because dbaseEncodeType throws on fewer than 2 characters; a
// table can thus hold an empty list item.
std::vector<std::string> encodeTypes(const std::vector<std::string>& types)
{
    std::vector<std::string> out;
    for (const auto& t : types)
        out.push_back(t.empty() ? t : dbaseEncodeType(t));
    return out;
}

// Empty codes bypass dbaseEncodeAirline, which accepts exactly 3 characters. Each code grows to 6,
// so {"KLM", ""} later joins to 6 characters and a trailing comma.
std::vector<std::string> encodeAirlines(const std::vector<std::string>& codes)
{
    std::vector<std::string> out;
    for (const auto& c : codes)
        out.push_back(c.empty() ? c : dbaseEncodeAirline(c));
    return out;
}

void addList(pugi::xml_document& doc, const char* section, const char* element, const char* attribute,
             const std::string& value)
{
    // pugixml nodes are handles into doc, so the chained temporaries change the document itself.
    // The attribute copies its text, so the joined string may die after the call.
    doc.append_child(section).append_child(element).append_attribute(attribute) = value.c_str();
}

} // namespace

std::string dbaseXml(const DbaseTable& t)
{
    pugi::xml_document doc;
    addList(doc, "aircrafts", "aircraft", "types", join(encodeTypes(t.aircrafts)));
    addList(doc, "high_performance", "hpf", "types", join(encodeTypes(t.highPerf)));
    addList(doc, "heavy", "hvy", "types", join(encodeTypes(t.heavy)));
    addList(doc, "large", "lar", "types", join(encodeTypes(t.large)));
    addList(doc, "buzjet", "bzj", "types", join(encodeTypes(t.buzjet)));
    addList(doc, "rotorcraft", "rot", "types", join(encodeTypes(t.rotorcraft)));
    addList(doc, "cargo_types", "cargo_type", "types", join(encodeTypes(t.cargoTypes)));
    if (!t.similarGroups.empty()) {
        auto s = doc.append_child("similar_types");
        for (const auto& g : t.similarGroups)
            s.append_child("similar").append_attribute("types") = join(encodeTypes(g)).c_str();
    }
    addList(doc, "ICAO_airlines", "ICAO", "codes", join(encodeAirlines(t.airlines)));
    addList(doc, "cargo_operators", "ICAO", "codes", join(encodeAirlines(t.cargoOperators)));
    if (!t.publishers.empty()) {
        auto s = doc.append_child("publishers");
        for (const auto& p : t.publishers)
            s.append_child("pub").append_attribute("names") = p.c_str();
    }
    if (!t.wingspans.empty()) {
        auto s = doc.append_child("wingspans");
        for (const auto& [type, meters] : t.wingspans) {
            auto w = s.append_child("wingspan");
            w.append_attribute("type") = (type.empty() ? type : dbaseEncodeType(type)).c_str();
            w.append_attribute("meters") = meters.c_str();
        }
    }
    if (!t.fixes.empty()) {
        auto s = doc.append_child("fixes");
        for (const auto& [wro, cor] : t.fixes) {
            auto f = s.append_child("fx");
            f.append_attribute("wro") = wro.c_str();
            f.append_attribute("cor") = cor.c_str();
        }
    }
    addList(doc, "simaddonsP3D", "simaddonP3D", "arpts", join(t.simaddonAirports));
    if (!t.thirdParties.empty()) {
        auto s = doc.append_child("thirdpartiesP3D");
        for (const auto& [pub, arpts] : t.thirdParties) {
            auto e = s.append_child("thirdpartieP3D");
            e.append_attribute("pub") = pub.c_str();
            e.append_attribute("arpts") = join(arpts).c_str();
        }
    }
    if (!t.records.empty()) {
        auto s = doc.append_child("dbase");
        for (const auto& r : t.records) {
            auto db = s.append_child("db");
            db.append_attribute("reg") = gf_encryptRegcode(r.reg).c_str();
            // With rawAirl the text goes in unchecked, so a row can hold an airline value the
            // encoder would refuse, such as one of 2 characters.
            const auto airl = [&](const std::string& c) {
                return (r.rawAirl || c.empty()) ? c : dbaseEncodeAirline(c);
            };
            db.append_attribute("airl") = airl(r.airl).c_str();
            db.append_attribute("type") = (r.type.empty() ? r.type : dbaseEncodeType(r.type)).c_str();
            db.append_attribute("opr") = airl(r.opr).c_str();
            if (!r.cargo.empty())
                db.append_attribute("cargo") = r.cargo.c_str();
        }
    }
    std::ostringstream out;
    // Saving puts an XML declaration in front, as doc holds none of its own; the two spaces are
    // the indent of each level.
    doc.save(out, "  ");
    return out.str();
}

bool writeDbaseZip(const std::filesystem::path& zipPath, const std::string& xml)
{
    return tvnk::zip::writeArchive(zipPath, {{"dbase.xml", xml}});
}

DbaseTable DbaseTable::sample()
{
    // The lists refer to each other: the records use only types and airlines listed here, and the
    // wingspans, similar groups and fix targets use only listed types.
    DbaseTable t;
    t.aircrafts = {"A320", "A321", "A332", "B738", "B739", "B744", "B77W", "C172", "C208", "CRJ9",
                   "E190", "EC35", "GLF5", "F16", "DH8D", "AT76", "PA28"};
    t.large = {"A320", "A321", "B738", "B739", "CRJ9", "E190", "DH8D", "AT76"};
    t.heavy = {"A332", "B744", "B77W"};
    t.buzjet = {"GLF5"};
    t.rotorcraft = {"EC35"};
    t.highPerf = {"F16"};
    t.cargoTypes = {"B744"};
    t.similarGroups = {{"B739", "A320", "B738"}, {"A332", "B77W"}, {"C172", "PA28", "C208"}};
    t.airlines = {"KLM", "DLH", "BAW", "EZY", "PVT", "GEC"};
    t.cargoOperators = {"GEC"};
    t.publishers = {"Aerosoft,aerosoft,AS", "FlyTampa,flytampa", "Aerosoft,aerosoft,AS"};
    t.wingspans = {{"A320", "35.8"}, {"B738", "35.8"}, {"B744", "64.4"}, {"C172", "11.0"}, {"GLF5", "28.5"}};
    t.fixes = {{"B737-800", "B738"}, {"A-320", "A320"}};
    t.simaddonAirports = {"EHAM", "EDDF"};
    t.thirdParties = {{"FlyTampa", {"EHAM12", "LOWW7"}}};
    t.records = {{"PH-BXA", "KLM", "B738", "KLM", "0"}, {"D-AIZA", "DLH", "A320", "", ""},
                 {"G-EUUA", "BAW", "A320", "BAW", "n"}, {"D-ALFA", "GEC", "B744", "GEC", "1"},
                 {"PH1", "PVT", "C172", "", ""},     {"N12345", "PVT", "PA28", "", ""}};
    return t;
}

DbaseTable DbaseTable::realistic(std::size_t registrations, unsigned seed)
{
    DbaseTable t = sample();
    // The raw mt19937 output is fixed by the C++ standard for a seed, unlike the standard
    // distributions, so picking by modulo gives the same table with every library. One more draw
    // anywhere changes all that follow it.
    std::mt19937 rng(seed);
    const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    const std::string digits = "0123456789";
    auto pick = [&](const std::string& from) { return from[rng() % from.size()]; };
    // Many types and airlines, as the real table has.
    for (int i = 0; i < 400; ++i) {
        std::string type = {pick(letters), pick(letters), pick(digits), pick(digits)};
        t.aircrafts.push_back(type);
        // Every third i adds a large type (134 of 400) and every seventh a wingspan of 10 to 69
        // metres (58 of 400).
        if (i % 3 == 0)
            t.large.push_back(type);
        if (i % 7 == 0)
            t.wingspans.push_back({type, std::to_string(10 + static_cast<int>(rng() % 60))});
    }
    for (int i = 0; i < 900; ++i)
        t.airlines.push_back({pick(letters), pick(letters), pick(letters)});
    const std::string prefixes[] = {"D-A", "PH-", "G-", "F-G", "EC-", "OE-", "HB-", "N"};
    t.records.reserve(registrations);
    for (std::size_t i = 0; i < registrations; ++i) {
        const std::string& p = prefixes[i % std::size(prefixes)];
        std::string reg = p;
        if (p == "N")
            reg += {pick(digits), pick(digits), pick(digits), pick(letters), pick(letters)};
        else
            reg += {pick(letters), pick(letters), pick(letters), pick(letters)};
        const std::string& airl = t.airlines[rng() % t.airlines.size()];
        // Every fifth row names its airline as operator too and every eleventh has cargo "1"; rows
        // 0 and 55 have both.
        t.records.push_back({reg, airl, t.aircrafts[rng() % t.aircrafts.size()], i % 5 ? "" : airl,
                             i % 11 ? "" : "1"});
    }
    return t;
}
