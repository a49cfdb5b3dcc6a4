// The on-screen backend: an FLTK 1.3 window on X11, threaded. The UI thread takes Fl::lock()
// once before its loop; other threads only wake it with Fl::awake and never take that lock.
#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Input.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <atomic>
#include <map>
#include <string>
#include <thread>

#include "platform/system/system.h"
#include "platform/window/window_core.h"

namespace platform::detail {
namespace {

constexpr int kFontSize = 13;
const Fl_Color kBackground = fl_rgb_color(kControlBackground.r, kControlBackground.g, kControlBackground.b);

class FltkCanvas final : public Canvas {
 public:
  void fillRect(const Rect& r, Rgb c) override {
    if (!r.empty()) fl_rectf(r.left, r.top, r.width(), r.height(), c.r, c.g, c.b);
  }
  void line(int x1, int y1, int x2, int y2, Rgb c) override {
    fl_color(c.r, c.g, c.b);
    // The end point is left out, as the program's lines expect.
    if (y1 == y2 && x1 != x2) fl_xyline(x1, y1, x2 > x1 ? x2 - 1 : x2 + 1);
    else if (x1 == x2 && y1 != y2) fl_yxline(x1, y1, y2 > y1 ? y2 - 1 : y2 + 1);
    else if (x1 != x2 || y1 != y2) fl_line(x1, y1, x2, y2);
  }
  bool text(int x, int yTop, std::string_view utf8, Rgb c) override {
    if (!isValidUtf8(utf8)) return false;
    fl_font(FL_HELVETICA, kFontSize);
    fl_color(c.r, c.g, c.b);
    // FLTK draws at the baseline; the program gives the top of the text.
    fl_draw(utf8.data(), static_cast<int>(utf8.size()), x, yTop + fl_height() - fl_descent());
    return true;
  }
};

class MainWin final : public Fl_Double_Window {
 public:
  MainWin(int x, int y) : Fl_Double_Window(x, y, kClientWidth, kClientHeight) {}
  void draw() override {
    // Only child widgets changed: redraw them alone, or the panels would cover the others.
    if (damage() & ~FL_DAMAGE_CHILD) {
      FltkCanvas canvas;
      dispatchPaint(canvas);
    }
    draw_children();
  }
};

// A check box that never toggles by itself: a click only reaches the program.
class CheckBox final : public Fl_Check_Button {
 public:
  CheckBox(ControlId id, const Rect& r) : Fl_Check_Button(r.left, r.top, r.width(), r.height()), id_(id) {
    box(FL_FLAT_BOX);
    color(kBackground);
    down_box(FL_DOWN_BOX);
    clear_visible_focus();
  }
  int handle(int event) override {
    switch (event) {
      case FL_PUSH:
      case FL_DRAG:
        return 1;
      case FL_RELEASE:
        if (Fl::event_inside(this)) dispatchCommand(id_);
        return 1;
      case FL_KEYBOARD:
      case FL_SHORTCUT:
      case FL_FOCUS:
        return 0;
      default:
        return Fl_Check_Button::handle(event);
    }
  }

 private:
  ControlId id_;
};

// A single-line edit box: Enter goes to the program and never into the box; typed text is copied
// into the control model so that any thread can read it.
class EditBox final : public Fl_Input {
 public:
  EditBox(ControlId id, const Rect& r) : Fl_Input(r.left, r.top, r.width(), r.height()), id_(id) {
    box(FL_DOWN_BOX);
    color(kBackground);
    textsize(kFontSize - 1);
    when(FL_WHEN_NEVER);
  }
  int handle(int event) override {
    if (event == FL_KEYBOARD && (Fl::event_key() == FL_Enter || Fl::event_key() == FL_KP_Enter)) {
      noteTyped();
      dispatchEnter(id_);
      return 1;
    }
    int used = Fl_Input::handle(event);
    noteTyped();
    return used;
  }
  void showText(const std::string& text) {
    if (text != value()) value(text.c_str());
    shown_ = text;
  }

 private:
  void noteTyped() {
    if (shown_ == value()) return;
    shown_ = value();
    model().setTypedText(id_, shown_);
  }
  ControlId id_;
  std::string shown_;
};

class PushButton final : public Fl_Button {
 public:
  PushButton(ControlId id, const Rect& r, const std::string& caption)
      : Fl_Button(r.left, r.top, r.width(), r.height()) {
    copy_label(caption.c_str());
    labelsize(kFontSize - 1);
    callback([](Fl_Widget*, void* data) { dispatchCommand(static_cast<ControlId>(reinterpret_cast<std::uintptr_t>(data))); },
             reinterpret_cast<void*>(static_cast<std::uintptr_t>(id)));
  }
};

class FltkBackend final : public BackendImpl {
 public:
  ~FltkBackend() override {
    if (window_) window_->hide();
  }

  bool create(std::string_view title, int x, int y) override {
    if (!fl_display) {
      // FLTK ends the process when it cannot open the display, so open it here and hand it over
      // (a probe connection that closes again could make a fresh server reset under our feet).
      Display* display = XOpenDisplay(nullptr);
      if (!display) return false;
      fl_open_display(display);
    }
    Fl::lock();  // once, on the UI thread: turns on FLTK's wake-up channel
    uiThread_ = std::this_thread::get_id();
    window_ = std::make_unique<MainWin>(x, y);
    window_->copy_label(std::string(title).c_str());
    window_->size_range(kClientWidth, kClientHeight, kClientWidth, kClientHeight);
    window_->color(FL_BLACK);
    window_->callback(
        [](Fl_Widget*, void*) {
          // The close box is a request only; Escape (which FLTK also routes here) does nothing.
          if (Fl::event() == FL_CLOSE) dispatchClose();
        },
        nullptr);
    window_->end();
    notePosition();
    ready_ = true;
    return true;
  }

  void show() override {
    showWanted_ = true;
    if (onUiThread()) uiTick();
    else wake();
  }

  void waitForWork() override {
    Fl::wait();
    wakePending_ = false;  // before the pending work is taken: a later wake writes again
  }

  void syncControls(const std::vector<ControlState>& changed) override {
    for (const ControlState& s : changed) {
      Fl_Widget*& w = widgets_[s.id];
      if (!w) {
        switch (s.kind) {
          case ControlKind::CheckBox: w = new CheckBox(s.id, s.rect); break;
          case ControlKind::EditBox: w = new EditBox(s.id, s.rect); break;
          case ControlKind::PushButton: w = new PushButton(s.id, s.rect, s.caption); break;
        }
        window_->add(w);
      }
      if (s.enabled) w->activate();
      else w->deactivate();
      if (s.kind == ControlKind::CheckBox) static_cast<CheckBox*>(w)->value(s.checked ? 1 : 0);
      if (s.kind == ControlKind::EditBox) static_cast<EditBox*>(w)->showText(s.text);
      w->redraw();
    }
  }

  void repaint(const Rect& r) override {
    int left = std::max(r.left, 0), top = std::max(r.top, 0);
    int right = std::min(r.right, kClientWidth), bottom = std::min(r.bottom, kClientHeight);
    if (right > left && bottom > top) window_->damage(FL_DAMAGE_ALL, left, top, right - left, bottom - top);
  }

  void uiTick() override {
    if (showWanted_.exchange(false)) window_->show();
    int wanted = topMostWanted_.load();
    if (wanted >= 0 && wanted != topMostApplied_ && window_->shown()) {
      sendAbove(wanted == 1);
      topMostApplied_ = wanted;
    }
    notePosition();
  }

  void loopEnded() override {
    if (window_) window_->hide();
    Fl::flush();
  }

  void wake() override {
    if (ready_ && !wakePending_.exchange(true)) Fl::awake();
  }

  void setTopMost(bool on) override {
    topMostWanted_ = on ? 1 : 0;
    wake();
  }

  std::optional<Point> position() override {
    if (onUiThread()) notePosition();
    if (iconified_) return Point{kIconifiedPosition, kIconifiedPosition};
    return Point{x_.load(), y_.load()};
  }

 private:
  bool onUiThread() const { return std::this_thread::get_id() == uiThread_; }

  void notePosition() {
    x_ = window_->x();
    y_ = window_->y();
    iconified_ = window_->shown() && !window_->visible();
  }

  // Asks the window manager (EWMH) to keep the window above others, or to stop doing so.
  void sendAbove(bool on) {
    Window xid = fl_xid(window_.get());
    if (!xid || !fl_display) return;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = xid;
    event.xclient.message_type = XInternAtom(fl_display, "_NET_WM_STATE", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = on ? 1 : 0;  // add or remove
    event.xclient.data.l[1] = static_cast<long>(XInternAtom(fl_display, "_NET_WM_STATE_ABOVE", False));
    event.xclient.data.l[3] = 1;  // a normal application asks
    XSendEvent(fl_display, RootWindow(fl_display, fl_screen), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(fl_display);
  }

  std::unique_ptr<MainWin> window_;
  std::map<ControlId, Fl_Widget*> widgets_;  // owned by the window
  std::thread::id uiThread_;
  std::atomic<bool> ready_{false};
  std::atomic<bool> wakePending_{false};
  std::atomic<bool> showWanted_{false};
  std::atomic<int> topMostWanted_{-1};
  int topMostApplied_ = -1;
  std::atomic<int> x_{0}, y_{0};
  std::atomic<bool> iconified_{false};
};

}  // namespace

std::unique_ptr<BackendImpl> makeFltkBackend() { return std::make_unique<FltkBackend>(); }

}  // namespace platform::detail
