/*
 * Keeps the air pressure at the user's aircraft up to date. In each round lf_weatherLoop first
 * asks for the nearest METAR station and, only if one was found, requests the weather there;
 * lf_takeQnh then checks the QNH and publishes it to g_qnh, the traffic client and the display.
 * Both requests are paced by wrrl and end early on a stop. metarOk carries the outcome to
 * gf_updateRtLamps, which turns it into lamp changes. WeatherReader wraps the loop and, unless it
 * was stopped, also stops the traffic reader when it ends.
 */
#include "realtraffic/weather_reader.h"

#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "foundation/log.h"
#include "realtraffic/rt_client.h"
#include "realtraffic/rt_request.h"
#include "realtraffic/rt_seams.h"
#include "shell/app_exit.h"
#include "shell/ui_display_model.h"
#include "simlink/user_aircraft.h"

using nlohmann::json;

// Starts at 1013, the standard pressure rounded to whole hPa, until lf_takeQnh accepts a value.
std::atomic<int32_t> g_qnh{1013};

namespace {

void lf_setWeatherLamp(int state)
{
    g_mainWindow.g_weatherLamp = state;
    gf_invalidate(infoPanelRect);
}

// Rounded to int; a value beyond int's range (a QNH no station reports) stays at its end, as
// the integer form does, instead of an undefined conversion.
int lf_roundHalfAway(double v)
{
    const double r = std::round(v);
    // Written as a negated comparison so that NaN, for which every ordering test is false, also
    // returns here. lf_takeQnh then rejects the value as out of range.
    if (!(r > std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    if (!(r < std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    return static_cast<int>(r);
}

// The QNH of a 200 weather reply, published when it is plausible.
void lf_takeQnh(zor::RtWeatherClient& c, const json& j)
{
    const json& data = zor::gf_rtMember(j, "data");
    // gf_rtMember throws on anything but an object, so null data is passed on as a null QNH and
    // gets the warning below instead of an exception.
    const json& q = data.is_null() ? data : zor::gf_rtMember(data, "QNH");
    int qnh = 1013;
    if (q.is_null()) {
        gf_logWarning(fmt::format("No QNH found in {}", c.reply));
        return;
    }
    if (q.is_number_integer()) {
        // An unsigned value is capped before the cast, since one beyond the range of int64_t would
        // otherwise turn negative.
        const int64_t v = q.is_number_unsigned()
                              ? static_cast<int64_t>(std::min<uint64_t>(q.get<uint64_t>(), std::numeric_limits<int>::max()))
                              : q.get<int64_t>();
        qnh = static_cast<int>(std::clamp<int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    } else if (q.is_number_float()) {
        // Narrowing to float comes first and can decide a tie: 1013.49999999 becomes 1013.5 as a
        // float and rounds to 1014.
        qnh = lf_roundHalfAway(static_cast<float>(q.get<double>()));
    } else if (q.is_string()) {
        try {
            // std::stoi reads the leading integer and ignores the rest, so "1013.7" gives 1013.
            // Text without leading digits, such as "Q1013", throws and falls back to 1013, which
            // is published below; a missing QNH returned earlier and publishes nothing.
            qnh = std::stoi(q.get<std::string>());
        } catch (const std::invalid_argument& e) {
            gf_logWarning(fmt::format("QNH string invalid arg: {}", e.what()));
            qnh = 1013;
        } catch (const std::out_of_range& e) {
            gf_logWarning(fmt::format("QNH string out of range: {}", e.what()));
            qnh = 1013;
        }
    } else {
        gf_logWarning(fmt::format("No QNH found in {}", c.reply));
        qnh = 1013;
    }
    // Above 1080 the value is taken as hundredths of an inch of mercury: 2992 * 0.33865307 is
    // about 1013.25 and becomes 1013. A value just over the limit, such as 1081, scales to 366 and
    // is rejected below.
    if (qnh > 1080) qnh = lf_roundHalfAway(qnh * 0.33865307);
    if (qnh >= 930 && qnh <= 1080) {
        // An unchanged QNH is not published again, except 1013, which goes out each time.
        if (qnh != c.lastQnh || qnh == 1013) {
            c.lastQnh = qnh;
            g_rtTrafficClient.qnh.exchange(qnh);
            g_qnh.exchange(qnh);
            g_mainWindow.g_qnhShown = qnh;
            int idle = 2;
            // Only a lamp at 2 goes back to 1. The exchange is atomic, so a 3 set at the reader's
            // end is not overwritten.
            g_mainWindow.g_weatherLamp.compare_exchange_strong(idle, 1);
            gf_invalidate(infoPanelRect);
        }
    } else {
        gf_logWarning(fmt::format("Strange QNH {} found in {}", qnh, c.reply));
    }
}

// Four decimals are steps of about 11 m in latitude.
std::string lf_position(const UserAircraft& u)
{
    return fmt::format("lat={:.4F}&lon={:.4F}", u.lat, u.lon);
}

}  // namespace

// True only when a station code was stored in metarIcao, which the weather request then sends.
// status is set for a reply without an integer status (100) or with one other than 200; after a
// transfer error, an empty reply or an exception it keeps its old value.
bool lf_requestNearestMetar(int& status)
{
    zor::RtWeatherClient& c = g_rtWeatherClient;
    if (c.guid().empty()) return false;
    bool result = false;
    try {
        const UserAircraft u = gf_userSnapshotCopy();
        const std::string body = fmt::format("GUID={}&toffset={}&{}", c.guid(), c.toffset.load(), lf_position(u));
        zor::RtTransfer t = zor::gf_rtPost("/v4/nearestmetar", body, c.reply, &c.curl);
        if (t.noHandle) {
            // nothing sent, no message
        } else if (!t.ok()) {
            gf_logWarning(fmt::format("{} nearestmetar code_w: {}", zor::gf_rtNowText(), t.errorText()));
        } else if (c.reply.empty()) {
            gf_logWarning("nearest metar: empty content");
        } else {
            const json j = json::parse(c.reply);
            const json& s = zor::gf_rtMember(j, "status");
            if (!s.is_number_integer()) {
                status = 100;
            } else {
                const int code = zor::gf_rtStatus(j);
                if (code == 200) {
                    const json& data = zor::gf_rtMember(j, "data");
                    const json* icao = nullptr;
                    // Null or [] means no station and is no error. Data of another type throws to
                    // the catch below, and front() is reached only for an array with at least one
                    // element.
                    if (!data.is_null() && !(data.is_array() && data.empty())) {
                        if (!data.is_array())
                            throw json::type_error::create(302, std::string("data is ") + data.type_name(), &data);
                        const json& first = data.front();
                        if (!first.is_null()) {
                            const json& m = zor::gf_rtMember(first, "ICAO");
                            // Points into j and is valid only while j lives; the text is copied to
                            // metarIcao before that.
                            if (m.is_string()) icao = &m;
                        }
                    }
                    if (icao) {
                        c.metarIcao = icao->get<std::string>();
                        c.metarOk = true;
                        result = true;
                    } else {
                        // Cleared so that no earlier station outlives a reply without one.
                        c.metarIcao.clear();
                    }
                } else {
                    status = code;
                    if (code == 406 || code == 500)
                        gf_logWarning(fmt::format("{} json nearestmetar {}", code, zor::gf_rtString(j, "message")));
                }
            }
        }
    } catch (const std::exception& e) {
        gf_logWarning(fmt::format("nearestmetar exception: {}", e.what()));
        result = false;
    }
    // Paces the weather request that follows, or the next round after a failure.
    if (!c.stop) zor::gf_rtPause(c.wrrl.load(), c.stop);
    return result;
}

// Leaves with 9999 on a stop, otherwise with the status that ended it, or at once with status
// untouched when there is no GUID.
void lf_weatherLoop(zor::RtWeatherClient& c, int& status)
{
    if (c.guid().empty()) return;
    for (;;) {
        if (c.stop) {
            status = 9999;
            return;
        }
        bool cycleOn = true;
        if (!lf_requestNearestMetar(status)) {
            // Just these two statuses of the METAR request end the loop; after any other failure
            // this round sends no weather request and the next one tries again.
            if (status == 400 || status == 401) return;
            cycleOn = false;
        }
        if (cycleOn && c.stop) cycleOn = false;  // no weather request once a stop is asked
        if (cycleOn) {
            try {
                const UserAircraft u = gf_userSnapshotCopy();
                // Altitudes at or below zero are sent as 0, and fractions are cut: 1234.9 becomes
                // 1234.
                const long alt = u.altitude > 0 ? static_cast<long>(u.altitude) : 0;
                const std::string body = fmt::format("GUID={}&querytype=locwx&toffset={}&{}&alt={}&airports={}", c.guid(),
                                                     c.toffset.load(), lf_position(u), alt, c.metarIcao);
                zor::RtTransfer t = zor::gf_rtPost("/v4/weather", body, c.reply, &c.curl);
                if (t.noHandle) {
                    gf_logWarning("curl init error ?");
                    c.metarOk = false;
                } else if (!t.ok()) {
                    gf_logWarning(fmt::format("{} weather code_w: {}", zor::gf_rtNowText(), t.errorText()));
                    c.metarOk = false;
                } else if (c.reply.empty()) {
                    gf_logWarning("Empty content?, no QNH to be found");
                    c.metarOk = false;
                } else {
                    const json j = json::parse(c.reply);
                    const json& s = zor::gf_rtMember(j, "status");
                    if (!s.is_number_integer()) {
                        status = 100;
                        return;
                    }
                    const int code = zor::gf_rtStatus(j);
                    // Stored before the branches so that WeatherReader sees the code if the last
                    // branch ends the loop; 200, 406 and 500 go on.
                    status = code;
                    if (code == 200) {
                        c.wrrl = static_cast<int32_t>(zor::gf_rtInt(j, "wrrl", 2000));
                        // Set before lf_takeQnh, so the lamp follows the reply itself even when
                        // its QNH is missing or implausible.
                        c.metarOk = true;
                        lf_takeQnh(c, j);
                    } else if (code == 406 || code == 500) {
                        gf_logWarning(fmt::format("{} json weather {}", code, zor::gf_rtString(j, "message")));
                        c.metarOk = false;
                    } else {
                        return;
                    }
                }
            } catch (const std::exception& e) {
                // The loop goes on after an exception, and metarOk keeps the value it had when the
                // exception came.
                gf_logWarning(fmt::format("weather exception: {}", e.what()));
            }
        }
        if (c.stop) {
            status = 9999;
            return;
        }
        zor::gf_rtPause(c.wrrl.load(), c.stop);
    }
}

void WeatherReader()
{
    RunThreadGuard guard;
    int status = 0;
    try {
        lf_logThreadStarted("Weather Reader");
        lf_setWeatherLamp(1);
        lf_weatherLoop(g_rtWeatherClient, status);
        lf_setWeatherLamp(3);
        // A requested stop ends here, without a log line for the service's status and without
        // touching the traffic reader.
        if (status == 9999) return;
        zor::gf_logReaderEnd("Weather", status);
    } catch (const std::exception& e) {
        gf_logWarning(fmt::format("Weather RT API exception: {}", e.what()));
    }
    // Mirrors TrafficReader: the session is shared, so the other reader is stopped before the end
    // is reported. An exception also leads here, with the last status stored.
    g_rtTrafficClient.stop = true;
    g_rtReaderStoppedHook(status == 401);
}

void gf_updateRtLamps()
{
    // Without a session the lamps stay as they are; lf_authenticate turns this lamp on and
    // gf_deauthenticateRt turns it off.
    if (!g_mainWindow.g_rtLamp.load()) return;
    zor::RtWeatherClient& w = g_rtWeatherClient;
    // qnhSeen remembers the last state, so the lamp is written only when metarOk flips. Rewriting
    // it on each call would overwrite the 3 a finished reader left.
    if (!w.metarOk) {
        if (w.qnhSeen) {
            g_mainWindow.g_weatherLamp = 2;
            gf_invalidate(infoPanelRect);
        }
        w.qnhSeen = false;
    } else if (!w.qnhSeen) {
        w.qnhSeen = true;
        g_mainWindow.g_weatherLamp = 1;
        gf_invalidate(infoPanelRect);
    }
    zor::RtTrafficClient& t = g_rtTrafficClient;
    // The same edge logic on the aircraft count: going from 12 to 0 sets the lamp to 2 once,
    // further zeros change nothing, and the next count above 0 sets it back to 1.
    if (t.liveCount > 0 && !t.trafficSeen) {
        t.trafficSeen = true;
        g_mainWindow.g_trafficLamp = 1;
        gf_invalidate(infoPanelRect);
    } else if (t.liveCount <= 0) {
        if (t.trafficSeen) {
            g_mainWindow.g_trafficLamp = 2;
            gf_invalidate(infoPanelRect);
        }
        t.trafficSeen = false;
    }
}
