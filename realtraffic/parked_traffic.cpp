/*
 * Fetches the aircraft parked around the current parking airport and leaves a cleaned list in the
 * shared client's parked member. gf_fetchParkedTraffic sets the search box, requestParkedTraffic
 * posts the query and passes each item of the reply through ptJson to processLine, which fills in
 * identities from the database and filters. Back in gf_fetchParkedTraffic, slot changes its
 * meaning from time of observation to age; the list is then thinned by age, sorted and freed of
 * duplicates.
 */
#include "realtraffic/parked_traffic.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <stdexcept>

#include <fmt/format.h>

#include "foundation/errors.h"
#include "foundation/geometry.h"
#include "foundation/log.h"
#include "foundation/settings_catalogue.h"
#include "foundation/week_time.h"
#include "parking/parking.h"
#include "realtraffic/rt_client.h"
#include "realtraffic/rt_json.h"
#include "realtraffic/rt_request.h"
#include "refdata/dbase_queries.h"
#include "shell/ui_status_lines.h"
#include "simlink/user_aircraft.h"

using nlohmann::json;

namespace {

// Categories 1 to 3 pass regardless of settings; 0, 4 and 5 each depend on their own setting, and
// an unknown category is refused.
bool lf_categoryPasses(int category)
{
    switch (category) {
    case 1:
    case 2:
    case 3: return true;
    case 0: return LIGHT_AIRCRAFT.value();
    case 4: return HIGH_PERF_AIRCRAFT.value();
    case 5: return HELICOPTERS.value();
    default: return false;
    }
}

// The observation time in seconds since 1970. A floating value beyond the 64-bit range fails
// like a time that is no number: converting it would be undefined.
int64_t lf_observationTime(const json& time)
{
    if (time.is_number_float()) {
        const double v = time.get<double>();
        // Written as a negated range so that NaN, which fails both comparisons, is refused as
        // well.
        if (!(v > -9.2e18 && v < 9.2e18)) throw std::out_of_range("parked traffic time out of range");
        return static_cast<int64_t>(v);
    }
    return time.get<int64_t>();
}

}  // namespace

namespace zor {

void RtTrafficClient::readPtRegistration(PtRecord& record)
{
    // An array too short for this index makes at() throw, and processLine then logs and drops the
    // record. A value that is not a string just gives no registration.
    const json& f = ptJson.at(4);
    std::string reg = f.is_string() ? f.get<std::string>() : std::string();
    if (reg.size() > 12 || reg == "null") reg.clear();
    record.identity.registration = reg;
}

void RtTrafficClient::processLine(const std::string& key)
{
    try {
        PtRecord rec;
        rec.hexId = gf_rtHexValue(key);
        if (rec.hexId <= 10000) return;
        const json& time = ptJson.at(5);
        // For now the slot of the observation itself; gf_fetchParkedTraffic turns it into an age.
        rec.slot = gf_slotOf(lf_observationTime(time));
        readPtRegistration(rec);
        AcIdentity& id = rec.identity;
        id.type = gf_rtText(ptJson.at(3));
        if (id.type == "0" || id.type == "ZZZZ") id.type.clear();
        // These type names are replaced before the model check below; a type from the database
        // later overrides the result.
        static const std::map<std::string, std::string> k_typeFix{
            {"A380", "A388"}, {"B767", "B763"}, {"B747", "B744"}, {"B757", "B752"}};
        if (auto it = k_typeFix.find(id.type); it != k_typeFix.end()) id.type = it->second;
        rec.lat = gf_rtNumber(ptJson.at(0));
        rec.lon = gf_rtNumber(ptJson.at(1));
        if (gf_rtBadPosition(rec.lat, rec.lon))
            throw SysErrorException(744, fmt::format("lalo:{}", gf_latLonText({rec.lat, rec.lon})));
        id.callsign = gf_rtText(ptJson.at(6));
        if (id.callsign == "null" || id.callsign.find('@') != std::string::npos ||
            id.callsign.find("00000") != std::string::npos || id.callsign.size() > 8)
            id.callsign.clear();
        // The dot is removed after the length check, so a dot followed by eight characters has
        // already been cleared as too long.
        if (!id.callsign.empty() && id.callsign[0] == '.') id.callsign.erase(0, 1);
        if (!id.registration.empty()) {
            // The registration is looked up first, and the callsign only when there is none. A hit
            // replaces the reported type, and a filled opr takes precedence over airl.
            if (const std::optional<DbaseRecord> db = gf_dbaseRecord(id.registration)) {
                id.airline = db->airl;
                id.type = db->type;
                if (!db->opr.empty()) id.airline = db->opr;
                if (id.callsign.empty()) id.callsign = id.registration;
            }
        } else if (!id.callsign.empty()) {
            if (const std::optional<DbaseRecord> db = gf_dbaseRecord(id.callsign)) {
                id.airline = db->airl;
                id.type = db->type;
                // The callsign was found as a database key, so it serves as the registration too.
                id.registration = id.callsign;
                if (!db->opr.empty()) id.airline = db->opr;
            }
        }
        // Checked after the lookup, because the database may have supplied a valid type for a
        // record that came without one.
        if (!gf_isValidModel(id.type)) return;
        if (!lf_categoryPasses(gf_acCategory(id.type))) return;
        const json& stand = ptJson.at(2);
        if (!stand.is_string()) return;
        rec.stand = stand.get<std::string>();
        // The reserved stand and, below, the stand nearest to the user's aircraft are kept free of
        // parked traffic.
        if (rec.stand == gf_reservedStandCopy()) return;
        const UserAircraft user = gf_userSnapshotCopy();
        if (rec.stand == gf_nearestStandName({user.lat, user.lon})) return;
        parked.push_back(std::move(rec));
    } catch (const SysErrorException&) {
    } catch (const std::exception& e) {
        gf_logLine(fmt::format("exception in processLine: {}", e.what()));
    }
}

// Returns true when parked may be used, even if it is empty. status is written only when a parsed
// reply carries a code other than 200, so the caller must set it beforehand; after a transfer
// failure it still holds the caller's value.
bool RtTrafficClient::requestParkedTraffic(int& status)
{
    // Without a session id nothing is sent, and the list of the previous request stays as it was.
    if (guid().empty()) return false;
    parked.clear();
    bool result = false;
    try {
        const std::string body =
            fmt::format("GUID={}&top={:.2F}&bottom={:.2F}&left={:.2F}&right={:.2F}&querytype=parkedtraffic&toffset={}",
                        guid(), ptBox.top, ptBox.bottom, ptBox.left, ptBox.right, toffset.load());
        RtTransfer t = gf_rtPost("/v4/traffic", body, ptReply, &ptCurl);
        if (t.noHandle) {
            gf_logWarning("curl init error ?");
            return false;
        }
        if (!t.ok()) {
            gf_logWarning(fmt::format("{} curl parkedtraffic code_pt: {}", gf_rtNowText(), t.errorText()));
            return false;
        }
        const json j = json::parse(ptReply);
        const int code = gf_rtStatus(j);
        if (code != 200) {
            status = code;
            return false;
        }
        result = true;
        const json& data = gf_rtMember(j, "data");
        // A good reply without data is a success with no parked aircraft.
        if (data.is_null()) return true;
        for (auto it = data.begin(); it != data.end(); ++it) {
            const std::string key = it.key();
            // processLine reads the item from this member, so it must be set before each call.
            ptJson = *it;
            processLine(key);
        }
    } catch (const std::exception& e) {
        gf_logWarning(fmt::format("parkedtraffic exception: {}", e.what()));
        // An exception, for example from a reply that is not JSON, still counts as success:
        // records parsed before it are kept, and the caller does not report a status.
        result = true;
    }
    return result;
}

}  // namespace zor

// Expects slot to hold an age already. An age equal to MAX_FIT is kept.
void lf_dropOldPt(std::vector<PtRecord>& list)
{
    const int maxFit = MAX_FIT.value();
    list.erase(std::remove_if(list.begin(), list.end(), [&](const PtRecord& r) { return r.slot > maxFit; }),
               list.end());
}

// Keeps the first of several records that share a stand or a non-empty callsign, so the caller's
// order decides which one survives. Two records with blank callsigns clash only over the stand.
std::vector<PtRecord> lf_uniquePt(std::vector<PtRecord>::const_iterator first,
                                  std::vector<PtRecord>::const_iterator last)
{
    std::vector<PtRecord> out;
    for (auto it = first; it != last; ++it) {
        const bool dup = std::any_of(out.begin(), out.end(), [&](const PtRecord& kept) {
            return kept.stand == it->stand ||
                   (!it->identity.callsign.empty() && kept.identity.callsign == it->identity.callsign);
        });
        if (!dup) out.push_back(*it);
    }
    return out;
}

bool gf_fetchParkedTraffic()
{
    zor::RtTrafficClient& c = g_rtTrafficClient;
    const Airport park = gf_parkAirportCopy();
    const LatLon centre{park.lat, park.lon};
    c.ptBox.top = centre.lat + 0.04996402877697842;
    c.ptBox.bottom = centre.lat - 0.04996402877697842;
    // The side edges come from a distance due west and east, not from fixed degrees, since a
    // degree of longitude gets shorter away from the equator.
    c.ptBox.left = gf_destinationPoint(centre, -k_pi / 2, 18228.34647).lon;
    c.ptBox.right = gf_destinationPoint(centre, k_pi / 2, 18228.34647).lon;
    int status = 0;
    if (c.requestParkedTraffic(status)) {
        const int now = gf_slotNow();
        for (PtRecord& r : c.parked) {
            r.slot = now - r.slot;
            // Slots wrap round at 48: seen in slot 45 with slot 5 now gives -40, corrected to an
            // age of 8.
            if (r.slot < 0) r.slot += 48;
        }
        if (!RT_PARKTRAFFIC_ONLY.value()) lf_dropOldPt(c.parked);
        // Youngest first, so that lf_uniquePt keeps the latest sighting of a stand or callsign.
        // Between equal ages the order is not fixed.
        std::sort(c.parked.begin(), c.parked.end(), [](const PtRecord& a, const PtRecord& b) { return a.slot < b.slot; });
        c.parked = lf_uniquePt(c.parked.cbegin(), c.parked.cend());
        return true;
    }
    // A refused request ends only this request: the run goes on without parked traffic.
    if (status == 400 || status == 403) {
        const zor::SysErrorException e(status, status == 400 ? "RT API parameter fault" : "No data for this license type");
        gf_setError(fmt::format("gf_fetchParkedTraffic: {}", e.what()));
    } else if (status == 401) {
        gf_logWarning(fmt::format("RT Parked traffic: re-authentication to RT API is needed {}", "TVNK_P3D"));
    } else {
        // Also reached with status 0, when no session id was set or the transfer failed.
        gf_logWarning(fmt::format("RT parkedtraffic error status: {}", status));
    }
    return false;
}
