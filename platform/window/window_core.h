// Inside the window layer: what a backend implements and what it may call of the shared core.
#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/window/control_model.h"
#include "platform/window/window.h"

namespace platform::detail {

class BackendImpl {
 public:
  virtual ~BackendImpl() = default;
  // UI thread.
  virtual bool create(std::string_view title, int x, int y) = 0;
  virtual void show() = 0;
  // Waits until wake() or an event of the backend's own; returns at once if woken meanwhile.
  virtual void waitForWork() = 0;
  // Brings widgets in line with the given states (created ones included).
  virtual void syncControls(const std::vector<ControlState>& changed) = 0;
  // A region needs repainting: the backend paints now or schedules it.
  virtual void repaint(const Rect& region) = 0;
  // Deferred work of the backend, done once per loop turn.
  virtual void uiTick() {}
  virtual void loopEnded() {}
  // Any thread; never blocks.
  virtual void wake() = 0;
  virtual void setTopMost(bool on) = 0;
  virtual std::optional<Point> position() = 0;
  virtual void noteInvalidate(const Rect&) {}
};

// The backend in use (created by selectBackend) and the shared model.
BackendImpl& backend();
ControlModel& model();

// UI thread: hand a user event to the program.
void dispatchCommand(ControlId id);
void dispatchEnter(ControlId id);
void dispatchClose();
void dispatchTerminate(int signal);
void dispatchPaint(Canvas& canvas);

// UI thread: sync controls, deliver queued items, repaint what is invalid. Returns the number of
// queued items delivered.
std::size_t processPending();
// Queues a function for the UI thread in order with the posted messages.
void postFunction(std::function<void()> fn);
std::size_t queuedItems();
std::optional<Rect> invalidRegion();
std::optional<Rect> takeInvalidRegion();
bool quitRequested();
int exitCode();

std::unique_ptr<BackendImpl> makeHeadlessBackend();
std::unique_ptr<BackendImpl> makeFltkBackend();

}  // namespace platform::detail
