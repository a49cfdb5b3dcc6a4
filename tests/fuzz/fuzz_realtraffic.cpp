// Targets of the RealTraffic replies and the licence file. The replies reach the readers
// through the transfer seam, in the order a reader asks for them, so each input passes the
// very code that reads a reply off the network; the readers' pauses run on the fake clock.
#include <exception>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "realtraffic/live_records.h"
#include "realtraffic/parked_traffic.h"
#include "realtraffic/rt_client.h"
#include "realtraffic/rt_licence.h"
#include "realtraffic/rt_seams.h"
#include "realtraffic/rt_session.h"
#include "realtraffic/traffic_reader.h"
#include "realtraffic/weather_reader.h"
#include "tests/fuzz/fuzz_target.h"

namespace {

// One reply of the script: the transfer fails, or delivers the text; stop then asks the
// reader to end after this request.
struct Step {
    const std::string* text = nullptr;  // null: the transfer fails
    bool stop = false;
};

std::vector<Step> g_script;
std::size_t g_next = 0;

void lf_play(std::vector<Step> script)
{
    g_script = std::move(script);
    g_next = 0;
}

zor::RtTransfer lf_scriptedPost(std::string_view, const std::string&, std::string& out, CURL**, bool)
{
    zor::RtTransfer t;
    out.clear();
    if (g_next >= g_script.size()) {
        // A reader that asks for more than its script ends: the script is its whole life.
        g_rtTrafficClient.stop = true;
        g_rtWeatherClient.stop = true;
        t.code = CURLE_COULDNT_CONNECT;
        return t;
    }
    const Step step = g_script[g_next++];
    if (step.text)
        out = *step.text;
    else
        t.code = CURLE_COULDNT_CONNECT;
    if (step.stop) {
        g_rtTrafficClient.stop = true;
        g_rtWeatherClient.stop = true;
    }
    return t;
}

void lf_setupClients()
{
    g_rtPostHook.set(lf_scriptedPost);
    g_rtScheduleBatchHook.set([](zor::RtTrafficClient& client, int32_t) { client.live.clear(); });
    g_rtReaderStoppedHook.set([](bool) {});
    fuzz::loadSampleDbase();
}

void lf_freshClients()
{
    for (zor::RtClient* c : {static_cast<zor::RtClient*>(&g_rtTrafficClient), static_cast<zor::RtClient*>(&g_rtWeatherClient)}) {
        c->stop = false;
        c->rrl = 0;
        c->wrrl = 0;
        c->setGuid("fuzz-guid");
    }
    g_rtTrafficClient.live.clear();
    g_rtTrafficClient.parked.clear();
    g_rtTrafficClient.collectIds = false;
    g_rtTrafficClient.callsigns.clear();
    g_rtTrafficClient.hexIds.clear();
}

// What every accepted live record holds, whatever the reply said.
void lf_checkLive(const std::vector<RtLiveRecord>& live)
{
    for (const RtLiveRecord& r : live) {
        if (r.hexId <= 10000)
            fuzz::fail("live record with a hex id of 10000 or below");
        if (!(r.pos.lat >= -90 && r.pos.lat <= 90 && r.pos.lon >= -180 && r.pos.lon <= 180))
            fuzz::fail("live record outside the globe");
    }
}

void lf_traffic(const std::string& bytes)
{
    lf_freshClients();
    int status = 0;
    // The buffered request alone (stopped, so that its pause is skipped) ...
    lf_play({{&bytes, true}});
    lf_requestBufferedTraffic(status);
    lf_checkLive(g_rtTrafficClient.live);
    // ... then the live loop: its buffered request fails and the first live reply is the input.
    lf_freshClients();
    lf_play({{nullptr, false}, {&bytes, true}});
    status = 0;
    lf_trafficLoop(status);
    lf_checkLive(g_rtTrafficClient.live);
}

const std::string k_metarReply = R"({"status":200,"data":[{"ICAO":"EHAM","dist":1.2}]})";

void lf_weather(const std::string& bytes)
{
    lf_freshClients();
    int status = 0;
    lf_play({{&bytes, true}});
    lf_requestNearestMetar(status);
    lf_freshClients();
    lf_play({{&k_metarReply, false}, {&bytes, true}});
    status = 0;
    lf_weatherLoop(g_rtWeatherClient, status);
    const int qnh = g_qnh.load();
    if (qnh < 930 || qnh > 1080)
        fuzz::fail("published QNH outside 930..1080 hPa");
}

void lf_parked(const std::string& bytes)
{
    lf_freshClients();
    lf_play({{&bytes, false}});
    if (!gf_fetchParkedTraffic())
        return;
    const std::vector<PtRecord>& parked = g_rtTrafficClient.parked;
    for (std::size_t i = 0; i < parked.size(); ++i) {
        if (parked[i].slot < 0 || parked[i].slot > 47)
            fuzz::fail("parked record's age outside 0..47 half hours");
        if (parked[i].hexId <= 10000)
            fuzz::fail("parked record with a hex id of 10000 or below");
        for (std::size_t j = 0; j < i; ++j)
            if (parked[j].stand == parked[i].stand)
                fuzz::fail("two parked records on one stand");
    }
}

void lf_auth(const std::string& bytes)
{
    lf_freshClients();
    int status = 0;
    lf_play({{&bytes, false}});
    lf_authenticate(status);
    lf_play({{&bytes, false}});
    gf_deauthenticateRt();
}

// The licence of the file's first line when it is one, for the check that no text shows it.
std::string lf_licenceOf(const std::string& bytes)
{
    std::string first = bytes.substr(0, bytes.find('\n'));
    if (!first.empty() && first.back() == '\r')
        first.pop_back();
    try {
        const nlohmann::json j = nlohmann::json::parse(first);
        if (j.is_object() && j.contains("License") && j["License"].is_string())
            return j["License"].get<std::string>();
    } catch (const std::exception&) {
    }
    return {};
}

void lf_licence(const std::string& bytes)
{
    fuzz::put(g_rtLicenseFileName, bytes);
    try {
        gf_readRtLicense();
    } catch (const std::exception& e) {
        const std::string licence = lf_licenceOf(bytes);
        if (licence.size() >= 6 && std::string(e.what()).find(licence) != std::string::npos)
            fuzz::fail("the licence shows in an error text");
    }
}

const fuzz::Register r1({"rt_traffic", lf_setupClients, lf_traffic});
const fuzz::Register r2({"rt_weather", lf_setupClients, lf_weather});
const fuzz::Register r3({"rt_parked", lf_setupClients, lf_parked});
const fuzz::Register r4({"rt_auth", lf_setupClients, lf_auth});
const fuzz::Register r5({"licence", nullptr, lf_licence});

} // namespace
