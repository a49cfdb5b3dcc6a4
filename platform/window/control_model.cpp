/*
 * Keeps the control states in a map by id, beside a list of ids in creation order and a set of ids
 * waiting for a widget sync. The program-side setters go through change(), which marks an id only
 * when the setter asks for it, and takeChanged() hands out copies and empties the set.
 */
#include "platform/window/control_model.h"

#include <algorithm>

namespace platform::detail {

bool ControlModel::add(ControlState state) {
  std::lock_guard lock(mutex_);
  // Read before the move below, which may run before the map takes its key.
  ControlId id = state.id;
  if (!states_.emplace(id, std::move(state)).second) return false;
  order_.push_back(id);
  changed_.insert(id);
  return true;
}

std::optional<ControlState> ControlModel::get(ControlId id) const {
  std::lock_guard lock(mutex_);
  auto it = states_.find(id);
  if (it == states_.end()) return std::nullopt;
  return it->second;
}

std::vector<ControlId> ControlModel::ids() const {
  std::lock_guard lock(mutex_);
  return order_;
}

bool ControlModel::exists(ControlId id) const {
  std::lock_guard lock(mutex_);
  return states_.count(id) != 0;
}

// f runs with the non-recursive mutex held, so it must not call back into the model. An unknown id
// is ignored.
template <class F>
void ControlModel::change(ControlId id, F f) {
  std::lock_guard lock(mutex_);
  auto it = states_.find(id);
  if (it == states_.end()) return;
  if (f(it->second)) changed_.insert(id);
}

void ControlModel::setEnabled(ControlId id, bool enabled) {
  change(id, [&](ControlState& s) {
    if (s.enabled == enabled) return false;
    s.enabled = enabled;
    return true;
  });
}

void ControlModel::setChecked(ControlId id, bool checked) {
  change(id, [&](ControlState& s) {
    if (s.kind != ControlKind::CheckBox || s.checked == checked) return false;
    s.checked = checked;
    return true;
  });
}

bool ControlModel::setText(ControlId id, std::string text) {
  bool found = false;
  change(id, [&](ControlState& s) {
    if (s.kind != ControlKind::EditBox) return false;
    found = true;
    s.text = std::move(text);
    // Always sync: the widget may hold typed text that differs from the model's last copy.
    return true;
  });
  return found;
}

void ControlModel::setTypedText(ControlId id, std::string text) {
  std::lock_guard lock(mutex_);
  auto it = states_.find(id);
  // The id is not marked, but if it already waits in changed_, the next sync carries this newer
  // text.
  if (it != states_.end() && it->second.kind == ControlKind::EditBox) it->second.text = std::move(text);
}

std::vector<ControlState> ControlModel::takeChanged() {
  std::lock_guard lock(mutex_);
  std::vector<ControlState> out;
  if (changed_.empty()) return out;
  // Walks order_ because the set sorts by id: controls created as 7, then 3, come out as 7, 3.
  // Several changes to one control give one copy with its latest state.
  for (ControlId id : order_)
    if (changed_.count(id)) out.push_back(states_.at(id));
  changed_.clear();
  return out;
}

void ControlModel::clear() {
  std::lock_guard lock(mutex_);
  states_.clear();
  order_.clear();
  changed_.clear();
}

}  // namespace platform::detail
