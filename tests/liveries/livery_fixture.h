#pragma once
// A fresh working folder per test with Log.txt open in it, parameters.xml in a private
// application-data folder, the headless window with the three category boxes, and an empty
// livery index and reference database around each test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/folders.h"
#include "foundation/log.h"
#include "foundation/settings_catalogue.h"
#include "foundation/settings_file.h"
#include "platform/window/headless.h"
#include "platform/window/window.h"
#include "refdata/dbase.h"
#include "tests/support/foundation_tempdir.h"
#include "tests/support/livery_catalogue_builder.h"

class LiveryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_cwd = std::make_unique<tvnk_test::ScopedCwd>(m_dir.path());
        std::filesystem::create_directories("output");
        std::filesystem::create_directories(m_dir / "config" / "TVNK_P3D");
        ::setenv("XDG_CONFIG_HOME", (m_dir / "config").c_str(), 1);
        gf_setProgramDataFolder(m_dir / "config");
        resetSettings();
        platform::headless::reset();
        ASSERT_TRUE(platform::createMainWindow("TVNK_P3D", 400, 20, {}));
        LIGHT_AIRCRAFT.createCheckBox(10);
        HIGH_PERF_AIRCRAFT.createCheckBox(30);
        HELICOPTERS.createCheckBox(50);
        gf_resetDbase();
        tvnk_test::resetLiveryIndexAndMatching();
        gf_openLog();
    }
    void TearDown() override
    {
        gf_closeLog();
        tvnk_test::resetLiveryIndexAndMatching();
        gf_resetDbase();
        platform::headless::reset();
        resetSettings();
        m_cwd.reset();
    }

    static void resetSettings()
    {
        ParameterLoadLists lists = gf_parameterLoadLists();
        for (auto* p : lists.checkBoxes)
            p->resetToDefault();
        for (auto* p : lists.editInts)
            p->resetToDefault();
    }

    const std::filesystem::path& dir() const { return m_dir.path(); }
    static std::string logText() { return tvnk_test::readBytes("Log.txt"); }
    static bool logHas(const std::string& line) { return logText().find(line + "\r\n") != std::string::npos; }
    // The lines logged so far without their CRLF, the header line of Log.txt left out.
    static std::vector<std::string> logLines()
    {
        std::vector<std::string> lines = tvnk_test::readLines("Log.txt");
        if (!lines.empty())
            lines.erase(lines.begin());
        return lines;
    }
    // Starts Log.txt afresh so that a test sees only what follows.
    static void clearLog()
    {
        gf_closeLog();
        std::filesystem::remove("Log.txt");
        gf_openLog();
    }

private:
    tvnk_test::TempDir m_dir;
    std::unique_ptr<tvnk_test::ScopedCwd> m_cwd;
};
