#pragma once
// Fixtures of the window tests: parameters.xml and Log.txt in a temporary folder, every setting at
// its default and the display model at its start values; WindowTest adds the main window on the
// headless backend and the window's request flags.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/window/headless.h"
#include "tests/support/foundation_tempdir.h"

class WindowBaseTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The value attribute of a setting in parameters.xml, if the file holds it.
    std::optional<std::string> savedValue(const std::string& key) const;
    bool parametersFileExists() const;
    // Log.txt as written so far.
    std::string logText() const;
    bool logHasLine(const std::string& line) const;

    std::string statusText() const;
    std::string errorText() const;

    const std::filesystem::path& folder() const { return m_folder->path(); }

private:
    static void lf_resetSettingsAndModel();

    std::unique_ptr<tvnk_test::TempDir> m_folder;
    std::unique_ptr<tvnk_test::ScopedCwd> m_cwd;
};

class WindowTest : public WindowBaseTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Creates the window (initInstance) and delivers what it queued.
    void openWindow();
    // Types text into an edit box (enabling it first) and presses Enter.
    void enter(std::uint16_t controlId, const std::string& text);

    // Exit requests start no exit sequence here; this counts the sequences that would have run.
    int m_exitThreads = 0;

private:
    static void lf_resetRequests();
};
