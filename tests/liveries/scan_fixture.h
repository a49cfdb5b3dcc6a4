/*
 * Base class that brings the process-wide state of a livery scan to a known start and offers
 * helpers to read the log and the status line. A derived SetUp calls this one first and a derived
 * TearDown calls it last, because the working folder is changed here and restored at the very end.
 */
#pragma once
// A fresh working folder per livery-scan test with Log.txt open and LOG ticked, the sample
// dbase (plus the generic airline "ZZZ") read, empty scan lists, a scan-task limit of 4, the
// walk's own tasks and the status line recorded.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/hooks.h"
#include "foundation/log.h"
#include "foundation/settings_catalogue.h"
#include "foundation/strings.h"
#include "liveries/livery_walk.h"
#include "liveries/scan_lists.h"
#include "refdata/dbase.h"
#include "shell/ui_display_model.h"
#include "tests/support/aircraft_tree.h"
#include "tests/support/dbase_builder.h"
#include "tests/support/foundation_tempdir.h"

class LiveryScanTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Comes first: the folders, the dbase file and Log.txt below are all relative paths.
        m_cwd = std::make_unique<tvnk_test::ScopedCwd>(m_dir.path());
        std::filesystem::create_directories("output/info");
        std::filesystem::create_directories("input");
        gf_openLog();
        LOG.setValue(true);
        gf_resetDbase();
        DbaseTable table = DbaseTable::sample();
        table.airlines.push_back("ZZZ");
        table.records.push_back({"PH-ZZA", "ZZZ", "B738", "", ""});
        readDbase(table);
        lf_clearScanLists();
        g_liveries.clear();
        g_scanTaskCount.store(0);
        g_scanTaskLimit.store(4);
        lf_resetLiveryWalkSeams();
        // The hook captures this and may be called from scan threads, hence the mutex, and hence
        // the reset in TearDown before the fixture is destroyed.
        g_statusLineHook.set([this](const std::string& text, bool) {
            const std::lock_guard<std::mutex> lock(m_statusMutex);
            m_status.push_back(text);
        });
    }
    void TearDown() override
    {
        g_statusLineHook.reset();
        lf_resetLiveryWalkSeams();
        lf_clearScanLists();
        g_liveries.clear();
        gf_resetDbase();
        LOG.resetToDefault();
        gf_closeLog();
        m_cwd.reset();
    }

    static void readDbase(const DbaseTable& table)
    {
        tvnk_test::writeBytes("input/dbase.xml", dbaseXml(table));
        gf_readDbaseFile("input/dbase.xml");
    }
    const std::filesystem::path& dir() const { return m_dir.path(); }
    static std::string logText() { return tvnk_test::readBytes("Log.txt"); }
    // The line must match up to its end but not from its start: "2 liveries read" is also found in
    // "12 liveries read".
    static bool logHas(const std::string& line) { return logText().find(line + "\r\n") != std::string::npos; }
    static std::size_t logCount(const std::string& text)
    {
        const std::string log = logText();
        std::size_t n = 0;
        // Moves on by one character, so overlapping hits count too.
        for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++n;
        return n;
    }
    // The window's status line now.
    static std::string statusText()
    {
        const std::lock_guard<std::mutex> lock(g_displayMutex);
        return g_mainWindow.statusText;
    }
    // Texts the readers put on the status line.
    std::vector<std::string> status()
    {
        const std::lock_guard<std::mutex> lock(m_statusMutex);
        return m_status;
    }

private:
    // Declared before m_cwd and so destroyed after it; the working folder is left before the temp
    // folder goes away.
    tvnk_test::TempDir m_dir;
    std::unique_ptr<tvnk_test::ScopedCwd> m_cwd;
    std::mutex m_statusMutex;
    std::vector<std::string> m_status;
};
