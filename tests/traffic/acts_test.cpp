// The record head of a new act and the live act's start state.

#include <cmath>
#include <set>

#include "refdata/dbase_queries.h"
#include "traffic/categories.h"
#include "traffic/traffic.h"
#include "traffic_fixture.h"

namespace {

using Acts = TrafficTest;

// Degrees rounded to six decimals, so that values which went through radians compare equal as
// members of a std::set.
double roundedDeg(double radians)
{
    return std::round(radians * 57.29577951308232 * 1e6) / 1e6;
}

// The two values lie evenly about a category's mean, 2.5 percent either way for rotation and 5
// percent for climb: the A320's -6 degrees gives -6.15 and -5.85, its -16.5 gives -17.325 and
// -15.675. The sets must match exactly, so a missing value fails as well as a third one; 64
// records per type give both values ample chance to turn up.
TEST_F(Acts, EachPitchTakesOneOfTwoJitteredValuesPerCategory)
{
    struct Case {
        const char* type;
        int32_t category;
        double rotation[2];  // degrees
        double climb[2];
        int32_t flareSteps;
    };
    const Case cases[] = {
        {"C172", 0, {-9.225, -8.775}, {-15.75, -14.25}, 250},
        {"GLF5", 1, {-8.2, -7.8}, {-18.9, -17.1}, 300},
        {"A320", 2, {-6.15, -5.85}, {-17.325, -15.675}, 400},
        {"B744", 3, {-5.125, -4.875}, {-13.125, -11.875}, 450},
        {"F16", 4, {-6.15, -5.85}, {-21, -19}, 150},
        {"EC35", 5, {-20.5, -19.5}, {-31.5, -28.5}, 100},
    };
    for (const Case& c : cases) {
        std::set<double> rotations, climbs;
        for (int i = 0; i < 64; ++i) {
            // Made anew in the loop because gf_initAcFromIdentity empties the identity it is
            // given.
            AcIdentity identity;
            identity.type = c.type;
            const AcRecord r = gf_initAcFromIdentity(identity);
            ASSERT_EQ(r.category, c.category) << c.type;
            EXPECT_EQ(r.flareSteps, c.flareSteps) << c.type;
            rotations.insert(roundedDeg(r.rotationPitch));
            climbs.insert(roundedDeg(r.climbPitch));
        }
        EXPECT_EQ(rotations, (std::set<double>{c.rotation[0], c.rotation[1]})) << c.type;
        EXPECT_EQ(climbs, (std::set<double>{c.climb[0], c.climb[1]})) << c.type;
    }
}

TEST_F(Acts, NewRecordTakesTheIdentityAndLeavesTheLiveValuesZero)
{
    AcIdentity identity;
    identity.type = "B744";
    identity.callsign = "GEC8123";
    identity.registration = "D-ALFA";
    const AcRecord r = gf_initAcFromIdentity(identity);

    EXPECT_EQ(r.identity.callsign, "GEC8123");
    EXPECT_EQ(r.identity.registration, "D-ALFA");
    // The strings are moved into the record, so a caller must not read the identity afterwards and
    // expect its old values.
    EXPECT_TRUE(identity.callsign.empty());
    EXPECT_TRUE(identity.type.empty());
    EXPECT_TRUE(identity.registration.empty());
    EXPECT_DOUBLE_EQ(r.radius, gf_halfSpan("B744"));
    EXPECT_GT(r.radius, 0);
    EXPECT_EQ(r.deRotationSteps, 450);
    EXPECT_EQ(r.rotationSteps, 250);
    EXPECT_EQ(r.climbSteps, 400);
    EXPECT_EQ(r.turnRate, 0);
    EXPECT_EQ(r.legTurnRate, 0);
    EXPECT_EQ(r.climbCap, 0);
    EXPECT_EQ(r.pushSpeed, 0);
    EXPECT_EQ(r.staticCg, 0);
    EXPECT_EQ(r.id, 0);
}

TEST_F(Acts, CategoryColumnsThrowOutsideTheSixCategories)
{
    EXPECT_THROW((void)k_flareSteps.at(6), std::out_of_range);
    // -1 becomes the largest size_t, so a negative category throws too instead of reading before
    // the table.
    EXPECT_THROW((void)k_turnRateDeg.at(static_cast<size_t>(-1)), std::out_of_range);
}

TEST_F(Acts, LiveActStartsNewWithItsFirstEntryOnly)
{
    AcIdentity identity;
    identity.type = "A320";
    AcRecord record = gf_initAcFromIdentity(identity);
    record.id = 0x4840D6;
    const LiveAct act(entryAt(52.3, 4.76, 3000), record, 1234.5);

    ASSERT_EQ(act.buffer.size(), 1u);
    EXPECT_EQ(act.buffer.front().dueCycle, 3000);
    EXPECT_EQ(act.id, 0x4840D6);
    EXPECT_EQ(act.status, WaitingForCreation);
    EXPECT_EQ(act.phase, New);
    EXPECT_EQ(act.previousPhase, New);
    EXPECT_EQ(act.heightAgl, 2500);
    EXPECT_EQ(act.takeOffCounter, 1);
    EXPECT_EQ(act.throttleIndex, 5);
    EXPECT_EQ(act.flapsIndex, 4);
    EXPECT_EQ(act.source, 1);
    EXPECT_EQ(act.objectId, 0);
    EXPECT_EQ(act.earlyWindow, 1000);
    EXPECT_EQ(act.lateWindow, 1000);
    EXPECT_EQ(act.lastRtTime, 1234.5);
    // The position is not taken from the first entry: lat stays 0 although the entry is at 52.3.
    EXPECT_EQ(act.lat, 0);
    EXPECT_FALSE(act.curve.isSet());
    EXPECT_FALSE(act.keptHeading.has_value());
}

TEST_F(Acts, CopyOfALiveActOwnsItsBufferAndStrings)
{
    LiveAct& original = addLive(20001, InSim, "A320", entryAt(50, 8, 10));
    original.buffer.push_back(entryAt(50.01, 8, 20));
    // Copied by value while original stays a reference to the stored act, so a shared buffer would
    // show up in the checks on original below.
    LiveAct copy = original;
    copy.buffer.front().lat = 1;
    copy.buffer.pop_back();
    copy.identity.callsign = "OTHER";

    ASSERT_EQ(original.buffer.size(), 2u);
    EXPECT_EQ(original.buffer.front().lat, 50);
    EXPECT_EQ(original.identity.callsign, "CS20001");
    EXPECT_EQ(copy.buffer.size(), 1u);
}

}  // namespace
