#pragma once
// The matching ladder's tries, the random pick and the lists the matching keeps for the whole
// process (refused titles, their report lines, matches per step). Main-loop thread only, no
// lock; the exit thread writes the summary only once the main loop has ended.

#include <array>
#include <cstdint>
#include <list>
#include <string>
#include <string_view>
#include <vector>

#include "liveries/livery_index.h"

struct AcRecord;

// Titles the simulator refused, in the order reported (a title may occur more than once).
extern std::vector<std::string_view> g_notCreatedLiveries;
// "type airline" of each refused creation, newest first; sorted only by the summary.
extern std::list<std::string> g_notCreatedReport;
// Live aircraft matched at ladder steps 1..6 since the process started.
extern std::array<std::int32_t, 6> g_matchStepCounts;

// Step 1: the registration's written forms in g_regcodeMap; no pick, no special test.
bool lf_matchRegcode(AcRecord& record);
// One airline-and-type try; a cargo record falls back to the passenger liveries.
bool lf_matchAirlineModel(AcRecord& record, const std::string& airline, const std::string& type);
// One type-only try over all airlines (cargo map for a cargo record, no fallback).
bool lf_matchModel(AcRecord& record, const std::string& type);
// Sets liveryTitle to a random candidate that is not special, or to empty when it finds none.
void lf_pickLivery(AcRecord& record, const TitleViews& candidates);

// The report lines, sorted and de-duplicated in place, each with two blanks before it.
std::vector<std::string> lf_notCreatedReport();

// Empties the refused list, the report, the step counts and the special-title lookup (tests;
// the program never does).
void gf_resetLiveryMatching();
void lf_resetSpecialLookup();
