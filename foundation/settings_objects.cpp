#include "foundation/settings_objects.h"

#include <fmt/format.h>

#include "foundation/log.h"
#include "foundation/settings_file.h"
#include "platform/window/window.h"
#include "shell/ui_controls.h"

namespace zor {
namespace {

// The first element in document order that the setting's path selects.
pugi::xml_node lf_findParam(const pugi::xml_document& doc, std::string_view name)
{
    return doc.select_node(gf_paramXPath(name).c_str()).node();
}

}  // namespace

void ParamControl::enable() const
{
    platform::setEnabled(controlId, true);
}

void ParamControl::createEditBox(int x, int width)
{
    if (platform::createEditBox(controlId, platform::Rect{x, rowY, x + width, rowY + 16}))
        markCreated();
}

bool IntParam::readFromXml(const pugi::xml_document& doc, bool log)
{
    pugi::xml_node node = lf_findParam(doc, name);
    bool found = !node.empty();
    if (found)
        setClamped(node.attribute("value").as_int());
    else
        resetToDefault();
    if (log)
        logValue();
    return found;
}

void IntParam::appendToXml(pugi::xml_node& parameters)
{
    if (!gf_appendIntParamNode(parameters, name, defaultValue))
        gf_logLine(fmt::format("{}adding init xml parameter {} with {} failed!", "===> ", name, value()));
    resetToDefault();
    logValue();
}

void IntParam::logValue() const
{
    gf_logLine(fmt::format("{}={}", name, value()));
}

bool StringParam::readFromXml(const pugi::xml_document& doc)
{
    pugi::xml_node node = lf_findParam(doc, name);
    bool found = !node.empty();
    if (found)
        setValue(node.attribute("value").value());
    else
        resetToDefault();
    logValue();
    return found;
}

bool StringParam::readFolderFromXml(const pugi::xml_document& doc)
{
    pugi::xml_node node = lf_findParam(doc, name);
    bool found = !node.empty();
    if (found)
        setValue(node.attribute("value").value());
    else
        resetToDefault();
    if (!empty())
        logValue();
    return found;
}

void StringParam::appendToXml(pugi::xml_node& parameters)
{
    if (!gf_appendStringParamNode(parameters, name, defaultValue))
        gf_logLine(fmt::format("{}adding init xml parameter {} with {} failed!", "===> ", name, value()));
    resetToDefault();
    logValue();
}

void StringParam::logValue() const
{
    gf_logLine(fmt::format("{}={}", name, value()));
}

bool StringParam::removeFromFile()
{
    return gf_removeParamFromFile(name);
}

bool BoolParam::readFromXml(const pugi::xml_document& doc)
{
    pugi::xml_node node = lf_findParam(doc, name);
    bool found = !node.empty();
    // pugixml's as_bool: true when the text begins with 1, t, T, y or Y; no attribute gives false.
    if (found)
        setValue(node.attribute("value").as_bool());
    else
        resetToDefault();
    logValue();
    return found;
}

void BoolParam::appendToXml(pugi::xml_node& parameters)
{
    if (!gf_appendBoolParamNode(parameters, name, defaultValue))
        gf_logLine(fmt::format("{}adding init xml parameter {} with {} failed!", "===> ", name, value()));
    resetToDefault();
    logValue();
}

void BoolParam::logValue() const
{
    gf_logLine(fmt::format("{}={}", name, value()));
}

void BoolParam::createCheckBox(int x)
{
    // The layer creates check boxes enabled.
    if (platform::createCheckBox(controlId, platform::Rect{x, rowY + 2, x + 12, rowY + 14}, value()))
        markCreated();
}

void BoolParam::showCheck() const
{
    platform::setChecked(controlId, value());
}

void EditStringParam::show() const
{
    gf_showStringParam(*this);
}

void PushButton::createButton(int x, int width)
{
    // The layer creates push buttons disabled.
    if (platform::createPushButton(controlId, platform::Rect{x, rowY, x + width, rowY + 20}, name))
        markCreated();
}

}  // namespace zor
