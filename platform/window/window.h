// The main window of the program and its controls, in place of the Windows user interface.
//
// Geometry. The window has a fixed client area of kClientWidth x kClientHeight pixels (880 x 476).
// The program's numbers are client-area pixels: origin at the top-left corner of the drawing area
// (below the caption), x to the right, y downwards. The outer 880 x 516 size the program would ask
// of Windows includes caption and borders; here the window manager adds those outside the client
// area, so every panel the program draws (up to x 880 and y 476) is visible. A Rect is
// (left, top, right, bottom) with right and bottom exclusive, like a Windows RECT.
//
// Threads. The UI thread is the thread that calls createMainWindow and runMessageLoop; every
// handler runs on it, and only inside runMessageLoop (onCreate inside createMainWindow). Every
// other function may be called from any thread: control state lives in a model guarded by an
// internal mutex that is held only for the copy and never while a handler or the toolkit runs,
// so a setter never blocks on the UI thread and may be called while holding any program lock.
// The backend brings the widgets in line with the model on the UI thread.
//
// Backends. selectBackend picks one before the window is created: Fltk (the real window on X11)
// or Headless (nothing on screen; records control state and every paint call, see headless.h).
// The default is Headless, so that tests never need a display.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

inline constexpr int kClientWidth = 880;
inline constexpr int kClientHeight = 476;
// windowPosition() of an iconified window, as Windows reports it; far outside any saved bound.
inline constexpr int kIconifiedPosition = -32000;

using ControlId = std::uint16_t;
// The program's own window messages (its message numbers are its own choice).
using AppMessage = std::uint32_t;

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
  bool empty() const { return right <= left || bottom <= top; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

struct Point {
  int x = 0, y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

// Background colour of the controls.
inline constexpr Rgb kControlBackground{153, 204, 255};

// What the paint handler draws on. Coordinates are client-area pixels.
class Canvas {
 public:
  virtual ~Canvas() = default;
  // Fills r (right and bottom exclusive).
  virtual void fillRect(const Rect& r, Rgb colour) = 0;
  // A 1-pixel line from (x1, y1) to (x2, y2); the end point is not drawn, as with LineTo.
  virtual void line(int x1, int y1, int x2, int y2, Rgb colour) = 0;
  // One line of text in the window's font, top-left corner at (x, yTop), transparent background,
  // not clipped by the program. Text that is not valid UTF-8 is not drawn: returns false.
  virtual bool text(int x, int yTop, std::string_view utf8, Rgb colour) = 0;
};

// The program's side of the window. Empty handlers are skipped.
struct WindowHandlers {
  std::function<void()> onCreate;            // inside createMainWindow: make the controls here
  std::function<void(Canvas&)> onPaint;      // draw the whole client area
  std::function<void(ControlId)> onCommand;  // a check box was clicked or a push button pressed
  std::function<void(ControlId)> onEnter;    // Enter in an edit box (the box never sees the key)
  std::function<void()> onClose;             // the close box: a request only, the window stays
  std::function<void(AppMessage)> onAppMessage;  // a message of postAppMessage, in posting order
  std::function<void(int)> onTerminate;      // SIGINT, SIGTERM or SIGHUP arrived (its number)
};

enum class Backend { Headless, Fltk };

// Before createMainWindow. Selecting again forgets any window, controls and queued messages.
void selectBackend(Backend backend);
Backend currentBackend();

// Creates the fixed-size window with its title at screen position (x, y) (the position
// windowPosition reports), calls onCreate, and returns whether the window exists. Not shown yet.
// One window per process; false when one exists already or the backend cannot open a display.
bool createMainWindow(std::string_view title, int x, int y, WindowHandlers handlers);
bool windowExists();
void showWindow();
// Keeps the window above others (EWMH _NET_WM_STATE_ABOVE); harmless without a window manager.
void setTopMost(bool on);
// The window's screen position; kIconifiedPosition for both while it is iconified;
// nothing when no window exists. Read on the UI thread it is current; elsewhere it is the value
// the UI thread last saw.
std::optional<Point> windowPosition();

// Controls, addressed by id, children of the main window (false when the window does not exist
// or the id is taken). rect is in client-area pixels.
// A check box is created enabled, ticked when checked. It never toggles by itself: a click only
// reaches onCommand, and the program sets the new state.
bool createCheckBox(ControlId id, const Rect& rect, bool checked);
// A single-line bordered edit box, created disabled and empty.
bool createEditBox(ControlId id, const Rect& rect);
// A push button with its caption, created disabled.
bool createPushButton(ControlId id, const Rect& rect, std::string_view caption);

bool controlExists(ControlId id);
// A disabled control takes no clicks and no keys. Unknown ids: setters do nothing, readers give
// false or empty.
void setEnabled(ControlId id, bool enabled);
bool isEnabled(ControlId id);
void setChecked(ControlId id, bool checked);
bool isChecked(ControlId id);
// Sets an edit box's text. Text that is not valid UTF-8 leaves the box unchanged: returns false,
// as it does when no edit box has the id.
bool setText(ControlId id, std::string_view utf8);
// An edit box's text (what the user typed or setText put there), cut to at most maxUtf16Units
// UTF-16 units (as a buffer of maxUtf16Units + 1 would hold), never inside a character.
std::string getText(ControlId id, std::size_t maxUtf16Units);

// Marks a region for repainting. Never blocks and never takes a lock the painter holds, so it may
// be called while holding the program's display lock. The next paint redraws the whole client
// area (clipped to what was marked, on screen).
void invalidate(const Rect& region);
// Queues a message for onAppMessage on the UI thread; messages arrive in posting order.
void postAppMessage(AppMessage message);
// Runs the message loop on the calling (UI) thread until quit; returns quit's exit code.
int runMessageLoop();
// Ends the message loop after the current handler returns; from any thread.
void quit(int exitCode = 0);

// Termination signals (SIGINT, SIGTERM, SIGHUP), as a Windows program gets its close and
// shutdown messages. From installTerminationSignals on, the first such signal reaches onTerminate
// on the UI thread, in order with the posted messages (the signal handler only writes to a pipe;
// a watcher thread posts it); any later one ends the process at once with exit code 1.
// removeTerminationSignals gives the signals their default actions again and ends the watcher:
// call it after the message loop, before the process ends. Both on the UI thread.
bool installTerminationSignals();
void removeTerminationSignals();

}  // namespace platform
