#pragma once
// The setting objects: one global object per parameters.xml key or window button.
// Every reader takes the current value straight from the object: bool, int and
// float values are atomics, text values are copied out under the object's lock.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <type_traits>

#include <pugixml.hpp>

#include "foundation/hooks.h"

namespace zor {

// Anything with a key: the parameters.xml name, or a push button's caption.
class Param {
public:
    explicit Param(std::string name) : name(std::move(name)) {}
    virtual ~Param() = default;
    Param(const Param&) = delete;
    Param& operator=(const Param&) = delete;

    const std::string name;  // UTF-8
};

// A setting with a value of type T (bool, int or float): default, bounds and the
// value every reader uses. For bool the bounds equal the default and are unused.
template <typename T>
class TypedParam : public Param {
    static_assert(std::is_arithmetic_v<T>);

public:
    TypedParam(std::string name, T defaultValue, T minimum, T maximum)
        : Param(std::move(name)), defaultValue(defaultValue), minimum(minimum), maximum(maximum),
          m_value(defaultValue) {}

    T value() const { return m_value.load(); }
    void setValue(T v) { m_value.store(v); }
    // v held within [minimum, maximum].
    T clamped(T v) const { return v < minimum ? minimum : (v > maximum ? maximum : v); }
    // value := v held within the bounds.
    void setClamped(T v) { m_value.store(clamped(v)); }
    void resetToDefault() { m_value.store(defaultValue); }

    const T defaultValue;
    const T minimum;
    const T maximum;

private:
    std::atomic<T> m_value;
};

// A text setting: the bounds equal the default and are unused; no clamping.
template <>
class TypedParam<std::string> : public Param {
public:
    TypedParam(std::string name, std::string defaultValue)
        : Param(std::move(name)), defaultValue(defaultValue), minimum(defaultValue),
          maximum(defaultValue), m_value(std::move(defaultValue)) {}

    // A copy of the current text.
    std::string value() const
    {
        std::lock_guard lock(m_mutex);
        return m_value;
    }
    void setValue(std::string v)
    {
        std::lock_guard lock(m_mutex);
        m_value = std::move(v);
    }
    bool empty() const
    {
        std::lock_guard lock(m_mutex);
        return m_value.empty();
    }
    void resetToDefault() { setValue(defaultValue); }

    const std::string defaultValue;
    const std::string minimum;
    const std::string maximum;

private:
    mutable std::mutex m_mutex;
    std::string m_value;
};

// The window-control part: control id (the window layer addresses controls by it, and
// it is the command id of clicks) and the top of the control's row in the main window's
// client area. Edit boxes reach their handler through the window's Enter handler by id,
// so there is no window procedure to keep here.
class ParamControl {
public:
    ParamControl(std::uint16_t controlId, std::int32_t rowY) : controlId(controlId), rowY(rowY) {}
    virtual ~ParamControl() = default;
    ParamControl(const ParamControl&) = delete;
    ParamControl& operator=(const ParamControl&) = delete;

    // True once the window has created this control.
    bool hasControl() const { return m_created.load(); }
    // Enables the control (does nothing before it exists).
    void enable() const;
    // Creates the edit box: width x 16 at (x, rowY), disabled and empty.
    void createEditBox(int x, int width);

    const std::uint16_t controlId;
    const std::int32_t rowY;

protected:
    void markCreated() { m_created.store(true); }

private:
    std::atomic<bool> m_created{false};
};

// A whole-number setting without a window control (edited only in parameters.xml).
class IntParam : public TypedParam<int> {
public:
    IntParam(std::string name, int defaultValue, int minimum, int maximum)
        : TypedParam<int>(std::move(name), defaultValue, minimum, maximum) {}

    // Reads the value from the parameters document (clamped); false when absent
    // (the value is then the default). Logs "{}={}" only when `log` is set.
    bool readFromXml(const pugi::xml_document& doc, bool log);
    // Appends the setting with its default to the `parameters` node; value := default.
    void appendToXml(pugi::xml_node& parameters);
    void logValue() const;
};

// A text setting without a window control.
class StringParam : public TypedParam<std::string> {
public:
    StringParam(std::string name, std::string defaultValue)
        : TypedParam<std::string>(std::move(name), std::move(defaultValue)) {}

    bool readFromXml(const pugi::xml_document& doc);
    // As readFromXml, but logs only a non-empty value (lfolderN / afolderN).
    bool readFolderFromXml(const pugi::xml_document& doc);
    void appendToXml(pugi::xml_node& parameters);
    void logValue() const;
    // Deletes this setting's element from parameters.xml on disk; true when found.
    bool removeFromFile();
};

// A check-box setting.
class BoolParam : public TypedParam<bool>, public ParamControl {
public:
    BoolParam(std::string name, bool defaultValue, std::uint16_t controlId, std::int32_t rowY)
        : TypedParam<bool>(std::move(name), defaultValue, defaultValue, defaultValue),
          ParamControl(controlId, rowY) {}

    bool readFromXml(const pugi::xml_document& doc);
    void appendToXml(pugi::xml_node& parameters);
    void logValue() const;
    // Creates the check box: 12 x 12 at (x, rowY + 2), enabled, ticked when the value is true.
    void createCheckBox(int x);
    // Shows the value in the check box (does nothing before it exists).
    void showCheck() const;
};

// A whole-number setting with an edit box.
class EditIntParam : public IntParam, public ParamControl {
public:
    EditIntParam(std::string name, int defaultValue, int minimum, int maximum, std::uint16_t controlId,
                 std::int32_t rowY)
        : IntParam(std::move(name), defaultValue, minimum, maximum), ParamControl(controlId, rowY) {}
};

// A decimal setting with an edit box (only MAX_FIT_FL).
class EditFloatParam : public TypedParam<float>, public ParamControl {
public:
    EditFloatParam(std::string name, float defaultValue, float minimum, float maximum,
                   std::uint16_t controlId, std::int32_t rowY)
        : TypedParam<float>(std::move(name), defaultValue, minimum, maximum), ParamControl(controlId, rowY) {}
};

// A text setting with an edit box.
class EditStringParam : public StringParam, public ParamControl {
public:
    EditStringParam(std::string name, std::string defaultValue, std::uint16_t controlId, std::int32_t rowY)
        : StringParam(std::move(name), std::move(defaultValue)), ParamControl(controlId, rowY) {}

    // Shows the value in the edit box.
    void show() const;
};

// A push button of the main window; its name is the caption.
class PushButton : public Param, public ParamControl {
public:
    PushButton(std::string caption, std::uint16_t controlId, std::int32_t rowY)
        : Param(std::move(caption)), ParamControl(controlId, rowY) {}

    // Creates the button: width x 20 at (x, rowY), disabled.
    void createButton(int x, int width);
};

}  // namespace zor

// The setting classes are used unqualified across the program as well.
using zor::BoolParam;
using zor::EditFloatParam;
using zor::EditIntParam;
using zor::EditStringParam;
using zor::IntParam;
using zor::Param;
using zor::ParamControl;
using zor::PushButton;
using zor::StringParam;
using zor::TypedParam;

// Show a setting's value in its edit box and repaint the settings panel's captions. Filled by the
// window part at start-up (gf_installSettingsHooks); default: nothing is shown.
extern zor::Hook<void(const EditIntParam&)> g_showIntParamHook;
extern zor::Hook<void(const EditStringParam&)> g_showStringParamHook;
