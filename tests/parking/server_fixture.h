#pragma once
// The parking fixture with a loopback distribution server over served/, the file layout of every
// kind of airport file, and EDDF as the park airport.
#include <memory>

#include "refdata/downloads.h"
#include "tests/parking/parking_fixture.h"
#include "tools/distserver/dist_server.h"

class ServerParkingTest : public ParkingTest {
protected:
    void SetUp() override
    {
        ParkingTest::SetUp();
        std::filesystem::create_directories("served");
        m_server = std::make_unique<distserver::DistServer>(dir() / "served");
        ASSERT_GT(m_server->start(), 0);
        gf_setDownloadBase(m_server->baseUrl());
        gf_setTransferLimits({2000, 1, 1});  // a hung transfer ends within about a second
        setParkAirport("EDDF");
    }
    void TearDown() override
    {
        setParkAirport("");
        m_server->releaseHung();
        m_server->stop();
        gf_setDownloadBase("");
        gf_setTransferLimits({});
        ParkingTest::TearDown();
    }
    static void setParkAirport(const std::string& icao)
    {
        std::lock_guard lock(g_parkAirportMutex);
        g_parkAirport = Airport{};
        g_parkAirport.code = icao;
    }
    distserver::DistServer& server() { return *m_server; }
    // Server paths of the requests so far.
    std::vector<std::string> requests() const { return m_server->requests(); }

    tvnk_test::ApfLayout layout{dir(), dir() / "served"};

private:
    std::unique_ptr<distserver::DistServer> m_server;
};
