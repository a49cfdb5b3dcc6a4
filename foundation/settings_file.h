#pragma once
// parameters.xml: loading every setting at the start of a run, saving one setting,
// and the element helpers that the program's other xml files with a `parameters`
// section share.
//
// Every load-modify-save of parameters.xml holds g_parametersFileMutex, taken before
// the log mutex and never after it. Window controls are refreshed only after the
// file lock is released.

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "foundation/settings_objects.h"

// Guards every load-modify-save of parameters.xml (recursive: removeFromFile runs
// inside the loader's hold).
extern std::recursive_mutex g_parametersFileMutex;

// The five load lists, in the order in which the loader reads them and a new file lists them.
struct ParameterLoadLists {
    std::vector<BoolParam*> checkBoxes;
    std::vector<IntParam*> hiddenInts;
    std::vector<EditIntParam*> editInts;
    std::vector<StringParam*> texts;
    std::vector<EditStringParam*> editTexts;
};

// The program's load lists (every setting that parameters.xml holds).
ParameterLoadLists gf_parameterLoadLists();

// The main window's position settings, which the window part owns; listed among the hidden
// numbers after CUSTOM_PARKING_PERCENTAGE. Filled by the window part at start-up
// (gf_installSettingsHooks); default: none.
extern zor::Hook<std::vector<IntParam*>()> g_windowPositionParamsHook;

// Start of every run: loads all settings, runs the version-change step and applies
// the loaded traffic range.
void lf_loadSettings();

// Reads all listed settings from parameters.xml (creating the file with defaults
// when it is missing or unreadable), adds missing ones, drops empty folder settings,
// writes the file back and refreshes the controls.
void gf_loadParameters(const std::vector<BoolParam*>& checkBoxes, const std::vector<IntParam*>& hiddenInts,
                       const std::vector<EditIntParam*>& editInts, const std::vector<StringParam*>& texts,
                       const std::vector<EditStringParam*>& editTexts);

// Store the setting's current value in parameters.xml and log "{}={}".
// A failure is logged ("saving xml did not work?") and not passed on.
void gf_saveBoolParam(const BoolParam& setting);
void gf_saveIntParam(const IntParam& setting);
void gf_saveStringParam(const StringParam& setting);
// value := text, then gf_saveStringParam.
void gf_setStringParam(StringParam& setting, std::string text);

// Handles a click on the check box of `setting`: false when the low 16 bits of
// `commandId` are not its control id; otherwise toggles box and value, saves, true.
bool gf_toggleCheckBox(std::uint32_t commandId, BoolParam& setting);

// /parameters/parameter[@name='KEY']. Keys are the program's own constants, never outside input.
std::string gf_paramXPath(std::string_view key);

// Append a child `parameter` with attributes name = key and value = the value's text
// to a document or element node; false as soon as one append fails.
bool gf_appendBoolParamNode(pugi::xml_node& node, std::string_view key, bool value);
bool gf_appendIntParamNode(pugi::xml_node& node, std::string_view key, int value);
bool gf_appendStringParamNode(pugi::xml_node& node, std::string_view key, std::string value);

// The first attribute of that name as pugixml's as_int; 0 when node or attribute is missing.
int gf_intAttribute(const pugi::xml_node& node, std::string_view attributeName);

// True for the folder settings lfolderN / afolderN.
bool lf_isFolderParamName(std::string_view key);

// Where parameters.xml lives: the program's data folder under the application-data folder.
std::filesystem::path gf_parametersFile();

// Deletes the first element of the setting `key` from parameters.xml on disk
// (StringParam::removeFromFile); true when one was found.
bool gf_removeParamFromFile(std::string_view key);
