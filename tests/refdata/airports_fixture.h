#pragma once
// A working folder with input/airports_p3d.xml built from rows; the list starts empty.
#include "refdata/airports.h"

#include "foundation/folders.h"
#include "tests/support/temp_work_folder.h"
#include "tests/support/airports_builder.h"

class AirportsTest : public TempWorkFolder {
protected:
    void SetUp() override
    {
        TempWorkFolder::SetUp();
        gf_resetAirports();
    }
    void TearDown() override
    {
        gf_resetAirports();
        TempWorkFolder::TearDown();
    }
    void write(const std::vector<AirportRow>& rows) { ASSERT_TRUE(writeAirportsFile(listPath(), rows)); }
    static std::filesystem::path listPath() { return g_inputFolder / g_airportsXmlName; }
    // Reads a list of the given airports, all at position lat, 0.
    void readAt(const std::vector<std::pair<std::string, double>>& codeAndLat)
    {
        std::vector<AirportRow> rows;
        for (const auto& [code, lat] : codeAndLat)
            rows.push_back(AirportRow::of(code, "", lat, 0.0, 0.0));
        write(rows);
        ASSERT_TRUE(gf_readAirports());
    }
};
