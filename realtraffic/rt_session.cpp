/*
 * Opens and closes the session with the RealTraffic web API. gf_authenticateRt runs one request
 * through lf_authenticate on the weather client, turns certain refusals into exceptions and copies
 * the GUID to the traffic client, so both readers work under one session. gf_deauthenticateRt
 * later signs that GUID off through the traffic client. The licence must be in g_rtLicense
 * beforehand, and the readers may start only after the GUID is copied, since their loops return at
 * once on an empty one.
 */
#include "realtraffic/rt_session.h"

#include <cctype>
#include <chrono>

#include <fmt/format.h>

#include "foundation/clock.h"
#include "foundation/errors.h"
#include "foundation/log.h"
#include "realtraffic/rt_client.h"
#include "realtraffic/rt_licence.h"
#include "realtraffic/rt_request.h"
#include "shell/ui_display_model.h"
#include "shell/ui_status_lines.h"

using nlohmann::json;

namespace {

// The licence comes from a file the user edits: encoded as a form value, so that a
// '&', '=', '+' or '%' in it cannot change the request. Letters, digits and "-._~"
// stay as they are, so an ordinary licence is sent unchanged.
std::string lf_formValue(const std::string& text)
{
    static const char* const hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    // Taken as unsigned char because std::isalnum is undefined for most negative values and ch >>
    // 4 must stay within 0 to 15 to index hex. '&' is 0x26 and becomes "%26".
    for (unsigned char ch : text) {
        if (std::isalnum(ch) || ch == '-' || ch == '.' || ch == '_' || ch == '~') {
            out += static_cast<char>(ch);
        } else {
            out += '%';
            out += hex[ch >> 4];
            out += hex[ch & 15];
        }
    }
    return out;
}

// These statuses go back to the caller without a log line; lf_authenticate logs a warning for the
// other integer statuses except 200.
bool lf_isRefusal(int status)
{
    return status == 400 || status == 402 || status == 404 || status == 405 || status == 500;
}

}  // namespace

// status keeps the caller's value after a transfer error or an exception, so with the 0 of
// gf_authenticateRt a failed connection throws nothing there.
bool lf_authenticate(int& status)
{
    zor::RtWeatherClient& c = g_rtWeatherClient;
    bool ok = false;
    try {
        const std::string body = fmt::format("license={}&software={}_{}", lf_formValue(g_rtLicense), "TVNK_P3D", "10.9.3");
        zor::RtTransfer t = zor::gf_rtPost("/v4/auth", body, c.sessionReply, &c.curl);
        if (t.noHandle) {
            // nothing sent
        } else if (!t.ok()) {
            gf_logLine(fmt::format("{} Authentication code: {}", zor::gf_rtNowText(), t.errorText()));
        } else {
            json j = json::parse(c.sessionReply);
            const json& s = zor::gf_rtMember(j, "status");
            const bool integerStatus = s.is_number_integer();
            const int code = zor::gf_rtStatus(j);
            if (integerStatus && lf_isRefusal(code)) {
                status = code;
            } else if (integerStatus && code != 200) {
                // An integer status the service does not document for auth is no success.
                status = code;
                gf_logWarning(fmt::format("Authentication refused, status: {}", code));
            } else {
                c.wrrl = static_cast<int32_t>(zor::gf_rtInt(j, "wrrl", 2000));
                gf_logLine(fmt::format("Authenticated at RT server \"{}\"", zor::gf_rtString(j, "server", "?")));
                g_rtProfessional = zor::gf_rtInt(j, "type", 1) == 2;
                c.setGuid(zor::gf_rtString(j, "GUID", "empty GUID?"));
                // Set as soon as the GUID is stored: an exception in the display steps below is
                // logged but leaves the session accepted.
                ok = true;
                const int64_t expiry = zor::gf_rtInt(j, "expiry", 0);
                g_mainWindow.g_rtLamp = true;
                gf_invalidate(infoPanelRect);
                // Whole days, cut toward zero: 255600 s left (2 days 23 hours) gives 2 and already
                // brings the warning below. A missing expiry counts as 0, so the result is far
                // below zero and warns too.
                const int32_t days = static_cast<int32_t>((expiry - gf_unixNow()) / 86400);
                {
                    std::lock_guard lock(g_displayMutex);
                    g_mainWindow.g_rtLicenseText =
                        fmt::format("RT {} license, {} day{} left", g_rtProfessional ? "professional" : "standard",
                                    days, days < 0 || days == 1 ? "" : "s");
                }
                gf_invalidate(infoPanelRect);
                if (days <= 2) gf_setStatus("Warning: Your RT license will expire soon", true);
            }
        }
    } catch (const std::exception& e) {
        gf_logWarning(fmt::format("authentication exception: {}", e.what()));
    }
    // Runs after failures as well, so the first reader request keeps the interval. wrrl is the
    // value just received, or the earlier one when no reply was accepted.
    gf_sleepFor(std::chrono::milliseconds(c.wrrl.load()));
    return ok;
}

void gf_authenticateRt()
{
    gf_installRtHooks();
    int status = 0;
    const bool ok = lf_authenticate(status);
    if (!ok) {
        const char* text = nullptr;
        if (status == 402) text = "Your RT license is expired";
        else if (status == 404) text = "RT did not recognize your license";
        else if (status == 405) text = "More than one RealTraffic session is not possible, do not run the RealTraffic app";
        if (text) {
            gf_setStatus(text, true);
            // Keeps the status line up for ten seconds before the exception leaves this function.
            gf_sleepFor(std::chrono::seconds(10));
            throw zor::UserErrorException(status, text);
        }
        if (status == 500) throw zor::SysErrorException(500, "No RT database connection");
    }
    g_rtTrafficClient.setGuid(g_rtWeatherClient.guid());
}

void gf_deauthenticateRt()
{
    zor::RtTrafficClient& c = g_rtTrafficClient;
    try {
        const std::string body = fmt::format("GUID={}", c.guid());
        // A handle of its own: a late traffic request may still hold the client's.
        CURL* handle = nullptr;
        // Sent during the exit: it keeps its own time limits instead of ending on the exit flag.
        zor::RtTransfer t = zor::gf_rtPost("/v4/deauth", body, c.sessionReply, &handle, false);
        if (t.noHandle) return;
        if (!t.ok()) {
            gf_logLine(fmt::format("{} Deauthentication code: {}", zor::gf_rtNowText(), t.errorText()));
            return;
        }
        // An empty or malformed reply makes parse throw; the catch below logs it, and the lamp and
        // the GUID stay as they were.
        json j = json::parse(c.sessionReply);
        const int status = zor::gf_rtStatus(j);
        if (status == 200) {
            // With this lamp off, gf_updateRtLamps returns at once and leaves the reader lamps
            // alone.
            g_mainWindow.g_rtLamp = false;
            gf_invalidate(infoPanelRect);
            c.setGuid({});
            gf_logLine(fmt::format("{} RT server \"{}\"", zor::gf_rtString(j, "message"), zor::gf_rtString(j, "server")));
        } else {
            gf_logWarning(fmt::format("Deauthentication failed, status: {}", status));
        }
    } catch (const std::exception& e) {
        gf_logWarning(fmt::format("deauthentication exception: {} ", e.what()));
    }
}
