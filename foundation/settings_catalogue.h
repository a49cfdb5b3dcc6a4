#pragma once
// Every setting of the program as its global object, named by its parameters.xml key.
// Readers take the value straight from the object (`LOG.value()`, `LATERAL_RANGE.value()`).
// MAIN_WINDOW_X and MAIN_WINDOW_Y are members of the main-window object, not globals here.

#include "foundation/settings_objects.h"

// Check boxes (the check-box load list, in this order).
extern BoolParam SIM_TIME;
extern BoolParam KEEP_SIM_TIME_PAR;
extern BoolParam RT_PARKTRAFFIC_ONLY;
extern BoolParam AFG_AUTOMATIC;
extern BoolParam COLLISION_USER_AIR;
extern BoolParam COLLISION_USER_GND;
extern BoolParam COLLISION_LIVE_PARKED_GND;
extern BoolParam SUPPRESS_STUB;
extern BoolParam LOG;
extern BoolParam ALWAYS_ON_TOP;
extern BoolParam SCAN_LIVERIES;
extern BoolParam LIG_AUTOMATIC;
extern BoolParam LIG_PRIORITIZE;
extern BoolParam SCAN_AIRPORTS;
extern BoolParam LIGHT_AIRCRAFT;
extern BoolParam HELICOPTERS;
extern BoolParam HIGH_PERF_AIRCRAFT;
extern BoolParam NAV_LIGHTS_WHILE_PARKED;
extern BoolParam AUTO_RANGE;
extern BoolParam LEARN_SOFT;
extern BoolParam STRAIGHT_PBS_ONLY;
extern BoolParam PARK_SOFT;
extern BoolParam PARK_FAKE;
extern BoolParam WEEK;
extern BoolParam INITIAL_LOAD_ONLY;
extern BoolParam GUID_CHANGES;

// Hidden whole numbers (no control; edited only in parameters.xml).
extern IntParam CUSTOM_PARKING_PERCENTAGE;
extern IntParam LAST_EPOCH_TIME;
extern IntParam HOLDING_THRESHOLD_METERS;
extern IntParam MAX_HOLDING_MINUTES;
extern IntParam P3D_VERSION;

// Edit-box whole numbers (the edit-int load list, in this order).
extern EditIntParam MATCHING_DEPTH;
extern EditIntParam LATERAL_RANGE;
extern EditIntParam MAX_FIT;  // has a control id and row, but no box: edited through MAX_FIT_FL
extern EditIntParam AUTO_RANGE_ABOVE_HEIGHT;
extern EditIntParam MAX_LIVE;
extern EditIntParam AIRPORT_RANGE;
extern EditIntParam AIRPORT_HEIGHT;
extern EditIntParam CUSTOM_MAX_PARK;
extern EditIntParam TIME_SHIFT_DAYS;
extern EditIntParam TIME_SHIFT_HOURS;
extern EditIntParam TIME_SHIFT_MINS;
// Never read from or written to parameters.xml.
extern EditIntParam parking_percentage;  // per airport only
extern EditFloatParam MAX_FIT_FL;        // MAX_FIT shown in hours: MAX_FIT * 0.5 + 0.5

// Texts (the text load list, in this order).
extern StringParam PROGRAM_VERSION;
extern StringParam SIM_INSTALL_PATH;
extern StringParam lfolder0;
extern StringParam lfolder1;
extern StringParam lfolder2;
extern StringParam lfolder3;
extern StringParam lfolder4;
extern StringParam lfolder5;
extern StringParam lfolder6;
extern StringParam lfolder7;
extern StringParam lfolder8;
extern StringParam lfolder9;
extern StringParam afolder0;
extern StringParam afolder1;
extern StringParam afolder2;
extern StringParam afolder3;
extern StringParam afolder4;
extern StringParam afolder5;
extern StringParam afolder6;
extern StringParam afolder7;
extern StringParam afolder8;
extern StringParam afolder9;
extern StringParam PROGRAM_INSTALL_PATH;
extern EditStringParam DESTINATION;  // an edit text, but read with the text list
// Edit texts (the edit-text load list).
extern EditStringParam BLOCK_CALLSIGN;
// The install-path box; never in parameters.xml (confirming it saves SIM_INSTALL_PATH).
extern EditStringParam ALL_INSTALL_PATH;

// The manual livery folders lfolder0..lfolder9 and add-on airport folders
// afolder0..afolder9, in scan order.
extern StringParam* const g_liveryFolderParams[10];
extern StringParam* const g_airportFolderParams[10];

// Items of the meta block of the program's xml files, keys "author", "date",
// "version", "copyright"; never in parameters.xml. Only the copyright default is a value in use.
extern StringParam g_metaAuthor;
extern StringParam g_metaDate;
extern StringParam g_metaVersion;
extern StringParam g_metaCopyright;
