/*
 * Gives each scenery test its own working directory and a known logging and scan state, and
 * captures the airports the decoder hands over. SetUp and TearDown bracket each test in mirrored
 * order, so the log is open just while the temporary directory is current. The log helpers read
 * the file back by its relative name. The sink holds results in plain vectors, and its two result
 * fields let a test choose what link() reports before decoding.
 */
#pragma once
// A temporary program folder per test with Log.txt open in it, an empty scan log, LOG ticked,
// and a sink that keeps what the decoder hands over.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/log.h"
#include "foundation/settings_catalogue.h"
#include "foundation/strings.h"
#include "scenery/bgl_decode.h"
#include "scenery/scan_log.h"
#include "tests/support/foundation_tempdir.h"

class SceneryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The directory changes before the log opens, because logText() looks for Log.txt in the
        // current directory.
        m_cwd = std::make_unique<tvnk_test::ScopedCwd>(m_dir.path());
        gf_openLog();
        gf_clearScanLog();
        LOG.setValue(true);
        g_scanTaskCount = 0;
    }
    void TearDown() override
    {
        // The log closes before the old directory comes back.
        gf_closeLog();
        m_cwd.reset();
        gf_clearScanLog();
        LOG.resetToDefault();
    }
    const std::filesystem::path& dir() const { return m_dir.path(); }
    static std::string logText() { return tvnk_test::readBytes("Log.txt"); }
    static bool logHas(const std::string& text) { return logText().find(text) != std::string::npos; }
    static int scanLogCount(const std::string& text)
    {
        int n = 0;
        for (const auto& line : gf_scanLogLines())
            n += line.find(text) != std::string::npos;
        return n;
    }

private:
    // Declared before m_cwd, so it is destroyed after it.
    tvnk_test::TempDir m_dir;
    std::unique_ptr<tvnk_test::ScopedCwd> m_cwd;
};

// Keeps every airport the decoder finishes.
struct RecordingSink : AirportSink {
    struct Done {
        AirportFile airport;
        bool linked;
        int archived;
        int helipads;
    };
    std::vector<Done> done;
    std::vector<std::string> linkedIcaos;
    bool linkResult = false;
    int archivedResult = 0;

    bool link(AirportFile& airport, int& archived, const std::filesystem::path& path) override
    {
        airport.BGLpath = path.string();
        airport.publisher = "unknown";
        linkedIcaos.push_back(airport.icao);
        archived = archivedResult;
        return linkResult;
    }
    void finish(AirportFile& airport, bool linked, int archived, int helipads) override
    {
        done.push_back({airport, linked, archived, helipads});
    }
};
