#pragma once
// A fresh temporary working folder per test (downloads land in the working folder), with
// input/ made and Log.txt open in it so tests can read what was logged.
#include "foundation/log.h"
#include "tests/support/foundation_tempdir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

class TempWorkFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_cwd = std::make_unique<tvnk_test::ScopedCwd>(m_dir.path());
        std::filesystem::create_directory("input");
        gf_openLog();
    }
    void TearDown() override
    {
        gf_closeLog();
        m_cwd.reset();
    }
    const std::filesystem::path& dir() const { return m_dir.path(); }
    static std::string slurp(const std::filesystem::path& p) { return tvnk_test::readBytes(p); }
    static void spit(const std::filesystem::path& p, const std::string& text) { tvnk_test::writeBytes(p, text); }
    static std::string logText() { return tvnk_test::readBytes("Log.txt"); }
    static bool logHas(const std::string& line) { return logText().find(line + "\r\n") != std::string::npos; }

private:
    tvnk_test::TempDir m_dir;
    std::unique_ptr<tvnk_test::ScopedCwd> m_cwd;
};
