// Stand names of decoded parking entries and the renaming of repeated names.

#include "scenery/stand_naming.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>
#include <utility>

#include <fmt/format.h>

#include "parking/apf.h"
#include "scenery/scan_log.h"

namespace {

// Builds a short name from a stand's code and number, keeps names unique within an airport and
// later hands out the suffixes again by stand size. Names are packed into integers in a hash
// table, so a repeat is found without comparing strings. During decoding a repeated name takes the
// first free suffix; the later pass starts from stands with a nonzero duplicateMark and moves each
// whole group through temporary names to its final ones.
constexpr const char* k_suffixes[] = {"a", "b", "c", "d", "e", "f"};
constexpr const char* k_tempPrefix = "dravik";

// The prefix of a name code; a code from 12 on has one character, kept in single.
std::string_view lf_prefixOf(unsigned code, char& single)
{
    static constexpr std::string_view table[] = {"", "r", "p", "np", "ep", "sep", "sp", "swp", "wp", "nwp", "g", ""};
    if (code < 12)
        return table[code];
    // Code 12 gives 65, 'A', and code 37 gives 90, 'Z'. The returned view points into the caller's
    // single, which must outlive it.
    single = static_cast<char>((code & 0x3F) + 53);
    return {&single, 1};
}

} // namespace

std::string lf_parkingNamePrefix(unsigned code)
{
    char single = 0;
    return std::string(lf_prefixOf(code, single));
}

std::string lf_parkingBaseName(unsigned code, unsigned number)
{
    // Built in place: one name a parking entry, a million entries in a large scan.
    char single = 0;
    const std::string_view prefix = lf_prefixOf(code, single);
    char text[16];
    char* end = std::copy(prefix.begin(), prefix.end(), text);
    end = std::to_chars(end, text + sizeof text, number).ptr;
    return std::string(text, end);
}

std::size_t StandNameSet::freeOrEqualSlot(std::uint64_t key) const
{
    // The size is a power of two, so the mask wraps the probe. The loop ends because insert keeps
    // at least half the slots free.
    const std::size_t mask = m_slots.size() - 1;
    std::size_t i = (key * 0x9E3779B97F4A7C15ull) >> 32 & mask;
    while (m_slots[i] != 0 && m_slots[i] != key)
        i = (i + 1) & mask;
    return i;
}

void StandNameSet::reserve(std::size_t names)
{
    std::size_t slots = 16;
    while (slots < 2 * names)
        slots *= 2;
    if (slots <= m_slots.size())
        return;
    // The new table must be in place before the keys move, as freeOrEqualSlot probes m_slots with
    // the new mask.
    const std::vector<std::uint64_t> old = std::exchange(m_slots, std::vector<std::uint64_t>(slots, 0));
    for (const std::uint64_t key : old)
        if (key != 0)
            m_slots[freeOrEqualSlot(key)] = key;
}

bool StandNameSet::insert(std::string_view name)
{
    // An empty name would give key 0, the mark of a free slot, and a ninth byte would not fit the
    // key.
    if (name.empty() || name.size() > sizeof(std::uint64_t))
        throw std::length_error("stand name of " + std::to_string(name.size()) + " bytes");
    if (2 * (m_count + 1) > m_slots.size())
        reserve(m_count + 1);
    std::uint64_t key = 0;
    for (std::size_t i = 0; i < name.size(); ++i)
        key |= std::uint64_t{static_cast<unsigned char>(name[i])} << (8 * i);
    std::uint64_t& slot = m_slots[freeOrEqualSlot(key)];
    if (slot == key)
        return false;
    slot = key;
    ++m_count;
    return true;
}

std::optional<std::string> lf_uniqueParkingName(std::string base, StandNameSet& taken, bool& duplicate,
                                                const std::string& bglPath)
{
    if (taken.insert(base))
        return base;
    duplicate = true;
    for (const char* suffix : k_suffixes) {
        std::string name = base + suffix;
        if (taken.insert(name))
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
    // Each pass clears at least the mark it found and sets none, so the loop ends.
    for (;;) {
        auto first = std::find_if(stands.begin(), stands.end(), [](const Parkpos& s) { return s.duplicateMark != 0; });
        if (first == stands.end())
            return;
        first->duplicateMark = 0;
        // A marked id is expected to end in its suffix letter: "g12b" gives the base "g12".
        const std::string base = first->id.substr(0, first->id.empty() ? 0 : first->id.size() - 1);

        std::vector<DuplicateStandEntry> group;
        group.reserve(7);
        for (auto& stand : stands)
            lf_collectDuplicateStand(stand, base, group);

        std::stable_sort(group.begin(), group.end(), [](const DuplicateStandEntry& a, const DuplicateStandEntry& b) {
            return a.radiusMetres > b.radiusMetres;
        });
        // With radius 10 for "g12" and 30 for "g12a", the larger stand becomes "g12" and the
        // smaller "g12a". Index 1 maps to "a" and index 6 to "f".
        for (std::size_t i = 0; i < group.size(); ++i)
            group[i].newName = i == 0 ? base : base + k_suffixes[std::min<std::size_t>(i - 1, 5)];

        // Matching on temporary names keeps a stand just renamed "g12" from being mistaken for the
        // one that held that name before.
        for (auto& stand : stands)
            for (const auto& entry : group)
                if (stand.id == entry.tempName) {
                    stand.id = entry.newName;
                    break;
                }
    }
}
