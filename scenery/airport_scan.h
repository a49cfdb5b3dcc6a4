#pragma once
// The airports scan of the start-up (start-up thread): the folder list, the emptied output
// folders, the searches, the scan log file, and the copies of generated stand files that are fit
// for offline learning into TBLO; and the small folder helpers it uses.
#include <filesystem>
#include <string>
#include <vector>

// The maker's address named in the offline-learning request.
extern const std::string k_offlineLearningContact;

bool lf_runAirportsScan(const std::vector<std::string>& folders);
void lf_searchAirportFolder(const std::string& folder);

// Stems of the regular files directly in the folder, in directory order, whose extension is
// ".xml" in any case and whose stem has 4 characters. A missing folder throws.
std::vector<std::string> gf_listIcaoXmlFiles(const std::filesystem::path& folder);
// Removes the files and empty subfolders directly in the folder (a missing folder or a file is
// left alone); any failure becomes user error 5.
void gf_removeFolderFiles(const std::filesystem::path& folder);
