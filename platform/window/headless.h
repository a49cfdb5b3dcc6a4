// Test control of the headless window backend: control state, user actions and the paint record.
// Call reset() first (it selects the headless backend). The test thread acts as the UI thread:
// user actions and pump() call the program's handlers on the calling thread. A test that runs
// runMessageLoop on a thread of its own injects actions with runOnUiThread instead.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/window/window.h"

namespace platform::headless {

enum class ControlKind { CheckBox, EditBox, PushButton };

struct ControlState {
  ControlId id = 0;
  ControlKind kind = ControlKind::CheckBox;
  Rect rect;
  bool enabled = false;
  bool checked = false;
  std::string text;     // edit box text
  std::string caption;  // push button caption
};

struct PaintCall {
  enum class Kind { FillRect, Line, Text };
  Kind kind = Kind::FillRect;
  Rect rect;                      // FillRect
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // Line; Text at (x1, y1)
  std::string text;               // Text
  Rgb colour;
  friend bool operator==(const PaintCall&, const PaintCall&) = default;
};

// A canvas that records every call (invalid UTF-8 text is refused and not recorded).
class RecordingCanvas : public Canvas {
 public:
  void fillRect(const Rect& r, Rgb colour) override;
  void line(int x1, int y1, int x2, int y2, Rgb colour) override;
  bool text(int x, int yTop, std::string_view utf8, Rgb colour) override;
  const std::vector<PaintCall>& calls() const { return calls_; }
  // The texts drawn, in order; and the first text call that starts with prefix, if any.
  std::vector<std::string> texts() const;
  std::optional<PaintCall> findText(std::string_view prefix) const;
  void clear() { calls_.clear(); }

 private:
  std::vector<PaintCall> calls_;
};

// Selects the headless backend and forgets window, controls, messages, invalidation and paints.
void reset();

// Window state.
std::string title();
bool shown();
bool topMost();
// Iconifies or restores the window (windowPosition then reports kIconifiedPosition).
void setIconified(bool iconified);
// Moves the window, as the user dragging it would.
void moveWindow(int x, int y);

// Control state.
std::optional<ControlState> control(ControlId id);
std::vector<ControlId> controlIds();  // in creation order

// User actions, with the effects a real window has. They return whether the action reached the
// program (false for a missing or disabled control, or a control of another kind).
bool click(ControlId id);                              // check box or push button: onCommand
bool typeText(ControlId id, const std::string& utf8);  // replaces an enabled edit box's text
bool pressEnter(ControlId id);                         // edit box: onEnter, the text unchanged
void pressEscape();                                    // nothing: Escape does not close
void pressCloseBox();                                  // onClose; the window stays

// Messages and painting.
// Queued messages and actions not yet delivered.
std::size_t pendingMessages();
// Delivers what is queued (messages and runOnUiThread actions) in order, then paints when a
// region is invalid. Returns the number of messages and actions delivered.
std::size_t pump();
// Queues fn to run on the UI thread in order with the posted messages.
void runOnUiThread(std::function<void()> fn);
// Union of the regions invalidated since the last paint, if any.
std::optional<Rect> invalidRegion();
// Regions passed to invalidate since the last reset or takeInvalidations call.
std::vector<Rect> takeInvalidations();
// Runs onPaint once on a recording canvas, clears the invalid region, returns what was drawn.
std::vector<PaintCall> paint();
// The record of the most recent paint (by paint or pump) and the number of paints since reset.
std::vector<PaintCall> lastPaint();
std::size_t paintCount();

// Whether quit was called, and its exit code.
bool quitRequested();
int exitCode();

}  // namespace platform::headless
