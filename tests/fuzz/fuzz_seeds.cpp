// Writes the seed corpus of every fuzz target, <folder>/<target>/<name>, from the test
// builders: whole files of each kind and the damaged forms the suites use.
// Usage: tvnk_fuzz_seeds <folder>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/folders.h"
#include "foundation/settings_file.h"
#include "liveries/livery_data.h"
#include "liveries/livery_file.h"
#include "tests/support/aircraft_tree.h"
#include "tests/support/airports_builder.h"
#include "tests/support/apf_builder.h"
#include "tests/support/bgl_hex_fixture.h"
#include "tests/support/bgl_writer.h"
#include "tests/support/dbase_builder.h"
#include "tests/support/scenery_tree.h"
#include "tools/rtserver/rt_traffic_gen.h"

namespace fs = std::filesystem;

namespace {

// Absolute, and set before any writer runs: lf_writtenFiles changes the current folder, and a
// relative path would then send its seeds into the temporary folder that it deletes.
fs::path g_out;

// The target has to be spelled as in its fuzz::Register entry for the corpus folder to match. An
// existing file of the same name is replaced.
void lf_put(const std::string& target, const std::string& name, const std::string& bytes)
{
    const fs::path folder = g_out / target;
    fs::create_directories(folder);
    std::ofstream(folder / name, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Binary mode keeps line ends and byte order marks as written. A file that cannot be opened gives
// an empty string, not an error.
std::string lf_read(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The last line gets its line end as well; an empty list gives an empty string.
std::string lf_crlf(const std::vector<std::string>& lines)
{
    std::string out;
    for (const std::string& line : lines)
        out += line + "\r\n";
    return out;
}

void lf_realTraffic()
{
    const rtsim::TrafficScenario scenario(rtsim::Airport{}, 3, 3, 3, 3, 7);
    // One fixed time for the live, buffered and parked replies, so the seeds do not depend on when
    // the tool runs.
    const double t = 1745488800;
    lf_put("rt_traffic", "live.json", scenario.liveReply(t));
    lf_put("rt_traffic", "buffered.json", scenario.bufferedReply(t));
    // nlohmann reads a list of pairs that start with strings as an object, so data becomes an
    // object with the single key 4ca7b5. As hexadecimal that is 5023669, well above the 10000 that
    // lf_checkLive requires a live record's id to exceed.
    lf_put("rt_traffic", "one_record.json",
           nlohmann::json{{"status", 200}, {"rrl", 2000}, {"data", {{"4ca7b5", rtsim::makeRecord({})}}}}.dump());
    lf_put("rt_traffic", "refused.json", R"({"status":406,"message":"too many requests"})");
    // Success without a single record, as opposed to the refusal above, which has no data member
    // at all.
    lf_put("rt_traffic", "empty_data.json", R"({"status":200,"rrl":2000,"data":{}})");
    lf_put("rt_parked", "parked.json", scenario.parkedReply(t, 12));
    lf_put("rt_parked", "refused.json", R"({"status":403,"message":"no data"})");
    // The pressure comes as a number, as a string and as a value far outside the 930..1080 that
    // lf_weather accepts once published. Then follow a nearest-station reply and an error, since
    // that target feeds its input to both the station request and the weather loop.
    for (const char* reply : {R"({"status":200,"wrrl":2000,"data":{"QNH":1013}})",
                              R"({"status":200,"wrrl":2000,"data":{"QNH":"1009"}})",
                              R"({"status":200,"wrrl":2000,"data":{"QNH":2992.5}})",
                              R"({"status":200,"data":[{"ICAO":"EHAM","dist":1.2}]})",
                              R"({"status":500,"message":"no database"})"}) {
        // Static, so it is set once and not on each pass: the files become reply_0.json to
        // reply_4.json.
        static int n = 0;
        lf_put("rt_weather", "reply_" + std::to_string(n++) + ".json", reply);
    }
    lf_put("rt_auth", "ok.json",
           R"({"status":200,"GUID":"8f7e6d","wrrl":2000,"type":2,"expiry":1745575200,"server":"rt-1"})");
    lf_put("rt_auth", "expired.json", R"({"status":402,"message":"expired"})");
    lf_put("rt_auth", "deauth.json", R"({"status":200,"message":"signed off","server":"rt-1"})");
    // Longer than the six characters from which the licence target searches error texts for the
    // licence.
    lf_put("licence", "licence.lic", "{\"License\":\"ABCD-1234-EFGH-5678\"}\r\n");
    lf_put("licence", "placeholder.lic", "{\"License\":\"fill in your license here\"}\n");
    // Valid JSON whose member is an array, so lf_licenceOf returns an empty string and the search
    // of the error text is skipped.
    lf_put("licence", "not_text.lic", "{\"License\":[1,2]}\r\n");
}

// parameters.xml as a first start writes it, and LiveriesScanned.xml as a scan writes it.
void lf_writtenFiles()
{
    // The process id keeps two runs at the same time out of each other's folder.
    const fs::path work = fs::temp_directory_path() / ("tvnk_fuzz_seeds_" + std::to_string(::getpid()));
    fs::create_directories(work / "output");
    const fs::path previous = fs::current_path();
    // Relative paths of the program now resolve inside the temporary folder, away from the
    // caller's files.
    fs::current_path(work);
    gf_setProgramDataFolder(work / "config");
    fs::create_directories(gf_parametersFile().parent_path());
    const ParameterLoadLists l = gf_parameterLoadLists();
    // No parameters.xml exists yet, so this load takes the path of a first start and leaves behind
    // the file that is read back next.
    gf_loadParameters(l.checkBoxes, l.hiddenInts, l.editInts, l.texts, l.editTexts);
    lf_put("parameters", "first_start.xml", lf_read(gf_parametersFile()));
    g_liveries.emplace_back("KLM", "B738", "Boeing 737-800 KLM", "PH-BXA", 3, false);
    g_liveries.emplace_back("DLH", "A320", "Airbus A320 Lufthansa", "", 2, false);
    g_liveries.emplace_back("FDX", "B763", "Boeing 767 FedEx", "N101FE", 1, true);
    lf_writeLiveriesScanned();
    lf_put("liveries_scanned", "scanned.xml", lf_read(g_liveriesScannedFile));
    // Leave the temporary folder before deleting it, and give the caller's folder back to the
    // writers that follow.
    fs::current_path(previous);
    fs::remove_all(work);
}

void lf_refdata()
{
    // Three shapes of the first line, the only one lf_version parses: three dotted parts, an
    // object and just two parts.
    lf_put("version", "dotted.json", "10.9.4\r\n");
    lf_put("version", "object.json", "{\"major\":10,\"minor\":10,\"patch\":0}\n");
    lf_put("version", "short.json", "1.2\n");
    // The same table that fuzz::loadSampleDbase loads for the other targets.
    lf_put("dbase", "sample.xml", dbaseXml(DbaseTable::sample()));
    lf_put("airports", "world.xml", airportsXml(airportsWorld(30, 3)));
    // A complete row beside one whose second and fourth fields are empty and whose fifth is a
    // letter.
    lf_put("airports", "partial.xml",
           airportsXml({AirportRow::of("EHAM", "AMS", 52.3086, 4.7639, -11), AirportRow{{"EDDF"}, {}, {"50.03"}, {}, {"x"}}}));
}

void lf_airportFiles()
{
    using tvnk_test::ApfStand;
    ApfStand g1 = ApfStand::full("g1", 50.0, 8.0, 90, 20);
    g1.opts = {tvnk_test::apfOpt("DLH", "A320", 2, "14,15"), tvnk_test::apfOpt("CFG", "B763", 5, "40", "D-ABUA", "CFG123")};
    // The stand shapes the layouts below share: one with options, a full one, a helipad and one
    // with nothing but an id. With the same stands throughout, those files differ mainly in their
    // layout.
    const std::vector<ApfStand> stands{g1, ApfStand::full("g2", 50.001, 8.0, 180, 30, true, true),
                                       ApfStand::helipad("h1", 50.002, 8.0), ApfStand::idOnly("x9")};
    lf_put("apf", "stock.xml", tvnk_test::apfText(tvnk_test::stockApf("Frankfurt", 364, stands, 50, 10, 3)));
    lf_put("apf", "simaddon.xml", tvnk_test::apfText(tvnk_test::simaddonApf("Frankfurt", 364, stands)));
    lf_put("apf", "publisher.xml", tvnk_test::apfText(tvnk_test::publisherApf("Frankfurt", "Fuzz Publisher", 364, stands)));
    lf_put("apf", "generated.xml", tvnk_test::apfText(tvnk_test::generatedApf("Frankfurt", "unknown", 364, stands)));
    lf_put("apf", "synthetic.xml", tvnk_test::apfText(tvnk_test::stockApf("Big", 100, tvnk_test::syntheticStands(40, 3))));
    // Ends in the middle of an element, so the XML is not well formed.
    lf_put("apf", "cut.xml", tvnk_test::apfCutInsideElement(tvnk_test::stockApf("Frankfurt", 364, stands)));
    // Same id and position as the g1 that lf_setupLearned writes into the fixed airport file, so
    // this seed meets an existing stand there. The ids m1 and zz match none of that file's g1, g2
    // and h1.
    ApfStand learnedG1 = ApfStand::full("g1", 50.0, 8.0, 90, 25);
    learnedG1.opts = {tvnk_test::apfOpt("KLM", "B738", 1, "10,11,12"), tvnk_test::apfOpt("DLH", "A320", 2, "14")};
    learnedG1.opts[0].soft = "1";
    ApfStand manual = ApfStand::full("m1", 50.003, 8.001, 45, 18);
    manual.manual = "1";
    lf_put("apf_learned", "learned.xml",
           tvnk_test::apfText(tvnk_test::learnedApf("Frankfurt", {{"parking_percentage", "60"}, {"Qf_real", "40"}},
                                                    {learnedG1, manual, ApfStand::idOnly("zz")})));
    lf_put("apf_learned", "handmade.xml", tvnk_test::apfText(tvnk_test::handmadeApf("Frankfurt", "yes", 364, stands)));
    lf_put("apf_link", "thirdparty.txt", tvnk_test::ApfLayout::thirdpartyLinkLine("Fuzz Publisher", "EHAM") + "\r\n");
    lf_put("apf_link", "simaddon.txt", "archive/simaddon/EHAM.xml\r\n");
    // The .. step takes the path out of its folder: normalised, it is archive/EHAM.xml. It aims at
    // the check in lf_link that an accepted link stays inside airports/learned.
    lf_put("apf_link", "unsafe.txt", "archive/thirdparty/../EHAM.xml\n");
    lf_put("park_airports", "list.txt", "EHAM\r\nEDDF,A12\r\nKJFK\r\n");
    // In turn: one field too many, a code the sample airports lack, a repeated airport, an empty
    // line and spaces around the comma.
    lf_put("park_airports", "faults.txt", "EHAM,A1,B2\nXXXX\nEHAM\n\nEGLL , 12\n");
}

void lf_aircraft()
{
    using namespace tvnk_test;
    AircraftSpec spec;
    LiverySpec a;
    a.title = "Boeing 737-800 KLM";
    a.texture = "X";
    a.atcId = "PH-BXA";
    a.parkingCodes = "KLM";
    a.parkingTypes = "GATE";
    // Starts as a copy, so the texture and the parking codes stay those of the first livery; only
    // what is set below differs.
    LiverySpec b = a;
    b.title = "Boeing 737-800 Cargo";
    b.atcId = "";
    b.parkingTypes = "CARGO";
    b.extraLines = {"ui_variation=Cargo", "// a comment"};
    spec.liveries = {a, b};
    spec.generalLines = {"performance=fast"};
    int n = 0;
    for (CfgEncoding e : {CfgEncoding::Ansi, CfgEncoding::Utf8Bom, CfgEncoding::Utf16Le, CfgEncoding::Utf16Be,
                          CfgEncoding::Utf16NoMark})
        for (LineEnd end : {LineEnd::Crlf, LineEnd::Lf, LineEnd::Cr}) {
            // Five encodings times three line ends give 15 files, cfg_0 to cfg_14. Both targets
            // get the same bytes under the same number, which is why n goes up only in the second
            // lf_put.
            const std::string bytes = encodeCfgText(aircraftCfgLines(spec), e, end);
            lf_put("aircraft_cfg", "cfg_" + std::to_string(n) + ".cfg", bytes);
            lf_put("ivao", "cfg_" + std::to_string(n++) + ".cfg", bytes);
        }
    // One active package with a Windows path and one inactive package with a POSIX path.
    lf_put("addons_cfg", "add-ons.cfg",
           lf_crlf({"[Package.0]", "PATH=C:\\AI\\Package One", "ACTIVE=true", "REQUIRED=false", "", "[Package.1]",
                    "Title=Off", "PATH=/srv/ai/two", "ACTIVE=false"}));
    // Relative and absolute paths, and an [Entry.2] that follows the entry before it without an
    // empty line.
    lf_put("addons_cfg", "simobjects.cfg",
           lf_crlf({"[Entry.0]", "Title=Airplanes", "Path=SimObjects\\Airplanes", "Active=True", "", "[Entry.1]",
                    "Title=AI", "Path=SimObjects\\AI Traffic", "Active=True", "[Entry.2]", "Path=D:\\AI", "Active=True"}));
    // Two components of different categories, so a reader has to tie each path to the category of
    // its own component.
    lf_put("addon_xml", "add-on.xml",
           lf_crlf({"<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "<SimBase.Document Type=\"AddOnXml\" version=\"4,0\">",
                    "<AddOn.Name>AI</AddOn.Name>", "<AddOn.Component>", "<Category>SimObjects</Category>",
                    "<Path>C:\\AI\\One</Path>", "</AddOn.Component>", "<AddOn.Component>", "<Category>Scenery</Category>",
                    "<Path>Scenery</Path>", "</AddOn.Component>", "</SimBase.Document>"}));
}

void lf_scenery()
{
    // The second area has spaces around its key and value; the third is inactive and has no title.
    const std::vector<std::string> cfg{"[General]", "Title=FS9 World Scenery", "", "[Area.001]", "Title=Default Terrain",
                                       "Local=Scenery\\World", "Layer=1", "Active=TRUE", "Required=TRUE", "",
                                       "[Area.002]", "Title=My Airport", "   Local = Addon Scenery\\MyAirport   ",
                                       "Active=TRUE", "", "[Area.003]", "Local=D:\\Addons\\Bay", "Active=FALSE"};
    // Ends with an empty path element.
    const std::vector<std::string> xml{"<?xml version=\"1.0\"?>", "<Path>C:\\Addons\\Airport</Path>", "<Path></Path>"};
    int n = 0;
    for (scenery_tree::Encoding e : {scenery_tree::Encoding::Ansi, scenery_tree::Encoding::Utf8Bom,
                                     scenery_tree::Encoding::Utf16Le, scenery_tree::Encoding::Utf16Be}) {
        // n goes up only in the second call, so the two files of one encoding share a number. The
        // last argument is true for files 0 and 2 and false for 1 and 3.
        lf_put("scenery_cfg", "scenery_" + std::to_string(n) + ".cfg", scenery_tree::encodeLines(cfg, e, n % 2 == 0));
        lf_put("scenery_cfg", "addons_" + std::to_string(n++) + ".xml", scenery_tree::encodeLines(xml, e, true));
    }
}

// The flag picks the record form and also the airport code, so both forms can stand in one file as
// two different airports.
bglw::Airport lf_bglAirport(bool later)
{
    bglw::Airport a;
    a.later = later;
    a.icao = later ? "EGLL" : "EHAM";
    a.altitudeMm = -3000;
    // The order of these parts matters: lf_bgl reaches the name as part 0 and the parking list as
    // part 2, and std::get throws when the part there has another type.
    a.subs.emplace_back(bglw::Name{"Seed Field", std::nullopt});
    bglw::Helipad h;
    h.lat = 52.3;
    h.lon = 4.7;
    a.subs.emplace_back(h);
    bglw::ParkingList parking;
    // Nine stands with the same code and number, while CheckingSink demands unique ids. They
    // differ in type (1 to 9), radius (10 to 18) and airlines (0, 1, 2 in turn).
    for (unsigned i = 0; i < 9; ++i) {
        bglw::Parking p;
        p.code = 10;
        p.number = 12;
        p.type = 1 + i;
        p.radius = 10.0f + static_cast<float>(i);
        p.airlines = i % 3;
        parking.entries.push_back(p);
    }
    a.subs.emplace_back(parking);
    return a;
}

// The hand-written fixture, both record forms, and one file for each fault knob.
void lf_bgl()
{
    lf_put("bgl", "fixture.bgl", bglfix::hexFixtureBytes());
    bglw::File both;
    both.sections.push_back({0x65, 0, {bglw::ForeignRecord{}}});
    // The faults below address these records by index in section 1: 0 is the airport in the first
    // form, 1 the foreign record, 2 the airport in the later form.
    both.sections.push_back({3, 0, {lf_bglAirport(false), bglw::ForeignRecord{}, lf_bglAirport(true)}});
    const std::string good = bglw::bytes(both);
    lf_put("bgl", "both_forms.bgl", good);
    // Each damaged file starts from a fresh copy of the good one, so it carries a single fault.
    bglw::File header = both;
    header.headerSize = 0x3C;
    lf_put("bgl", "header_size.bgl", bglw::bytes(header));
    // The file really has two sections, so 0 and 1 claim too few and the other two too many. The
    // last one is named sections_4294967295.bgl.
    for (std::uint32_t count : {0u, 1u, 7u, 0xFFFFFFFFu}) {
        bglw::File f = both;
        f.sectionCount = count;
        lf_put("bgl", "sections_" + std::to_string(count) + ".bgl", bglw::bytes(f));
    }
    // With size 0 a reader that steps by the stated size would not move on; the largest,
    // 2147483632, points far past the end of the file. Each size goes once into the first airport
    // and once into the name inside the later one.
    for (std::uint32_t size : {0u, 2u, 0x7FFFFFF0u}) {
        bglw::File f = both;
        std::get<bglw::Airport>(f.sections[1].records[0]).sizeOverride = size;
        lf_put("bgl", "airport_size_" + std::to_string(size) + ".bgl", bglw::bytes(f));
        bglw::File g = both;
        std::get<bglw::Name>(std::get<bglw::Airport>(g.sections[1].records[2]).subs[0]).sizeOverride = size;
        lf_put("bgl", "name_size_" + std::to_string(size) + ".bgl", bglw::bytes(g));
    }
    bglw::File many = both;
    // Claims 200 entries where the list holds nine.
    std::get<bglw::ParkingList>(std::get<bglw::Airport>(many.sections[1].records[0]).subs[2]).countOverride = 200;
    lf_put("bgl", "count_above_entries.bgl", bglw::bytes(many));
    // A length beyond the end of the good file would give the whole file.
    for (std::size_t k : {15u, 57u, 100u, 200u, 333u})
        lf_put("bgl", "truncated_" + std::to_string(k) + ".bgl", good.substr(0, std::min(k, good.size())));
    bglw::File trailing = both;
    // Built by count, because a literal of zero bytes would end at the first one.
    trailing.trailing = std::string(4, '\0');
    lf_put("bgl", "trailing_word.bgl", bglw::bytes(trailing));
}

} // namespace

int main(int argc, char** argv)
{
    // Takes exactly one argument; otherwise nothing is written and the exit code is 2.
    if (argc != 2) {
        std::cerr << "usage: tvnk_fuzz_seeds <folder>\n";
        return 2;
    }
    g_out = fs::absolute(argv[1]);
    lf_realTraffic();
    lf_writtenFiles();
    lf_refdata();
    lf_airportFiles();
    lf_aircraft();
    lf_scenery();
    lf_bgl();
    return 0;
}
