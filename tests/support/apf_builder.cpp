/*
 * Builds airport stand files for tests in two stages: presets and stand factories fill an ApfSpec,
 * then lf_document turns it into a pugixml tree that is saved as text. apfText is the common path,
 * used for writing a file and for the two cut bodies, which slice its result. ApfLayout is
 * separate: it takes finished text, works out the folder for that kind of file below the work or
 * server root, and writes it there. An unset Attr travels through all this as a missing attribute,
 * so a test controls presence as well as value.
 */
#include "tests/support/apf_builder.h"

#include <sstream>

#include <fmt/format.h>
#include <pugixml.hpp>

#include "tests/support/foundation_tempdir.h"

namespace fs = std::filesystem;

namespace tvnk_test {

namespace {

// Unset and empty differ here: an unset value writes nothing, while an empty string writes an
// attribute with empty text.
void lf_set(pugi::xml_node& node, const char* name, const Attr& value)
{
    if (value)
        node.append_attribute(name).set_value(value->c_str());
}

// Appends the elements straight to the document node, which is why the text has no common root. A
// cleared flag drops its element entirely; a set flag with an empty list still writes the element,
// without children.
pugi::xml_document lf_document(const ApfSpec& spec)
{
    pugi::xml_document doc;
    if (spec.meta) {
        pugi::xml_node meta = doc.append_child("meta");
        auto item = [&](bool on, const char* name, const char* value) {
            if (!on)
                return;
            pugi::xml_node info = meta.append_child("info");
            info.append_attribute("name").set_value(name);
            info.append_attribute("value").set_value(value);
        };
        item(spec.meta->author, "author", "TVNK_P3D");
        item(spec.meta->version, "version", "10.9.3");
        item(spec.meta->date, "date", "Apr 24, 2025");
        item(spec.meta->copyright, "copyright", "test fixture");
    }
    if (spec.hasParameters) {
        pugi::xml_node parameters = doc.append_child("parameters");
        for (const auto& [name, value] : spec.params) {
            pugi::xml_node p = parameters.append_child("parameter");
            p.append_attribute("name").set_value(name.c_str());
            p.append_attribute("value").set_value(value.c_str());
        }
    }
    if (spec.hasParkpositions) {
        pugi::xml_node parkpositions = doc.append_child("parkpositions");
        for (const ApfStand& s : spec.stands) {
            pugi::xml_node p = parkpositions.append_child("parkpos");
            // Attributes appear in the order of these calls, which differs from the member order
            // in ApfStand: radius_change, for one, is written before radius.
            lf_set(p, "id", s.id);
            lf_set(p, "latitude", s.latitude);
            lf_set(p, "longitude", s.longitude);
            lf_set(p, "heading", s.heading);
            lf_set(p, "radius_change", s.radius_change);
            lf_set(p, "radius", s.radius);
            lf_set(p, "heli", s.heli);
            lf_set(p, "cargo_change", s.cargo_change);
            lf_set(p, "cargo", s.cargo);
            lf_set(p, "ramp", s.ramp);
            lf_set(p, "manual", s.manual);
            for (const ApfOpt& o : s.opts) {
                pugi::xml_node opt = p.append_child("opt");
                lf_set(opt, "reg", o.reg);
                lf_set(opt, "airl", o.airl);
                lf_set(opt, "type", o.type);
                lf_set(opt, "soft", o.soft);
                lf_set(opt, "day", o.day);
                lf_set(opt, "hh", o.hh);
                lf_set(opt, "cs", o.cs);
            }
        }
    }
    return doc;
}

std::string lf_text(const pugi::xml_document& doc)
{
    // With its default arguments save puts an XML declaration in front and indents with tabs.
    std::ostringstream out;
    doc.save(out);
    return out.str();
}

std::string lf_fixed(double v, int decimals)
{
    // The inner braces take the precision from the second argument: 50.0 with 6 decimals gives
    // "50.000000".
    return fmt::format("{:.{}f}", v, decimals);
}

// The three rows that open the parameter list in stockApf and publisherApf; both append theirs
// behind them, so the row order in the file is stable.
std::vector<std::pair<std::string, std::string>> lf_head(const std::string& name, const std::string& publisher,
                                                         int altitude)
{
    return {{"airport_name", name}, {"publisher", publisher}, {"altitude", std::to_string(altitude)}};
}

} // namespace

// The cargo and ramp flags are written as "true" or "false", so false is explicit and not a
// missing attribute. heli, manual, radius_change and cargo_change stay unset, and there are no
// options.
ApfStand ApfStand::full(const std::string& id, double lat, double lon, double headingDeg, double radiusMetres,
                        bool cargo, bool ramp)
{
    ApfStand s;
    s.id = id;
    s.latitude = lf_fixed(lat, 6);
    s.longitude = lf_fixed(lon, 6);
    s.heading = lf_fixed(headingDeg, 1);
    s.radius = lf_fixed(radiusMetres, 1);
    s.cargo = cargo ? "true" : "false";
    s.ramp = ramp ? "true" : "false";
    return s;
}

ApfStand ApfStand::helipad(const std::string& id, double lat, double lon, double radiusMetres)
{
    ApfStand s = full(id, lat, lon, 0, radiusMetres);
    // full has set cargo to "false"; a helipad carries no cargo attribute at all. Its ramp="false"
    // and heading="0.0" remain.
    s.cargo.reset();
    s.heli = "true";
    return s;
}

ApfStand ApfStand::idOnly(const std::string& id)
{
    ApfStand s;
    s.id = id;
    return s;
}

ApfOpt apfOpt(const std::string& airline, const std::string& type, int day, const std::string& hh,
              const std::string& reg, const std::string& cs)
{
    ApfOpt o;
    // reg is set even when empty and then appears as reg="", whereas an empty cs is left out. soft
    // stays unset.
    o.reg = reg;
    o.airl = airline;
    o.type = type;
    o.day = std::to_string(day);
    o.hh = hh;
    if (!cs.empty())
        o.cs = cs;
    return o;
}

std::string apfText(const ApfSpec& spec)
{
    return lf_text(lf_document(spec));
}

void writeApfFile(const fs::path& file, const ApfSpec& spec)
{
    // A bare file name has no parent, so there is no folder to create.
    if (file.has_parent_path())
        fs::create_directories(file.parent_path());
    writeBytes(file, apfText(spec));
}

std::string apfCutInsideElement(const ApfSpec& spec)
{
    const std::string text = apfText(spec);
    // The blank in the search text keeps it from matching the parkpositions tag. For a last stand
    // starting with its id, 12 characters keep the tag up to id= and cut before the opening quote.
    // Without a match the text is halved instead.
    const std::size_t last = text.rfind("<parkpos ");
    return text.substr(0, last == std::string::npos ? text.size() / 2 : last + 12);
}

std::string apfCutAfterParameters(const ApfSpec& spec)
{
    const std::string text = apfText(spec);
    const std::string end = "</parameters>";
    // The spec needs hasParameters and at least one row, because pugixml writes an empty element
    // as a self-closing tag, which lacks the end tag searched for. The result keeps the
    // declaration, meta and the whole parameters element.
    return text.substr(0, text.find(end) + end.size()) + "\n";
}

// A negative qfReal, qfSoft or week leaves its row out; 0 is a real value and is written.
ApfSpec stockApf(const std::string& name, int altitude, std::vector<ApfStand> stands, int qfReal, int qfSoft,
                 int week)
{
    ApfSpec spec;
    spec.params = lf_head(name, "stock", altitude);
    // The count has to be read before stands is moved into the spec below.
    spec.params.emplace_back("num_parkpos", std::to_string(stands.size()));
    if (qfReal >= 0)
        spec.params.emplace_back("Qf_real", std::to_string(qfReal));
    if (qfSoft >= 0)
        spec.params.emplace_back("Qf_soft", std::to_string(qfSoft));
    if (week >= 0)
        spec.params.emplace_back("WEEK", std::to_string(week));
    spec.params.emplace_back("RT_traffic_week", "3");
    spec.stands = std::move(stands);
    return spec;
}

ApfSpec simaddonApf(const std::string& name, int altitude, std::vector<ApfStand> stands)
{
    return publisherApf(name, "simaddon", altitude, std::move(stands));
}

ApfSpec publisherApf(const std::string& name, const std::string& publisher, int altitude,
                     std::vector<ApfStand> stands)
{
    ApfSpec spec;
    spec.params = lf_head(name, publisher, altitude);
    spec.params.emplace_back("num_parkpos", std::to_string(stands.size()));
    spec.stands = std::move(stands);
    return spec;
}

ApfSpec generatedApf(const std::string& name, const std::string& publisher, int altitude,
                     std::vector<ApfStand> stands)
{
    ApfSpec spec = publisherApf(name, publisher, altitude, std::move(stands));
    // Only the publisher "unknown" gets the BGLpath row, placed last; for other publishers the
    // result equals publisherApf.
    if (publisher == "unknown")
        spec.params.emplace_back("BGLpath", "scenery/AP_TEST.bgl");
    return spec;
}

ApfSpec learnedApf(const std::string& name, std::vector<std::pair<std::string, std::string>> params,
                   std::vector<ApfStand> stands)
{
    ApfSpec spec;
    // There is no altitude row unless the caller passes one. The extra rows follow these three and
    // are not merged with them, so passing a name again gives two rows of that name.
    spec.params = {{"airport_name", name}, {"publisher", "stock"}, {"num_parkpos", std::to_string(stands.size())}};
    for (auto& p : params)
        spec.params.push_back(std::move(p));
    spec.stands = std::move(stands);
    return spec;
}

ApfSpec handmadeApf(const std::string& name, const std::string& handmadeValue, int altitude,
                    std::vector<ApfStand> stands)
{
    ApfSpec spec;
    // The publisher stays "stock", so the handmade row is what sets this file apart. Its value is
    // free text, which lets a test try different spellings.
    spec.params = {{"airport_name", name}, {"publisher", "stock"}, {"handmade", handmadeValue},
                   {"altitude", std::to_string(altitude)}, {"num_parkpos", std::to_string(stands.size())},
                   {"Qf_real", "50"}, {"Qf_soft", "20"}};
    spec.stands = std::move(stands);
    return spec;
}

std::vector<ApfStand> syntheticStands(int n, int k)
{
    static const char* const airlines[] = {"DLH", "BAW", "AFR", "KLM", "UAE", "PVT"};
    static const char* const types[] = {"A320", "B738", "A388", "E190", "B77W", "C172"};
    // Metres per degree of latitude. The factor 0.6427876 below is the cosine of 50 degrees, by
    // which a degree of longitude is shorter at that latitude.
    constexpr double metresPerDegLat = 111194.9;
    std::vector<ApfStand> stands;
    stands.reserve(n);
    for (int i = 0; i < n; ++i) {
        // Forty stands fill a row and rows lie 60 m apart: i = 41 is row 1, column 1, so 60 m
        // north and 30 m east of stand 0.
        const int row = i / 40, col = i % 40;
        const double lat = 50.0 + row * 60.0 / metresPerDegLat;
        const double lon = 8.0 + col * 30.0 / (metresPerDegLat * 0.6427876);
        ApfStand s;
        // Tested first, so a helipad index (24, 49, 74) gets no ramp or cargo form even where
        // those rules would match too.
        if (i % 25 == 24) {
            s = ApfStand::helipad(fmt::format("helipad{}", i), lat, lon);
        } else {
            // Ramp wins over cargo for the prefix, but the flags are independent: i = 69 gives
            // "r69" with both cargo and ramp true. The index within the id keeps ids unique.
            const std::string prefix = i % 10 == 9 ? "r" : (i % 7 == 6 ? "c" : "g");
            s = ApfStand::full(fmt::format("{}{}", prefix, i), lat, lon, (i * 37) % 360, 20, i % 7 == 6, i % 10 == 9);
        }
        for (int j = 0; j < k; ++j) {
            // One index picks both airline and type, so the pairs are fixed: DLH comes with A320,
            // BAW with B738.
            const int a = (i + j) % 6;
            // Two half-hour slots from 0 to 47, written with the smaller first: i = 20, j = 0
            // gives 12 and 4, hence "4,12". They can coincide, as in "0,0" for i = 0, j = 0.
            const int slot1 = (i * 3 + j) % 48, slot2 = (i * 5 + j * 7) % 48;
            s.opts.push_back(apfOpt(airlines[a], types[a], 1 + (i + j) % 7,
                                    fmt::format("{},{}", std::min(slot1, slot2), std::max(slot1, slot2)), "",
                                    fmt::format("{}{}", airlines[a], 100 + j)));
        }
        stands.push_back(std::move(s));
    }
    return stands;
}

fs::path ApfLayout::put(const fs::path& file, const std::string& text) const
{
    // Folders are made on demand, so a test needs no set-up before placing a file. The path comes
    // back for the test to use.
    fs::create_directories(file.parent_path());
    writeBytes(file, text);
    return file;
}

fs::path ApfLayout::stock(const std::string& icao, const std::string& text) const
{
    return put(m_server / "P3D" / "archive" / "stock" / (icao + ".xml"), text);
}

fs::path ApfLayout::simaddon(const std::string& icao, const std::string& text) const
{
    return put(m_server / "P3D" / "archive" / "simaddon" / (icao + ".xml"), text);
}

fs::path ApfLayout::thirdparty(const std::string& publisher, const std::string& icao, const std::string& text) const
{
    return put(m_server / "P3D" / "archive" / "thirdparty" / publisher / (icao + ".xml"), text);
}

fs::path ApfLayout::myThirdpartyXml(const std::string& icao, const std::string& text) const
{
    return put(m_work / "airports" / "my_thirdparty" / (icao + ".xml"), text);
}

fs::path ApfLayout::myOrbxXml(const std::string& icao, const std::string& text) const
{
    return put(m_work / "airports" / "my_ORBX" / (icao + ".xml"), text);
}

fs::path ApfLayout::myThirdpartyLink(const std::string& icao, const std::string& firstLine,
                                     const std::string& lineEnd) const
{
    // The file holds just this line; an empty lineEnd gives one without a line break.
    return put(m_work / "airports" / "my_thirdparty" / (icao + ".txt"), firstLine + lineEnd);
}

fs::path ApfLayout::myOrbxLink(const std::string& icao, const std::string& firstLine, const std::string& lineEnd) const
{
    return put(m_work / "airports" / "my_ORBX" / (icao + ".txt"), firstLine + lineEnd);
}

fs::path ApfLayout::learned(const fs::path& relative, const std::string& text) const
{
    // relative may name subfolders, which put creates. It must not be absolute, since the path
    // operator would then discard the base.
    return put(m_work / "airports" / "learned" / relative, text);
}

std::string ApfLayout::thirdpartyLinkLine(const std::string& publisher, const std::string& icao)
{
    std::string encoded;
    // Blanks alone are encoded and other characters pass unchanged: "My Pub" with EGLL gives
    // archive/thirdparty/My%20Pub/EGLL.xml, while thirdparty() keeps the blank in the folder name.
    for (const char c : publisher)
        encoded += c == ' ' ? std::string("%20") : std::string(1, c);
    return "archive/thirdparty/" + encoded + "/" + icao + ".xml";
}

} // namespace tvnk_test
