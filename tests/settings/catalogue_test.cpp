/*
 * Checks the catalogue of global settings for consistency: bounds around defaults, unique control
 * ids, distinct names and a few fixed values. The three lists at the top are written by hand and
 * drive the loops, so a setting added to the catalogue is covered here once it is added to its
 * list too. The tests read the globals without changing them.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "foundation/settings_catalogue.h"

namespace {


// The id test expects exactly 26 entries here, so its sum must change along with this list.
std::vector<const BoolParam*> allCheckBoxes()
{
    return {&SIM_TIME, &KEEP_SIM_TIME_PAR, &RT_PARKTRAFFIC_ONLY, &AFG_AUTOMATIC, &COLLISION_USER_AIR,
            &COLLISION_USER_GND, &COLLISION_LIVE_PARKED_GND, &SUPPRESS_STUB, &LOG, &ALWAYS_ON_TOP,
            &SCAN_LIVERIES, &LIG_AUTOMATIC, &LIG_PRIORITIZE, &SCAN_AIRPORTS, &LIGHT_AIRCRAFT, &HELICOPTERS,
            &HIGH_PERF_AIRCRAFT, &NAV_LIGHTS_WHILE_PARKED, &AUTO_RANGE, &LEARN_SOFT, &STRAIGHT_PBS_ONLY,
            &PARK_SOFT, &PARK_FAKE, &WEEK, &INITIAL_LOAD_ONLY, &GUID_CHANGES};
}

// Holds the integers without an edit box as well as those in allEditInts(), since the bounds apply
// to both.
std::vector<const IntParam*> allInts()
{
    return {&CUSTOM_PARKING_PERCENTAGE, &LAST_EPOCH_TIME, &HOLDING_THRESHOLD_METERS, &MAX_HOLDING_MINUTES,
            &P3D_VERSION, &MATCHING_DEPTH, &LATERAL_RANGE, &MAX_FIT, &AUTO_RANGE_ABOVE_HEIGHT, &MAX_LIVE,
            &AIRPORT_RANGE, &AIRPORT_HEIGHT, &CUSTOM_MAX_PARK, &TIME_SHIFT_DAYS, &TIME_SHIFT_HOURS,
            &TIME_SHIFT_MINS, &parking_percentage};
}

// These have a control id besides their value; the id test counts 12 of them.
std::vector<const EditIntParam*> allEditInts()
{
    return {&MATCHING_DEPTH, &LATERAL_RANGE, &MAX_FIT, &AUTO_RANGE_ABOVE_HEIGHT, &MAX_LIVE, &AIRPORT_RANGE,
            &AIRPORT_HEIGHT, &CUSTOM_MAX_PARK, &TIME_SHIFT_DAYS, &TIME_SHIFT_HOURS, &TIME_SHIFT_MINS,
            &parking_percentage};
}

}  // namespace

TEST(SettingsCatalogue, DefaultsLieWithinBoundsAndValuesStartAtDefaults)
{
    for (const IntParam* p : allInts()) {
        SCOPED_TRACE(p->name);
        EXPECT_LE(p->minimum, p->defaultValue);
        EXPECT_LE(p->defaultValue, p->maximum);
        // Holds while no earlier test in the same process has left a changed value behind.
        EXPECT_EQ(p->value(), p->defaultValue);
    }
    EXPECT_LE(MAX_FIT_FL.minimum, MAX_FIT_FL.defaultValue);
    EXPECT_LE(MAX_FIT_FL.defaultValue, MAX_FIT_FL.maximum);
    // The decimal box shows MAX_FIT in hours.
    EXPECT_FLOAT_EQ(MAX_FIT_FL.defaultValue, MAX_FIT.defaultValue * 0.5F + 0.5F);
    // One step of MAX_FIT is half an hour and zero stands for half an hour, so a value of 3 is
    // shown as 2.0.
    EXPECT_FLOAT_EQ(MAX_FIT_FL.minimum, MAX_FIT.minimum * 0.5F + 0.5F);
    // A check box has no range: both bounds simply repeat its default.
    for (const BoolParam* p : allCheckBoxes()) {
        SCOPED_TRACE(p->name);
        EXPECT_EQ(p->minimum, p->defaultValue);
        EXPECT_EQ(p->maximum, p->defaultValue);
    }
}

TEST(SettingsCatalogue, ControlIdsAreUniqueAndKeysAreDistinct)
{
    std::map<unsigned, std::string> ids;
    std::map<std::string, int> keys;
    auto add = [&](const Param& param, const ParamControl& control) {
        // emplace leaves an existing entry alone, so on a clash it->second still names the setting
        // that took the id first.
        auto [it, inserted] = ids.emplace(control.controlId, param.name);
        EXPECT_TRUE(inserted) << param.name << " shares id " << control.controlId << " with " << it->second;
        ++keys[param.name];
    };
    for (const BoolParam* p : allCheckBoxes())
        add(*p, *p);
    for (const EditIntParam* p : allEditInts())
        add(*p, *p);
    add(MAX_FIT_FL, MAX_FIT_FL);
    add(DESTINATION, DESTINATION);
    add(BLOCK_CALLSIGN, BLOCK_CALLSIGN);
    add(ALL_INSTALL_PATH, ALL_INSTALL_PATH);
    // The three push buttons "Unblock", "Re-read" and "Flush static".
    for (unsigned buttonId : {32829U, 32838U, 32858U})
        EXPECT_TRUE(ids.emplace(buttonId, "button").second) << buttonId;
    // Check boxes, integer edit boxes, the four other edit controls and the buttons. A clash would
    // leave the map smaller than this sum.
    EXPECT_EQ(ids.size(), 26U + 12U + 4U + 3U);
    // Names are counted apart from ids, because two settings with different ids but one name would
    // share an element in the parameters file.
    for (auto& [key, count] : keys)
        EXPECT_EQ(count, 1) << key;
}

TEST(SettingsCatalogue, SpotValues)
{
    EXPECT_EQ(LATERAL_RANGE.name, "LATERAL_RANGE");
    EXPECT_EQ(LATERAL_RANGE.controlId, 32818);
    EXPECT_EQ(LATERAL_RANGE.rowY, 231);
    EXPECT_EQ(MAX_LIVE.defaultValue, -1);
    EXPECT_EQ(parking_percentage.name, "parking_percentage");
    EXPECT_EQ(ALL_INSTALL_PATH.controlId, 32788);
    EXPECT_TRUE(LOG.value());
    EXPECT_FALSE(SIM_TIME.value());
    // The position in each folder array must match the digit at the end of the name.
    EXPECT_EQ(g_liveryFolderParams[3]->name, "lfolder3");
    EXPECT_EQ(g_airportFolderParams[9]->name, "afolder9");
    EXPECT_EQ(g_metaCopyright.name, "copyright");
    EXPECT_FALSE(g_metaCopyright.value().empty());
}
