/*
 * Checks the scenery decoder from single packed values up to whole files, on byte images built in
 * memory. A test describes a file as sections, records and subrecords, bglw turns that into bytes,
 * and the decoder hands finished airports to a RecordingSink whose list the test inspects. The hex
 * image is compared with the writer's output too, because a mistake shared by writer and decoder
 * would otherwise cancel out. Sizes, counts and lengths are also damaged on purpose, to pin down
 * what is skipped, what ends a walk and what throws.
 */
#include <cmath>
#include <limits>

#include "scenery_fixture.h"
#include "tests/support/bgl_hex_fixture.h"
#include "tests/support/bgl_writer.h"

namespace fs = std::filesystem;

namespace {

// The caller owns the sink, so airports finished before an exception can still be read from it,
// while the returned list is lost when the decoder throws. The bytes come from the string; the
// path is a label that shows up in scan-log texts such as "in x.bgl".
std::vector<RecordingSink::Done> decodeBytes(const std::string& bytes, RecordingSink& sink,
                                             const fs::path& path = "x.bgl")
{
    lf_decodeBglWords(BglWords(gf_bytesToWords(bytes)), path, sink);
    return sink.done;
}

std::vector<RecordingSink::Done> decode(const bglw::File& file)
{
    RecordingSink sink;
    return decodeBytes(bglw::bytes(file), sink);
}

bglw::Airport airport(const std::string& icao, std::vector<bglw::Subrecord> subs, bool later = false)
{
    bglw::Airport a;
    a.icao = icao;
    a.later = later;
    a.subs = std::move(subs);
    return a;
}

bglw::ParkingList parking(std::vector<bglw::Parking> entries)
{
    bglw::ParkingList p;
    p.entries = std::move(entries);
    return p;
}

// Code and number form the id of the decoded stand: code 10 with number 1 is read back as "g1",
// code 2 with number 7 as "p7". The default type 1 passes the type filter and gives a ramp stand
// without cargo.
bglw::Parking stand(unsigned code, unsigned number, float radius, unsigned type = 1)
{
    bglw::Parking p;
    p.code = code;
    p.number = number;
    p.radius = radius;
    p.type = type;
    return p;
}

std::vector<std::string> ids(const AirportFile& a)
{
    std::vector<std::string> out;
    for (const auto& s : a.stands)
        out.push_back(s.id);
    return out;
}

} // namespace

TEST(BglHexFixture, WriterReproducesTheHandWrittenBytes)
{
    const std::string hex = bglfix::hexFixtureBytes();
    // 284 bytes are 71 whole words of four bytes, so the image ends without a partial word.
    ASSERT_EQ(hex.size(), 284u);
    EXPECT_EQ(bglw::bytes(bglfix::hexFixtureDescription()), hex);
}

TEST_F(SceneryTest, HexFixtureDecodesToTheHandWrittenResult)
{
    RecordingSink sink;
    const auto done = decodeBytes(bglfix::hexFixtureBytes(), sink);
    const auto expected = bglfix::hexFixtureDecode();
    ASSERT_EQ(done.size(), 1u);
    const AirportFile& a = done[0].airport;
    EXPECT_EQ(a.icao, expected.icao);
    EXPECT_EQ(a.airport_name, expected.name);
    EXPECT_EQ(a.altitude, expected.altitudeFt);
    EXPECT_EQ(done[0].helipads, 1);
    // This must be an ASSERT: the loop runs over the decoded stands and uses the same index in the
    // expected list.
    ASSERT_EQ(a.stands.size(), expected.stands.size());
    for (std::size_t i = 0; i < a.stands.size(); ++i) {
        const Parkpos& got = a.stands[i];
        const auto& want = expected.stands[i];
        SCOPED_TRACE(want.id);
        EXPECT_EQ(got.id, want.id);
        EXPECT_NEAR(got.latitude, want.lat, 1e-6);
        EXPECT_NEAR(got.longitude, want.lon, 1e-6);
        EXPECT_DOUBLE_EQ(got.heading, want.heading);
        // The decoder keeps the radius in nautical miles of 1852 metres, so a stand of 18.52
        // metres would be held as 0.01.
        EXPECT_DOUBLE_EQ(got.radius, want.radiusMetres / 1852.0);
        EXPECT_EQ(got.cargo != 0, want.cargo);
        EXPECT_EQ(got.ramp != 0, want.ramp);
        EXPECT_EQ(got.heli != 0, want.heli);
        EXPECT_EQ(got.duplicateMark, 0);
        EXPECT_EQ(got.number, 0);
        EXPECT_TRUE(got.opts.empty());
    }
    EXPECT_TRUE(gf_scanLogLines().empty());
}

TEST(BglValues, IdentifierCoordinatesAndAltitude)
{
    struct Ident {
        std::uint32_t packed;
        std::string code;
        bool valid;
    };
    // The low five bits carry no letters: 0x01B9D120 and 0x01B9D13F both give 904841 after a shift
    // by 5. In base 38 that is 16, 18, 23, 23, and with 'A' at digit 12 it reads EGLL. The three-
    // and five-letter codes are still decoded to text but are marked invalid.
    const Ident idents[] = {
        {0x01B9D120, "EGLL", true}, {0x01B9D13F, "EGLL", true}, {0x01BA5180, "EHAM", true},
        {570752, "ABC", false},     {824184640, "ABCDE", false},
        {bglw::packIcao("E1AM"), "E1AM", true},   // digits 2..11 are '0'..'9'
        {bglw::packIcao("E AM"), "E AM", false},  // a blank digit
        {(38u * 38 * 38 * 16 + 1) << 5, "E  6", false}, // digit 1 gives '6'
        {37u << 5, "", false},                    // below 38: no digits
    };
    for (const auto& c : idents) {
        // Starting from the opposite of the expected flag shows that the function writes the flag
        // in both cases, not just when the code is bad.
        bool valid = !c.valid;
        EXPECT_EQ(lf_decodeIdentifierOrRegionCode(c.packed, valid), c.code) << c.packed;
        EXPECT_EQ(valid, c.valid) << c.packed;
    }

    // Packed latitude grows southwards from 90 degrees, so 52.3086 has a smaller number than
    // 51.4775. Packed longitude grows eastwards, with -0.461389 below 4.7639. The last two checks
    // run the writer's packing the other way and need the exact integer.
    EXPECT_NEAR(gf_bglLatitude(114897832), 51.4775, 1e-6);
    EXPECT_NEAR(gf_bglLongitude(401621074), -0.461389, 1e-6);
    EXPECT_NEAR(gf_bglLatitude(112418979), 52.3086, 1e-6);
    EXPECT_NEAR(gf_bglLongitude(413309848), 4.7639, 1e-6);
    EXPECT_EQ(bglw::packLatitude(51.4775), 114897832u);
    EXPECT_EQ(bglw::packLongitude(4.7639), 413309848u);

    // The input is in millimetres. -3000 mm is -9.84 feet and must give -10, so the fraction is
    // not simply cut off. Results out of range become 0: 3048000 mm is exactly 10000 feet and
    // stays, 3048200 mm is 10000.66 feet and does not; -10000 mm, about -33 feet, is dropped too.
    const std::pair<std::int32_t, int> altitudes[] = {
        {-3000, -10}, {-6096, -20}, {-10000, 0}, {3048000, 10000}, {3048200, 0}, {25000, 82}, {0, 0}};
    for (const auto& [mm, ft] : altitudes)
        EXPECT_EQ(gf_bglAltitudeFeet(mm), ft) << mm;
}

TEST_F(SceneryTest, PreTestReadsOnlyTheSectionTable)
{
    auto withSections = [](std::vector<bglw::Section> sections) {
        bglw::File f;
        f.sections = std::move(sections);
        return f;
    };
    const bglw::Section airports{3, 0, {airport("EHAM", {})}};
    const bglw::Section other{0x65, 0, {bglw::ForeignRecord{}}};
    // The flag value 0x10000 stands for 20-byte subsection entries. The pre-test accepts such a
    // section although the decoder yields no airports from it, as the walk test below shows.
    const bglw::Section wideEntries{3, 0x10000, {bglw::ForeignRecord{}}};

    bglw::File noCount = withSections({airports});
    noCount.sectionCount = 0;
    bglw::File hugeCount = withSections({airports});
    // In 32 bits, 56 + 20 * 0xFFFFFFFF wraps round to 36, which would look like a tiny table that
    // fits; the size check has to survive this count.
    hugeCount.sectionCount = 0xFFFFFFFF;
    // 56 + 20c equal to the length: the table would fill the file.
    bglw::File exact = withSections({airports});
    exact.truncateAt = 56 + 20;

    const struct {
        const char* name;
        std::string bytes;
        bool expected;
    } cases[] = {
        {"airport section", bglw::bytes(withSections({other, airports})), true},
        {"airport section with 20-byte entries", bglw::bytes(withSections({wideEntries})), true},
        {"no airport section", bglw::bytes(withSections({other})), false},
        {"count 0", bglw::bytes(noCount), false},
        {"count 0xFFFFFFFF", bglw::bytes(hugeCount), false},
        {"table ends at the file's end", bglw::bytes(exact), false},
        {"14 bytes", bglw::bytes(withSections({airports})).substr(0, 14), false},
        {"empty", "", false},
    };
    for (const auto& c : cases) {
        const fs::path file = dir() / (std::string(c.name) + ".bgl");
        tvnk_test::writeBytes(file, c.bytes);
        EXPECT_EQ(lf_hasAirportSection(file), c.expected) << c.name;
    }
    // A 20-byte file: the header is read short and zero-filled (count 0).
    tvnk_test::writeBytes(dir() / "short.bgl", std::string(20, '\x03'));
    EXPECT_FALSE(lf_hasAirportSection(dir() / "short.bgl"));
    // A file that can't be opened counts as having no airports; the pre-test returns false instead
    // of throwing.
    EXPECT_FALSE(lf_hasAirportSection(dir() / "missing.bgl"));
}

TEST_F(SceneryTest, WalksBothFormsPastForeignRecordsAndSections)
{
    bglw::File f;
    bglw::ForeignRecord foreign;
    foreign.payload = std::string(30, '\x01');
    f.sections.push_back({0x65, 0, {bglw::ForeignRecord{}}}); // not an airport section
    // The foreign record between the airports and the foreign subrecord ahead of the parking list
    // must be stepped over by their sizes, or EGLL and its g4 would not be found. The last
    // argument of the second airport selects the later record form.
    f.sections.push_back({3, 0,
                          {airport("EHAM", {parking({stand(10, 1, 20), stand(2, 7, 30)})}), foreign,
                           airport("EGLL", {bglw::ForeignSub{}, parking({stand(10, 4, 25, 9)})}, true)}});
    const auto done = decode(f);
    ASSERT_EQ(done.size(), 2u);
    EXPECT_EQ(done[0].airport.icao, "EHAM");
    EXPECT_EQ(ids(done[0].airport), (std::vector<std::string>{"g1", "p7"}));
    EXPECT_EQ(done[1].airport.icao, "EGLL");
    EXPECT_EQ(ids(done[1].airport), (std::vector<std::string>{"g4"}));
    // Type 9 is kept as a stand but is not a ramp, unlike the default type 1.
    EXPECT_FALSE(done[1].airport.stands[0].ramp);

    // Later form with airline codes: entries are 10 + n words.
    bglw::Parking withCodes = stand(10, 5, 20);
    // Three codes make this entry 10 + 3 = 13 words long. With a fixed step of 10 words the second
    // entry would be read three words too early, so finding g6 proves the step.
    withCodes.airlines = 3;
    const auto later = decode(bglw::oneSection({airport("LFPG", {parking({withCodes, stand(10, 6, 20)})}, true)}));
    ASSERT_EQ(later.size(), 1u);
    EXPECT_EQ(ids(later[0].airport), (std::vector<std::string>{"g5", "g6"}));

    // The walk of the first airport section runs on through the second one.
    bglw::File two;
    two.sections.push_back({3, 0, {airport("EHAM", {})}});
    two.sections.push_back({3, 0, {airport("EGLL", {})}});
    std::vector<std::string> icaos;
    for (const auto& d : decode(two))
        icaos.push_back(d.airport.icao);
    // The walk from the first section yields EHAM and EGLL, then the second section yields EGLL
    // again. A receiver of airports therefore has to cope with repeats.
    EXPECT_EQ(icaos, (std::vector<std::string>{"EHAM", "EGLL", "EGLL"}));

    // 20-byte subsection entries are not read; a wrong header size yields nothing.
    bglw::File wide = bglw::oneSection({airport("EHAM", {})});
    wide.sections[0].flags = 0x10000;
    EXPECT_TRUE(decode(wide).empty());
    bglw::File header = bglw::oneSection({airport("EHAM", {})});
    // 0x3C is 60, four more than the 56-byte header the decoder expects.
    header.headerSize = 0x3C;
    EXPECT_TRUE(decode(header).empty());
}

TEST_F(SceneryTest, InvalidIdentifiersAndRecordSizes)
{
    bglw::Airport raw = airport("EHAM", {parking({stand(10, 1, 20)})});
    // With the text code removed, the writer is given the packed number instead, which allows an
    // identifier that is no proper four-character code.
    raw.icao.reset();
    raw.rawIdent = 570752; // "ABC"
    const auto done = decode(bglw::oneSection({raw, airport("ABCDE", {}), airport("E AM", {}), airport("EDDF", {})}));
    // The three bad identifiers drop their own airports only; the walk goes on by record size and
    // reaches EDDF.
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].airport.icao, "EDDF");

    // A record size below 4 ends the walk; a subrecord size below 4 ends the subrecords.
    bglw::ForeignRecord stop;
    stop.sizeOverride = 2;
    EXPECT_TRUE(decode(bglw::oneSection({stop, airport("EHAM", {})})).empty());
    bglw::Name zeroName{"X", 2};
    const auto cut = decode(bglw::oneSection({airport("EHAM", {zeroName, parking({stand(10, 1, 20)})})}));
    // The airport is still reported when its subrecords are cut short. It just lacks whatever came
    // at or after the bad size, here both the name and the stand.
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_EQ(cut[0].airport.airport_name, "");
    EXPECT_TRUE(cut[0].airport.stands.empty());
}

TEST_F(SceneryTest, ParkingFilters)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        bglw::Parking entry;
        bool kept;
        const char* message; // scan-log text, "" for none
    };
    bglw::Parking boxed = stand(10, 1, 20);
    boxed.lat = 0.0005;
    boxed.lon = 0.01;
    bglw::Parking nanHeading = stand(10, 1, 20);
    nanHeading.heading = nan;
    // Both radius limits are exclusive: 1.0 and 200.0 are dropped, 1.01 and 199.9 stay. NaN
    // compares false with either limit, so a test for "too small or too large" alone would let it
    // through. Unwanted types vanish without a log line, while bad radii, positions and headings
    // each leave one.
    const Case cases[] = {
        {"radius 1.0", stand(10, 1, 1.0f), false, "skipped position with radius 1.0 meters, in x.bgl"},
        {"radius 200.0", stand(10, 1, 200.0f), false, "skipped position with radius 200.0 meters, in x.bgl"},
        {"radius NaN", stand(10, 1, nan), false, "skipped position with radius NAN meters"},
        {"radius 1.01", stand(10, 1, 1.01f), true, ""},
        {"radius 199.9", stand(10, 1, 199.9f), true, ""},
        {"type 0", stand(10, 1, 20, 0), false, ""},
        {"type 12", stand(10, 1, 20, 12), false, ""},
        {"type 15", stand(10, 1, 20, 15), false, ""},
        {"no-position box", boxed, false, "lat/lon: 0.000500,0.010000, incorrect (skipped) "},
        {"heading NaN", nanHeading, false, ", incorrect (skipped) "},
    };
    for (const auto& c : cases) {
        // The scan log collects lines across decodes, so it is emptied for each case; otherwise
        // the count of one line below would include earlier cases.
        gf_clearScanLog();
        const auto done = decode(bglw::oneSection({airport("EHAM", {parking({c.entry})})}));
        // An airport whose only stand was dropped is still delivered, with an empty stand list.
        ASSERT_EQ(done.size(), 1u) << c.name;
        EXPECT_EQ(done[0].airport.stands.size(), c.kept ? 1u : 0u) << c.name;
        const auto lines = gf_scanLogLines();
        if (*c.message) {
            ASSERT_EQ(lines.size(), 1u) << c.name;
            EXPECT_NE(lines[0].find(c.message), std::string::npos) << c.name << ": " << lines[0];
        } else {
            EXPECT_TRUE(lines.empty()) << c.name;
        }
    }

    const struct {
        unsigned type;
        bool cargo, ramp;
    } types[] = {{1, false, true}, {5, true, true}, {7, false, true}, {8, false, false}, {11, false, false}};
    // Cargo and ramp are independent flags: type 5 sets both, types 1 and 7 only ramp, types 8 and
    // 11 neither.
    for (const auto& t : types) {
        const auto done = decode(bglw::oneSection({airport("EHAM", {parking({stand(10, 1, 20, t.type)})})}));
        ASSERT_EQ(done[0].airport.stands.size(), 1u);
        EXPECT_EQ(done[0].airport.stands[0].cargo != 0, t.cargo) << t.type;
        EXPECT_EQ(done[0].airport.stands[0].ramp != 0, t.ramp) << t.type;
    }
}

TEST_F(SceneryTest, NamesOfAnAirport)
{
    auto nameOf = [](std::vector<bglw::Subrecord> subs) { return decode(bglw::oneSection({airport("EHAM", subs)}))[0].airport.airport_name; };
    // The expected values follow one pattern: a name that differs from the stored one empties it,
    // and a later name fills the empty place. So One, Two ends empty and Three then sticks, while
    // repeating Same changes nothing.
    EXPECT_EQ(nameOf({bglw::Name{"One", {}}, bglw::Name{"Two", {}}}), "");
    EXPECT_EQ(nameOf({bglw::Name{"One", {}}, bglw::Name{"Two", {}}, bglw::Name{"Three", {}}}), "Three");
    EXPECT_EQ(nameOf({bglw::Name{"Same", {}}, bglw::Name{"Same", {}}}), "Same");
    // The size of 60 is a 6-byte head plus 54 characters, of which 45 are kept.
    EXPECT_EQ(nameOf({bglw::Name{std::string(54, 'N'), {}}}), std::string(45, 'N')); // size 60
    EXPECT_EQ(nameOf({bglw::Name{"", {}}}), "");
    bglw::Airport sizeSix = airport("EHAM", {bglw::Name{"", 6}});
    sizeSix.sizeOverride = 60; // the record ends one word after the name's head
    bglw::File sizeSixFile = bglw::oneSection({sizeSix});
    sizeSixFile.trailing = std::string(8, '\0');
    EXPECT_EQ(decode(sizeSixFile)[0].airport.airport_name, "");
    EXPECT_EQ(nameOf({bglw::Name{std::string("A\0B", 3), {}}}), std::string("A\0B", 3)); // inner NUL kept

    // A name that would run past the end of the file: Log.txt line, no name.
    bglw::Airport a = airport("EHAM", {bglw::Name{"Schiphol", 200}});
    // The name really takes 6 + 8 = 14 bytes, padded to 16 after the 56-byte airport head. Giving
    // the record this true size leaves the name's claimed 200 bytes as the sole fault.
    a.sizeOverride = 56 + 16;
    const auto done = decode(bglw::oneSection({a}));
    EXPECT_EQ(done[0].airport.airport_name, "");
    EXPECT_TRUE(logHas("! o3: "));
}

TEST_F(SceneryTest, Helipads)
{
    bglw::Helipad north{52.30, 4.76, 24, 0};
    bglw::Helipad east{52.31, 4.77, 10, 90};
    bglw::Helipad boxed{0.0001, 0.01, 10, 90};
    bglw::Helipad nanWidth{52.32, 4.78, std::numeric_limits<float>::quiet_NaN(), 90};
    // Rejected pads use up no number: the second north is a double, boxed and nanWidth are
    // incorrect, so east, the fifth pad, becomes helipad2. The pad placed after the parking list
    // is not taken at all.
    const auto done = decode(bglw::oneSection(
        {airport("EHAM", {bglw::Name{"Schiphol", {}}, north, north, boxed, nanWidth, east, parking({stand(10, 1, 20)}),
                          bglw::Helipad{52.4, 4.8, 10, 0}}),
         airport("EGLL", {east})}));
    ASSERT_EQ(done.size(), 2u);
    EXPECT_EQ(ids(done[0].airport), (std::vector<std::string>{"helipad1", "helipad2", "g1"}));
    EXPECT_EQ(done[0].helipads, 2);
    const Parkpos& h1 = done[0].airport.stands[0];
    // A heading of 0 degrees is stored as a full turn, 2 pi, whereas 90 degrees is plain pi / 2.
    // The pad's width of 24 metres is halved to a radius of 12 before the conversion to nautical
    // miles.
    EXPECT_DOUBLE_EQ(h1.heading, 2 * k_pi);
    EXPECT_DOUBLE_EQ(h1.radius, 12.0 / 1852);
    EXPECT_TRUE(h1.heli && !h1.cargo && !h1.ramp);
    EXPECT_DOUBLE_EQ(done[0].airport.stands[1].heading, k_pi / 2);
    // Numbering and the check for doubles start afresh with each airport, so the same east pad is
    // helipad1 here.
    EXPECT_EQ(ids(done[1].airport), (std::vector<std::string>{"helipad1"}));
    EXPECT_EQ(scanLogCount("double helipad Schiphol (skipped) 52.300000,4.760000"), 1);
    EXPECT_EQ(scanLogCount("lat/lon helipad incorrect (skipped): "), 2);
}

TEST_F(SceneryTest, EntryPastTheEndFailsTheTaskAfterEarlierAirports)
{
    bglw::Airport broken = airport("EGLL", {parking({stand(10, 1, 20), stand(10, 2, 20)})});
    bglw::File f = bglw::oneSection({airport("EHAM", {parking({stand(10, 1, 20)})}), broken});
    std::string bytes = bglw::bytes(f);
    bytes.resize(bytes.size() - 8); // the last entry's position words are gone
    const fs::path file = dir() / "broken.bgl";
    tvnk_test::writeBytes(file, bytes);

    RecordingSink sink;
    // lf_toParkingPositions counts itself off when it ends, also when it throws. The test plays
    // the launcher and sets the count to 1 before a call; a task that failed to count down would
    // leave it above 0.
    g_scanTaskCount = 1;
    EXPECT_THROW(lf_toParkingPositions(file, sink), std::out_of_range);
    EXPECT_EQ(g_scanTaskCount.load(), 0);
    ASSERT_EQ(sink.done.size(), 1u);
    EXPECT_EQ(sink.done[0].airport.icao, "EHAM");
    // An airport is linked before its stands are read, so EGLL appears here although it never
    // reaches the finished list.
    EXPECT_EQ(sink.linkedIcaos, (std::vector<std::string>{"EHAM", "EGLL"}));
    EXPECT_TRUE(logHas("===> Exception in lf_toParkingPositions: "));
    EXPECT_TRUE(logHas(file.string()));

    // N above the entries present fails the same way; a missing file is no failure.
    bglw::ParkingList tooMany = parking({stand(10, 1, 20)});
    tooMany.countOverride = 5;
    tvnk_test::writeBytes(file, bglw::bytes(bglw::oneSection({airport("EHAM", {tooMany})})));
    g_scanTaskCount = 1;
    EXPECT_THROW(lf_toParkingPositions(file, sink), std::out_of_range);
    g_scanTaskCount = 1;
    EXPECT_NO_THROW(lf_toParkingPositions(dir() / "none.bgl", sink));
    EXPECT_EQ(g_scanTaskCount.load(), 0);
}

TEST_F(SceneryTest, DamagedFilesThrowOnlyOutOfRange)
{
    // Every fault knob: the decoder either finishes or throws std::out_of_range.
    bglw::File base = bglfix::hexFixtureDescription();
    std::vector<std::string> inputs;
    const std::string good = bglw::bytes(base);
    // A step of 7 is not a multiple of the word size, so the cuts fall on every offset within a
    // word: 0, 7, 14, 21 leave remainders 0, 3, 2, 1.
    for (std::size_t k = 0; k < good.size(); k += 7)
        inputs.push_back(good.substr(0, k));
    inputs.push_back(good + std::string(1, '\0'));
    inputs.push_back(good + std::string(4, '\0')); // one spare word: fails
    inputs.push_back(good + std::string(8, '\0')); // two zero words: fine
    // Sizes 0 and 2 lie below the minimum of 4 and end the walk; the huge one points far past the
    // end of the file.
    for (std::uint32_t size : {0u, 2u, 0x7FFFFFF0u}) {
        bglw::File f = base;
        std::get<bglw::Airport>(f.sections[0].records[0]).sizeOverride = size;
        inputs.push_back(bglw::bytes(f));
    }
    int failures = 0;
    for (const auto& in : inputs) {
        RecordingSink sink;
        // Only std::out_of_range is caught. Another exception type would leave the loop and fail
        // the test.
        try {
            decodeBytes(in, sink);
        } catch (const std::out_of_range&) {
            ++failures;
        }
    }
    EXPECT_GT(failures, 0);
    RecordingSink sink;
    EXPECT_THROW(decodeBytes(good + std::string(4, '\0'), sink), std::out_of_range);
    EXPECT_NO_THROW(decodeBytes(good + std::string(8, '\0'), sink));
}
