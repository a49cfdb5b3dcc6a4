/*
 * Fetches aircraft traffic for the client's query box and feeds it to the rest of the program in
 * timed batches. TrafficReader runs lf_trafficLoop, which asks once for buffered traffic and then
 * repeats the live request, pausing rrl milliseconds between rounds. In both cases a record is put
 * in the client's record field, processLine takes it from there, and g_rtScheduleBatchHook hands
 * over the batch with its delay. The loop ends on a stop, marked by status 9999, or on a status it
 * cannot continue with; the latter also stops the weather reader.
 */
#include "realtraffic/traffic_reader.h"

#include <fmt/format.h>

#include "foundation/log.h"
#include "parking/parking.h"
#include "realtraffic/rt_client.h"
#include "realtraffic/rt_request.h"
#include "realtraffic/rt_seams.h"
#include "shell/app_exit.h"
#include "shell/ui_display_model.h"
#include "traffic/traffic.h"

using nlohmann::json;

zor::Hook<void(zor::RtTrafficClient&, int32_t)> g_rtScheduleBatchHook{
    [](zor::RtTrafficClient& client, int32_t delay) { gf_scheduleRtBatch(client, delay); }};
zor::Hook<void(bool)> g_rtReaderStoppedHook{[](bool reauthenticate) { gf_readerStopped(reauthenticate); }};

namespace {

// True for null, {} and []. A missing member arrives here as null from gf_rtMember, while a number
// or a string, even "", counts as content.
bool lf_empty(const json& j) { return j.is_null() || ((j.is_object() || j.is_array()) && j.empty()); }

std::string lf_body(zor::RtTrafficClient& c, bool buffered)
{
    const zor::QueryBox b = c.box();
    std::string body = fmt::format("GUID={}&top={:.2F}&bottom={:.2F}&left={:.2F}&right={:.2F}"
                                   "&querytype=locationtraffic&toffset={}",
                                   c.guid(), b.top, b.bottom, b.left, b.right, c.toffset.load());
    // The count of 5 matches the five buffer keys walked in lf_requestBufferedTraffic, and the 6
    // matches the delay step in lf_processBuffer; change them together.
    if (buffered) body += fmt::format("&buffercount={}&buffertime={}", 5, 6);
    return body;
}

void lf_setTrafficLamp(int state)
{
    g_mainWindow.g_trafficLamp = state;
    gf_invalidate(infoPanelRect);
}

json g_bufferedReply;  // the buffered reply whose buffers lf_processBuffer walks

}  // namespace

// Works on g_bufferedReply, so lf_requestBufferedTraffic must have filled it first. gf_rtMember
// throws when "data" is no object, and the caller catches that.
void lf_processBuffer(const char* key, int& index)
{
    zor::RtTrafficClient& c = g_rtTrafficClient;
    const json& data = zor::gf_rtMember(g_bufferedReply, "data");
    const json& buffer = zor::gf_rtMember(data, key);
    if (!lf_empty(buffer)) {
        for (auto it = buffer.begin(); it != buffer.end(); ++it) {
            if (lf_empty(*it)) continue;
            c.record = *it;
            processLine(c);
        }
    }
    // gf_updateRtLamps decides the traffic lamp from this count and does not touch live itself.
    c.liveCount = static_cast<int64_t>(c.live.size());
    g_rtScheduleBatchHook(c, 6 * index);
    // Counted for a missing or empty buffer too, so the later ones keep their place: buffer_4 gets
    // a delay of 0 s, buffer_3 6 s and buffer_0 24 s.
    ++index;
}

// True when the reply held data, or when an exception came after at least one buffer was handed
// over. status changes only for a reply other than 200 or for a stop.
bool lf_requestBufferedTraffic(int& status)
{
    zor::RtTrafficClient& c = g_rtTrafficClient;
    if (c.guid().empty()) return false;
    bool result = false;
    int index = 0;  // buffers handed over so far
    try {
        const std::string body = lf_body(c, true);
        zor::RtTransfer t = zor::gf_rtPost("/v4/traffic", body, c.reply, &c.curl);
        if (t.noHandle) {
            gf_logWarning("curl init error ?");
        } else if (!t.ok()) {
            gf_logWarning(fmt::format("{} buffer traffic code_t: {}", zor::gf_rtNowText(), t.errorText()));
        } else if (c.reply.empty()) {
            gf_logWarning("buffer traffic: empty content");
        } else {
            g_bufferedReply = json::parse(c.reply);
            const int code = zor::gf_rtStatus(g_bufferedReply);
            if (code == 200) {
                c.rrl = static_cast<int32_t>(zor::gf_rtInt(g_bufferedReply, "rrl", 2000));
                // Turned on before the buffers are walked; gf_takeCollectedIds turns it off again.
                c.collectIds.exchange(true);
                if (!lf_empty(zor::gf_rtMember(g_bufferedReply, "data"))) {
                    for (const char* key : {"buffer_4", "buffer_3", "buffer_2", "buffer_1", "buffer_0"})
                        lf_processBuffer(key, index);
                    result = true;
                }
            } else {
                status = code;
                if (code == 406)
                    gf_logWarning(fmt::format(" buffer traffic msg {}", zor::gf_rtString(g_bufferedReply, "message")));
            }
        }
    } catch (const std::exception& e) {
        gf_logWarning(fmt::format("buffer traffic exception: {}", e.what()));
        // If the third buffer throws, index is 2 and the two batches already handed over count as
        // success; if the first throws, index is 0 and the request failed.
        result = index > 0;
    }
    // Frees the parsed reply, which is not needed once the buffers are processed.
    g_bufferedReply = json();
    zor::gf_rtPause(c.rrl.load(), c.stop);
    if (c.stop) {
        status = 9999;
        return false;
    }
    return result;
}

// The outcome is in status, not in the return value: 9999 for a stop, otherwise the last status
// stored, or the caller's value if there was none.
bool lf_trafficLoop(int& status)
{
    zor::RtTrafficClient& c = g_rtTrafficClient;
    if (c.guid().empty()) return false;
    // A failed buffered request is only logged; live traffic starts regardless.
    if (!lf_requestBufferedTraffic(status) && !c.stop) gf_logWarning(fmt::format("buffer failed {}", status));
    for (;;) {
        if (c.stop) {
            status = 9999;
            return false;
        }
        try {
            const std::string body = lf_body(c, false);
            zor::RtTransfer t = zor::gf_rtPost("/v4/traffic", body, c.reply, &c.curl);
            if (t.noHandle) {
                gf_logWarning("curl init error ?");
            } else if (!t.ok()) {
                gf_logWarning(fmt::format("{} curl traffic code_t: {}", zor::gf_rtNowText(), t.errorText()));
            } else if (c.reply.empty()) {
                gf_logWarning("traffic receive: empty content");
            } else {
                const json j = json::parse(c.reply);
                // gf_rtStatus gives 100 when the status is no integer, which ends the loop like
                // any other status besides 200 and 406.
                status = zor::gf_rtStatus(j);
                if (status == 200) {
                    c.rrl = static_cast<int32_t>(zor::gf_rtInt(j, "rrl", 2000));
                    const json& data = zor::gf_rtMember(j, "data");
                    if (!lf_empty(data)) {
                        for (auto it = data.begin(); it != data.end(); ++it) {
                            (void)it.key();  // "data" must be an object
                            c.record = *it;
                            processLine(c);
                        }
                    }
                    c.liveCount = static_cast<int64_t>(c.live.size());
                    // 30 s continues the buffered delays: five buffers at 6 s steps end at 24 s,
                    // and the next step is 30.
                    g_rtScheduleBatchHook(c, 30);
                } else if (status == 406) {
                    gf_logWarning(fmt::format("curl traffic msg {}", zor::gf_rtString(j, "message")));
                } else {
                    // A stop during the request outranks the service's status, so TrafficReader
                    // ends quietly and asks for no new authentication.
                    if (c.stop) status = 9999;
                    return false;
                }
            }
        } catch (const std::exception& e) {
            // Bad JSON or a "data" array, whose iterators have no key, costs just this round; the
            // next request follows after the pause.
            gf_logWarning(fmt::format("traffic exception: {}", e.what()));
        }
        if (c.stop) {
            status = 9999;
            return false;
        }
        zor::gf_rtPause(c.rrl.load(), c.stop);
    }
}

void TrafficReader()
{
    RunThreadGuard guard;
    int status = 0;
    try {
        lf_logThreadStarted("Traffic Reader");
        lf_setTrafficLamp(1);
        lf_trafficLoop(status);
        lf_setTrafficLamp(3);
        // After a requested stop the weather reader is left alone and the hook is not called.
        if (status == 9999) return;
        zor::gf_logReaderEnd("Traffic", status);
    } catch (const std::exception& e) {
        gf_logWarning(fmt::format("Traffic RT API exception: {}", e.what()));
    }
    // Both readers share one GUID, so when this one ends by itself the other must end too. Only
    // 401 asks for a new authentication.
    g_rtWeatherClient.stop = true;
    g_rtReaderStoppedHook(status == 401);
}

// Both lists are copied and emptied under one lock, so callsigns and hex ids come from the same
// moment.
void gf_takeCollectedIds()
{
    zor::RtTrafficClient& c = g_rtTrafficClient;
    c.collectIds.exchange(false);
    std::lock_guard lock(c.collectMutex);
    g_candidateCallsigns = c.callsigns;
    c.callsigns.clear();
    g_candidateHexIds = c.hexIds;
    c.hexIds.clear();
}
