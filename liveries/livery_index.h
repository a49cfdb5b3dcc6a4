#pragma once
// The livery index built from the scanned liveries once per process: the catalogue that owns
// every title text of the program, the per-airline and type-only maps of views into it, the
// category type lists and the queries. Built on the start-up thread, then only read there
// (the main loop runs on it); no lock. Nothing ever removes an entry, so every view handed
// out stays valid until the process ends.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// One catalogue entry: the owned title text, storage trimmed to its length.
struct LiveryTitle {
    std::string title;
    bool cargo = false;
};

using TitleViews = std::vector<std::string_view>;
using TypeTitleViews = std::unordered_map<std::string, TitleViews>;

// airline -> type -> titles, in the order of g_liveries.
extern std::unordered_map<std::string, std::unordered_map<std::string, std::vector<LiveryTitle>>> g_liveryCatalogue;
// airline -> type -> views of the passenger (cargo) titles, in catalogue order.
extern std::unordered_map<std::string, TypeTitleViews> g_paxLiveries;
extern std::unordered_map<std::string, TypeTitleViews> g_cargoLiveries;
// type -> views over all airlines: [0] passenger, [1] cargo; view order unspecified.
extern std::array<TypeTitleViews, 2> g_modelLiveries;

// The builders, in the order the processing runs them (model maps after the registration
// codes, before the similar types).
void lf_buildLiveryCatalogue();
void lf_buildAirlineLiveryMaps();
void lf_buildModelLiveryMaps();

// The "ZZZ" types of the catalogue (its iteration order); none without a "ZZZ" airline.
std::optional<std::vector<std::string>> lf_genericAirlineTypes();
// "{} model{} have a generic livery" and the types, or "No generic liveries".
void lf_logGenericLiveries();
// The category's summary lines; fills its type list; switches its box off or enables it.
void lf_countCategoryLiveries(int category);

// One record of a category's passenger or cargo list.
struct CategoryTitle {
    std::string_view type;
    std::string_view title;
};
void lf_collectCategoryTypes(bool light, bool bizjet, bool rotorcraft, const std::vector<CategoryTitle>& pax,
                             const std::vector<CategoryTitle>& cargo);
// Logs the types 20 to a line and adds each to the list its flag names (if any).
void lf_logCategoryTypes(bool light, bool bizjet, bool rotorcraft, const std::vector<std::string>& types);

// The catalogue's own view of the title (byte-wise, case-sensitive); empty when not installed.
std::string_view lf_findLiveryTitle(std::string_view title);

// Empties the whole index and the title lookup (tests; the program never empties them).
void gf_resetLiveryIndex();
