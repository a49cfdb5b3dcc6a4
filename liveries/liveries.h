#pragma once
// Livery catalogue and matching: what the start-up, the main loop, the exit
// sequence and the reference queries use of it.

#include <atomic>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The scanned liveries have been processed into the index in this process.
extern std::atomic<bool> g_liveriesProcessed;

// Installed type codes of the categories Light, Buzjets and Rotorcraft,
// sorted without duplicates; filled before the traffic starts.
extern std::vector<std::string> g_lightTypes;
extern std::vector<std::string> g_bizjetTypes;
extern std::vector<std::string> g_rotorcraftTypes;

// Views of special liveries (titles owned by the catalogue).
extern std::vector<std::string_view> g_specialLiveries;

// Registration code -> view of the installed title it stands for.
extern std::unordered_map<std::string, std::string_view> g_regcodeMap;

// Airline code of generic liveries without a real operator.
inline constexpr std::string_view g_genericAirline = "ZZZ";

struct AcRecord;
struct Parkpos;

// Start-up entry: a new scan of the livery folders (newScan) or a reload of
// the stored scan result. Exceptions reach the caller.
void gf_scanLiveries(bool newScan);

// Once per process: reserves the special-livery and category type lists.
void gf_reserveLiveryLists();

// Log.txt writers of the main loop's 30-second step and of the exit sequence.
void gf_logUnmatchedCodes();
void gf_logLiveryMatchSummary();

// Queries of the catalogue; no side effect, no failure.
bool gf_typeHasLivery(const std::string& type);
bool gf_airlineHasLiveryType(const std::string& airline, const std::string& type);
std::vector<std::string> gf_liveryAirlines();

// The matching ladder for a new live aircraft without a title; on return liveryTitle holds the
// chosen title (step counted, logged, reversers set) or is empty. Main-loop thread.
void gf_matchLiveLivery(AcRecord& record);
// The parked ladder for a static candidate at its stand; a title already set is kept. True when
// the record has a title on return. Main-loop thread.
bool gf_matchStaticLivery(AcRecord& record, const Parkpos& stand);
// The simulator refused to create the record's livery: status line, refused list, report line;
// throws zor::UserErrorException 81 from the 20th refusal on. Main-loop thread.
void gf_noteLiveryNotCreated(const AcRecord& record);
// True when the simulator refused this title before (compared by content).
bool gf_isNotCreatedLivery(std::string_view title);
