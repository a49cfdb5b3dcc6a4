#pragma once
// The scan task of the IVAO model-matching packages (IVAO_MTL/IVAO_<type> folders): the type
// comes from the folder name, the airline from the title. Threads as aircraft_cfg.h.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "liveries/aircraft_cfg.h"

LiveryList lf_searchIvaoLiveriesInFile(int priority, const std::filesystem::path& file);
// The valid type of the file's IVAO_<type> folder; "" when none (reported).
std::string lf_ivaoModelFromPath(const std::filesystem::path& file);
void lf_collectIvaoFltSimLine(FltSimCollector& collector, const std::string& line);
std::optional<LiveryData> lf_procesIvaoFltSimSection(int priority, const std::vector<std::string>& section,
                                                     const std::string& type, const std::filesystem::path& file,
                                                     const std::filesystem::path& folder);
