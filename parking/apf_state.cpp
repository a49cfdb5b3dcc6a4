// The run state of the airport files and its one reset: the loaded file, its learned file and
// what of that was not applied.
#include "parking/apf.h"

ParkAirportFile g_parkAirportFile;
uint8_t g_handmade = 0;

namespace {

struct LoadedLearnedFile {
    std::optional<std::filesystem::path> path;  // where this airport's learning is read and saved
    bool readInPart = false;
    pugi::xml_document kept;                     // learned stands not applied, written back as read
};
LoadedLearnedFile g_learned;

} // namespace

void lf_forgetLearnedFile()
{
    g_learned.path.reset();
    g_learned.readInPart = false;
    g_learned.kept.reset();
}

void lf_keepLearnedPath(const std::optional<std::filesystem::path>& path)
{
    g_learned.path = path;
}

const std::optional<std::filesystem::path>& lf_loadedLearnedPath()
{
    return g_learned.path;
}

void lf_learnedReadInPart(const std::filesystem::path&)
{
    g_learned.readInPart = true;
}

void lf_markLearnedWhole()
{
    g_learned.readInPart = false;
}

bool lf_learnedWasReadInPart()
{
    return g_learned.readInPart;
}

void lf_keepUnappliedStand(const pugi::xml_node& parkpos)
{
    pugi::xml_node parkpositions = g_learned.kept.child("parkpositions");
    if (!parkpositions)
        parkpositions = g_learned.kept.append_child("parkpositions");
    parkpositions.append_copy(parkpos);
}

pugi::xml_node lf_keptLearnedStands()
{
    return g_learned.kept.child("parkpositions");
}

void gf_resetAirportFiles()
{
    g_parkAirportFile = ParkAirportFile{};
    g_handmade = 0;
    lf_forgetLearnedFile();
    lf_resetFetchMemory();
}
