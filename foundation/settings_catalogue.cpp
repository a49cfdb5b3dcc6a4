/*
 * Builds the global setting objects that the loader, the save functions and the window controls
 * share. Each object carries its key, its default and, where it has them, its bounds, control id
 * and row, so this table decides what a missing entry in parameters.xml falls back to. Defining a
 * setting here does not load it: it is read and written at start-up only when
 * gf_parameterLoadLists names it too. The key ties the object to its element, so renaming one
 * makes the stored value go unfound and the default come back.
 */
#include "foundation/settings_catalogue.h"

// Check boxes: key, default, control id, row.
BoolParam SIM_TIME{"SIM_TIME", false, 32862, 231};
// Rows lie 28 apart, from 119 to 371, and controls can share one, as their x is given at creation.
// A check box in row 287 spans 289 to 301.
BoolParam KEEP_SIM_TIME_PAR{"KEEP_SIM_TIME_PAR", false, 32863, 287};
BoolParam RT_PARKTRAFFIC_ONLY{"RT_PARKTRAFFIC_ONLY", false, 32857, 371};
BoolParam AFG_AUTOMATIC{"AFG_AUTOMATIC", true, 32803, 175};
BoolParam COLLISION_USER_AIR{"COLLISION_USER_AIR", true, 32833, 287};
BoolParam COLLISION_USER_GND{"COLLISION_USER_GND", true, 32834, 287};
BoolParam COLLISION_LIVE_PARKED_GND{"COLLISION_LIVE_PARKED_GND", false, 32835, 287};
BoolParam SUPPRESS_STUB{"SUPPRESS_STUB", true, 32801, 147};
BoolParam LOG{"LOG", true, 32779, 147};
BoolParam ALWAYS_ON_TOP{"ALWAYS_ON_TOP", false, 32771, 147};
BoolParam SCAN_LIVERIES{"SCAN_LIVERIES", true, 32797, 147};
BoolParam LIG_AUTOMATIC{"LIG_AUTOMATIC", true, 32798, 147};
BoolParam LIG_PRIORITIZE{"LIG_PRIORITIZE", false, 32799, 147};
BoolParam SCAN_AIRPORTS{"SCAN_AIRPORTS", true, 32802, 175};
BoolParam LIGHT_AIRCRAFT{"LIGHT_AIRCRAFT", true, 32809, 203};
BoolParam HELICOPTERS{"HELICOPTERS", true, 32810, 203};
BoolParam HIGH_PERF_AIRCRAFT{"HIGH_PERF_AIRCRAFT", true, 32811, 203};
BoolParam NAV_LIGHTS_WHILE_PARKED{"NAV_LIGHTS_WHILE_PARKED", true, 32778, 175};
BoolParam AUTO_RANGE{"AUTO_RANGE", true, 32819, 231};
BoolParam LEARN_SOFT{"LEARN_SOFT", true, 32777, 175};
BoolParam STRAIGHT_PBS_ONLY{"STRAIGHT_PBS_ONLY", false, 32856, 315};
BoolParam PARK_SOFT{"PARK_SOFT", true, 32851, 371};
BoolParam PARK_FAKE{"PARK_FAKE", false, 32852, 371};
BoolParam WEEK{"WEEK", false, 32854, 371};
BoolParam INITIAL_LOAD_ONLY{"INITIAL_LOAD_ONLY", false, 32850, 371};
BoolParam GUID_CHANGES{"GUID_CHANGES", true, 32773, 203};

// Hidden whole numbers: key, default, minimum, maximum.
IntParam CUSTOM_PARKING_PERCENTAGE{"CUSTOM_PARKING_PERCENTAGE", -1, -1, 100};
// The maximum is the largest 32-bit signed int, so only the lower bound of 0 restricts a loaded
// value.
IntParam LAST_EPOCH_TIME{"LAST_EPOCH_TIME", 0, 0, 2147483647};
// A missing element gives 250, but one whose text is no number reads as 0 and is raised to 10.
IntParam HOLDING_THRESHOLD_METERS{"HOLDING_THRESHOLD_METERS", 250, 10, 4000};
IntParam MAX_HOLDING_MINUTES{"MAX_HOLDING_MINUTES", 20, 1, 60};
IntParam P3D_VERSION{"P3D_VERSION", 5, 5, 6};

// Edit-box numbers: key, default, minimum, maximum, control id, row.
EditIntParam MATCHING_DEPTH{"MATCHING_DEPTH", 4, 1, 4, 32808, 203};
EditIntParam LATERAL_RANGE{"LATERAL_RANGE", 40, 2, 100, 32818, 231};
EditIntParam MAX_FIT{"MAX_FIT", 47, 0, 47, 32853, 371};
EditIntParam AUTO_RANGE_ABOVE_HEIGHT{"AUTO_RANGE_ABOVE_HEIGHT", 49000, 18000, 49000, 32820, 231};
// The default is also the minimum, so -1 passes the bounds check on loading unchanged.
EditIntParam MAX_LIVE{"MAX_LIVE", -1, -1, 300, 32821, 315};
EditIntParam AIRPORT_RANGE{"AIRPORT_RANGE", 20, 8, 30, 32841, 343};
EditIntParam AIRPORT_HEIGHT{"AIRPORT_HEIGHT", 18000, 2000, 45000, 32842, 343};
EditIntParam CUSTOM_MAX_PARK{"CUSTOM_MAX_PARK", -1, -1, 500, 32865, 315};
EditIntParam TIME_SHIFT_DAYS{"TIME_SHIFT_DAYS", 0, 0, 28, 32859, 259};
EditIntParam TIME_SHIFT_HOURS{"TIME_SHIFT_HOURS", 0, 0, 23, 32860, 231};
EditIntParam TIME_SHIFT_MINS{"TIME_SHIFT_MINS", 0, 0, 59, 32861, 287};
EditIntParam parking_percentage{"parking_percentage", 30, 0, 100, 32848, 371};
// The bounds follow from MAX_FIT: 0 * 0.5 + 0.5 is 0.5 and 47 * 0.5 + 0.5 is 24.0. Change both
// settings together.
EditFloatParam MAX_FIT_FL{"MAX_FIT_FL", 24.0F, 0.5F, 24.0F, 32855, 371};

// Texts: all default to the empty text.
StringParam PROGRAM_VERSION{"PROGRAM_VERSION", ""};
StringParam SIM_INSTALL_PATH{"SIM_INSTALL_PATH", ""};
// The "lfolder" and "afolder" in these keys make lf_isFolderParamName true, which keeps empty ones
// out of the file.
StringParam lfolder0{"lfolder0", ""};
StringParam lfolder1{"lfolder1", ""};
StringParam lfolder2{"lfolder2", ""};
StringParam lfolder3{"lfolder3", ""};
StringParam lfolder4{"lfolder4", ""};
StringParam lfolder5{"lfolder5", ""};
StringParam lfolder6{"lfolder6", ""};
StringParam lfolder7{"lfolder7", ""};
StringParam lfolder8{"lfolder8", ""};
StringParam lfolder9{"lfolder9", ""};
StringParam afolder0{"afolder0", ""};
StringParam afolder1{"afolder1", ""};
StringParam afolder2{"afolder2", ""};
StringParam afolder3{"afolder3", ""};
StringParam afolder4{"afolder4", ""};
StringParam afolder5{"afolder5", ""};
StringParam afolder6{"afolder6", ""};
StringParam afolder7{"afolder7", ""};
StringParam afolder8{"afolder8", ""};
StringParam afolder9{"afolder9", ""};
StringParam PROGRAM_INSTALL_PATH{"PROGRAM_INSTALL_PATH", ""};
EditStringParam DESTINATION{"DESTINATION", "", 32840, 343};
EditStringParam BLOCK_CALLSIGN{"BLOCK_CALLSIGN", "", 32828, 259};
EditStringParam ALL_INSTALL_PATH{"ALL_INSTALL_PATH", "", 32788, 119};

// The extern declaration in the header gives this const array external linkage; without it the
// array would be private to this file.
StringParam* const g_liveryFolderParams[10] = {&lfolder0, &lfolder1, &lfolder2, &lfolder3, &lfolder4,
                                               &lfolder5, &lfolder6, &lfolder7, &lfolder8, &lfolder9};
StringParam* const g_airportFolderParams[10] = {&afolder0, &afolder1, &afolder2, &afolder3, &afolder4,
                                                &afolder5, &afolder6, &afolder7, &afolder8, &afolder9};

// No load list names these four, so the loader neither reads nor resets them.
StringParam g_metaAuthor{"author", ""};
StringParam g_metaDate{"date", ""};
StringParam g_metaVersion{"version", ""};
StringParam g_metaCopyright{"copyright", "Copyright (c) Tolvenark. All rights reserved."};
