#include "foundation/settings_objects.h"

#include <fmt/format.h>

#include "foundation/log.h"
#include "foundation/settings_file.h"
#include "platform/window/window.h"

namespace zor {
namespace {

// Reads the setting's first element in document order: found, the converted `value`
// attribute becomes the value; absent, the default does. True when found.
template <class P, class Convert>
bool lf_readValue(P& param, const pugi::xml_document& doc, Convert convert)
{
    pugi::xml_node node = doc.select_node(gf_paramXPath(param.name).c_str()).node();
    if (!node) {
        param.resetToDefault();
        return false;
    }
    param.setValue(convert(node.attribute("value")));
    return true;
}

// Appends the setting with its default; the value becomes the default either way.
template <class P, class Append>
void lf_appendDefault(P& param, pugi::xml_node& parameters, Append append)
{
    if (!append(parameters, param.name, param.defaultValue))
        gf_logLine(
            fmt::format("{}adding init xml parameter {} with {} failed!", "===> ", param.name, param.value()));
    param.resetToDefault();
    param.logValue();
}

template <class P>
void lf_logValue(const P& param)
{
    gf_logLine(fmt::format("{}={}", param.name, param.value()));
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
    // as_int: no attribute or no number gives 0; held within the bounds silently.
    bool found = lf_readValue(*this, doc, [this](pugi::xml_attribute a) { return clamped(a.as_int()); });
    if (log)
        logValue();
    return found;
}

void IntParam::appendToXml(pugi::xml_node& parameters)
{
    lf_appendDefault(*this, parameters, gf_appendIntParamNode);
}

void IntParam::logValue() const
{
    lf_logValue(*this);
}

bool StringParam::readFromXml(const pugi::xml_document& doc)
{
    bool found = lf_readValue(*this, doc, [](pugi::xml_attribute a) { return std::string(a.value()); });
    logValue();
    return found;
}

bool StringParam::readFolderFromXml(const pugi::xml_document& doc)
{
    bool found = lf_readValue(*this, doc, [](pugi::xml_attribute a) { return std::string(a.value()); });
    if (!empty())
        logValue();
    return found;
}

void StringParam::appendToXml(pugi::xml_node& parameters)
{
    lf_appendDefault(*this, parameters, gf_appendStringParamNode);
}

void StringParam::logValue() const
{
    lf_logValue(*this);
}

bool StringParam::removeFromFile()
{
    return gf_removeParamFromFile(name);
}

bool BoolParam::readFromXml(const pugi::xml_document& doc)
{
    // as_bool: true when the text begins with 1, t, T, y or Y; no attribute gives false.
    bool found = lf_readValue(*this, doc, [](pugi::xml_attribute a) { return a.as_bool(); });
    logValue();
    return found;
}

void BoolParam::appendToXml(pugi::xml_node& parameters)
{
    lf_appendDefault(*this, parameters, gf_appendBoolParamNode);
}

void BoolParam::logValue() const
{
    lf_logValue(*this);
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
    g_showStringParamHook(*this);
}

void PushButton::createButton(int x, int width)
{
    // The layer creates push buttons disabled.
    if (platform::createPushButton(controlId, platform::Rect{x, rowY, x + width, rowY + 20}, name))
        markCreated();
}

}  // namespace zor

zor::Hook<void(const EditIntParam&)> g_showIntParamHook{[](const EditIntParam&) {}};
zor::Hook<void(const EditStringParam&)> g_showStringParamHook{[](const EditStringParam&) {}};
