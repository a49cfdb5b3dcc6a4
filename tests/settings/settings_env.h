#pragma once
// A private application-data folder and Log.txt for each settings test, and the
// program's settings put back to their defaults around it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "foundation/folders.h"
#include "foundation/log.h"
#include "foundation/settings_catalogue.h"
#include "foundation/settings_file.h"
#include "shell/ui_controls.h"
#include "tests/support/foundation_tempdir.h"
#include "tests/support/settings_reset.h"

namespace settings_test {

namespace fs = std::filesystem;

inline void resetAllSettings() { tvnk_test::resetAllSettings(); }

inline std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void writeFile(const fs::path& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

class SettingsFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_root = fs::temp_directory_path() /
                 (std::string("tvnk_settings_") + info->test_suite_name() + "_" + info->name() + "_" +
                  std::to_string(::getpid()));
        fs::remove_all(m_root);
        fs::create_directories(m_root / "config" / "TVNK_P3D");
        fs::create_directories(m_root / "data");
        ::setenv("XDG_CONFIG_HOME", (m_root / "config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (m_root / "data").c_str(), 1);
        gf_setProgramDataFolder(m_root / "config");
        {
            std::lock_guard lock(g_logMutex);
            g_logStream.open(m_root / "Log.txt", std::ios::out | std::ios::trunc | std::ios::binary);
        }
        // The settings as the program runs them: shown in the window's boxes, the window's
        // position among them.
        gf_installSettingsHooks();
        resetAllSettings();
    }

    void TearDown() override
    {
        {
            std::lock_guard lock(g_logMutex);
            g_logStream.close();
            g_logStream.clear();
        }
        resetAllSettings();
        g_showIntParamHook.reset();
        g_showStringParamHook.reset();
        g_windowPositionParamsHook.reset();
        std::error_code ignored;
        fs::remove_all(m_root, ignored);
    }

    fs::path parametersFile() const { return gf_parametersFile(); }
    fs::path root() const { return m_root; }

    // The log lines written so far, without their CRLF.
    std::vector<std::string> logLines() const
    {
        return tvnk_test::readLines(m_root / "Log.txt");
    }

    // Forgets the log lines written so far.
    void clearLog() const
    {
        std::lock_guard lock(g_logMutex);
        g_logStream.close();
        g_logStream.clear();
        g_logStream.open(m_root / "Log.txt", std::ios::out | std::ios::trunc | std::ios::binary);
    }

    void writeParameters(const std::string& body) const
    {
        writeFile(parametersFile(), "<?xml version=\"1.0\"?>\n<parameters>\n" + body + "</parameters>\n");
    }

    // The value attribute of the first element of key in parameters.xml, or "<absent>".
    std::string fileValue(const std::string& key) const
    {
        pugi::xml_document doc;
        if (!doc.load_file(parametersFile().c_str()))
            return "<unreadable>";
        pugi::xml_node node = doc.select_node(gf_paramXPath(key).c_str()).node();
        return node ? node.attribute("value").value() : "<absent>";
    }

    // The names of the parameter elements in parameters.xml, in file order.
    std::vector<std::string> fileKeys() const
    {
        std::vector<std::string> keys;
        pugi::xml_document doc;
        if (doc.load_file(parametersFile().c_str()))
            for (pugi::xml_node node : doc.child("parameters").children("parameter"))
                keys.emplace_back(node.attribute("name").value());
        return keys;
    }

private:
    fs::path m_root;
};

}  // namespace settings_test
