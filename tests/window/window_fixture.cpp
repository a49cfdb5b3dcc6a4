/*
 * Gives each window test a clean process state: a temporary folder as working directory, a program
 * data folder inside it, an open log, a reset headless backend and default settings. SetUp builds
 * these in order of dependence, and TearDown closes the log before the folder goes. The reading
 * helpers look at the results from outside, either in the files on disk or in the display model
 * under its mutex.
 */
#include "tests/window/window_fixture.h"

#include <sstream>

#include <pugixml.hpp>

#include "foundation/folders.h"
#include "foundation/log.h"
#include "foundation/settings_catalogue.h"
#include "foundation/settings_file.h"
#include "shell/ui_display_model.h"

void WindowBaseTest::lf_resetSettingsAndModel()
{
    const ParameterLoadLists lists = gf_parameterLoadLists();
    for (BoolParam* p : lists.checkBoxes) {
        p->resetToDefault();
    }
    for (IntParam* p : lists.hiddenInts) {
        p->resetToDefault();
    }
    for (EditIntParam* p : lists.editInts) {
        p->resetToDefault();
    }
    for (StringParam* p : lists.texts) {
        p->resetToDefault();
    }
    for (EditStringParam* p : lists.editTexts) {
        p->resetToDefault();
    }
    // These three are reset by name, in addition to the lists walked above.
    parking_percentage.resetToDefault();
    MAX_FIT_FL.resetToDefault();
    ALL_INSTALL_PATH.resetToDefault();

    gf_resetDisplayModel();
    // Set after gf_resetDisplayModel, so these are the values a test starts with.
    g_mainWindow.liveryCount = -1;
    g_mainWindow.simaddonCount = 0;
    g_mainWindow.thirdpCount = 0;
    g_mainWindow.renewalMinutes = 0;
    g_mainWindow.wantedPercent = 0;
    g_mainWindow.g_simaddonAllDone = true;
    g_mainWindow.reservedStandFound = false;
    g_mainWindow.hwnd = false;
}

void WindowBaseTest::SetUp()
{
    // The folder comes first because the working directory and the data path both lie in it. The
    // log opens after the directory switch, and logText reads it from folder(), not from appdata.
    m_folder = std::make_unique<tvnk_test::TempDir>();
    m_cwd = std::make_unique<tvnk_test::ScopedCwd>(folder());
    gf_setProgramDataFolder(folder() / "appdata");
    std::filesystem::create_directories(g_programDataFolder);
    gf_openLog();
    platform::headless::reset();
    lf_resetSettingsAndModel();
}

void WindowBaseTest::TearDown()
{
    gf_closeLog();
    platform::headless::reset();
    lf_resetSettingsAndModel();
    m_cwd.reset();
    m_folder.reset();
}

// A missing or unparsable file and an absent setting all give nullopt. A setting without a value
// attribute gives an empty string instead.
std::optional<std::string> WindowBaseTest::savedValue(const std::string& key) const
{
    pugi::xml_document doc;
    if (!doc.load_file(g_parametersPath.c_str())) {
        return std::nullopt;
    }
    const pugi::xpath_node node = doc.select_node(gf_paramXPath(key).c_str());
    if (!node) {
        return std::nullopt;
    }
    return std::string(node.node().attribute("value").value());
}

bool WindowBaseTest::parametersFileExists() const
{
    return std::filesystem::exists(g_parametersPath);
}

std::string WindowBaseTest::logText() const
{
    return tvnk_test::readBytes(folder() / "Log.txt");
}

bool WindowBaseTest::logHasLine(const std::string& line) const
{
    std::istringstream in(logText());
    for (std::string l; std::getline(in, l);) {
        // getline leaves the '\r' of a CRLF ending in place, which would defeat the comparison of
        // whole lines below.
        if (!l.empty() && l.back() == '\r') {
            l.pop_back();
        }
        if (l == line) {
            return true;
        }
    }
    return false;
}

std::string WindowBaseTest::statusText() const
{
    // The returned copy is made before the lock is released.
    std::lock_guard lock(g_displayMutex);
    return g_mainWindow.statusText;
}

std::string WindowBaseTest::errorText() const
{
    std::lock_guard lock(g_displayMutex);
    return g_mainWindow.errorText;
}
