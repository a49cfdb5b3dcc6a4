// The index's Log.txt report: the generic liveries and, per aircraft category, the number of
// liveries, the installed types, and whether the category's check box stays usable.

#include <algorithm>

#include <fmt/format.h>

#include "foundation/identity.h"
#include "foundation/settings_catalogue.h"
#include "foundation/settings_file.h"
#include "liveries/liveries.h"
#include "liveries/livery_index.h"
#include "liveries/livery_log.h"
#include "refdata/dbase_queries.h"
#include "shell/ui_controls.h"

namespace {

// Ties a category to its check box setting and the message for switching it off. The message is a
// format pattern with one placeholder.
struct CategoryBox {
    BoolParam* setting;
    const char* switchedOff;  // logged with the setting's name
};

// The three categories with a check box; nullptr for the others.
const CategoryBox* lf_categoryBox(int category)
{
    static const CategoryBox light{&LIGHT_AIRCRAFT,
                                   "{} temporary switched off because you do not have light aircraft installed"};
    static const CategoryBox highPerf{
        &HIGH_PERF_AIRCRAFT, "{} temporary switched off because you do not have High Perf aircraft installed"};
    static const CategoryBox rotorcraft{&HELICOPTERS,
                                        "{} temporary switched off because you do not have Helicopters installed"};
    // These are not the categories that fill type lists: 1 has a list but no check box, and 4 has
    // a check box but no list.
    switch (category) {
    case 0:
        return &light;
    case 4:
        return &highPerf;
    case 5:
        return &rotorcraft;
    default:
        return nullptr;
    }
}

// Adds the type unless the list holds it already; the list stays sorted.
void lf_addSortedUnique(std::vector<std::string>& list, const std::string& type)
{
    // Finds the first entry not less than the type, which is either the type itself or the place
    // where it belongs. This relies on the list being sorted already.
    const auto at = std::lower_bound(list.begin(), list.end(), type);
    if (at == list.end() || *at != type)
        list.insert(at, type);
}

} // namespace

// The types come from an unordered map, so they are sorted to give the log a stable order. All
// three flags are false, which leaves the global category lists untouched.
void lf_logGenericLiveries()
{
    auto types = lf_genericAirlineTypes();
    if (!types) {
        lf_logInfo("No generic liveries");
        return;
    }
    std::sort(types->begin(), types->end());
    types->erase(std::unique(types->begin(), types->end()), types->end());
    lf_logInfo(fmt::format("{} model{} have a generic livery", types->size(), types->size() == 1 ? "" : "s"));
    lf_logCategoryTypes(false, false, false, *types);
}

// Logs the types in rows and, on the way, adds each to the global list of the first flag that is
// true. With no flag set it only logs.
void lf_logCategoryTypes(bool light, bool bizjet, bool rotorcraft, const std::vector<std::string>& types)
{
    const std::string indent = "  ";
    std::string line = indent;
    int counter = 0;
    for (const std::string& type : types) {
        if (light)
            lf_addSortedUnique(g_lightTypes, type);
        else if (bizjet)
            lf_addSortedUnique(g_bizjetTypes, type);
        else if (rotorcraft)
            lf_addSortedUnique(g_rotorcraftTypes, type);
        line += type;
        line += ',';
        // A row is written at 20 types, after its last comma is removed: 45 types give rows of 20,
        // 20 and 5.
        if (++counter == 20) {
            line.pop_back();
            lf_logInfo(line);
            counter = 0;
            line = indent;
        }
    }
    // The counter is 0 after an exact multiple of 20 and for an empty list, so no blank row is
    // logged.
    if (counter > 0) {
        line.pop_back();
        lf_logInfo(line);
    }
}

// Merges both kinds before removing duplicates, so a type with pax and cargo liveries is listed
// once.
void lf_collectCategoryTypes(bool light, bool bizjet, bool rotorcraft, const std::vector<CategoryTitle>& pax,
                             const std::vector<CategoryTitle>& cargo)
{
    std::vector<std::string> types;
    types.reserve(pax.size() + cargo.size());
    for (const auto* list : {&pax, &cargo})
        for (const CategoryTitle& record : *list)
            types.emplace_back(record.type);
    std::sort(types.begin(), types.end());
    types.erase(std::unique(types.begin(), types.end()), types.end());
    lf_logCategoryTypes(light, bizjet, rotorcraft, types);
}

// Gathers the category's titles from the type maps, then either reports none and locks the check
// box, or logs counts and types and unlocks it. The maps must have been built before, or every
// category looks empty.
void lf_countCategoryLiveries(int category)
{
    // Index 0 is pax and 1 is cargo, the same as in g_modelLiveries.
    std::vector<CategoryTitle> lists[2];
    for (int cargo = 0; cargo < 2; ++cargo)
        for (const auto& [type, titles] : g_modelLiveries[cargo])
            if (gf_acCategory(type) == category)
                for (const std::string_view title : titles)
                    lists[cargo].push_back({type, title});
    const std::size_t pax = lists[0].size();
    const std::size_t cargo = lists[1].size();
    const std::string_view name = gf_categoryName(category);
    const CategoryBox* box = lf_categoryBox(category);

    if (pax == 0 && cargo == 0) {
        lf_logInfo(fmt::format("Category {}: No livery found", name));
        if (box) {
            // Saving and logging happen only when the setting was on; the control is disabled in
            // either case.
            if (box->setting->value()) {
                box->setting->setValue(false);
                gf_saveBoolParam(*box->setting);
                box->setting->showCheck();
                lf_logInfo(fmt::format(fmt::runtime(box->switchedOff), box->setting->name));
            }
            gf_enableControl(*box->setting, false);
        }
        return;
    }
    // The pax count is printed even when it is zero: 0 pax and 3 cargo give "0 pax liveries and 3
    // cargo liveries".
    std::string line = fmt::format("Category {}: {} pax liverie{}", name, pax, pax == 1 ? "" : "s");
    if (cargo > 0)
        line += fmt::format(" and {} cargo liverie{}", cargo, cargo > 1 ? "s" : "");
    lf_logInfo(line);
    lf_collectCategoryTypes(category == 0, category == 1, category == 5, lists[0], lists[1]);
    // Only the control is enabled again; a setting that was switched off earlier keeps its value.
    if (box)
        gf_enableControl(*box->setting, true);
}
