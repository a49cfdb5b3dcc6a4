#include "platform/window/window_core.h"

namespace platform::detail {
namespace {

// Placeholder until the on-screen backend lands: no window can be made.
class FltkBackend final : public BackendImpl {
 public:
  bool create(std::string_view, int, int) override { return false; }
  void show() override {}
  void waitForWork() override {}
  void syncControls(const std::vector<ControlState>&) override {}
  void repaint(const Rect&) override {}
  void wake() override {}
  void setTopMost(bool) override {}
  std::optional<Point> position() override { return std::nullopt; }
};

}  // namespace

std::unique_ptr<BackendImpl> makeFltkBackend() { return std::make_unique<FltkBackend>(); }

}  // namespace platform::detail
