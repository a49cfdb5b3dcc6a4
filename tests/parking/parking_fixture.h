/*
 * Gives the parking tests a known starting state and small builders for the data they feed in. The
 * airport-file settings and the global lists are reset both before and after a test, so nothing
 * leaks in either direction. Clock and version are replaced by members, which take effect before
 * SetUp and last until after TearDown. A derived fixture has to call the base SetUp first and the
 * base TearDown last.
 */
#pragma once
// A fresh working folder with the program's folders and Log.txt, the fake clock, the version
// fixed, every setting the airport files touch at its default, LOG ticked, and the stand list,
// the registration table and the airport-file run state empty.
#include <pugixml.hpp>

#include "foundation/clock.h"
#include "foundation/folders.h"
#include "foundation/hooks.h"
#include "foundation/identity.h"
#include "foundation/settings_catalogue.h"
#include "parking/apf.h"
#include "refdata/dbase.h"
#include "tests/support/apf_builder.h"
#include "tests/support/temp_work_folder.h"

inline void resetAirportFileSettings()
{
    // The loops go by parameter type. A further setting that a test changes has to be added here,
    // or its value carries over into the next test.
    for (BoolParam* b : {&AUTO_RANGE, &WEEK, &PARK_FAKE, &PARK_SOFT, &INITIAL_LOAD_ONLY, &RT_PARKTRAFFIC_ONLY,
                         &LEARN_SOFT, &LOG})
        b->resetToDefault();
    for (EditIntParam* i : {&LATERAL_RANGE, &parking_percentage, &MAX_FIT, &MAX_LIVE})
        i->resetToDefault();
    MAX_FIT_FL.resetToDefault();
}

class ParkingTest : public TempWorkFolder {
protected:
    void SetUp() override
    {
        TempWorkFolder::SetUp();
        for (const FsPath& folder : gf_startUpFolders())
            gf_makeFolder(folder);
        resetAirportFileSettings();
        // Set after the reset, which would put LOG back to its default.
        LOG.setValue(true);
        gf_resetAirportFiles();
        g_parkposList.clear();
        g_dbase.clear();
    }
    void TearDown() override
    {
        gf_resetAirportFiles();
        g_parkposList.clear();
        g_dbase.clear();
        resetAirportFileSettings();
        TempWorkFolder::TearDown();
    }
    static void writeFile(const std::filesystem::path& p, const tvnk_test::ApfSpec& spec)
    {
        tvnk_test::writeApfFile(p, spec);
    }
    static pugi::xml_document load(const std::string& text)
    {
        pugi::xml_document doc;
        // A parse error is recorded with EXPECT because ASSERT only works in functions returning
        // void; the document is returned even then.
        EXPECT_TRUE(doc.load_string(text.c_str()));
        return doc;
    }

    // The order matters: the scoped clock refers to the fake one, so it must be declared after it
    // and is destroyed before it.
    zor::FakeClock m_clock;
    zor::ScopedClock m_scopedClock{m_clock};
    zor::ScopedHook<decltype(g_programVersionHook)> m_version{g_programVersionHook, [] { return std::string("10.9.3"); }};
};

// "name=value" of every attribute in order, joined by ' '.
inline std::string attributesText(const pugi::xml_node& node)
{
    // A node with a="1" and b="2" gives "a=1 b=2". Values are neither quoted nor escaped, so a
    // space inside a value looks like a separator.
    std::string text;
    for (const pugi::xml_attribute a : node.attributes())
        text += (text.empty() ? "" : " ") + std::string(a.name()) + "=" + a.value();
    return text;
}

namespace parking_test {

inline ParkposOpt makeOpt(const std::string& airline, const std::string& type, const std::string& reg,
                          const std::string& callsign, const std::string& coupled, uint64_t hh, int number, int day,
                          int real)
{
    ParkposOpt o;
    o.airline = airline;
    o.type = type;
    o.reg = reg;
    o.callsign = callsign;
    o.coupledCallsign = coupled;
    o.hh = hh;
    o.number = number;
    o.day = day;
    o.real = real;
    return o;
}

inline AcIdentity identity(const std::string& airline, const std::string& type)
{
    AcIdentity i;
    i.airline = airline;
    i.type = type;
    return i;
}

// Bit s stands for slot s, so bits({0, 3}) is 1 + 8 = 9. The 48 half-hours of a day need the
// 64-bit type, and the same slot given twice changes nothing.
constexpr uint64_t bits(std::initializer_list<int> slots)
{
    uint64_t set = 0;
    for (int s : slots)
        set |= uint64_t{1} << s;
    return set;
}

} // namespace parking_test
