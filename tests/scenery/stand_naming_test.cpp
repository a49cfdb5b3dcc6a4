/*
 * Checks how parking stands get their names, from the prefix for a code up to the renaming of
 * repeated names in a decoded airport. The table tests call the naming functions directly, while
 * the collision tests build a small BGL image in memory, run it through the decoder and read the
 * stands from a RecordingSink. Those use SceneryTest because they also examine the scan log.
 */
#include "scenery/stand_naming.h"

#include "scenery_fixture.h"
#include "tests/support/bgl_writer.h"

namespace {

// Decodes one airport whose parking entries have these (code, number, radius in metres).
AirportFile decodeStands(const std::vector<std::tuple<unsigned, unsigned, float>>& entries)
{
    bglw::ParkingList parking;
    for (const auto& [code, number, radius] : entries) {
        bglw::Parking p;
        p.code = code;
        p.number = number;
        p.radius = radius;
        parking.entries.push_back(p);
    }
    bglw::Airport a;
    a.subs.push_back(parking);
    RecordingSink sink;
    lf_decodeBglWords(BglWords(gf_bytesToWords(bglw::bytes(bglw::oneSection({a})))), "a.bgl", sink);
    // An EXPECT is used because a gtest ASSERT cannot stand in a function that returns a value;
    // the next line covers the empty case.
    EXPECT_EQ(sink.done.size(), 1u);
    return sink.done.empty() ? AirportFile{} : sink.done[0].airport;
}

// Multiplying by 1852 brings the decoded radius back to the metres given to decodeStands, and
// rounding to a tenth removes float error, so 27.5 compares equal.
std::vector<std::pair<std::string, double>> namesAndRadii(const AirportFile& a)
{
    std::vector<std::pair<std::string, double>> out;
    for (const auto& s : a.stands) {
        EXPECT_EQ(s.duplicateMark, 0) << s.id;
        EXPECT_EQ(s.id.find("dravik"), std::string::npos) << s.id;
        out.emplace_back(s.id, std::round(s.radius * 1852 * 10) / 10);
    }
    return out;
}

using Named = std::vector<std::pair<std::string, double>>;

} // namespace

// From code 12 on, the prefix is the character with value code + 53: 12 gives 65, 'A'; 37 gives
// 90, 'Z'; 38 gives 91, '['; 63 gives 116, 't'.
TEST(StandNaming, PrefixTable)
{
    const std::pair<unsigned, const char*> table[] = {
        {0, ""},    {1, "r"},   {2, "p"},    {3, "np"},   {4, "ep"}, {5, "sep"}, {6, "sp"}, {7, "swp"},
        {8, "wp"},  {9, "nwp"}, {10, "g"},   {11, ""},    {12, "A"}, {37, "Z"},  {38, "["}, {63, "t"}};
    for (const auto& [code, prefix] : table)
        EXPECT_EQ(lf_parkingNamePrefix(code), prefix) << code;
}

TEST(StandNaming, BaseNames)
{
    const std::tuple<unsigned, unsigned, const char*> table[] = {
        {10, 12, "g12"}, {0, 7, "7"}, {11, 0, "0"}, {5, 4095, "sep4095"}, {63, 100, "t100"}, {12, 1, "A1"}};
    for (const auto& [code, number, name] : table)
        EXPECT_EQ(lf_parkingBaseName(code, number), name) << code << " " << number;
}

TEST(StandNaming, NameSetComparesWholeNamesAndGrowsPastItsRoom)
{
    StandNameSet set;
    set.reserve(2);
    // Far more names than reserved, of every length up to 8, many sharing their first bytes.
    std::vector<std::string> names;
    // 586 numbers with four prefixes, plus one more name, make 2345 distinct names against room
    // for 2.
    for (unsigned n = 0; n < 4096; n += 7)
        for (const char* prefix : {"", "sep", "s", "se"})
            names.push_back(prefix + std::to_string(n));
    names.push_back("sep4095f");
    for (const auto& name : names)
        EXPECT_TRUE(set.insert(name)) << name;
    for (const auto& name : names)
        EXPECT_FALSE(set.insert(name)) << name;
    EXPECT_EQ(set.size(), names.size());
    // Differs from the stored sep4095f in its eighth and last character only. One character more
    // is refused, as is an empty name.
    EXPECT_TRUE(set.insert("sep4095e"));
    EXPECT_THROW(set.insert("sep4095fa"), std::length_error);
    EXPECT_THROW(set.insert(""), std::length_error);
}

// The largest stand of a group keeps the plain name and the smaller ones get a, b and so on by
// falling radius. For g12 with radii 20, 35 and 27.5 that gives g12b, g12 and g12a, while the
// stands stay in file order.
TEST_F(SceneryTest, RepeatedNamesAreRenamedBySize)
{
    // Interleaved groups, in file order.
    EXPECT_EQ(namesAndRadii(decodeStands({{10, 12, 20}, {2, 3, 15}, {10, 12, 35}, {2, 3, 40}, {10, 12, 27.5}, {10, 1, 9}})),
              (Named{{"g12b", 20}, {"p3a", 15}, {"g12", 35}, {"p3", 40}, {"g12a", 27.5}, {"g1", 9}}));
    // Equal radii keep their file order.
    EXPECT_EQ(namesAndRadii(decodeStands({{0, 7, 30}, {0, 7, 30}})), (Named{{"7", 30}, {"7a", 30}}));
    // Codes 0 and 11 give the same base name.
    EXPECT_EQ(namesAndRadii(decodeStands({{0, 4, 10}, {11, 4, 50}})), (Named{{"4a", 10}, {"4", 50}}));
    // No collision: the names stay as decoded.
    EXPECT_EQ(namesAndRadii(decodeStands({{10, 2, 50}, {10, 10, 20}})), (Named{{"g2", 50}, {"g10", 20}}));
    EXPECT_TRUE(gf_scanLogLines().empty());
}

TEST_F(SceneryTest, AnEighthEqualNameIsDropped)
{
    std::vector<std::tuple<unsigned, unsigned, float>> entries;
    for (int i = 1; i <= 8; ++i)
        entries.emplace_back(10u, 5u, static_cast<float>(10 * i));
    const auto named = namesAndRadii(decodeStands(entries));
    // The plain name and the suffixes a to f make seven names. The stand dropped is the eighth in
    // the file, although its radius of 80 is the largest.
    EXPECT_EQ(named, (Named{{"g5f", 10}, {"g5e", 20}, {"g5d", 30}, {"g5c", 40}, {"g5b", 50}, {"g5a", 60}, {"g5", 70}}));
    EXPECT_EQ(gf_scanLogLines(), (std::vector<std::string>{"===> Warning more then 6 the same ids g5, in a.bgl"}));
}
