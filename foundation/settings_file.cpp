/*
 * Keeps the setting objects and parameters.xml in step. The loader parses the file once, lets each
 * listed setting read itself from the document, adds the missing ones and writes the document
 * back; from an unusable file it builds a new document of defaults. Saving one setting parses the
 * file again and changes just that element, so edits made to the others on disk survive. Both ways
 * share one lock, and both copy an existing unusable file aside before they replace it.
 */
#include "foundation/settings_file.h"

#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>

#include <fmt/format.h>

#include "foundation/folders.h"
#include "foundation/log.h"
#include "foundation/safe_rewrite.h"
#include "foundation/settings_catalogue.h"
#include "foundation/strings.h"
#include "foundation/text_file.h"
#include "platform/window/window.h"

namespace fs = std::filesystem;

// Must be held from the parse to the rewrite: two overlapping saves would otherwise start from the
// same old file, and the later rename would undo the earlier change.
std::recursive_mutex g_parametersFileMutex;

namespace {

// Used for the root check, the XPath and new elements alike. With another name here, existing
// files would count as unusable and be set aside.
constexpr const char* kParametersName = "parameters";
constexpr const char* kParameterName = "parameter";
constexpr const char* kNameAttribute = "name";
// The setting objects read the attribute by their own literal "value", so the two must stay equal.
constexpr const char* kValueAttribute = "value";

// Documents and elements are the node types that pugixml lets take child elements. An empty handle
// has neither type and gives false.
bool lf_canHoldChildren(const pugi::xml_node& node)
{
    return node.type() == pugi::node_document || node.type() == pugi::node_element;
}

// Appends <parameter name=key value=?> and lets setValue fill the value attribute.
template <class SetValue>
bool lf_appendParamNode(pugi::xml_node& node, std::string_view key, SetValue setValue)
{
    if (!lf_canHoldChildren(node))
        return false;
    // A failure after this point returns false but leaves the element in the document.
    pugi::xml_node element = node.append_child(kParameterName);
    if (!element)
        return false;
    pugi::xml_attribute name = element.append_attribute(kNameAttribute);
    // The key is a view that need not end in a null, so a std::string copy supplies the
    // terminator. pugixml copies the text, so the temporary may die afterwards.
    if (!name || !name.set_value(std::string(key).c_str()))
        return false;
    pugi::xml_attribute value = element.append_attribute(kValueAttribute);
    return value && setValue(value);
}

// Why a loaded parameters.xml cannot be used: it did not parse, or its root element is another
// one (appending a `parameters` element beside it would leave a file with two roots). Empty
// when the file can be used.
std::string lf_unusableReason(const pugi::xml_parse_result& result, const pugi::xml_document& doc)
{
    // A missing file fails here as well, so callers handle it like a broken one and tell the two
    // apart by the status.
    if (!result)
        return result.description();
    // For an empty handle name() is the empty text, which fails this comparison too.
    if (std::string_view(doc.document_element().name()) != kParametersName)
        return fmt::format("its root element is not {}", kParametersName);
    return {};
}

// An empty file gives an empty string, while one that cannot be opened gives nullopt, so the
// caller can tell them apart.
std::optional<std::string> lf_readBytes(const fs::path& path)
{
    // Binary mode stops line-end translation, which could make differing files compare equal.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad())
        return std::nullopt;
    return bytes;
}

// A parameters.xml that exists but cannot be used is copied aside before anything replaces
// it, under the first free name of parameters.xml.unreadable, parameters.xml.unreadable1, ...
// so that no earlier copy is lost; no new copy when one with the same bytes exists. False when
// it exists and could not be kept: it must not be overwritten then.
bool lf_keepUnreadableFile(const fs::path& path, const std::string& reason)
{
    std::error_code error;
    // With no file there is nothing to keep, and the caller may write a new one.
    if (!fs::exists(path, error))
        return true;
    // Read once, as it is compared with each earlier copy. If it cannot be read, no copy counts as
    // equal and a new one is tried.
    const std::optional<std::string> bytes = lf_readBytes(path);
    constexpr int kMaxCopies = 1000;
    // n = 0 gives ".unreadable", n = 1 gives ".unreadable1", and the last name tried ends in 999.
    for (int n = 0; n < kMaxCopies; ++n) {
        fs::path aside = path;
        aside += n == 0 ? std::string(".unreadable") : ".unreadable" + std::to_string(n);
        // symlink_status looks at the link itself, so a link whose target is gone still counts as
        // a taken name.
        if (fs::exists(fs::symlink_status(aside, error))) {
            // Two empty optionals compare equal, so without the test of bytes an unreadable file
            // would pass for a copy of another unreadable one. The match keeps repeated starts
            // with the same broken file from piling up copies.
            if (bytes && lf_readBytes(aside) == bytes) {
                gf_logWarning(fmt::format("{} could not be read ({}); a copy of it is kept as {}", path.string(),
                                          reason, aside.string()));
                return true;
            }
            continue;
        }
        // With copy_options::none an existing target is an error, so a file that appeared since
        // the check is not overwritten.
        fs::copy_file(path, aside, fs::copy_options::none, error);
        if (error) {
            gf_logWarning(fmt::format("{} could not be read ({}) and could not be kept as {}: {}", path.string(),
                                      reason, aside.string(), error.message()));
            // A failed copy ends the search at once; no further name is tried.
            return false;
        }
        gf_logWarning(fmt::format("{} could not be read ({}); it was kept as {}", path.string(), reason,
                                  aside.string()));
        return true;
    }
    gf_logWarning(fmt::format("{} could not be read ({}) and could not be kept: {} copies exist already",
                              path.string(), reason, kMaxCopies));
    return false;
}

// Every setting that parameters.xml holds, with its current value (folder settings
// only when not empty): what a save writes when the file cannot be loaded.
void lf_appendCurrentSet(pugi::xml_node& parameters)
{
    // Uses the values in memory, unlike the loader, which fills a new file with defaults. The list
    // order becomes the element order.
    ParameterLoadLists lists = gf_parameterLoadLists();
    for (const BoolParam* p : lists.checkBoxes)
        gf_appendBoolParamNode(parameters, p->name, p->value());
    for (const IntParam* p : lists.hiddenInts)
        gf_appendIntParamNode(parameters, p->name, p->value());
    for (const EditIntParam* p : lists.editInts)
        gf_appendIntParamNode(parameters, p->name, p->value());
    for (const StringParam* p : lists.texts) {
        // One reading serves both the empty test and the text written.
        std::string value = p->value();
        // An empty folder element would be removed by the next load anyway.
        if (!lf_isFolderParamName(p->name) || !value.empty())
            gf_appendStringParamNode(parameters, p->name, std::move(value));
    }
    for (const EditStringParam* p : lists.editTexts)
        gf_appendStringParamNode(parameters, p->name, p->value());
}

// Removes the setting's first element when it stands directly in the first `parameters`
// element; logs the removal on any match.
bool lf_removeParamElement(pugi::xml_document& doc, std::string_view key)
{
    pugi::xml_node parameters = doc.child(kParametersName);
    if (!parameters)
        return false;
    pugi::xml_node node = doc.select_node(gf_paramXPath(key).c_str()).node();
    // A key without an element is no error: nothing changes and nothing is logged.
    if (!node)
        return false;
    if (node.parent() == parameters)
        parameters.remove_child(node);
    gf_logLine(fmt::format("Parameter {} removed", key));
    return true;
}

// Lets lf_saveParam pick the conversion by the type of the value. The bool form stores "true" or
// "false" rather than a number.
bool lf_setValueText(pugi::xml_attribute& attribute, bool value)
{
    return attribute.set_value(value);
}
bool lf_setValueText(pugi::xml_attribute& attribute, int value)
{
    return attribute.set_value(value);
}
// Pass a std::string, not a char pointer: a pointer converts to bool more readily than to
// std::string and would select the bool overload.
bool lf_setValueText(pugi::xml_attribute& attribute, const std::string& value)
{
    return attribute.set_value(value.c_str());
}

// One load-modify-save of a single setting; `appendNode` is the append helper of its kind.
template <class P, class AppendNode>
void lf_saveParam(const P& setting, AppendNode appendNode)
{
    // A single copy serves both the update of an existing element and the append of a new one.
    const auto value = setting.value();
    std::lock_guard lock(g_parametersFileMutex);
    const fs::path path = gf_parametersFile();
    pugi::xml_document doc;
    pugi::xml_parse_result result = doc.load_file(path.c_str());
    const std::string unusable = lf_unusableReason(result, doc);
    // An empty handle stands for an unusable file and leads to the else branch below.
    pugi::xml_node parameters = unusable.empty() ? doc.child(kParametersName) : pugi::xml_node();
    bool mayWrite = true;
    if (parameters) {
        pugi::xml_node node = doc.select_node(gf_paramXPath(setting.name).c_str()).node();
        if (node) {
            // An element without a value attribute stays without one.
            if (pugi::xml_attribute attribute = node.attribute(kValueAttribute))
                lf_setValueText(attribute, value);
        } else {
            // A setting the file lacks is added at the end; the other elements keep their places.
            appendNode(parameters, setting.name, value);
        }
    } else {
        // No file, an unreadable one, or another root element: write the whole
        // current set, so that no other setting is lost.
        mayWrite = lf_keepUnreadableFile(path, unusable);
        // Clears whatever was parsed, such as a foreign root element, which would otherwise stand
        // beside the new root.
        doc.reset();
        pugi::xml_node fresh = doc.append_child(kParametersName);
        lf_appendCurrentSet(fresh);
        // The current set leaves out settings that are in no load list and folder settings that
        // are empty. Such a setting is added here, while a listed one is already present and must
        // not appear twice.
        if (!doc.select_node(gf_paramXPath(setting.name).c_str()))
            appendNode(fresh, setting.name, value);
    }
    setting.logValue();
    // When the old file could not be kept, the test stops before the rewrite and leaves it in
    // place. Both failures log the same line.
    if (!mayWrite || !gf_rewriteXml(doc, path))
        gf_logLine("saving xml did not work?");
}

// Controls the loader refreshes once it has released the file lock.
struct ControlRefresh {
    // Borrowed pointers: the settings must outlive this object.
    std::vector<const BoolParam*> checkBoxes;
    std::vector<const EditIntParam*> editInts;
    std::vector<const EditStringParam*> editTexts;

    // Shows the values the settings have at this moment. Doing it under the file lock could block
    // for good if a window call waited on a thread that itself waits for the lock.
    void apply() const
    {
        for (const BoolParam* p : checkBoxes)
            p->showCheck();
        for (const EditIntParam* p : editInts)
            g_showIntParamHook(*p);
        for (const EditStringParam* p : editTexts)
            p->show();
    }
};

}  // namespace

// The default returns an empty list, so the load lists can be built before the hook is filled.
zor::Hook<std::vector<IntParam*>()> g_windowPositionParamsHook{[] { return std::vector<IntParam*>{}; }};

// Built anew on each call, so a change of g_parametersPath takes effect at the next load or save.
fs::path gf_parametersFile()
{
    return fs::path(g_parametersPath);
}

// Builds the lists afresh and asks the hook each time, so window settings supplied later appear in
// the next call's lists.
ParameterLoadLists gf_parameterLoadLists()
{
    ParameterLoadLists lists;
    lists.checkBoxes = {&SIM_TIME, &KEEP_SIM_TIME_PAR, &RT_PARKTRAFFIC_ONLY, &AFG_AUTOMATIC, &COLLISION_USER_AIR,
                        &COLLISION_USER_GND, &COLLISION_LIVE_PARKED_GND, &SUPPRESS_STUB, &LOG, &ALWAYS_ON_TOP,
                        &SCAN_LIVERIES, &LIG_AUTOMATIC, &LIG_PRIORITIZE, &SCAN_AIRPORTS, &LIGHT_AIRCRAFT,
                        &HELICOPTERS, &HIGH_PERF_AIRCRAFT, &NAV_LIGHTS_WHILE_PARKED, &AUTO_RANGE, &LEARN_SOFT,
                        &STRAIGHT_PBS_ONLY, &PARK_SOFT, &PARK_FAKE, &WEEK, &INITIAL_LOAD_ONLY, &GUID_CHANGES};
    lists.hiddenInts = {&CUSTOM_PARKING_PERCENTAGE};
    for (IntParam* p : g_windowPositionParamsHook())
        lists.hiddenInts.push_back(p);
    for (IntParam* p : std::initializer_list<IntParam*>{&LAST_EPOCH_TIME, &HOLDING_THRESHOLD_METERS, &MAX_HOLDING_MINUTES, &P3D_VERSION})
        lists.hiddenInts.push_back(p);
    lists.editInts = {&MATCHING_DEPTH, &LATERAL_RANGE, &MAX_FIT, &AUTO_RANGE_ABOVE_HEIGHT, &MAX_LIVE,
                      &AIRPORT_RANGE, &AIRPORT_HEIGHT, &CUSTOM_MAX_PARK, &TIME_SHIFT_DAYS, &TIME_SHIFT_HOURS,
                      &TIME_SHIFT_MINS};
    lists.texts = {&PROGRAM_VERSION, &SIM_INSTALL_PATH};
    for (StringParam* p : g_liveryFolderParams)
        lists.texts.push_back(p);
    for (StringParam* p : g_airportFolderParams)
        lists.texts.push_back(p);
    lists.texts.push_back(&PROGRAM_INSTALL_PATH);
    // Goes in through its StringParam base, so the loader treats it as a plain text and does not
    // put it in the control refresh.
    lists.texts.push_back(&DESTINATION);
    lists.editTexts = {&BLOCK_CALLSIGN};
    return lists;
}

// Whichever branch runs, each listed setting ends with either its value from the file or its
// default; nothing from before the call remains.
void gf_loadParameters(const std::vector<BoolParam*>& checkBoxes, const std::vector<IntParam*>& hiddenInts,
                       const std::vector<EditIntParam*>& editInts, const std::vector<StringParam*>& texts,
                       const std::vector<EditStringParam*>& editTexts)
{
    // Declared outside the locked block so that it is still there once the lock is released.
    ControlRefresh refresh;
    {
        std::lock_guard lock(g_parametersFileMutex);
        gf_logLine(gf_starBanner(70, 0, true, false, "parameters"));
        const fs::path path = gf_parametersFile();
        pugi::xml_document doc;
        pugi::xml_parse_result result = doc.load_file(path.c_str());
        if (const std::string unusable = lf_unusableReason(result, doc); !unusable.empty()) {
            bool mayWrite = lf_keepUnreadableFile(path, unusable);
            // A file with a foreign root parses with an ok status and is therefore logged as
            // unreadable, not as missing.
            gf_logLine(path.string() + (result.status == pugi::status_file_not_found
                                            ? " not found, default values taken:"
                                            : " unreadable, default values taken:"));
            doc.reset();
            pugi::xml_node root = doc.append_child(kParametersName);
            for (BoolParam* p : checkBoxes) {
                // Writes the default and then resets the value to it, so the setting holds its
                // default even when the append fails.
                p->appendToXml(root);
                refresh.checkBoxes.push_back(p);
            }
            for (IntParam* p : hiddenInts)
                p->appendToXml(root);
            for (EditIntParam* p : editInts) {
                p->appendToXml(root);
                refresh.editInts.push_back(p);
            }
            for (StringParam* p : texts) {
                if (lf_isFolderParamName(p->name))
                    p->resetToDefault();  // never written with its empty default
                else
                    p->appendToXml(root);
            }
            for (EditStringParam* p : editTexts) {
                p->appendToXml(root);
                refresh.editTexts.push_back(p);
            }
            // If the old file could not be copied aside it stays as it is, and the run goes on
            // with the defaults in memory.
            if (mayWrite)
                gf_saveXml(doc, path);
        } else {
            gf_logLine(fmt::format("from \"{}\"", path.string()));
            pugi::xml_node root = doc.child(kParametersName);
            for (BoolParam* p : checkBoxes) {
                // The read must come first in this condition because it also sets the value. If
                // the element is absent it has just set the default, which is what gets appended.
                if (!p->readFromXml(doc) && root)
                    gf_appendBoolParamNode(root, p->name, p->value());
                refresh.checkBoxes.push_back(p);
            }
            for (IntParam* p : hiddenInts)
                if (!p->readFromXml(doc, true) && root)
                    gf_appendIntParamNode(root, p->name, p->value());
            // Bounds apply to the value in memory, not to the element: a LATERAL_RANGE of 150 in
            // the file loads as 100, while the text 150 is written back unchanged.
            for (EditIntParam* p : editInts) {
                if (!p->readFromXml(doc, true) && root)
                    gf_appendIntParamNode(root, p->name, p->value());
                refresh.editInts.push_back(p);
            }
            // Shared by both text lists. A missing folder setting stays missing and an empty one
            // loses its element, while other texts are added when absent.
            auto readText = [&](StringParam* p) {
                if (lf_isFolderParamName(p->name)) {
                    p->readFolderFromXml(doc);
                    if (p->empty())
                        lf_removeParamElement(doc, p->name);
                } else if (!p->readFromXml(doc) && root) {
                    gf_appendStringParamNode(root, p->name, p->value());
                }
            };
            for (StringParam* p : texts)
                readText(p);
            for (EditStringParam* p : editTexts) {
                readText(p);
                refresh.editTexts.push_back(p);
            }
            // Written back even when nothing was added or removed.
            gf_saveXml(doc, path);
        }
        gf_logLine(gf_starBanner(70, 10, false, true, ""));
    }
    // Controls are refreshed without the file lock held.
    refresh.apply();
}

// The three save functions differ just in the append helper they pass on, which must match the
// value type of the setting.
void gf_saveBoolParam(const BoolParam& setting)
{
    lf_saveParam(setting, gf_appendBoolParamNode);
}

void gf_saveIntParam(const IntParam& setting)
{
    lf_saveParam(setting, gf_appendIntParamNode);
}

void gf_saveStringParam(const StringParam& setting)
{
    lf_saveParam(setting, gf_appendStringParamNode);
}

void gf_setStringParam(StringParam& setting, std::string text)
{
    // The value has to be set before the save, which takes it from the setting.
    setting.setValue(std::move(text));
    gf_saveStringParam(setting);
}

bool gf_toggleCheckBox(std::uint32_t commandId, BoolParam& setting)
{
    // Control id 32779 is 0x800B, so a commandId of 0x0001800B still matches after masking.
    if ((commandId & 0xFFFFU) != setting.controlId)
        return false;
    // Starts from the box on screen, not the stored value, so the two agree afterwards even if
    // they had drifted apart.
    const bool wasChecked = platform::isChecked(setting.controlId);
    platform::setChecked(setting.controlId, !wasChecked);
    setting.setValue(!wasChecked);
    gf_saveBoolParam(setting);
    // Means that the click was handled; a failed save is only logged.
    return true;
}

std::string gf_paramXPath(std::string_view key)
{
    // The key goes in unescaped, so it must hold no apostrophe, which would end the quoted text
    // early.
    return fmt::format("/{}/{}[@{}='{}']", kParametersName, kParameterName, kNameAttribute, key);
}

// Stores "true" or "false"; BoolParam reads these back by their first letter.
bool gf_appendBoolParamNode(pugi::xml_node& node, std::string_view key, bool value)
{
    return lf_appendParamNode(node, key, [&](pugi::xml_attribute& a) { return a.set_value(value); });
}

bool gf_appendIntParamNode(pugi::xml_node& node, std::string_view key, int value)
{
    return lf_appendParamNode(node, key, [&](pugi::xml_attribute& a) { return a.set_value(value); });
}

// The lambda refers to the local value, which is fine because it runs before this function
// returns.
bool gf_appendStringParamNode(pugi::xml_node& node, std::string_view key, std::string value)
{
    return lf_appendParamNode(node, key, [&](pugi::xml_attribute& a) { return a.set_value(value.c_str()); });
}

// A result of 0 may therefore also be a stored 0 or text that is no number.
int gf_intAttribute(const pugi::xml_node& node, std::string_view attributeName)
{
    return node.attribute(std::string(attributeName).c_str()).as_int();
}

// Matches the text anywhere in the key and minds case, so a new setting whose key contains either
// word would be handled as a folder.
bool lf_isFolderParamName(std::string_view key)
{
    return key.find("lfolder") != std::string_view::npos || key.find("afolder") != std::string_view::npos;
}

bool gf_removeParamFromFile(std::string_view key)
{
    std::lock_guard lock(g_parametersFileMutex);
    const fs::path path = gf_parametersFile();
    pugi::xml_document doc;
    // Unlike a save, a file that cannot be loaded is left alone here: no copy and no new file.
    if (!doc.load_file(path.c_str()))
        return false;
    bool found = lf_removeParamElement(doc, key);
    if (!gf_rewriteXml(doc, path))
        gf_logLine("saving xml did not work?");
    // Tells whether the element was found, not whether the rewrite succeeded.
    return found;
}
