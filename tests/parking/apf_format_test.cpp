/*
 * Checks the XML text of an airport parking file in both directions. The write tests fill an
 * AirportFile, pass it to gf_writeApf and compare the parameter rows and stand attributes that
 * come out; the read tests hand a document to lf_readParkpositions and look at what it puts into
 * the global g_parkposList. The outcome also depends on g_handmade, the g_dbase registration table
 * and the settings objects, so a test sets these before it writes or reads, and empties the stand
 * list before reading again.
 */
#include "tests/parking/parking_fixture.h"

#include <functional>

#include "foundation/errors.h"

using tvnk_test::ApfOpt;
using tvnk_test::ApfSpec;
using tvnk_test::ApfStand;

namespace {

using parking_test::bits;
// The arguments are airline, type, registration, callsign, coupled callsign, half-hour set,
// number, day and real, where real 0 makes a soft option.
constexpr auto option = parking_test::makeOpt;

// A stand at 50.1, 8.2 heading 0.5 rad with a radius of 12.34 m and one real option.
Parkpos baseStand()
{
    // The radius goes in as metres, but the stand holds it in nautical miles, so the checks below
    // multiply it by 1852.
    Parkpos p("g1", {option("DLH", "A320", "", "DLH1", "", bits({14, 15, 40}), 1, 3, 1)}, 50.1, 8.2, 0.5, 12.34,
              false, false, false);
    return p;
}

// The full form rounds: 0.5 rad is 28.648 degrees and becomes 28.6, and 12.34 m becomes 12.3. The
// text stops before the flags, which each case appends.
const std::string kFull = "id=g1 latitude=50.100000 longitude=8.200000 heading=28.6 radius=12.3";
const std::string kOpt = "reg= airl=DLH type=A320 day=3 hh=14,15,40 cs=DLH1";

std::vector<std::string> parameterNames(const pugi::xml_document& doc)
{
    std::vector<std::string> names;
    for (const pugi::xml_node p : doc.child("parameters").children("parameter"))
        names.push_back(p.attribute("name").value());
    return names;
}

} // namespace

// Adds a writer for a single stand, so that a test varies the stand, the mode, the publisher and
// the globals while the rest of the record stays fixed. Mode 1 gives the generated file; in mode 0
// g_handmade decides between handmade and learned.
class ApfFormatTest : public ParkingTest {
protected:
    // Writes one stand and gives the file's document.
    pugi::xml_document writeOne(const Parkpos& stand, int mode, const std::string& publisher = "stock")
    {
        AirportFile record;
        record.icao = "EDDF";
        record.airport_name = "Frankfurt";
        record.publisher = publisher;
        record.altitude = 364;
        // Ratings, altitude and BGLpath are filled in for each mode, so a row missing from the
        // output was left out by the writer.
        record.Qf_real = 50;
        record.Qf_soft = 7;
        record.BGLpath = "scenery/AP_EDDF.bgl";
        record.stands.push_back(stand);
        // EXPECT and not ASSERT, because the ASSERT macros return without a value and cannot stand
        // in a function that returns a document.
        EXPECT_TRUE(gf_writeApf(record, "out.xml", mode));
        EXPECT_FALSE(std::filesystem::exists("out.xml.tmp"));
        return load(slurp("out.xml"));
    }
};

TEST_F(ApfFormatTest, StandsAndOptionsRoundTrip)
{
    // The operator CLH differs from the airline DLH, so the read-back shows which one is taken. As
    // this aircraft is in the table, its option is written without airl and type; PH-EZA is not in
    // it and keeps both.
    g_dbase["D-AIBA"] = DbaseRecord{"DLH", "A321", "CLH", false};
    struct Case {
        const char* name;
        int mode;
        bool handmade;
        std::function<void(Parkpos&)> change;
        std::string parkpos;
        std::vector<std::string> opts;
    };
    // The form depends on the stand and the file: id only when nothing was changed, id plus the
    // changed values when a change flag is set, and the full form when the stand is manual or the
    // file is handmade or generated.
    const std::vector<Case> cases{
        {"plain learned stand: id form", 0, false, [](Parkpos&) {}, "id=g1", {kOpt}},
        {"manual: full form", 0, false, [](Parkpos& p) { p.manual = 1; },
         kFull + " cargo=false ramp=false manual=true", {kOpt}},
        {"radius learned: change form", 0, false, [](Parkpos& p) { p.radiusChanged = 1; },
         "id=g1 radius_change=true radius=12.3", {kOpt}},
        {"both changes", 0, false,
         [](Parkpos& p) {
             p.radiusChanged = p.cargoChanged = p.cargo = 1;
         },
         "id=g1 radius_change=true radius=12.3 cargo_change=true cargo=true", {kOpt}},
        {"handmade: full form over the change flags", 0, true,
         [](Parkpos& p) {
             p.radiusChanged = p.cargoChanged = p.ramp = 1;
         },
         kFull + " cargo=false ramp=true", {kOpt}},
        {"manual helipad: heli and no cargo", 0, false,
         [](Parkpos& p) {
             // Cargo is set here although a helipad does not write it: heli takes the place of
             // that attribute, and cargo reads back as 0.
             p.heli = p.manual = p.cargo = 1;
         },
         kFull + " heli=true ramp=false manual=true", {kOpt}},
        {"generated: full form and no options", 1, true,
         [](Parkpos& p) {
             // The stand still holds its base option, so the empty list shows that mode 1 leaves
             // options out.
             p.cargo = p.ramp = p.manual = 1;
         },
         kFull + " cargo=true ramp=true manual=true", {}},
        {"option forms", 0, false,
         [](Parkpos& p) {
             p.opts.push_back(option("AFR", "A320", "", "a", "b", 0, 2, 7, 0));
             // With only a coupled callsign the colon stays in front, giving :x, so the reader can
             // tell which callsign it is.
             p.opts.push_back(option("BAW", "B738", "", "", "x", bits({0, 47}), 3, 1, 1));
             p.opts.push_back(option("CLH", "A321", "D-AIBA", "CLH7", "", bits({5}), 4, 2, 1));
             // Number 0 keeps an option out of the file, so GONE appears neither in the texts nor
             // after reading.
             p.opts.push_back(option("XXX", "B744", "", "GONE", "", bits({6}), 0, 2, 1));
             p.opts.push_back(option("KLM", "E190", "PH-EZA", "", "", bits({6}), 5, 4, 1));
         },
         "id=g1",
         {kOpt, "reg= airl=AFR type=A320 soft=true day=7 hh= cs=a:b", "reg= airl=BAW type=B738 day=1 hh=0,47 cs=:x",
          "reg=D-AIBA day=2 hh=5 cs=CLH7", "reg=PH-EZA airl=KLM type=E190 day=4 hh=6"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Parkpos stand = baseStand();
        c.change(stand);
        // The writer looks at this global, so it has to be set before writeOne; the test puts it
        // back to 0 at its end.
        g_handmade = c.handmade;
        const pugi::xml_document doc = writeOne(stand, c.mode);
        const pugi::xml_node parkpos = doc.child("parkpositions").child("parkpos");
        EXPECT_EQ(attributesText(parkpos), c.parkpos);
        std::vector<std::string> opts;
        for (const pugi::xml_node o : parkpos.children("opt"))
            opts.push_back(attributesText(o));
        EXPECT_EQ(opts, c.opts);

        // Read back: what was written comes back, numbered afresh from 1.
        g_parkposList.clear();
        lf_readParkpositions(doc);
        ASSERT_EQ(g_parkposList.size(), 1u);
        const Parkpos& back = g_parkposList[0];
        EXPECT_EQ(back.id, "g1");
        if (c.parkpos.starts_with(kFull)) {
            EXPECT_NEAR(back.latitude, 50.1, 1e-9);
            EXPECT_NEAR(back.longitude, 8.2, 1e-9);
            // Compared with the rounded degrees of the file and not with the original 0.5: 28.6
            // degrees are about 0.4992 rad, so a write and a read can shift a heading slightly.
            EXPECT_NEAR(back.heading, 28.6 * 0.017453292519943295, 1e-12);
            EXPECT_NEAR(back.radius * 1852, 12.3, 1e-9);
            EXPECT_EQ(back.heli, stand.heli);
            EXPECT_EQ(back.ramp, stand.ramp);
            EXPECT_EQ(back.cargo, stand.heli ? 0 : stand.cargo);
        }
        EXPECT_EQ(back.manual, 0);  // only the learned-file reader takes it
        ASSERT_EQ(back.opts.size(), c.opts.size());
        int number = 1;
        std::size_t j = 0;
        for (const ParkposOpt& o : stand.opts) {
            // Skips what the writer left out, so that j moves only over options that are in the
            // file. In the option forms case the stand has six options, and the five written ones
            // are numbered 1 to 5.
            if (o.number == 0 || c.mode == 1)
                continue;
            const ParkposOpt& r = back.opts[j++];
            EXPECT_EQ(r.number, number++);
            EXPECT_EQ(r.fromFile, 1);
            EXPECT_EQ(r.reg, o.reg);
            EXPECT_EQ(r.callsign, o.callsign);
            EXPECT_EQ(r.coupledCallsign, o.coupledCallsign);
            EXPECT_EQ(r.hh, o.hh);
            EXPECT_EQ(r.day, o.day);
            EXPECT_EQ(r.real, o.real);
            // A registered aircraft takes airline (the operator first) and type from the table.
            EXPECT_EQ(r.airline, o.reg == "D-AIBA" ? "CLH" : o.airline);
            EXPECT_EQ(r.type, o.reg == "D-AIBA" ? "A321" : o.type);
        }
    }
    g_handmade = 0;
}

TEST_F(ApfFormatTest, ParameterRowsFollowModeAndConditions)
{
    LATERAL_RANGE.setValue(25);
    AUTO_RANGE.setValue(false);
    MAX_FIT.setValue(20);
    const std::vector<std::string> learnedTail{"LATERAL_RANGE", "AUTO_RANGE",        "WEEK",      "PARK_FAKE",
                                               "PARK_SOFT",     "parking_percentage", "INITIAL_LOAD_ONLY", "MAX_FIT",
                                               "RT_PARKTRAFFIC_ONLY"};
    auto with = [](std::vector<std::string> head, const std::vector<std::string>& tail, std::vector<std::string> end) {
        head.insert(head.end(), tail.begin(), tail.end());
        head.insert(head.end(), end.begin(), end.end());
        return head;
    };

    // Learned, MAX_LIVE at -1: no MAX_LIVE row.
    pugi::xml_document doc = writeOne(baseStand(), 0);
    // The record holds an altitude, ratings and a BGLpath as well, but a learned file does not
    // write them.
    EXPECT_EQ(parameterNames(doc), with({"airport_name", "publisher", "num_parkpos"}, learnedTail, {"LEARN_SOFT"}));
    EXPECT_STREQ(doc.select_node("/parameters/parameter[@name='LATERAL_RANGE']").node().attribute("value").value(),
                 "25");
    EXPECT_STREQ(doc.select_node("/parameters/parameter[@name='AUTO_RANGE']").node().attribute("value").value(),
                 "false");
    EXPECT_STREQ(doc.select_node("/parameters/parameter[@name='num_parkpos']").node().attribute("value").value(), "1");

    // Handmade, MAX_LIVE set, a publisher without a name for its source.
    MAX_LIVE.setValue(0);
    g_handmade = 1;
    doc = writeOne(baseStand(), 0, "unknown");
    EXPECT_EQ(parameterNames(doc),
              with({"airport_name", "publisher", "handmade", "altitude", "num_parkpos", "Qf_real", "Qf_soft", "BGLpath"},
                   learnedTail, {"MAX_LIVE", "LEARN_SOFT"}));
    EXPECT_STREQ(doc.select_node("/parameters/parameter[@name='Qf_soft']").node().attribute("value").value(), "7");
    EXPECT_STREQ(doc.select_node("/parameters/parameter[@name='altitude']").node().attribute("value").value(), "364");

    // Generated: altitude, no settings, and handmade never applies.
    doc = writeOne(baseStand(), 1);
    // g_handmade and MAX_LIVE are still set from the step before, so this also shows that mode 1
    // ignores both.
    EXPECT_EQ(parameterNames(doc), (std::vector<std::string>{"airport_name", "publisher", "altitude", "num_parkpos"}));
    g_handmade = 0;

    // A folder that does not exist: false, and nothing left behind.
    AirportFile record;
    EXPECT_FALSE(gf_writeApf(record, "no/such/folder/EDDF.xml", 1));
    EXPECT_FALSE(std::filesystem::exists("no"));
}

// Pins the whole file byte for byte, so a change in spacing, attribute order, number format or
// default setting shows up here. The three stands cover the change form, the full form and the id
// form.
TEST_F(ApfFormatTest, SmallLearnedFileMatchesItsGoldenText)
{
    AirportFile record;
    record.icao = "EDDF";
    record.airport_name = "Frankfurt Main";
    record.publisher = "stock";
    Parkpos a("A1", {option("DLH", "A320", "", "DLH4TK", "DLH5TK", bits({14, 15}), 1, 2, 1),
                     option("PVT", "C172", "", "", "", 0, 2, 6, 0)},
              50.05, 8.57, 1.0, 30, false, false, false);
    a.radiusChanged = 1;
    // The full form shows the rounding: 50.0512344 becomes 50.051234, 3.14159 rad becomes 180.0
    // degrees and 18.75 m becomes 18.8.
    Parkpos m("M9", {}, 50.0512344, 8.5612344, 3.14159, 18.75, true, true, false);
    m.manual = 1;
    record.stands = {a, m, Parkpos("B2", {option("BAW", "A319", "", "BAW9", "", bits({47}), 1, 7, 1)}, 0, 0, 0, 20,
                                   false, false, false)};
    ASSERT_TRUE(gf_writeApf(record, "EDDF.xml", 0));
    const std::string golden =
        "<?xml version=\"1.0\"?>\n"
        "<meta>\n"
        "\t<info name=\"author\" value=\"TVNK_P3D\" />\n"
        "\t<info name=\"version\" value=\"10.9.3\" />\n"
        "\t<info name=\"date\" value=\"Apr 24, 2025\" />\n"
        "\t<info name=\"copyright\" value=\"" + g_metaCopyright.value() + "\" />\n"
        "</meta>\n"
        "<parameters>\n"
        "\t<parameter name=\"airport_name\" value=\"Frankfurt Main\" />\n"
        "\t<parameter name=\"publisher\" value=\"stock\" />\n"
        "\t<parameter name=\"num_parkpos\" value=\"3\" />\n"
        "\t<parameter name=\"LATERAL_RANGE\" value=\"40\" />\n"
        "\t<parameter name=\"AUTO_RANGE\" value=\"true\" />\n"
        "\t<parameter name=\"WEEK\" value=\"false\" />\n"
        "\t<parameter name=\"PARK_FAKE\" value=\"false\" />\n"
        "\t<parameter name=\"PARK_SOFT\" value=\"true\" />\n"
        "\t<parameter name=\"parking_percentage\" value=\"30\" />\n"
        "\t<parameter name=\"INITIAL_LOAD_ONLY\" value=\"false\" />\n"
        "\t<parameter name=\"MAX_FIT\" value=\"47\" />\n"
        "\t<parameter name=\"RT_PARKTRAFFIC_ONLY\" value=\"false\" />\n"
        "\t<parameter name=\"LEARN_SOFT\" value=\"true\" />\n"
        "</parameters>\n"
        "<parkpositions>\n"
        "\t<parkpos id=\"A1\" radius_change=\"true\" radius=\"30.0\">\n"
        "\t\t<opt reg=\"\" airl=\"DLH\" type=\"A320\" day=\"2\" hh=\"14,15\" cs=\"DLH4TK:DLH5TK\" />\n"
        "\t\t<opt reg=\"\" airl=\"PVT\" type=\"C172\" soft=\"true\" day=\"6\" hh=\"\" />\n"
        "\t</parkpos>\n"
        "\t<parkpos id=\"M9\" latitude=\"50.051234\" longitude=\"8.561234\" heading=\"180.0\" radius=\"18.8\" "
        "cargo=\"true\" ramp=\"true\" manual=\"true\" />\n"
        "\t<parkpos id=\"B2\">\n"
        "\t\t<opt reg=\"\" airl=\"BAW\" type=\"A319\" day=\"7\" hh=\"47\" cs=\"BAW9\" />\n"
        "\t</parkpos>\n"
        "</parkpositions>\n";
    EXPECT_EQ(slurp("EDDF.xml"), golden);
}

TEST_F(ApfFormatTest, ReadingOptionsAndAbsentAttributes)
{
    g_dbase["D-AIBA"] = DbaseRecord{"DLH", "A321", "CLH", false};
    g_dbase["D-ABCD"] = DbaseRecord{"DLH", "A20N", "", false};
    ApfStand g1 = ApfStand::full("g1", 50, 8);
    auto cs = [](const std::string& text) {
        ApfOpt o = tvnk_test::apfOpt("AAA", "A320", 1, "1");
        o.cs = text;
        return o;
    };
    // Six options go in and four stay: "TOW 12" and "TOW 3:y" begin with TOW and a blank and are
    // dropped. "a:b:c" has one colon too many, so a is kept and the coupled callsign stays empty.
    g1.opts = {cs("TOW 12"), cs("TOW"), cs("a:b:c"), cs(":x"), cs("TOW 3:y"), cs("p:q")};
    ApfStand g2 = ApfStand::idOnly("g2");
    // DAIBA has no hyphen and still finds D-AIBA in the table, whose airline and type replace the
    // ones given here.
    g2.opts = {ApfOpt{}, tvnk_test::apfOpt("XXX", "B744", 5, "3", "DAIBA"),
               tvnk_test::apfOpt("YYY", "B744", 5, "3", "D-ABCD")};
    const pugi::xml_document doc = load(tvnk_test::apfText(tvnk_test::stockApf("X", 0, {g1, g2})));
    lf_readParkpositions(doc);
    ASSERT_EQ(g_parkposList.size(), 2u);

    // "TOW " options are dropped and the numbers close up; "TOW" alone stays.
    const std::vector<ParkposOpt>& a = g_parkposList[0].opts;
    ASSERT_EQ(a.size(), 4u);
    EXPECT_EQ(a.capacity(), 4u);
    const std::vector<std::pair<std::string, std::string>> calls{{"TOW", ""}, {"a", ""}, {"", "x"}, {"p", "q"}};
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].number, static_cast<int>(i) + 1);
        EXPECT_EQ(std::make_pair(a[i].callsign, a[i].coupledCallsign), calls[i]) << i;
    }

    // Absent attributes read as 0, "" and false; the registration table overrides the file.
    const Parkpos& b = g_parkposList[1];
    EXPECT_EQ(b.latitude, 0);
    EXPECT_EQ(b.radius, 0);
    EXPECT_EQ(b.heading, 0);
    EXPECT_EQ(b.cargo + b.ramp + b.heli, 0);
    ASSERT_EQ(b.opts.size(), 3u);
    EXPECT_EQ(b.opts[0].airline + b.opts[0].type + b.opts[0].reg + b.opts[0].callsign, "");
    EXPECT_EQ(b.opts[0].day, 0);
    EXPECT_EQ(b.opts[0].hh, 0u);
    EXPECT_EQ(b.opts[0].real, 1);
    EXPECT_EQ(b.opts[1].airline + " " + b.opts[1].type, "CLH A321");  // a variant is found; operator first
    EXPECT_EQ(b.opts[2].airline + " " + b.opts[2].type, "DLH A20N");  // no operator: the airline
}

// Reading stops at the first id seen twice. The second g1 has another latitude, so the id alone
// decides, and g3 behind it is never reached.
TEST_F(ApfFormatTest, RepeatedStandIdStopsTheReading)
{
    const pugi::xml_document doc = load(tvnk_test::apfText(tvnk_test::stockApf(
        "X", 0, {ApfStand::full("g1", 50, 8), ApfStand::full("g2", 50, 8), ApfStand::full("g1", 51, 8),
                 ApfStand::full("g3", 50, 8)})));
    try {
        lf_readParkpositions(doc);
        FAIL() << "no exception";
    } catch (const zor::UserErrorException& e) {
        EXPECT_NE(std::string(e.what()).find("Parking position g1 appears more than once?"), std::string::npos);
        EXPECT_NE(std::string(e.what()).find("94"), std::string::npos);
    }
    // The stands before the repeat stay in the list, so code that catches the exception has to
    // expect a partly filled one.
    ASSERT_EQ(g_parkposList.size(), 2u);
    EXPECT_EQ(g_parkposList[1].id, "g2");

    // No parkpositions element: no stands, no error.
    g_parkposList.clear();
    ApfSpec none = tvnk_test::stockApf("X", 0, {});
    none.hasParkpositions = false;
    lf_readParkpositions(load(tvnk_test::apfText(none)));
    EXPECT_TRUE(g_parkposList.empty());
}

TEST_F(ApfFormatTest, HalfHourTextsAndTheirWarnings)
{
    struct Case {
        const char* text;
        uint64_t set;
        const char* warning;  // nullptr: none
    };
    // A bad field ends the reading, and the slots before it are kept: "3,,5" gives just 3, and
    // "4,99999999999,6" just 4, as the second number does not fit an int. A trailing comma makes
    // no empty field. " 7x" passes because stoi skips leading blanks and stops at the first
    // character that is no digit.
    const Case cases[]{
        {"", 0, nullptr},
        {"1,2,", bits({1, 2}), nullptr},
        {"14,15,40", bits({14, 15, 40}), nullptr},
        {" 7x", bits({7}), nullptr},
        {"3,,5", bits({3}), "invalid stoi argument"},
        {"48", 0, "invalid bitset position"},
        {"-1", 0, "invalid bitset position"},
        {"4,99999999999,6", bits({4}), "stoi argument out of range"},
        {"x", 0, "invalid stoi argument"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The log keeps the lines of earlier cases, so its length before the call marks where this
        // call's text begins.
        const std::size_t before = logText().size();
        EXPECT_EQ(lf_hours2bitset(c.text), c.set);
        const std::string logged = logText().substr(before);
        if (c.warning)
            EXPECT_EQ(logged, std::string("===> exception ") + c.warning + " in lf_hours2bitset\r\n");
        else
            EXPECT_EQ(logged, "");
    }
    EXPECT_EQ(lf_bitset2hours(bits({0, 14, 15, 40, 47})), "0,14,15,40,47");
    EXPECT_EQ(lf_bitset2hours(0), "");
    EXPECT_TRUE(lf_bitset2hours(~uint64_t{0}).ends_with(",46,47"));  // bits above 47 are no slots
}

// Tells three outcomes apart: a row with a value, a row without a value attribute, which reads as
// 0, empty or false, and no row at all, which gives an empty optional.
TEST_F(ApfFormatTest, ParameterReadersAndFileNames)
{
    ApfSpec spec = tvnk_test::stockApf("Frankfurt", 364, {});
    spec.params.emplace_back("flag", "yes");
    spec.params.emplace_back("novalue", "");
    pugi::xml_document doc = load(tvnk_test::apfText(spec));
    doc.select_node("/parameters/parameter[@name='novalue']").node().remove_attribute("value");
    EXPECT_EQ(lf_readIntApfParameter(doc, "altitude"), 364);
    EXPECT_EQ(lf_readStringApfParameter(doc, "airport_name"), "Frankfurt");
    EXPECT_EQ(lf_readBoolApfParameter(doc, "flag"), true);
    EXPECT_EQ(lf_readIntApfParameter(doc, "novalue"), 0);
    EXPECT_EQ(lf_readStringApfParameter(doc, "novalue"), "");
    // EXPECT_EQ and not EXPECT_FALSE: on an optional the latter would ask whether a value is
    // present, not what it is.
    EXPECT_EQ(lf_readBoolApfParameter(doc, "novalue"), false);
    EXPECT_FALSE(lf_readIntApfParameter(doc, "Qf_real").has_value());
    EXPECT_FALSE(lf_readBoolApfParameter(doc, "WEEK").has_value());
    EXPECT_EQ(gf_icaoXmlPath("EDDF"), std::filesystem::path("EDDF.xml"));
    EXPECT_EQ(gf_icaoTxtPath("EDDF"), std::filesystem::path("EDDF.txt"));
}
