// Reading airport files: the stands and options of a document, its parameters, the half-hour
// set text and the file names.
#include "parking/apf.h"

#include <cctype>
#include <charconv>
#include <climits>
#include <stdexcept>
#include <unordered_set>

#include <fmt/format.h>

#include "foundation/errors.h"
#include "foundation/geometry.h"
#include "foundation/log.h"
#include "foundation/settings_catalogue.h"
#include "foundation/settings_file.h"
#include "foundation/strings.h"
#include "foundation/text_file.h"
#include "parking/stand_options.h"
#include "refdata/dbase.h"
#include "refdata/dbase_queries.h"

namespace fs = std::filesystem;

namespace {

// A token converted as std::stoi converts it, with texts of our own: libstdc++'s differ.
int lf_tokenToInt(std::string_view token)
{
    // Leading blanks and one sign are accepted, and reading stops at the first character that is
    // no digit: " 7x" gives 7, "+5" gives 5.
    std::size_t i = 0;
    while (i < token.size() && std::isspace(static_cast<unsigned char>(token[i])))
        ++i;
    bool negative = false;
    if (i < token.size() && (token[i] == '+' || token[i] == '-'))
        negative = token[i++] == '-';
    const std::size_t firstDigit = i;
    long long value = 0;
    bool tooLarge = false;
    for (; i < token.size() && std::isdigit(static_cast<unsigned char>(token[i])); ++i) {
        value = value * 10 + (token[i] - '0');
        // The bound is INT_MAX + 1 because the sign is applied later: "-2147483648" must still
        // pass as INT_MIN. Holding the value there keeps value * 10 from overflowing however many
        // digits follow, while tooLarge remembers that the number was cut.
        if (value > static_cast<long long>(INT_MAX) + 1)
            tooLarge = true, value = static_cast<long long>(INT_MAX) + 1;
    }
    // A token without digits, such as "" or "-", is an error and not a zero.
    if (i == firstDigit)
        throw std::invalid_argument("invalid stoi argument");
    if (negative)
        value = -value;
    if (tooLarge || value > INT_MAX || value < INT_MIN)
        throw std::out_of_range("stoi argument out of range");
    return static_cast<int>(value);
}

// A boolean text as gf_attributeBool reads it.
bool lf_isTrueText(const char* text)
{
    // Just the first character counts, so "true" and "Yes" are true; an empty text has '\0' there
    // and is false.
    const char c = text[0];
    return c == '1' || c == 'T' || c == 't' || c == 'Y' || c == 'y';
}

std::optional<pugi::xml_node> lf_parameterNode(const pugi::xml_document& document, std::string_view name)
{
    // The empty optional lets callers tell a missing parameter from one whose value is empty or
    // zero.
    const pugi::xml_node node = document.select_node(gf_paramXPath(name).c_str()).node();
    if (!node)
        return std::nullopt;
    return node;
}

} // namespace

fs::path gf_icaoXmlPath(const std::string& icao)
{
    return fs::path(icao + ".xml");
}

fs::path gf_icaoTxtPath(const std::string& icao)
{
    return fs::path(icao + ".txt");
}

// Reads back what lf_bitset2hours writes. A bad token, such as the empty one in "3,,4", ends the
// reading with a warning, and the set built so far is returned without the 4. An empty text gives
// 0.
uint64_t lf_hours2bitset(const std::string& text)
{
    uint64_t set = 0;
    try {
        // Comma-separated tokens as std::getline gives them: a trailing comma ends the list.
        std::size_t start = 0;
        while (start < text.size()) {
            const std::size_t comma = text.find(',', start);
            const std::size_t end = comma == std::string::npos ? text.size() : comma;
            set = gf_withSlot(set, lf_tokenToInt(std::string_view(text).substr(start, end - start)));
            if (comma == std::string::npos)
                break;
            start = comma + 1;
        }
    } catch (const std::exception& e) {
        gf_logWarning(fmt::format("exception {} in lf_hours2bitset", e.what()));
    }
    return set;
}

// Slots come out in ascending order: bits 0 and 2 give "0,2". Bits from 48 up are left out, and an
// empty set gives an empty text.
std::string lf_bitset2hours(uint64_t set)
{
    // Written for every option of every save.
    std::string text;
    for (int i = 0; i < 48; ++i)
        if ((set >> i & 1U) != 0) {
            // Two characters hold any slot number up to 47. std::to_chars writes no terminator, so
            // the end pointer it returns marks how much to append.
            char digits[2];
            text.append(digits, std::to_chars(digits, digits + 2, i).ptr);
            text += ',';
        }
    // The loop leaves a comma after the last slot. The test is needed because pop_back on an empty
    // string is undefined.
    if (!text.empty())
        text.pop_back();
    return text;
}

std::optional<bool> lf_readBoolApfParameter(const pugi::xml_document& document, std::string_view name)
{
    const auto node = lf_parameterNode(document, name);
    if (!node)
        return std::nullopt;
    return gf_attributeBool(*node, "value");
}

std::optional<int> lf_readIntApfParameter(const pugi::xml_document& document, std::string_view name)
{
    const auto node = lf_parameterNode(document, name);
    if (!node)
        return std::nullopt;
    // A value that is no number reads as 0, so such a parameter counts as present and a caller's
    // value_or default does not apply.
    return node->attribute("value").as_int();
}

std::optional<std::string> lf_readStringApfParameter(const pugi::xml_document& document, std::string_view name)
{
    const auto node = lf_parameterNode(document, name);
    if (!node)
        return std::nullopt;
    return std::string(node->attribute("value").as_string());
}

// Gives airline and type, in that order, from the database record, with opr going before airl.
// Without a registration, a loaded database or a record the result is empty, and lf_readOpt falls
// back to the attributes of the file.
std::optional<std::pair<std::string, std::string>> lf_registeredAirlineType(const std::string& registration)
{
    if (registration.empty() || g_dbase.empty())
        return std::nullopt;
    const std::optional<DbaseRecord> record = gf_dbaseRecord(registration);
    if (!record)
        return std::nullopt;
    return std::make_pair(record->opr.empty() ? record->airl : record->opr, record->type);
}

std::pair<std::string, std::string> lf_readAirlineType(const pugi::xml_node& opt)
{
    return {opt.attribute("airl").as_string(), opt.attribute("type").as_string()};
}

// fromFile is 1 when lf_readParkpositions asks and 0 for the options of a merged or manual learned
// stand. Without a soft attribute the option stays real.
ParkposOpt lf_readOpt(const pugi::xml_node& opt, int32_t number, int32_t fromFile)
{
    // One pass over the attributes: the stand files hold tens of thousands of options.
    const char* cs = "";
    const char* hh = "";
    const char* airline = "";
    const char* type = "";
    ParkposOpt o;
    o.real = 1;
    unsigned seen = 0;  // the first attribute of a name counts, as pugixml's lookup gives it
    // Each name has its own bit. The name is compared before first() runs, so a bit is set just by
    // its own attribute.
    auto first = [&seen](unsigned bit) { return (seen & bit) == 0 ? (seen |= bit, true) : false; };
    for (const pugi::xml_attribute a : opt.attributes()) {
        const std::string_view name = a.name();
        if (name == "reg" && first(1))
            o.reg = a.value();
        else if (name == "airl" && first(2))
            airline = a.value();
        else if (name == "type" && first(4))
            type = a.value();
        else if (name == "soft" && first(8))
            o.real = lf_isTrueText(a.value()) ? 0 : 1;
        else if (name == "day" && first(16))
            o.day = a.as_int();
        else if (name == "hh" && first(32))
            hh = a.value();
        else if (name == "cs" && first(64))
            cs = a.value();
    }
    std::string coupled;  // gf_splitAtColon leaves it alone after two colons
    o.callsign = gf_splitAtColon(cs, coupled);
    o.coupledCallsign = std::move(coupled);
    if (auto registered = lf_registeredAirlineType(o.reg)) {
        o.airline = std::move(registered->first);
        o.type = std::move(registered->second);
    } else {
        o.airline = airline;
        o.type = type;
    }
    o.fromFile = fromFile;
    o.hh = *hh == '\0' ? 0 : lf_hours2bitset(hh);
    o.number = number;
    return o;
}

void lf_readParkpositions(const pugi::xml_document& document)
{
    const pugi::xml_node parkpositions = document.child("parkpositions");
    if (!parkpositions)
        return;
    // lf_mergeLearnedStand finds a stand by its id, so a second stand with the same id stops the
    // reading with an exception. Stands read before it are already in g_parkposList by then.
    std::unordered_set<std::string> seen;
    for (const pugi::xml_node parkpos : parkpositions.children("parkpos")) {
        std::string id = parkpos.attribute("id").as_string();
        if (!seen.insert(id).second)
            throw zor::UserErrorException(94, "Parking position " + id + " appears more than once?");
        const double latitude = parkpos.attribute("latitude").as_double();
        const double longitude = parkpos.attribute("longitude").as_double();
        const double radius = parkpos.attribute("radius").as_double();
        std::vector<ParkposOpt> options;
        options.reserve(128);
        // Skipped towing options use up no number: if the second of three is a towing one, the
        // others get 1 and 2.
        int32_t number = 1;
        for (const pugi::xml_node opt : parkpos.children("opt")) {
            ParkposOpt option = lf_readOpt(opt, number, 1);
            // Towing vehicles are no parked traffic. The callsign is the start of the cs text, so
            // it begins with the prefix exactly when the text does.
            if (option.callsign.starts_with(g_towPrefix))
                continue;
            options.push_back(std::move(option));
            ++number;
        }
        options.shrink_to_fit();
        const bool heli = gf_attributeBool(parkpos, "heli");
        const bool ramp = gf_attributeBool(parkpos, "ramp");
        const bool cargo = gf_attributeBool(parkpos, "cargo");
        const double heading = parkpos.attribute("heading").as_double() * k_degToRad;
        // The id and the options are moved from, so neither may be used after this. Stand numbers
        // and overlaps follow later, in lf_readApfFile, once all stands are known.
        g_parkposList.emplace_back(std::move(id), std::move(options), latitude, longitude, heading, radius, cargo,
                                   ramp, heli)
            .overlaps.reserve(8);
    }
}

void gf_parkingInfo(std::string_view text)
{
    if (LOG.value())
        gf_logLine(text);
}

void gf_parkingInfoIndented(std::string_view text)
{
    if (LOG.value())
        gf_logIndented(text);
}
