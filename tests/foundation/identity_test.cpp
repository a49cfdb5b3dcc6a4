/*
 * Checks how an aircraft's identity is turned into fixed-width texts, how callsigns are judged and
 * how category numbers map to names. The texts are padded so that columns line up in the log even
 * when fields are empty.
 */
#include "foundation/identity.h"

#include <gtest/gtest.h>

#include <stdexcept>

TEST(Identity, TextsOfADefaultHead)
{
    const AcIdentity id;
    EXPECT_EQ(id.airlineTypeText(), "        ");
    EXPECT_EQ(id.route.routeText(), "        ");
    EXPECT_EQ(id.callsignText(), "        ");
    EXPECT_EQ(id.coupledSearchDone, 0);
}

TEST(Identity, TextsOfAFullHead)
{
    AcIdentity id;
    id.airline = "BAW";
    id.type = "A320";
    id.route = {"EGLL", "KJFK"};
    id.callsign = "BAW117";
    id.registration = "G-EUUA";
    EXPECT_EQ(id.airlineTypeText(), "BAW A320");
    EXPECT_EQ(id.route.routeText(), "EGLL->KJFK");
    // Callsign and registration are padded to eight characters plus a separating blank, hence
    // three blanks after the six of BAW117.
    EXPECT_EQ(id.idText(), "BAW117   G-EUUA BAW A320");
    EXPECT_EQ(id.logText(), "BAW117   G-EUUA   EGLL->KJFK BAW A320");
    EXPECT_EQ(id.airlineTypeRegText(), "BAW A320 G-EUUA");
    id.registration.clear();
    // An empty registration keeps its column: 2 + 1 + 8 + 1 = 12 blanks before the route.
    EXPECT_EQ(id.logText(), "BAW117            EGLL->KJFK BAW A320");
    EXPECT_EQ((AcRoute{"", "LFPG"}.routeText()), "   ->LFPG");
}

TEST(Identity, CallsignTests)
{
    AcIdentity id;
    for (const char* bad : {"", "ABCDEFGHI", "@@@@@@@@"}) {
        id.callsign = bad;
        EXPECT_FALSE(id.hasValidCallsign()) << bad;
    }
    id.callsign = "N123AB";
    EXPECT_TRUE(id.hasValidCallsign());

    // An airline is taken only from three capitals followed by a digit: here a fourth letter, a
    // small letter, a digit too early or no digit at all refuses it, and the old airline stays.
    for (const char* no : {"DLHA12", "Dl44", "N123", "KLM", "DL4A"}) {
        AcIdentity other;
        other.airline = "XXX";
        other.callsign = no;
        EXPECT_FALSE(other.airlineFromCallsign()) << no;
        EXPECT_EQ(other.airline, "XXX");
    }
    id.callsign = "DLH4AB";
    EXPECT_TRUE(id.airlineFromCallsign());
    EXPECT_EQ(id.airline, "DLH");
}

TEST(Identity, CategoryNames)
{
    EXPECT_EQ(gf_categoryName(0), "Light");
    EXPECT_EQ(gf_categoryName(1), "Buzjets");
    EXPECT_EQ(gf_categoryName(3), "Heavy");
    EXPECT_EQ(gf_categoryName(5), "Rotorcraft");
    // Only 0 to 5 are valid; the numbers just outside throw instead of reading past the names.
    EXPECT_THROW(gf_categoryName(6), std::out_of_range);
    EXPECT_THROW(gf_categoryName(-1), std::out_of_range);
}
