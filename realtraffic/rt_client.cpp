/*
 * Holds the state of the traffic and weather clients and carries their POST requests to the web
 * API. A request enters through gf_rtPost and g_rtPostHook; by default lf_curlPost checks the base
 * address, runs the transfer and lets callbackwriter fill the reply buffer. The gf_rt helpers then
 * read members of the parsed JSON with fallbacks for missing or mistyped values. Box, own
 * position, GUID and base address are copied under their own mutexes, while the reply buffers and
 * the record have no lock, so a restart reset must not overlap a reader that uses them.
 */
#include "realtraffic/rt_client.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include <fmt/format.h>

#include "foundation/clock.h"
#include "foundation/hooks.h"
#include "foundation/log.h"
#include "foundation/week_time.h"
#include "realtraffic/query_box.h"
#include "realtraffic/rt_request.h"
#include "realtraffic/rt_seams.h"
#include "refdata/downloads.h"

// Built first: the traffic client, then the weather client.
zor::RtTrafficClient g_rtTrafficClient;
zor::RtWeatherClient g_rtWeatherClient;
std::atomic<bool> g_rtProfessional{false};
std::atomic<bool> g_timeShiftActive{false};

// The connect limit is converted from seconds to the milliseconds lf_curlPost passes on. There is
// no limit on the total time: a long reply may continue as long as it stays above the low-speed
// rate.
zor::Hook<TransferLimits()> g_rtTransferLimitsHook{[] {
    return TransferLimits{zor::k_rtConnectTimeoutSeconds * 1000, zor::k_rtLowSpeedBytes, zor::k_rtLowSpeedSeconds};
}};

namespace zor {
namespace {
// Declared ahead of its body because the default of g_rtPostHook below calls it.
RtTransfer lf_curlPost(std::string_view path, const std::string& body, std::string& out, CURL** handleField,
                       bool endsOnExit);
}  // namespace
}  // namespace zor

zor::Hook<zor::RtTransfer(std::string_view, const std::string&, std::string&, CURL**, bool)> g_rtPostHook{
    [](std::string_view path, const std::string& body, std::string& out, CURL** handleField, bool endsOnExit) {
        return zor::lf_curlPost(path, body, out, handleField, endsOnExit);
    }};

namespace {

// The service's address; the run command and the tests point it at the stand-in.
const char* const k_defaultApiBase = "https://rtapi.invalid";

std::mutex g_apiBaseMutex;
std::string g_apiBase;
bool g_apiBaseSet = false;

std::string lf_hostOf(const std::string& base, std::string& scheme)
{
    size_t p = base.find("://");
    if (p == std::string::npos) return {};
    scheme = base.substr(0, p);
    for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string rest = base.substr(p + 3);
    size_t end = rest.find_first_of("/?#");
    std::string authority = rest.substr(0, end);
    if (authority.find('@') != std::string::npos) return {};  // no user info in the address
    // An IPv6 host contains colons itself, so it is cut after the bracket and not at the first
    // colon.
    if (!authority.empty() && authority[0] == '[') {
        size_t close = authority.find(']');
        return close == std::string::npos ? std::string{} : authority.substr(0, close + 1);
    }
    return authority.substr(0, authority.find(':'));
}

}  // namespace

namespace zor {

// Both clients call this; libcurl counts the calls, and each needs its own curl_global_cleanup,
// which the destructor makes.
RtClient::RtClient() { curl_global_init(CURL_GLOBAL_ALL); }

RtClient::~RtClient() { curl_global_cleanup(); }

std::string RtClient::guid() const
{
    std::lock_guard lock(m_guidMutex);
    return m_guid;
}

void RtClient::setGuid(std::string value)
{
    std::lock_guard lock(m_guidMutex);
    m_guid = std::move(value);
}

void RtClient::reset()
{
    sessionReply.clear();
    setGuid({});
    reply.clear();
    // Nothing is freed here: lf_curlPost cleans up the handles it creates and clears the caller's
    // field itself.
    curl = nullptr;
    stop = false;
    toffset = 0;
    // Emptied, keeping its JSON type.
    switch (record.type()) {
    case nlohmann::json::value_t::number_integer: record = 0; break;
    case nlohmann::json::value_t::number_unsigned: record = 0u; break;
    case nlohmann::json::value_t::number_float: record = 0.0; break;
    case nlohmann::json::value_t::string: record = ""; break;
    case nlohmann::json::value_t::array: record = nlohmann::json::array(); break;
    case nlohmann::json::value_t::object: record = nlohmann::json::object(); break;
    case nlohmann::json::value_t::boolean: record = false; break;
    default: break;
    }
}

// NaN marks the elevation as unknown, so that 0 feet and negative elevations remain usable values.
RtTrafficClient::RtTrafficClient() : m_airportElevation(std::numeric_limits<double>::quiet_NaN())
{
    live.reserve(384);
    reply.reserve(16384);
}

QueryBoxState RtTrafficClient::boxState() const
{
    std::lock_guard lock(m_boxMutex);
    return m_box;
}

void RtTrafficClient::setBoxState(const QueryBoxState& state)
{
    std::lock_guard lock(m_boxMutex);
    m_box = state;
}

LatLon RtTrafficClient::ownPosition() const
{
    std::lock_guard lock(m_positionMutex);
    return m_ownPosition;
}

void RtTrafficClient::setOwnPosition(double lat, double lon)
{
    std::lock_guard lock(m_positionMutex);
    m_ownPosition = {lat, lon};
}

void RtTrafficClient::setAirportElevation(double feet) { m_airportElevation = feet; }

void RtTrafficClient::clearAirportElevation()
{
    m_airportElevation = std::numeric_limits<double>::quiet_NaN();
}

bool RtTrafficClient::airportElevationKnown() const { return !std::isnan(m_airportElevation.load()); }

double RtTrafficClient::airportElevation() const
{
    // Loaded once, so the test and the returned value agree even if another thread clears the
    // elevation in between.
    double e = m_airportElevation.load();
    return std::isnan(e) ? -1000.0 : e;
}

void RtTrafficClient::resetForRestart()
{
    reset();
    rtTime = 0;
    {
        std::lock_guard lock(collectMutex);
        callsigns.clear();
        hexIds.clear();
    }
    live.clear();
    collectIds = false;
    liveCount = 0;
    clearAirportElevation();
    qnh = 1013;
    // The default state has radius -1, which differs from a real radius, so the next
    // gf_updateQueryBox with a known position computes the box even if the user has not moved.
    setBoxState(QueryBoxState{});
    reportBlocked = true;
    trafficSeen = true;
}

RtWeatherClient::RtWeatherClient() { reply.reserve(16384); }

void RtWeatherClient::resetForRestart()
{
    reset();
    qnhSeen = true;
    metarIcao.clear();
    lastQnh = 1013;
    metarOk = false;
}

// ---- framing ----

namespace {

// Runs one blocking POST. The reply buffer is emptied first, so a request that fails early leaves
// no text of the previous reply behind. A refused address and a missing handle are reported in
// different fields of the result.
RtTransfer lf_curlPost(std::string_view path, const std::string& body, std::string& out, CURL** handleField,
                       bool endsOnExit)
{
    RtTransfer t;
    out.clear();
    std::string base = gf_rtApiBase();
    // Checked before a handle exists, so the body is not sent to a refused address.
    if (!gf_rtApiBaseAllowed(base)) {
        gf_logWarning("RT API address refused: plain http is accepted for loopback hosts only");
        t.code = CURLE_UNSUPPORTED_PROTOCOL;
        return t;
    }
    CURL* h = curl_easy_init();
    if (!h) {
        t.noHandle = true;
        return t;
    }
    // Published for the duration of the transfer and withdrawn before the cleanup, so the field
    // does not keep pointing to a freed handle.
    if (handleField) *handleField = h;
    const std::string url = base + std::string(path);
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "deflate,gzip");
    // libcurl keeps this pointer without copying the text, so body must stay unchanged until the
    // transfer ends. Its length is taken up to the first zero byte.
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &out);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &callbackwriter);
    const TransferLimits limits = g_rtTransferLimitsHook();
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, limits.connectTimeoutMs);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, limits.lowSpeedBytesPerSecond);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, limits.lowSpeedSeconds);
    // Keeps libcurl from using signals for its timeouts, which is needed when transfers run in
    // several threads.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect is not followed, because its target would not have passed gf_rtApiBaseAllowed.
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    t.code = gf_performTransfer(h, endsOnExit);
    if (handleField) *handleField = nullptr;
    curl_easy_cleanup(h);
    return t;
}

}  // namespace

RtTransfer gf_rtPost(std::string_view path, const std::string& body, std::string& out,
                     CURL** handleField, bool endsOnExit)
{
    return g_rtPostHook(path, body, out, handleField, endsOnExit);
}

// Gives a shared null for a missing key, so callers treat "missing" and "null" alike. The
// reference to a found member is valid only while the reply lives unchanged. A reply that is no
// object throws type_error 305.
const nlohmann::json& gf_rtMember(const nlohmann::json& reply, const char* key)
{
    static const nlohmann::json null;
    if (!reply.is_object())
        throw nlohmann::json::type_error::create(
            305, fmt::format("cannot use operator[] with a string argument with {}", reply.type_name()),
            &reply);
    auto it = reply.find(key);
    return it == reply.end() ? null : *it;
}

int64_t gf_rtInt(const nlohmann::json& reply, const char* key, int64_t fallback)
{
    const nlohmann::json& m = gf_rtMember(reply, key);
    // Tested first because is_number_integer is true for unsigned values too; those above the
    // int64 maximum are capped instead of turning negative. Floating numbers and numeric strings
    // give the fallback.
    if (m.is_number_unsigned()) {
        auto v = m.get<uint64_t>();
        return v > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())
                   ? std::numeric_limits<int64_t>::max()
                   : static_cast<int64_t>(v);
    }
    if (m.is_number_integer()) return m.get<int64_t>();
    return fallback;
}

int gf_rtStatus(const nlohmann::json& reply)
{
    int64_t v = gf_rtInt(reply, "status", 100);
    // Capped, not cast: 4294967496 cut to 32 bits would read as status 200. A missing status
    // counts as 100.
    if (v > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (v < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

std::string gf_rtString(const nlohmann::json& reply, const char* key, const std::string& fallback)
{
    const nlohmann::json& m = gf_rtMember(reply, key);
    return m.is_string() ? m.get<std::string>() : fallback;
}

// Sleeps in steps so that a stop is noticed within about 100 ms: 250 ms becomes 100, 100 and 50. A
// negative time returns at once.
void gf_rtPause(int32_t ms, const std::atomic<bool>& stop)
{
    using namespace std::chrono;
    const milliseconds step(100);
    milliseconds left(ms < 0 ? 0 : ms);
    while (left.count() > 0 && !stop) {
        milliseconds d = left < step ? left : step;
        gf_sleepFor(d);
        left -= d;
    }
}

std::string gf_rtNowText() { return gf_timeText(gf_unixNow()); }

void gf_logReaderEnd(std::string_view reader, int status)
{
    if (status == 401)
        gf_logWarning(fmt::format("re-authentication to RT API is needed, restart {}", "TVNK_P3D"));
    else if (status == 400)
        gf_logWarning(fmt::format("{} RT API: parameter fault", reader));
    else if (status == 403)
        gf_logWarning(fmt::format("{} RT API: No data for this license type", reader));
    else
        gf_logWarning(fmt::format("{} RT API error: {}", reader, status));
}

}  // namespace zor

size_t callbackwriter(char* data, size_t size, size_t nmemb, std::string* out)
{
    // A count smaller than the one delivered makes libcurl end the transfer with a write error.
    if (!out) return 0;
    try {
        out->append(data, size * nmemb);
    } catch (const std::exception& e) {
        // The exception is caught here because it must not unwind through libcurl's C code.
        gf_logWarning(fmt::format("{} in callbackwriter with {} and {}", e.what(), size, nmemb));
    }
    return size * nmemb;
}

void lf_logThreadStarted(std::string_view name) { gf_logIndented(fmt::format("{} connected", name)); }

std::string gf_rtApiBase()
{
    std::lock_guard lock(g_apiBaseMutex);
    // The environment is read once, at the first call, unless gf_setRtApiBase came earlier; an
    // empty variable counts as unset.
    if (!g_apiBaseSet) {
        const char* env = std::getenv("TVNK_RT_API_BASE");
        g_apiBase = env && *env ? env : k_defaultApiBase;
        g_apiBaseSet = true;
    }
    return g_apiBase;
}

void gf_setRtApiBase(std::string base)
{
    while (!base.empty() && base.back() == '/') base.pop_back();
    std::lock_guard lock(g_apiBaseMutex);
    g_apiBase = std::move(base);
    g_apiBaseSet = true;
}

// Accepts https with any host that lf_hostOf can extract; for http the host must be localhost,
// [::1] or a full 127.x.y.z address.
bool gf_rtApiBaseAllowed(const std::string& base)
{
    std::string scheme;
    std::string host = lf_hostOf(base, scheme);
    if (host.empty()) return false;
    if (scheme == "https") return true;
    if (scheme != "http") return false;
    for (char& c : host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (host == "localhost" || host == "[::1]") return true;
    // 127.x.y.z written as four numbers only (no name that merely begins with 127.).
    int parts = 0;
    size_t i = 0;
    while (i <= host.size()) {
        size_t dot = host.find('.', i);
        if (dot == std::string::npos) dot = host.size();
        std::string part = host.substr(i, dot - i);
        if (part.empty() || part.size() > 3 || part.find_first_not_of("0123456789") != std::string::npos)
            return false;
        if (parts == 0 && part != "127") return false;
        // At most three digits get this far, so stoi cannot overflow.
        if (std::stoi(part) > 255) return false;
        ++parts;
        i = dot + 1;
    }
    return parts == 4;
}

void gf_installRtHooks()
{
    g_weekClockDataTimeHook.set([]() -> std::int64_t {
        // Returns 0 as "no data time" unless a professional licence and a time shift are both
        // active.
        if (!g_rtProfessional || !g_timeShiftActive) return 0;
        return static_cast<std::int64_t>(std::trunc(g_rtTrafficClient.rtTime.load()));
    });
    g_trafficRangeHook.set([](int nm) { gf_setTrafficRange(nm); });
}
