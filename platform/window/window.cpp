/*
 * Connects the program's window calls to the selected backend through one shared Core object.
 * Control changes, messages and invalid regions are stored there first, and then the backend is
 * woken. The UI thread picks them up in processPending(), which syncs widgets, delivers queued
 * items in order and repaints last. A window must be created before controls can be added or the
 * window shown, and quit() ends the loop without draining the queue.
 */
#include "platform/window/window.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <mutex>
#include <variant>

#include "platform/system/system.h"
#include "platform/window/window_core.h"

namespace platform {
namespace {

using Item = std::variant<AppMessage, std::function<void()>>;

struct Core {
  Backend kind = Backend::Headless;
  std::unique_ptr<detail::BackendImpl> backend = detail::makeHeadlessBackend();
  detail::ControlModel model;
  WindowHandlers handlers;  // UI thread only
  std::atomic<bool> windowExists{false};
  std::atomic<bool> quit{false};
  std::atomic<int> exitCode{0};

  // Leaf locks, each held only for a copy in or out.
  std::mutex queueMutex;
  std::deque<Item> queue;
  std::mutex invalidMutex;
  // Union of all regions waiting for a paint; empty when nothing needs painting.
  std::optional<Rect> invalid;
};

Core& core() {
  // Built on first use, which C++ makes safe even when several threads arrive at once.
  static Core c;
  return c;
}

Rect unite(const Rect& a, const Rect& b) {
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
          std::max(a.bottom, b.bottom)};
}

void syncControls() {
  // Taking the states empties the model's changed set, so each change reaches the backend once.
  auto changed = core().model.takeChanged();
  if (!changed.empty()) core().backend->syncControls(changed);
}

}  // namespace

namespace detail {

BackendImpl& backend() { return *core().backend; }
ControlModel& model() { return core().model; }

void dispatchCommand(ControlId id) {
  if (core().handlers.onCommand) core().handlers.onCommand(id);
}
void dispatchEnter(ControlId id) {
  if (core().handlers.onEnter) core().handlers.onEnter(id);
}
void dispatchClose() {
  if (core().handlers.onClose) core().handlers.onClose();
}
void dispatchTerminate(int signal) {
  if (core().handlers.onTerminate) core().handlers.onTerminate(signal);
}
void dispatchPaint(Canvas& canvas) {
  if (core().handlers.onPaint) core().handlers.onPaint(canvas);
}

std::size_t processPending() {
  Core& c = core();
  syncControls();
  std::size_t delivered = 0;
  // Tested before each item: when a handler quits, the items behind it stay in the queue.
  while (!c.quit.load()) {
    Item item;
    {
      // The lock ends before the handler runs, because handlers may post and would otherwise
      // deadlock. What they post joins the queue and is delivered in this same call.
      std::lock_guard lock(c.queueMutex);
      if (c.queue.empty()) break;
      item = std::move(c.queue.front());
      c.queue.pop_front();
    }
    // Counts items taken from the queue, including a message without a handler and an empty
    // function.
    ++delivered;
    if (auto* message = std::get_if<AppMessage>(&item)) {
      if (c.handlers.onAppMessage) c.handlers.onAppMessage(*message);
    } else {
      auto& fn = std::get<std::function<void()>>(item);
      if (fn) fn();
    }
    // Brings the widgets up to date after each item, so the next handler does not run against
    // stale ones.
    syncControls();
  }
  c.backend->uiTick();
  syncControls();
  // Painting comes last so that it shows the effect of every item delivered above. However many
  // invalidations came in, there is one repaint for their union.
  if (auto region = takeInvalidRegion()) c.backend->repaint(*region);
  return delivered;
}

void postFunction(std::function<void()> fn) {
  {
    std::lock_guard lock(core().queueMutex);
    core().queue.emplace_back(std::move(fn));
  }
  // Woken after the item is queued, so the UI thread finds it when it looks.
  core().backend->wake();
}

std::size_t queuedItems() {
  std::lock_guard lock(core().queueMutex);
  return core().queue.size();
}

std::optional<Rect> invalidRegion() {
  std::lock_guard lock(core().invalidMutex);
  return core().invalid;
}

std::optional<Rect> takeInvalidRegion() {
  std::lock_guard lock(core().invalidMutex);
  // Copied and cleared under one lock, so a region added by another thread is either in this
  // result or kept for the next.
  auto r = core().invalid;
  core().invalid.reset();
  return r;
}

bool quitRequested() { return core().quit.load(); }
int exitCode() { return core().exitCode.load(); }

}  // namespace detail

void selectBackend(Backend backend) {
  Core& c = core();
  // The assignment destroys the previous backend, so no other thread may still be using it or
  // running the message loop.
  c.backend = backend == Backend::Fltk ? detail::makeFltkBackend() : detail::makeHeadlessBackend();
  c.kind = backend;
  c.model.clear();
  c.handlers = {};
  c.windowExists = false;
  c.quit = false;
  c.exitCode = 0;
  {
    std::lock_guard lock(c.queueMutex);
    c.queue.clear();
  }
  std::lock_guard lock(c.invalidMutex);
  c.invalid.reset();
}

Backend currentBackend() { return core().kind; }

bool createMainWindow(std::string_view title, int x, int y, WindowHandlers handlers) {
  Core& c = core();
  if (c.windowExists) return false;
  // On failure nothing has been stored yet, so the caller can try again.
  if (!c.backend->create(title, x, y)) return false;
  c.handlers = std::move(handlers);
  // Set before onCreate runs, because addControl() refuses to work without a window and onCreate
  // may add controls. The sync afterwards creates their widgets.
  c.windowExists = true;
  if (c.handlers.onCreate) c.handlers.onCreate();
  syncControls();
  return true;
}

bool windowExists() { return core().windowExists.load(); }

void showWindow() {
  if (!windowExists()) return;
  syncControls();
  core().backend->show();
}

void setTopMost(bool on) {
  if (windowExists()) core().backend->setTopMost(on);
}

std::optional<Point> windowPosition() {
  if (!windowExists()) return std::nullopt;
  return core().backend->position();
}

namespace {

// Fails when there is no window or the id is taken. The widget itself is made later, by the next
// sync.
bool addControl(headless::ControlState state) {
  if (!windowExists()) return false;
  if (!core().model.add(std::move(state))) return false;
  core().backend->wake();
  return true;
}

}  // namespace

bool createCheckBox(ControlId id, const Rect& rect, bool checked) {
  // A check box starts enabled, while edit boxes and push buttons start disabled and need
  // setEnabled().
  return addControl({id, headless::ControlKind::CheckBox, rect, true, checked, {}, {}});
}

bool createEditBox(ControlId id, const Rect& rect) {
  return addControl({id, headless::ControlKind::EditBox, rect, false, false, {}, {}});
}

bool createPushButton(ControlId id, const Rect& rect, std::string_view caption) {
  return addControl({id, headless::ControlKind::PushButton, rect, false, false, {}, std::string(caption)});
}

bool controlExists(ControlId id) { return core().model.exists(id); }

void setEnabled(ControlId id, bool enabled) {
  core().model.setEnabled(id, enabled);
  core().backend->wake();
}

bool isEnabled(ControlId id) {
  auto s = core().model.get(id);
  return s && s->enabled;
}

void setChecked(ControlId id, bool checked) {
  core().model.setChecked(id, checked);
  core().backend->wake();
}

bool isChecked(ControlId id) {
  auto s = core().model.get(id);
  return s && s->checked;
}

bool setText(ControlId id, std::string_view utf8) {
  // Checked before storing because getText() steps through the text by lead bytes alone.
  if (!isValidUtf8(utf8)) return false;
  bool done = core().model.setText(id, std::string(utf8));
  if (done) core().backend->wake();
  return done;
}

std::string getText(ControlId id, std::size_t maxUtf16Units) {
  auto s = core().model.get(id);
  if (!s || s->kind != headless::ControlKind::EditBox) return {};
  const std::string& t = s->text;
  // Walk whole characters until the next would pass the limit.
  std::size_t units = 0, i = 0;
  while (i < t.size()) {
    unsigned char lead = static_cast<unsigned char>(t[i]);
    // With "a" followed by U+1F600 and a limit of 2, "a" uses one unit and the next character
    // needs two; 1 + 2 exceeds 2, so only "a" is returned and no surrogate pair is split.
    std::size_t len = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    std::size_t need = len == 4 ? 2 : 1;
    if (units + need > maxUtf16Units) break;
    units += need;
    i += len;
  }
  // The clamp covers a last character whose lead byte promises more bytes than the text holds.
  return t.substr(0, std::min(i, t.size()));
}

void invalidate(const Rect& region) {
  Core& c = core();
  {
    std::lock_guard lock(c.invalidMutex);
    // The union is a bounding box: (0, 0, 10, 10) and (20, 20, 30, 30) become (0, 0, 30, 30),
    // which also covers area in neither.
    c.invalid = c.invalid ? unite(*c.invalid, region) : region;
  }
  c.backend->noteInvalidate(region);
  c.backend->wake();
}

void postAppMessage(AppMessage message) {
  // Woken under the queue lock: the UI thread takes the message only after the poster's last
  // touch of the backend, so a final quit may destroy it.
  std::lock_guard lock(core().queueMutex);
  core().queue.emplace_back(message);
  core().backend->wake();
}

int runMessageLoop() {
  Core& c = core();
  while (!c.quit.load()) {
    c.backend->waitForWork();
    // quit() also wakes the wait, so the flag is tested again before any more work is done.
    if (c.quit.load()) break;
    detail::processPending();
  }
  c.backend->loopEnded();
  return c.exitCode.load();
}

void quit(int exitCode) {
  // Stored before the flag, so a thread that sees quit set also reads this exit code. The wake
  // comes last, so a waiting loop finds the flag already set.
  core().exitCode = exitCode;
  core().quit = true;
  core().backend->wake();
}

}  // namespace platform
