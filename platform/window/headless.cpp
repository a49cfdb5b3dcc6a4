/*
 * Keeps a window purely in memory: the backend records title, position, flags, invalidations and
 * paints, and the free functions read that record or play the user's part. User actions on a
 * control check its state in the model, then call the dispatch functions on the calling thread or
 * store the typed text. Window-state queries go through withBackend(), which gives a default value
 * when another backend is selected, while control queries read the shared model and work with
 * either.
 */
#include "platform/window/headless.h"

#include <condition_variable>
#include <mutex>
#include <utility>

#include "platform/system/system.h"
#include "platform/window/window_core.h"

namespace platform {
namespace detail {
namespace {

// Records window state; paints on a recording canvas on the UI thread.
class HeadlessBackend final : public BackendImpl {
 public:
  bool create(std::string_view title, int x, int y) override {
    std::lock_guard lock(mutex_);
    title_ = std::string(title);
    position_ = {x, y};
    return true;
  }
  void show() override {
    std::lock_guard lock(mutex_);
    shown_ = true;
  }
  void waitForWork() override {
    std::unique_lock lock(wakeMutex_);
    // The flag keeps a wake that comes before the wait from being lost. Several wakes collapse
    // into one, so the caller has to drain all pending work after each return.
    wakeCv_.wait(lock, [&] { return woken_; });
    woken_ = false;
  }
  void syncControls(const std::vector<ControlState>&) override {}  // the model is the state
  // The region is ignored: a repaint here runs the whole paint handler.
  void repaint(const Rect&) override { paintNow(); }
  void wake() override {
    {
      // Set under the mutex so that the change cannot slip in between the waiter's test of the
      // flag and its sleep.
      std::lock_guard lock(wakeMutex_);
      woken_ = true;
    }
    wakeCv_.notify_one();
  }
  void setTopMost(bool on) override {
    std::lock_guard lock(mutex_);
    topMost_ = on;
  }
  std::optional<Point> position() override {
    std::lock_guard lock(mutex_);
    if (iconified_) return Point{kIconifiedPosition, kIconifiedPosition};
    return position_;
  }
  void noteInvalidate(const Rect& r) override {
    std::lock_guard lock(mutex_);
    invalidations_.push_back(r);
  }

  std::vector<headless::PaintCall> paintNow() {
    // Cleared before painting, so a region the paint handler invalidates stays pending for the
    // next paint.
    takeInvalidRegion();
    headless::RecordingCanvas canvas;
    dispatchPaint(canvas);
    // Locked only after the handler has run, because the handler may call invalidate() or
    // windowPosition(), which take this same mutex.
    std::lock_guard lock(mutex_);
    lastPaint_ = canvas.calls();
    ++paintCount_;
    return lastPaint_;
  }

  // Guards the fields from here down to paintCount_. They are public so that the query functions
  // can reach them through withBackend().
  std::mutex mutex_;
  std::string title_;
  Point position_;
  bool shown_ = false;
  bool topMost_ = false;
  bool iconified_ = false;
  std::vector<Rect> invalidations_;
  std::vector<headless::PaintCall> lastPaint_;
  std::size_t paintCount_ = 0;

 private:
  // Separate from mutex_, so waiting for work does not involve the recorded state.
  std::mutex wakeMutex_;
  std::condition_variable wakeCv_;
  bool woken_ = false;
};

}  // namespace

std::unique_ptr<BackendImpl> makeHeadlessBackend() { return std::make_unique<HeadlessBackend>(); }

namespace {
// Null when the selected backend is not the headless one.
HeadlessBackend* headlessBackend() { return dynamic_cast<HeadlessBackend*>(&backend()); }
}  // namespace

}  // namespace detail

namespace headless {

using detail::headlessBackend;

void RecordingCanvas::fillRect(const Rect& r, Rgb colour) {
  PaintCall c;
  c.kind = PaintCall::Kind::FillRect;
  c.rect = r;
  c.colour = colour;
  calls_.push_back(std::move(c));
}

void RecordingCanvas::line(int x1, int y1, int x2, int y2, Rgb colour) {
  PaintCall c;
  c.kind = PaintCall::Kind::Line;
  c.x1 = x1, c.y1 = y1, c.x2 = x2, c.y2 = y2;
  c.colour = colour;
  calls_.push_back(std::move(c));
}

bool RecordingCanvas::text(int x, int yTop, std::string_view utf8, Rgb colour) {
  if (!isValidUtf8(utf8)) return false;
  PaintCall c;
  c.kind = PaintCall::Kind::Text;
  c.x1 = x, c.y1 = yTop;
  c.text = std::string(utf8);
  c.colour = colour;
  calls_.push_back(std::move(c));
  return true;
}

std::vector<std::string> RecordingCanvas::texts() const {
  std::vector<std::string> out;
  for (const auto& c : calls_)
    if (c.kind == PaintCall::Kind::Text) out.push_back(c.text);
  return out;
}

std::optional<PaintCall> RecordingCanvas::findText(std::string_view prefix) const {
  // substr() clamps to the text's length, so a text shorter than the prefix just compares unequal.
  // An empty prefix matches the first text call.
  for (const auto& c : calls_)
    if (c.kind == PaintCall::Kind::Text && std::string_view(c.text).substr(0, prefix.size()) == prefix) return c;
  return std::nullopt;
}

// Selecting builds a fresh backend object, which is how the old title, flags and paint record
// disappear.
void reset() { selectBackend(Backend::Headless); }

namespace {
// Runs f on the headless backend under its lock; a default value when another backend is in use.
template <class T, class F>
T withBackend(T otherwise, F f) {
  auto* b = headlessBackend();
  if (!b) return otherwise;
  std::lock_guard lock(b->mutex_);
  // f must not call anything that locks mutex_ again, such as paintNow() or position(). The result
  // is returned by value, so it stays valid after the unlock.
  return f(*b);
}
}  // namespace

std::string title() {
  return withBackend(std::string(), [](auto& b) { return b.title_; });
}
bool shown() {
  return withBackend(false, [](auto& b) { return b.shown_; });
}
bool topMost() {
  return withBackend(false, [](auto& b) { return b.topMost_; });
}
void setIconified(bool iconified) {
  // The comma expression yields 0 because withBackend() needs a result of the type of its first
  // argument.
  withBackend(0, [&](auto& b) { return (b.iconified_ = iconified), 0; });
}
void moveWindow(int x, int y) {
  withBackend(0, [&](auto& b) { return (b.position_ = {x, y}), 0; });
}

std::optional<ControlState> control(ControlId id) { return detail::model().get(id); }
std::vector<ControlId> controlIds() { return detail::model().ids(); }

namespace {
// Returns a snapshot of the control if it exists, is enabled and is of either kind. Callers that
// accept a single kind pass it twice.
std::optional<ControlState> usable(ControlId id, ControlKind kind1, ControlKind kind2) {
  auto s = detail::model().get(id);
  if (!s || !s->enabled || (s->kind != kind1 && s->kind != kind2)) return std::nullopt;
  return s;
}
}  // namespace

bool click(ControlId id) {
  if (!usable(id, ControlKind::CheckBox, ControlKind::PushButton)) return false;
  // Runs without a lock held, so the handler may change controls. The click itself does not toggle
  // a check box; the checked state changes only if the program calls setChecked().
  detail::dispatchCommand(id);
  return true;
}

bool typeText(ControlId id, const std::string& utf8) {
  if (!usable(id, ControlKind::EditBox, ControlKind::EditBox) || !isValidUtf8(utf8)) return false;
  detail::model().setTypedText(id, utf8);
  return true;
}

bool pressEnter(ControlId id) {
  if (!usable(id, ControlKind::EditBox, ControlKind::EditBox)) return false;
  detail::dispatchEnter(id);
  return true;
}

void pressEscape() {}

void pressCloseBox() {
  if (windowExists()) detail::dispatchClose();
}

std::size_t pendingMessages() { return detail::queuedItems(); }
std::size_t pump() { return detail::processPending(); }
void runOnUiThread(std::function<void()> fn) { detail::postFunction(std::move(fn)); }
std::optional<Rect> invalidRegion() { return detail::invalidRegion(); }

std::vector<Rect> takeInvalidations() {
  // Hands over the list and leaves an empty one in a single step under the lock, so no region is
  // lost or reported twice.
  return withBackend(std::vector<Rect>(), [](auto& b) { return std::exchange(b.invalidations_, {}); });
}

std::vector<PaintCall> paint() {
  auto* b = headlessBackend();
  // Does not use withBackend(), since paintNow() locks mutex_ itself and would deadlock.
  return b ? b->paintNow() : std::vector<PaintCall>();
}

std::vector<PaintCall> lastPaint() {
  return withBackend(std::vector<PaintCall>(), [](auto& b) { return b.lastPaint_; });
}
std::size_t paintCount() {
  return withBackend(std::size_t{0}, [](auto& b) { return b.paintCount_; });
}

bool quitRequested() { return detail::quitRequested(); }
int exitCode() { return detail::exitCode(); }

}  // namespace headless
}  // namespace platform
