#pragma once
// The 44 child controls of the settings panel and the operations that put a setting's value into
// its edit box. Controls are addressed by their setting's control id (platform/window/window.h);
// the setters may be called from any thread, but not while holding g_displayMutex.

#include <cstdint>

#include "foundation/settings_objects.h"
#include "platform/window/window.h"

// The three push buttons; the caption is the name.
extern PushButton g_unblockButton;      // "Unblock", 32829, row 257
extern PushButton g_reReadButton;       // "Re-read", 32838, row 341
extern PushButton g_flushStaticButton;  // "Flush static", 32858, row 369

// Number of controls the window creates.
inline constexpr int kControlCount = 44;

// Creates the 44 controls in their layout order; the window's create handler calls it.
void lf_createControls();

// Show a setting's value in its edit box and repaint the settings panel's captions.
void gf_showIntParam(const EditIntParam& setting);        // "{}"
void gf_showFloatParam(const EditFloatParam& setting);    // gf_floatText
void gf_showStringParam(const EditStringParam& setting);  // the text
// Empties the edit box with that id (its enabled state stays); no repaint.
void gf_clearEditBox(std::uint16_t controlId);

// Enables or disables a setting's or button's control (nothing before it exists).
void gf_enableControl(const ParamControl& control, bool enabled);

// Fills the settings' hooks: the show functions above, and the window's position settings among
// the load lists. initInstance calls it; tests that load settings without a window call it too.
void gf_installSettingsHooks();

// Enables the parking controls exactly while RT_PARKTRAFFIC_ONLY is off (and blanks them while
// it is on); repaints the settings panel. Any thread.
void gf_applyPtOnly();
