// Stand names of decoded parking entries and the renaming of repeated names.

#include "scenery/stand_naming.h"

#include <algorithm>

#include <fmt/format.h>

#include "parking/apf.h"
#include "scenery/scan_log.h"

namespace {

constexpr const char* k_suffixes[] = {"a", "b", "c", "d", "e", "f"};
constexpr const char* k_tempPrefix = "dravik";

} // namespace

std::string lf_parkingNamePrefix(unsigned code)
{
    static const char* const table[] = {"", "r", "p", "np", "ep", "sep", "sp", "swp", "wp", "nwp", "g", ""};
    if (code < 12)
        return table[code];
    return std::string(1, static_cast<char>((code & 0x3F) + 53));
}

std::optional<std::string> lf_uniqueParkingName(const std::string& base, std::unordered_set<std::string>& taken,
                                                bool& duplicate, const std::string& bglPath)
{
    if (taken.insert(base).second)
        return base;
    duplicate = true;
    for (const char* suffix : k_suffixes) {
        std::string name = base + suffix;
        if (taken.insert(name).second)
            return name;
    }
    gf_addScanLogLine(fmt::format("{}Warning more then 6 the same ids {}, in {}", "===> ", base, bglPath));
    return std::nullopt;
}

bool lf_collectDuplicateStand(Parkpos& stand, const std::string& base, std::vector<DuplicateStandEntry>& group)
{
    bool member = stand.id == base;
    for (const char* suffix : k_suffixes)
        member = member || stand.id == base + suffix;
    if (!member)
        return false;
    stand.duplicateMark = 0;
    std::string temp = fmt::format("{}{}", k_tempPrefix, group.size() + 1);
    group.push_back({std::string(), temp, stand.radius * 1852.0});
    stand.id = std::move(temp);
    return true;
}

void lf_resolveDuplicateStandNames(AirportFile& airport)
{
    auto& stands = airport.stands;
    for (;;) {
        auto first = std::find_if(stands.begin(), stands.end(), [](const Parkpos& s) { return s.duplicateMark != 0; });
        if (first == stands.end())
            return;
        first->duplicateMark = 0;
        const std::string base = first->id.substr(0, first->id.empty() ? 0 : first->id.size() - 1);

        std::vector<DuplicateStandEntry> group;
        group.reserve(7);
        for (auto& stand : stands)
            lf_collectDuplicateStand(stand, base, group);

        std::stable_sort(group.begin(), group.end(), [](const DuplicateStandEntry& a, const DuplicateStandEntry& b) {
            return a.radiusMetres > b.radiusMetres;
        });
        for (std::size_t i = 0; i < group.size(); ++i)
            group[i].newName = i == 0 ? base : base + k_suffixes[std::min<std::size_t>(i - 1, 5)];

        for (auto& stand : stands)
            for (const auto& entry : group)
                if (stand.id == entry.tempName) {
                    stand.id = entry.newName;
                    break;
                }
    }
}
