#pragma once
// The livery index from a table of rows, without livery files, and the reset of everything
// the index and the matching keep for the whole process (the program never empties them).
#include <string>
#include <vector>

namespace tvnk_test {

// One scanned livery, as LiveryData holds it (prio 0).
struct LiveryRow {
    std::string airl;
    std::string type;
    std::string title;
    std::string atcid;
    bool cargo = false;

    LiveryRow(std::string airline, std::string typeCode, std::string titleText, std::string registration = "",
              bool isCargo = false)
        : airl(std::move(airline)), type(std::move(typeCode)), title(std::move(titleText)),
          atcid(std::move(registration)), cargo(isCargo) {}
};

// Puts the rows into g_liveries (sorted in the livery order unless told otherwise), runs the
// catalogue, airline-map and model-map builders in that order, then empties g_liveries.
void buildLiveryCatalogue(const std::vector<LiveryRow>& rows, bool sortFirst = true);

// The rest of the processing after the model maps: the similar types (over the reference data
// already loaded), the generic-livery lines and the category step for categories 0..5.
void finishLiveryIndex();

// Empties the index, the title lookup, the registration codes, the special, refused and report
// lists, the step counts, the category type lists, the similar types and g_liveries, and
// clears g_liveriesProcessed.
void resetLiveryIndexAndMatching();

} // namespace tvnk_test
