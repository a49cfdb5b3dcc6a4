/*
 * Writes small airport lists to the work folder, reads them with gf_readAirports and checks the
 * global list g_airports that results. The first successful read sets g_airportsRead and later
 * calls answer from memory, so the fixture resets the list around each test. A list that cannot be
 * read raises a user error starting with "88: " and leaves the flag unset, which allows another
 * attempt. Lookups by code then work on the list in memory.
 */
#include "refdata/airports.h"

#include "foundation/errors.h"
#include "tests/refdata/airports_fixture.h"

#include <functional>

namespace {

// Gives the message of a user error, or a fixed text if none came, so a missing exception shows up
// as a plain mismatch. Other exception types pass through and fail the test.
std::string whatOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const zor::UserErrorException& e) {
        return e.what();
    }
    return "(nothing thrown)";
}

} // namespace

TEST_F(AirportsTest, ReadsSortedByCodeOncePerProcess)
{
    // Has no code at all; it is kept with an empty code and therefore sorts before EDDF.
    AirportRow noCode;
    noCode.iata = "XXX";
    noCode.lat = "1";
    noCode.lon = "2";
    noCode.alt = "3";
    AirportRow lelystad = AirportRow::of("EHLE", "", 52.46, 5.52, 0);
    lelystad.alt = "123.456789";
    write({AirportRow::of("EHAM", "AMS", 52.3086, 4.7639, -11), AirportRow::of("EDDF", "FRA", 50.0333, 8.5706, 364.1),
           lelystad, noCode});
    EXPECT_TRUE(gf_readAirports());
    ASSERT_EQ(g_airports.size(), 4u);
    EXPECT_EQ(g_airports[0].code, "");
    EXPECT_EQ(g_airports[1].code, "EDDF");
    EXPECT_EQ(g_airports[3].code, "EHLE");
    EXPECT_DOUBLE_EQ(g_airports[2].lat, 52.3086);
    EXPECT_DOUBLE_EQ(g_airports[2].lon, 4.7639);
    // The altitude goes through float before it is stored as double, so comparing with 123.456789
    // itself would fail.
    EXPECT_EQ(g_airports[3].alt, static_cast<double>(123.456789f));  // single precision
    EXPECT_TRUE(g_airports[3].iata.empty());
    EXPECT_TRUE(logHas("4 airports read from \"" + listPath().string() + "\""));

    // With the file gone a second read would raise error 88; returning true proves that the list
    // in memory was used.
    std::filesystem::remove(listPath());
    EXPECT_TRUE(gf_readAirports());  // not read again
    EXPECT_EQ(g_airports.size(), 4u);
}

// The code must match in full and in case. An airport without a code is found under "" and shows
// "?" in its place.
TEST_F(AirportsTest, FindAndDisplayNames)
{
    AirportRow noCode = AirportRow::of("", "AMS", 1, 1, 1);
    noCode.code.reset();
    write({AirportRow::of("EHAM", "AMS", 52.3, 4.76, -11), AirportRow::of("EHLE", "", 52.46, 5.52, 0), noCode});
    ASSERT_TRUE(gf_readAirports());
    ASSERT_TRUE(gf_findAirport("EHAM").has_value());
    EXPECT_EQ(gf_findAirport("EHAM")->displayName(), "EHAM (AMS)");
    EXPECT_EQ(gf_findAirport("EHLE")->displayName(), "EHLE");
    EXPECT_EQ(gf_findAirport("")->displayName(), "? (AMS)");
    EXPECT_FALSE(gf_findAirport("eham").has_value());
    EXPECT_FALSE(gf_findAirport("EHA").has_value());
    EXPECT_FALSE(gf_findAirport("ZZZZ").has_value());
}

TEST_F(AirportsTest, BrokenListsAreError88AndCanBeReadAgain)
{
    const std::string p = listPath().string();
    EXPECT_EQ(whatOf([] { gf_readAirports(); }), "88: " + p + " not loaded File was not found");
    spit(listPath(), "<places/>");
    EXPECT_EQ(whatOf([] { gf_readAirports(); }), "88: " + p + " not found");
    // Only the beginning of the message is compared here; the wording after "not" is left open.
    spit(listPath(), "");
    EXPECT_EQ(whatOf([] { gf_readAirports(); }).rfind("88: " + p + " not", 0), 0u);

    struct Case {
        const char* attribute;
        // nullopt leaves the attribute out, while "" writes it empty.
        std::optional<std::string> value;
        const char* message;
    };
    // lat and lon are parsed with stod, alt with stof. So 1e99 is too large for alt although a
    // double could hold it, and lat needs 1e999 to overflow.
    const Case cases[] = {{"alt", std::nullopt, "88: invalid stof argument"},
                          {"lat", "north", "88: invalid stod argument"},
                          {"lon", "", "88: invalid stod argument"},
                          {"lat", "1e999", "88: stod argument out of range"},
                          {"alt", "1e99", "88: stof argument out of range"}};
    for (const auto& c : cases) {
        AirportRow bad = AirportRow::of("EBBR", "BRU", 50.9, 4.48, 184);
        if (std::string(c.attribute) == "alt")
            bad.alt = c.value;
        else if (std::string(c.attribute) == "lat")
            bad.lat = c.value;
        else
            bad.lon = c.value;
        // The good airport comes first to show that a single bad row fails the whole read.
        write({AirportRow::of("EHAM", "AMS", 52.3, 4.76, -11), bad});
        EXPECT_EQ(whatOf([] { gf_readAirports(); }), c.message) << c.attribute;
        EXPECT_FALSE(g_airportsRead);
    }
    write({AirportRow::of("EHAM", "AMS", 52.3, 4.76, -11)});
    EXPECT_TRUE(gf_readAirports());
    EXPECT_EQ(g_airports.size(), 1u);
}

// The result tells whether there are airports, the flag whether the file was read: an empty list
// gives false but still counts as read.
TEST_F(AirportsTest, EmptyListReadsAsNoAirport)
{
    write({});
    EXPECT_FALSE(gf_readAirports());
    EXPECT_TRUE(g_airportsRead);
}

