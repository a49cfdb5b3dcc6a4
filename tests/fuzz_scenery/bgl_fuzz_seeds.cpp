// Writes the fuzz target's seed corpus with the BGL writer: the hand-written fixture, both
// record forms, and one file for each fault knob.
#include <filesystem>
#include <fstream>
#include <iostream>

#include "tests/support/bgl_hex_fixture.h"
#include "tests/support/bgl_writer.h"

namespace fs = std::filesystem;

namespace {

void lf_put(const fs::path& folder, const std::string& name, const std::string& bytes)
{
    std::ofstream(folder / name, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The order of the sub-records matters: main() reaches the name as subs[0] and the parking list as
// subs[2] through std::get, which throws if another type stands there.
bglw::Airport lf_airport(bool later)
{
    bglw::Airport a;
    a.later = later;
    a.icao = later ? "EGLL" : "EHAM";
    a.altitudeMm = -3000;
    a.subs.emplace_back(bglw::Name{"Seed Field", std::nullopt});
    bglw::Helipad h;
    h.lat = 52.3;
    h.lon = 4.7;
    a.subs.emplace_back(h);
    bglw::ParkingList parking;
    // Nine stands share code 10 and number 12, so the decoder meets duplicates. Their types run
    // from 1 to 9, their radii from 10 to 18, and their airline counts cycle through 0, 1 and 2.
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

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: bgl_fuzz_seeds <folder>\n";
        return 2;
    }
    const fs::path folder = argv[1];
    fs::create_directories(folder);
    lf_put(folder, "fixture.bgl", bglfix::hexFixtureBytes());

    bglw::File both;
    both.sections.push_back({0x65, 0, {bglw::ForeignRecord{}}});
    // The overrides below use these positions: in sections[1], records[0] is the EHAM airport and
    // records[2] the EGLL one in the later form.
    both.sections.push_back({3, 0, {lf_airport(false), bglw::ForeignRecord{}, lf_airport(true)}});
    const std::string good = bglw::bytes(both);
    lf_put(folder, "both_forms.bgl", good);

    // Every knob is turned on a fresh copy of the good file, so a seed differs from it in one
    // place.
    bglw::File header = both;
    header.headerSize = 0x3C;
    lf_put(folder, "header_size.bgl", bglw::bytes(header));
    // The file holds two sections: 0 and 1 understate that, 7 and 0xFFFFFFFF overstate it.
    for (std::uint32_t count : {0u, 1u, 7u, 0xFFFFFFFFu}) {
        bglw::File f = both;
        f.sectionCount = count;
        lf_put(folder, "sections_" + std::to_string(count) + ".bgl", bglw::bytes(f));
    }
    // A size of 0 gives a reader that steps by size no progress, and 0x7FFFFFF0 reaches far past
    // the end of the file.
    for (std::uint32_t size : {0u, 2u, 0x7FFFFFF0u}) {
        bglw::File f = both;
        std::get<bglw::Airport>(f.sections[1].records[0]).sizeOverride = size;
        lf_put(folder, "airport_size_" + std::to_string(size) + ".bgl", bglw::bytes(f));
        bglw::File g = both;
        std::get<bglw::Name>(std::get<bglw::Airport>(g.sections[1].records[2]).subs[0]).sizeOverride = size;
        lf_put(folder, "name_size_" + std::to_string(size) + ".bgl", bglw::bytes(g));
    }
    bglw::File many = both;
    // Claims 200 stands where nine are written.
    std::get<bglw::ParkingList>(std::get<bglw::Airport>(many.sections[1].records[0]).subs[2]).countOverride = 200;
    lf_put(folder, "count_above_entries.bgl", bglw::bytes(many));
    for (std::size_t k : {15u, 57u, 100u, 200u, 333u})
        lf_put(folder, "truncated_" + std::to_string(k) + ".bgl", good.substr(0, std::min(k, good.size())));
    bglw::File trailing = both;
    // The count constructor is needed here, as a literal of NULs would give an empty string.
    trailing.trailing = std::string(4, '\0');
    lf_put(folder, "trailing_word.bgl", bglw::bytes(trailing));
    return 0;
}
