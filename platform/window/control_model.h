// The control-state model: the one source of truth for the controls' state, shared by all threads.
// Its mutex is a leaf lock, held only while a state is copied in or out.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/window/headless.h"

namespace platform::detail {

using headless::ControlKind;
using headless::ControlState;

class ControlModel {
 public:
  bool add(ControlState state);  // false when the id is taken
  std::optional<ControlState> get(ControlId id) const;
  std::vector<ControlId> ids() const;
  bool exists(ControlId id) const;

  // Program-side changes: mark the control for the next widget sync.
  void setEnabled(ControlId id, bool enabled);
  void setChecked(ControlId id, bool checked);
  bool setText(ControlId id, std::string text);  // false when no edit box has the id
  // What the user typed into the widget: no widget sync needed.
  void setTypedText(ControlId id, std::string text);

  // The states changed since the last call, in creation order.
  std::vector<ControlState> takeChanged();
  void clear();

 private:
  template <class F>
  void change(ControlId id, F f);

  mutable std::mutex mutex_;
  std::map<ControlId, ControlState> states_;
  std::vector<ControlId> order_;
  std::set<ControlId> changed_;
};

}  // namespace platform::detail
