#pragma once
// Painting of the main window from the display model: panels, lamps, counters, captions and the
// status line. UI thread only, inside the paint handler.

#include <string>

#include "platform/window/window.h"

// Text colours of the panels.
inline constexpr platform::Rgb kBlack{0, 0, 0};
inline constexpr platform::Rgb kGrey{160, 160, 160};
inline constexpr platform::Rgb kLime{50, 205, 50};
inline constexpr platform::Rgb kYellow{255, 255, 0};
inline constexpr platform::Rgb kRed{255, 0, 0};

void lf_paint(platform::Canvas& canvas);
void lf_paintInfoPanel();
void lf_paintLabels();
void lf_paintParkingPanel();
void lf_drawText(int x, int y, const std::string& text, platform::Rgb colour);
void lf_drawLabel(int x, int y, const std::string& text, bool enabled);
