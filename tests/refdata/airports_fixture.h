#pragma once
// A working folder with input/airports_p3d.xml built from rows; the list starts empty. The
// distribution server is a loopback stand-in over served/, so no stand-file probe leaves the machine.
#include "refdata/airports.h"

#include "foundation/folders.h"
#include "parking/apf.h"
#include "refdata/downloads.h"
#include "tests/support/temp_work_folder.h"
#include "tests/support/airports_builder.h"
#include "tools/distserver/dist_server.h"

#include <memory>

class AirportsTest : public TempWorkFolder {
protected:
    void SetUp() override
    {
        TempWorkFolder::SetUp();
        gf_resetAirports();
        gf_resetAirportFiles();
        std::filesystem::create_directories("served");
        m_server = std::make_unique<distserver::DistServer>(dir() / "served");
        ASSERT_GT(m_server->start(), 0);
        gf_setDownloadBase(m_server->baseUrl());
    }
    void TearDown() override
    {
        m_server->stop();
        gf_setDownloadBase("");
        gf_resetAirports();
        TempWorkFolder::TearDown();
    }
    distserver::DistServer& server() { return *m_server; }
    std::unique_ptr<distserver::DistServer> m_server;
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
