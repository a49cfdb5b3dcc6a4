// Scenario files of the stand-in simulator (format: scenario_format.txt).
#include "platform/simconnect/sim_state.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <sstream>
#include <stdexcept>

namespace simstandin {

using namespace detail;

namespace {

// Angles in scenario files are in degrees and the state holds radians; 180 becomes about 3.1416.
constexpr double kDeg = std::numbers::pi / 180.0;

// Carriage return is among the stripped characters, so files with Windows line ends parse the
// same. Text of nothing but blanks gives an empty string.
std::string trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

std::string lower(std::string text) {
    for (auto& ch : text) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return text;
}

// Parts are trimmed and empty ones kept, so "a||b" gives three parts. Empty text gives no parts at
// all, which the callers check for.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> out;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator)) out.push_back(trim(part));
    // getline reports no last part after a closing separator, so it is added by hand: "a|" gives
    // "a" and an empty part.
    if (!text.empty() && text.back() == separator) out.emplace_back();
    return out;
}

// Turns text values into typed ones. Every fault ends in fail, which throws with the current line
// number, so callers need no error checks but must keep line up to date.
struct Parser {
    int line = 0;

    [[noreturn]] void fail(const std::string& what) const {
        throw std::runtime_error("scenario line " + std::to_string(line) + ": " + what);
    }
    double number(const std::string& text) const {
        double value = 0.0;
        const char* end = text.data() + text.size();
        // from_chars ignores the locale, and ptr must reach the end, so "12ft" is refused instead
        // of being read as 12.
        auto [ptr, ec] = std::from_chars(text.data(), end, value);
        if (text.empty() || ec != std::errc{} || ptr != end) fail("not a number: \"" + text + "\"");
        return value;
    }
    // Takes decimal digits only; a minus sign is refused. 4294967295 is the largest accepted
    // value, and the range check comes before the cast so that a larger one is not wrapped.
    DWORD whole(const std::string& text) const {
        unsigned long long value = 0;
        const char* end = text.data() + text.size();
        auto [ptr, ec] = std::from_chars(text.data(), end, value);
        if (text.empty() || ec != std::errc{} || ptr != end || value > 0xFFFFFFFFull)
            fail("not a whole number: \"" + text + "\"");
        return static_cast<DWORD>(value);
    }
    bool flag(const std::string& text) const {
        const std::string v = lower(text);
        if (v == "yes" || v == "true" || v == "1" || v == "on") return true;
        if (v == "no" || v == "false" || v == "0" || v == "off") return false;
        fail("not yes or no: \"" + text + "\"");
    }
    // Both limits are inclusive. Empty text yields no values and so fails whenever min is above 0.
    std::vector<double> numbers(const std::string& text, std::size_t min, std::size_t max) const {
        std::vector<double> out;
        for (const auto& part : split(text, ',')) out.push_back(number(part));
        if (out.size() < min || out.size() > max) fail("wrong number of values: \"" + text + "\"");
        return out;
    }
    SIMCONNECT_SIMOBJECT_TYPE objectType(const std::string& text) const {
        const std::string v = lower(text);
        // An empty field means aircraft, so the type column can be left blank to reach the ones
        // after it.
        if (v.empty() || v == "aircraft") return SIMCONNECT_SIMOBJECT_TYPE_AIRCRAFT;
        if (v == "helicopter") return SIMCONNECT_SIMOBJECT_TYPE_HELICOPTER;
        fail("unknown object type \"" + text + "\"");
    }
    std::int64_t utc(const std::string& text) const {
        int y = 0, mo = 0, d = 0, h = 0, mi = 0, se = 0;
        char tail = 0;
        // The trailing %c catches extra text: a clean time converts exactly six fields, while
        // "2024-05-01T10:00:00Z" converts seven and is refused.
        if (std::sscanf(text.c_str(), "%d-%d-%dT%d:%d:%d%c", &y, &mo, &d, &h, &mi, &se, &tail) != 6 || mo < 1 ||
            mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || se > 59)
            fail("not a UTC time YYYY-MM-DDTHH:MM:SS: \"" + text + "\"");
        // Days from 1970-01-01 (proleptic Gregorian).
        const int yy = y - (mo <= 2);
        const int era = (yy >= 0 ? yy : yy - 399) / 400;
        const int yoe = yy - era * 400;
        // The year is counted from March, which puts the leap day last, so January and February
        // belong to the year before. 1970-01-01 has yy 1969, era 4, yoe 369 and doy 306.
        const int doy = (153 * (mo + (mo > 2 ? -3 : 9)) + 2) / 5 + d - 1;
        const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
        // 146097 is the number of days in 400 years, and 719468 moves the count to 1970. For
        // 1970-01-01 doe is 135080, and 584388 + 135080 - 719468 gives 0.
        const std::int64_t days = static_cast<std::int64_t>(era) * 146097 + doe - 719468;
        return days * 86400 + h * 3600 + mi * 60 + se;
    }
};

// Applies one entry to the given world. It runs twice per entry, first on a scratch world and then
// on the real one, so it should touch nothing but s. Keys arrive in lower case while values keep
// their case. Entries take effect in file order, and a repeated single-value key keeps the last
// value.
void applyLine(State& s, Parser& p, const std::string& key, const std::string& value) {
    auto& u = s.user;
    auto& w = s.switches;
    if (key == "simulator.name") s.identity.applicationName = value;
    else if (key == "simulator.version") {
        const auto parts = split(value, '.');
        if (parts.size() != 4) p.fail("version needs four numbers a.b.c.d");
        s.identity.versionMajor = p.whole(parts[0]);
        s.identity.versionMinor = p.whole(parts[1]);
        s.identity.buildMajor = p.whole(parts[2]);
        s.identity.buildMinor = p.whole(parts[3]);
    } else if (key == "simulator.running") s.simRunning = p.flag(value);
    else if (key == "simulator.version_mismatch") s.identity.versionMismatch = p.flag(value);
    else if (key == "flight.running") s.flightRunning = p.flag(value);
    else if (key == "sim.utc") s.simUtc = p.utc(value);
    else if (key == "frames.rate") s.scenarioFrameRate = p.number(value);
    else if (key == "user.id") u.objectId = p.whole(value);
    else if (key == "user.title") u.title = value;
    else if (key == "user.model") u.model = value;
    else if (key == "user.atc_id") u.atcId = value;
    else if (key == "user.position") {
        const auto v = p.numbers(value, 2, 3);
        u.lat = v[0];
        u.lon = v[1];
        // With only two values the altitude stays as it was, so a user.altitude line given earlier
        // is not lost.
        if (v.size() == 3) u.altitude = v[2];
    } else if (key == "user.altitude") u.altitude = p.number(value);
    else if (key == "user.heading") u.heading = p.number(value) * kDeg;
    else if (key == "user.pitch") u.pitch = p.number(value) * kDeg;
    else if (key == "user.bank") u.bank = p.number(value) * kDeg;
    else if (key == "user.on_ground") u.onGround = p.flag(value);
    else if (key == "user.ground_speed") u.groundSpeed = p.number(value);
    else if (key == "user.light_states") u.lightStates = static_cast<std::int64_t>(p.whole(value));
    else if (key == "terrain.elevation") s.flatTerrain = p.number(value);
    else if (key == "terrain.area") {
        const auto v = p.numbers(value, 4, 4);
        s.areas.push_back(TerrainArea{v[0], v[1], v[2], v[3]});
    } else if (key == "title") {
        const auto f = split(value, '|');
        // Only the title is required; the fields left out or blank keep the defaults of
        // InstalledTitle.
        if (f.empty() || f[0].empty() || f.size() > 5) p.fail("title needs: title | model | type | static CG | pitch");
        InstalledTitle t;
        t.title = f[0];
        if (f.size() > 1) t.model = f[1];
        if (f.size() > 2) t.type = p.objectType(f[2]);
        if (f.size() > 3 && !f[3].empty()) t.staticCg = p.number(f[3]);
        if (f.size() > 4 && !f[4].empty()) t.staticPitch = p.number(f[4]) * kDeg;
        // A second line for the same title replaces the first one and moves it to the end of the
        // list.
        std::erase_if(s.titles, [&](const InstalledTitle& x) { return x.title == t.title; });
        s.titles.push_back(t);
    } else if (key == "aircraft") {
        const auto f = split(value, '|');
        // An optional seventh field gives the object type.
        if (f.size() < 6 || f.size() > 7) p.fail("aircraft needs: title | atc id | lat | lon | altitude | on ground");
        syncUserObject(s);
        ObjectInfo o;
        o.id = allocateObjectId(s);
        o.title = f[0];
        o.atcId = f[1].substr(0, std::min<std::size_t>(f[1].size(), 31));
        o.lat = p.number(f[2]);
        o.lon = p.number(f[3]);
        o.staticCg = 8.0;
        // On the ground the altitude field is not even parsed: terrain at 1200 gives 1208. The
        // height comes from the world as built so far, so terrain lines belong above the aircraft
        // that rely on them.
        o.altitude = p.flag(f[5]) ? terrainAt(s, o.lat, o.lon) + o.staticCg : p.number(f[4]);
        if (f.size() == 7) o.type = p.objectType(f[6]);
        s.objects.emplace(o.id, o);
    } else if (key == "objects.next_id") s.nextObjectId = p.whole(value);
    else if (key == "records.keep") s.keepRecords = p.flag(value);
    else if (key == "switch.sim_state_on_subscribe") w.simStateOnSubscribe = p.flag(value);
    else if (key == "switch.object_added_before_pending_by_type") w.objectAddedBeforePendingByType = p.flag(value);
    else if (key == "switch.empty_by_type_sends_nothing") w.emptyByTypeSendsNothing = p.flag(value);
    else if (key == "switch.reused_request_id") {
        const std::string v = lower(value);
        if (v == "replace_periodic") w.reusedRequestId = ReusedRequestId::ReplacePeriodic;
        else if (v == "replace_all") w.reusedRequestId = ReusedRequestId::ReplaceAll;
        else if (v == "keep_all") w.reusedRequestId = ReusedRequestId::KeepAll;
        else p.fail("reused_request_id is replace_periodic, replace_all or keep_all");
    } else if (key == "switch.periodic_while_paused") w.periodicWhilePaused = p.flag(value);
    else if (key == "switch.frames_while_paused") w.framesWhilePaused = p.flag(value);
    else if (key == "switch.remove_objects_on_close") w.removeObjectsOnClose = p.flag(value);
    else if (key == "switch.max_by_type_radius_metres") w.maxByTypeRadiusMetres = p.number(value);
    else if (key == "switch.max_ai_objects") w.maxAiObjects = p.whole(value);
    else if (key == "switch.on_ground_tolerance_feet") w.onGroundToleranceFeet = p.number(value);
    else if (key == "switch.helicopters_as_aircraft") w.helicoptersAsAircraft = p.flag(value);
    else if (key == "switch.all_messages_per_dispatch") w.allMessagesPerDispatch = p.flag(value);
    else if (key == "switch.max_tail_number_length") w.maxTailNumberLength = p.whole(value);
    else p.fail("unknown key \"" + key + "\"");
}

// Parses and applies the whole text to a fresh world; on a fault the world is left as it was.
void applyText(const std::string& text) {
    // The timer is stopped here and not started again, so a caller that wants frames has to start
    // it after the load.
    stopFrameTimer();
    State& s = state();
    std::lock_guard lock(s.mutex);
    // This is the scratch world for the trial run; s is not copied into it and nothing is copied
    // back from it.
    State backup;  // only the world part is kept; connections never survive a scenario load
    Parser p;
    std::istringstream in(text);
    std::string raw;
    struct Entry {
        int line;
        std::string key, value;
    };
    std::vector<Entry> entries;
    // All lines are split before any is applied. A # starts a comment only at the beginning of a
    // line, and only the first = separates, so "Key = a = b" gives key "key" and value "a = b".
    while (std::getline(in, raw)) {
        ++p.line;
        const std::string line = trim(raw);
        if (line.empty() || line[0] == '#') continue;
        const auto eq = line.find('=');
        if (eq == std::string::npos) p.fail("expected key = value");
        entries.push_back(Entry{p.line, lower(trim(line.substr(0, eq))), trim(line.substr(eq + 1))});
    }
    // Apply to a scratch world first so a bad line changes nothing.
    resetLocked(backup);
    for (const auto& e : entries) {
        // Restores the number of the line being applied, so that a fault in a value names its own
        // line and not the last one read.
        p.line = e.line;
        applyLine(backup, p, e.key, e.value);
    }
    // Reached only when every entry has passed on the scratch world, so the second pass starts
    // from the same reset state and repeats known-good steps.
    resetLocked(s);
    for (const auto& e : entries) {
        p.line = e.line;
        applyLine(s, p, e.key, e.value);
    }
    // The user keys change only s.user, so the user's object is brought in line once, after the
    // last of them.
    syncUserObject(s);
    s.configured = true;
}

}  // namespace

void applyScenarioText(const std::string& text) { applyText(text); }

void loadScenario(const std::string& path) {
    // Only a file that cannot be opened throws here. An empty one gives empty text, which resets
    // the world and applies no entries.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open scenario file " + path);
    std::ostringstream text;
    text << in.rdbuf();
    applyText(text.str());
}

namespace detail {

void loadScenarioFromEnvironment() {
    State& s = state();
    {
        // The lock is limited to this block because loadScenario takes the same mutex further
        // down.
        std::lock_guard lock(s.mutex);
        if (s.envChecked) return;
        // Set before the load is tried, so a failed scenario is reported once and not loaded again
        // on the next call.
        s.envChecked = true;
        // A scenario applied directly beforehand takes precedence over the environment variable.
        if (s.configured) return;
    }
    const char* path = std::getenv(kScenarioEnvVar);
    if (path == nullptr || *path == 0) return;
    try {
        loadScenario(path);
    } catch (const std::exception& e) {
        // The fault goes to stderr instead of to the caller. Since applyText throws before it
        // resets the real world, that world keeps its settings.
        std::fprintf(stderr, "stand-in simulator: %s\n", e.what());
        return;
    }
    double rate = 0.0;
    {
        std::lock_guard lock(s.mutex);
        rate = s.scenarioFrameRate;
    }
    // Called outside the lock with the copied rate. A rate of 0 or less starts no timer.
    if (rate > 0.0) startFrameTimer(rate);
}

}  // namespace detail

}  // namespace simstandin
