// Objects of the stand-in world, their simulation variables, units, and the records built from them.
#include "platform/simconnect/sim_state.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <numbers>

namespace simstandin::detail {

namespace {

// The kind of quantity. A variable and a unit can be converted into each other only when their
// kinds match; otherwise buildRecord gives 0 and applyRecord leaves the object alone.
enum class Dim { Angle, Length, Speed, Percent, Scalar, Time, Text };

enum class Var {
    Lat, Lon, Pitch, Bank, Heading, Altitude, VerticalSpeed, Airspeed, AltAboveGround, GroundAltitude,
    GroundVelocity, OnGround, ZuluTime, ZuluDay, ZuluYear, LightStates, LightOnStates, StaticCg, StaticPitch,
    Spoilers, Throttle1, Throttle2, Title, AtcModel, AtcId
};

// Radians per degree, metres per foot and, below, metres per second per knot: the factors by which
// a value is multiplied to reach SI units.
constexpr double kDeg = std::numbers::pi / 180.0;
constexpr double kFoot = 0.3048;
constexpr double kKnot = 1852.0 / 3600.0;

// One row per simulation variable. A stored value times this factor, divided by the unit's factor,
// is the value in that unit: 1000 feet read in meters is 1000 * 0.3048 / 1.0 = 304.8.
struct VarDef {
    const char* name;
    Var var;
    Dim dim;
    double factor;  // canonical unit of the stand-in in SI units
    bool settable;
};

// Names must be in upper case, because findVar compares them with an upper-case copy of the
// request. Pitch, bank and heading have factor 1.0 in spite of DEGREES in their names, since they
// are stored in radians; latitude and longitude are stored in degrees.
constexpr VarDef kVars[] = {
    {"PLANE LATITUDE", Var::Lat, Dim::Angle, kDeg, true},
    {"PLANE LONGITUDE", Var::Lon, Dim::Angle, kDeg, true},
    {"PLANE PITCH DEGREES", Var::Pitch, Dim::Angle, 1.0, true},
    {"PLANE BANK DEGREES", Var::Bank, Dim::Angle, 1.0, true},
    {"PLANE HEADING DEGREES TRUE", Var::Heading, Dim::Angle, 1.0, true},
    {"PLANE ALTITUDE", Var::Altitude, Dim::Length, kFoot, true},
    {"VERTICAL SPEED", Var::VerticalSpeed, Dim::Speed, kFoot, true},
    {"AIRSPEED TRUE", Var::Airspeed, Dim::Speed, kKnot, true},
    {"PLANE ALT ABOVE GROUND", Var::AltAboveGround, Dim::Length, kFoot, false},
    {"GROUND ALTITUDE", Var::GroundAltitude, Dim::Length, kFoot, false},
    {"GROUND VELOCITY", Var::GroundVelocity, Dim::Speed, kKnot, false},
    {"SIM ON GROUND", Var::OnGround, Dim::Scalar, 1.0, false},
    {"ZULU TIME", Var::ZuluTime, Dim::Time, 1.0, false},
    {"ZULU DAY OF YEAR", Var::ZuluDay, Dim::Scalar, 1.0, false},
    {"ZULU YEAR", Var::ZuluYear, Dim::Scalar, 1.0, false},
    {"LIGHT STATES", Var::LightStates, Dim::Scalar, 1.0, false},
    {"LIGHT ON STATES", Var::LightOnStates, Dim::Scalar, 1.0, false},
    {"STATIC CG TO GROUND", Var::StaticCg, Dim::Length, kFoot, false},
    {"STATIC PITCH", Var::StaticPitch, Dim::Angle, 1.0, false},
    {"SPOILERS HANDLE POSITION", Var::Spoilers, Dim::Percent, 1.0, true},
    {"GENERAL ENG THROTTLE LEVER POSITION:1", Var::Throttle1, Dim::Percent, 1.0, true},
    {"GENERAL ENG THROTTLE LEVER POSITION:2", Var::Throttle2, Dim::Percent, 1.0, true},
    {"TITLE", Var::Title, Dim::Text, 1.0, false},
    {"ATC MODEL", Var::AtcModel, Dim::Text, 1.0, false},
    {"ATC ID", Var::AtcId, Dim::Text, 1.0, false},
};

// The factor is the size of one unit in the base unit of its kind, so that it can be combined with
// the one in VarDef.
struct UnitDef {
    const char* name;
    Dim dim;
    double factor;
};

// Names must be in lower case to match findUnit. A stored spoiler position of 50 read as "percent
// over 100" is 50 * 1 / 100 = 0.5, and 10 feet per second read in feet per minute is 600.
constexpr UnitDef kUnits[] = {
    {"degree", Dim::Angle, kDeg}, {"degrees", Dim::Angle, kDeg},
    {"radian", Dim::Angle, 1.0}, {"radians", Dim::Angle, 1.0},
    {"feet", Dim::Length, kFoot}, {"foot", Dim::Length, kFoot},
    {"meter", Dim::Length, 1.0}, {"meters", Dim::Length, 1.0},
    {"metre", Dim::Length, 1.0}, {"metres", Dim::Length, 1.0},
    {"knots", Dim::Speed, kKnot}, {"knot", Dim::Speed, kKnot},
    {"feet per second", Dim::Speed, kFoot}, {"feet per minute", Dim::Speed, kFoot / 60.0},
    {"meters per second", Dim::Speed, 1.0},
    {"percent", Dim::Percent, 1.0}, {"percent over 100", Dim::Percent, 100.0},
    {"bool", Dim::Scalar, 1.0}, {"number", Dim::Scalar, 1.0}, {"mask", Dim::Scalar, 1.0},
    {"enum", Dim::Scalar, 1.0},
    {"seconds", Dim::Time, 1.0}, {"second", Dim::Time, 1.0},
};

// Ignores case but otherwise needs the whole name, including an engine index such as ":1". The
// result points into the constant table and is null for an unknown variable.
const VarDef* findVar(const std::string& name) {
    const std::string u = upper(name);
    for (const auto& v : kVars)
        if (u == v.name) return &v;
    return nullptr;
}

const UnitDef* findUnit(const char* units) {
    if (units == nullptr) return nullptr;
    std::string l(units);
    // The cast matters because tolower is undefined for negative char values other than EOF.
    for (auto& ch : l) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    for (const auto& u : kUnits)
        if (l == u.name) return &u;
    return nullptr;
}

bool isText(SIMCONNECT_DATATYPE t) {
    return t == SIMCONNECT_DATATYPE_STRING32 || t == SIMCONNECT_DATATYPE_STRINGV;
}

// Days from 1970-01-01 to the civil date (proleptic Gregorian).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // January and February count as the end of the previous year, which puts the leap day last and
    // makes the month lengths below regular.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    // Day within a year that starts on 1 March: 1 March gives 0 and 1 January gives 306. The -3
    // becomes unsigned and wraps, which still yields m - 3.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 is the number of days from 1 March of year 0 to 1970-01-01. For that date era is 4
    // and doe is 135080, so 4 * 146097 + 135080 - 719468 = 0.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// The inverse of daysFromCivil, reduced to the year. Day 0 gives era 4, yoe 369 and month 1, hence
// 369 + 1600 + 1 = 1970; the final 1 is added because January and February belong to the
// March-based year before.
std::int64_t yearOfDays(std::int64_t z) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2);
}

double numericValue(State& s, const ObjectInfo& o, Var var) {
    const ObjectInfo v = viewOf(s, o);
    const double ground = terrainAt(s, v.lat, v.lon);
    // Whole seconds only, so the ZULU variables step once per simulated second and not with each
    // frame.
    const double utc = static_cast<double>(s.simUtc) + std::floor(s.simTime);
    const auto utcSeconds = static_cast<std::int64_t>(utc);
    // Rounds down also before 1970: second -1 belongs to day -1, which makes its time of day 86399
    // instead of a negative number.
    const std::int64_t days = utcSeconds >= 0 ? utcSeconds / 86400 : (utcSeconds - 86399) / 86400;
    switch (var) {
    case Var::Lat: return v.lat;
    case Var::Lon: return v.lon;
    case Var::Pitch: return v.pitch;
    case Var::Bank: return v.bank;
    case Var::Heading: return v.heading;
    case Var::Altitude: return v.altitude;
    case Var::VerticalSpeed: return v.verticalSpeed;
    case Var::Airspeed: return v.airspeed;
    case Var::AltAboveGround: return v.altitude - ground;
    case Var::GroundAltitude: return ground;
    // Other objects store no ground speed, so their airspeed stands in for it.
    case Var::GroundVelocity: return o.isUser ? s.user.groundSpeed : v.airspeed;
    case Var::OnGround:
        // The user's own flag comes first, then an override set by a test, and only then the
        // height. With terrain at 100 feet, a static CG of 8 and a tolerance of 0.5, an object
        // counts as on the ground up to an altitude of 108.5 feet.
        if (o.isUser) return s.user.onGround ? 1.0 : 0.0;
        if (o.onGroundOverride) return *o.onGroundOverride ? 1.0 : 0.0;
        return v.altitude - ground <= o.staticCg + s.switches.onGroundToleranceFeet ? 1.0 : 0.0;
    case Var::ZuluTime: return static_cast<double>(utcSeconds - days * 86400);
    case Var::ZuluDay: {
        const std::int64_t year = yearOfDays(days);
        // Day of the year counted from 1: 1 January gives 1, and 21 December 2026 gives 355.
        return static_cast<double>(days - daysFromCivil(year, 1, 1) + 1);
    }
    case Var::ZuluYear: return static_cast<double>(yearOfDays(days));
    case Var::LightStates:
    case Var::LightOnStates: return o.isUser ? static_cast<double>(s.user.lightStates) : 0.0;
    case Var::StaticCg: return o.staticCg;
    case Var::StaticPitch: return o.staticPitch;
    case Var::Spoilers: return o.spoilers;
    case Var::Throttle1: return o.throttle1;
    case Var::Throttle2: return o.throttle2;
    default: return 0.0;
    }
}

std::string textValue(State& s, const ObjectInfo& o, Var var) {
    const ObjectInfo v = viewOf(s, o);
    switch (var) {
    case Var::Title: return v.title;
    case Var::AtcModel: return v.model;
    case Var::AtcId: return v.atcId;
    default: return {};
    }
}

void setNumeric(State& s, ObjectInfo& o, Var var, double value) {
    if (o.isUser) {
        auto& u = s.user;
        switch (var) {
        case Var::Lat: u.lat = value; return;
        case Var::Lon: u.lon = value; return;
        case Var::Pitch: u.pitch = value; return;
        case Var::Bank: u.bank = value; return;
        case Var::Heading: u.heading = value; return;
        case Var::Altitude: u.altitude = value; return;
        // Leaves only this switch: the user's remaining variables, such as throttle and spoilers,
        // are stored in the object record below.
        default: break;
        }
    }
    switch (var) {
    case Var::Lat: o.lat = value; break;
    case Var::Lon: o.lon = value; break;
    case Var::Pitch: o.pitch = value; break;
    case Var::Bank: o.bank = value; break;
    case Var::Heading: o.heading = value; break;
    case Var::Altitude: o.altitude = value; break;
    case Var::VerticalSpeed: o.verticalSpeed = value; break;
    case Var::Airspeed: o.airspeed = value; break;
    case Var::Spoilers: o.spoilers = value; break;
    case Var::Throttle1: o.throttle1 = value; break;
    case Var::Throttle2: o.throttle2 = value; break;
    default: break;
    }
}

// A STRINGV counts 0 because its length is known only once the text is written.
unsigned datumSize(SIMCONNECT_DATATYPE t) {
    switch (t) {
    case SIMCONNECT_DATATYPE_INT64:
    case SIMCONNECT_DATATYPE_FLOAT64: return 8;
    case SIMCONNECT_DATATYPE_STRING32: return 32;
    default: return 0;
    }
}

}  // namespace

std::string upper(std::string text) {
    for (auto& ch : text) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return text;
}

void problem(State& s, std::string text) {
    // Keeps each text once, so a bad variable read in every frame does not fill the list.
    if (std::find(s.problems.begin(), s.problems.end(), text) == s.problems.end()) s.problems.push_back(std::move(text));
}

// at() cannot fail here, since syncUserObject leaves an entry under the user's current id.
ObjectInfo& userObject(State& s) {
    syncUserObject(s);
    return s.objects.at(s.user.objectId);
}

// Keeps the rule that the user's record sits in the map under s.user.objectId. Returns at once if
// that holds; otherwise it creates the record or moves it to the new id, which invalidates earlier
// pointers to it.
void syncUserObject(State& s) {
    auto found = std::find_if(s.objects.begin(), s.objects.end(), [](const auto& p) { return p.second.isUser; });
    if (found != s.objects.end() && found->first == s.user.objectId) return;
    ObjectInfo record;
    if (found != s.objects.end()) {
        // The old record is reused so that the events and data recorded on the user survive a
        // change of id.
        record = std::move(found->second);
        s.objects.erase(found);
    } else {
        record.isUser = true;
        record.staticCg = 8.0;
    }
    record.id = s.user.objectId;
    s.objects.erase(s.user.objectId);  // an AI object cannot share the user's id
    // emplace does not replace an existing entry, so without the erase above an object already
    // holding this id would keep it and the user's record would be lost.
    s.objects.emplace(s.user.objectId, std::move(record));
}

// Accepts both the user's real id and the SIMCONNECT_OBJECT_ID_USER alias. Returns null for an
// unknown or removed object.
ObjectInfo* findObject(State& s, DWORD id) {
    syncUserObject(s);
    if (id == SIMCONNECT_OBJECT_ID_USER) id = s.user.objectId;
    auto it = s.objects.find(id);
    return it == s.objects.end() ? nullptr : &it->second;
}

// Picks an id above the user's, every present or removed object's and every id given before: with
// nextObjectId 100 and 104 as the highest used, the next is 105. highestIdUsed prevents reuse even
// after removed objects have been forgotten.
DWORD allocateObjectId(State& s) {
    DWORD id = std::max({s.nextObjectId, s.user.objectId + 1, s.highestIdUsed + 1});
    if (!s.objects.empty()) id = std::max(id, s.objects.rbegin()->first + 1);
    if (!s.removedObjects.empty()) id = std::max(id, s.removedObjects.rbegin()->first + 1);
    s.highestIdUsed = id;
    return id;
}

// Great-circle distance by the haversine formula on a sphere; one degree of latitude comes to
// about 111120 metres.
double distanceMetres(double lat1, double lon1, double lat2, double lon2) {
    constexpr double kRadius = 3437.747 * 1852.0;
    const double p1 = lat1 * kDeg, p2 = lat2 * kDeg;
    const double dp = (lat2 - lat1) * kDeg, dl = (lon2 - lon1) * kDeg;
    const double a = std::sin(dp / 2) * std::sin(dp / 2) + std::cos(p1) * std::cos(p2) * std::sin(dl / 2) * std::sin(dl / 2);
    // Rounding can push the root slightly above 1 for opposite points, where asin would return
    // NaN.
    return 2.0 * kRadius * std::asin(std::min(1.0, std::sqrt(a)));
}

double terrainAt(const State& s, double lat, double lon) {
    // Searched from the newest area backwards, so a later area overrides an earlier one that
    // overlaps it. A point exactly on the radius is inside.
    for (auto it = s.areas.rbegin(); it != s.areas.rend(); ++it)
        if (distanceMetres(lat, lon, it->lat, it->lon) <= it->radiusMetres) return it->elevation;
    return s.flatTerrain;
}

// Returns a copy in which the user's position, attitude and names come from s.user, where they are
// kept. Fields not replaced here, such as the static CG, are those of the object record.
ObjectInfo viewOf(const State& s, const ObjectInfo& object) {
    ObjectInfo v = object;
    if (object.isUser) {
        const auto& u = s.user;
        v.id = u.objectId;
        v.lat = u.lat;
        v.lon = u.lon;
        v.altitude = u.altitude;
        v.pitch = u.pitch;
        v.bank = u.bank;
        v.heading = u.heading;
        v.title = u.title;
        v.model = u.model;
        v.atcId = u.atcId;
    }
    return v;
}

// Bytes of the fixed part only: two FLOAT64 and one STRING32 give 8 + 8 + 32 = 48.
unsigned recordSize(const std::vector<DatumInfo>& data) {
    unsigned size = 0;
    for (const auto& d : data) size += datumSize(d.type);
    return size;
}

bool hasVariableLength(const std::vector<DatumInfo>& data) {
    return std::any_of(data.begin(), data.end(), [](const DatumInfo& d) { return d.type == SIMCONNECT_DATATYPE_STRINGV; });
}

bool knownVariable(const std::string& name) { return findVar(name) != nullptr; }

// False for an unknown variable, and for null, unknown or unsuitable units unless the variable is
// a text.
bool knownUnits(const std::string& name, const char* units) {
    const VarDef* v = findVar(name);
    if (v == nullptr) return false;
    if (v->dim == Dim::Text) return true;  // units of a text are not looked at
    const UnitDef* u = findUnit(units);
    return u != nullptr && u->dim == v->dim;
}

// Packs the data in definition order without padding, the layout applyRecord reads back. A datum
// that cannot be read still takes its full width as zeros or an empty text, so what follows it
// does not shift.
Bytes buildRecord(State& s, const ObjectInfo& object, const std::vector<DatumInfo>& data) {
    Bytes out;
    for (const auto& d : data) {
        const VarDef* v = findVar(d.name);
        if (isText(d.type)) {
            std::string text = v != nullptr && v->dim == Dim::Text ? textValue(s, object, v->var) : std::string{};
            if (d.type == SIMCONNECT_DATATYPE_STRING32) {
                // Leaves room for the terminating zero in the 32-byte field; a longer title is cut
                // to 31 characters.
                text.resize(std::min<std::size_t>(text.size(), 31));
                Bytes field(32, 0);
                std::memcpy(field.data(), text.data(), text.size());
                out.insert(out.end(), field.begin(), field.end());
            } else {
                // Written at its real length plus a zero, and the next datum follows directly, so
                // its offset varies with the text.
                out.insert(out.end(), text.begin(), text.end());
                out.push_back(0);
            }
            continue;
        }
        double value = 0.0;
        if (v != nullptr && v->dim != Dim::Text) {
            const UnitDef* u = findUnit(d.units.c_str());
            if (u != nullptr && u->dim == v->dim) value = numericValue(s, object, v->var) * v->factor / u->factor;
        }
        std::uint8_t field[8];
        if (d.type == SIMCONNECT_DATATYPE_INT64) {
            // Rounds to the nearest integer, since cutting would turn a converted 2.9999 into 2.
            const auto n = static_cast<std::int64_t>(std::llround(value));
            std::memcpy(field, &n, 8);
        } else {
            std::memcpy(field, &value, 8);
        }
        out.insert(out.end(), field, field + 8);
    }
    return out;
}

// Does not check the length: record must hold at least recordSize(data) bytes. values gets one
// entry per datum, so its positions match those of the definition.
void applyRecord(State& s, ObjectInfo& object, const std::vector<DatumInfo>& data, const std::uint8_t* record,
                 std::vector<double>& values) {
    values.clear();
    std::size_t offset = 0;
    for (const auto& d : data) {
        const unsigned size = datumSize(d.type);
        if (isText(d.type)) {
            values.push_back(0.0);
            problem(s, "setting the text \"" + d.name + "\" is not supported");
            offset += size;
            continue;
        }
        double value = 0.0;
        if (d.type == SIMCONNECT_DATATYPE_INT64) {
            std::int64_t n = 0;
            std::memcpy(&n, record + offset, 8);
            value = static_cast<double>(n);
        } else {
            // Copied rather than read through a cast pointer, as a datum may lie at an unaligned
            // address.
            std::memcpy(&value, record + offset, 8);
        }
        offset += size;
        // Stored before the checks and before conversion, so a test sees the number in the
        // sender's units even if the variable cannot be set.
        values.push_back(value);
        const VarDef* v = findVar(d.name);
        const UnitDef* u = findUnit(d.units.c_str());
        if (v == nullptr || u == nullptr || u->dim != v->dim) continue;  // reported when it was defined
        if (!v->settable) {
            problem(s, "\"" + d.name + "\" cannot be set");
            continue;
        }
        // The reverse of the conversion in buildRecord: 304.8 meters becomes 304.8 * 1.0 / 0.3048
        // = 1000 feet.
        setNumeric(s, object, v->var, value * u->factor / v->factor);
    }
}

// Remembers the latest value of any event under its upper-case name, so lookups need upper case
// too. Only the three freeze events change the object, where nonzero freezes and 0 releases. The
// flags are just recorded here; setNumeric does not consult them.
void applyClientEvent(ObjectInfo& object, const std::string& eventName, DWORD data) {
    const std::string name = upper(eventName);
    object.lastEventData[name] = data;
    if (name == "FREEZE_LATITUDE_LONGITUDE_SET") object.freezeLatLon = data != 0;
    else if (name == "FREEZE_ALTITUDE_SET") object.freezeAltitude = data != 0;
    else if (name == "FREEZE_ATTITUDE_SET") object.freezeAttitude = data != 0;
}

}  // namespace simstandin::detail
