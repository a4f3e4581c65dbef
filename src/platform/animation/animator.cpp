/*
 * Reads a state table from scene data and picks one state from it on each advance, using
 * parameters the game sets at any time. Setters only store values; the pose changes in advance,
 * which AnimationModule calls while the component is enabled. Bool conditions hold for as long as
 * they are true, while a trigger is used up when its state is picked.
 */
#include "platform/animation/animator.h"

#include "platform/animation/animation_module.h"
#include "platform/scene/reflect.h"

namespace colony {

template <>
struct FieldCodec<AnimatorState> {
  static constexpr const char* expected = "a state {name, pose, when_bool or when_trigger}";
  static void read(AnimatorState& v, const Json& j, LoadContext& c) {
    if (!j.is_object()) c.fail(expected);
    for (auto it = j.begin(); it != j.end(); ++it) {
      // Checked before the key is known, so every value in a state must be a string.
      if (!it->is_string()) c.fail(expected);
      const std::string value = it->get<std::string>();
      if (it.key() == "name")
        v.name = value;
      else if (it.key() == "pose")
        v.pose = value;
      else if (it.key() == "when_bool")
        v.when_bool = value;
      else if (it.key() == "when_trigger")
        v.when_trigger = value;
      else
        c.fail(std::string(expected) + ", not \"" + it.key() + "\"");
    }
    // A state given only as name "walk" gets the pose "walk".
    if (v.pose.empty()) v.pose = v.name;
  }
};

void Animator::reflect(TypeBuilder<Animator>& t) {
  t.field("states", &Animator::states);
  t.field("speed", &Animator::speed);
}

void Animator::awake() {
  // The parameters the table names exist from the start (unset), so setting one in
  // play never adds an entry.
  for (const AnimatorState& state : states) {
    // try_emplace leaves an existing entry alone, so a value set before awake is kept.
    if (!state.when_bool.empty()) bools_.try_emplace(state.when_bool, false);
    if (!state.when_trigger.empty()) triggers_.try_emplace(state.when_trigger, false);
  }
}

void Animator::on_enable() { AnimationModule::add(*this); }
void Animator::on_disable() { AnimationModule::remove(*this); }

void Animator::set_bool(std::string_view name, bool value) {
  // The map compares with std::less<>, so a string is built only when a new entry is added.
  auto it = bools_.find(name);
  if (it == bools_.end())
    bools_.emplace(std::string(name), value);
  else
    it->second = value;
}

bool Animator::get_bool(std::string_view name) const {
  auto it = bools_.find(name);
  return it != bools_.end() && it->second;
}

void Animator::set_float(std::string_view name, float value) {
  auto it = floats_.find(name);
  if (it == floats_.end())
    floats_.emplace(std::string(name), value);
  else
    it->second = value;
}

float Animator::get_float(std::string_view name) const {
  auto it = floats_.find(name);
  return it == floats_.end() ? 0.0f : it->second;
}

void Animator::set_trigger(std::string_view name) {
  auto it = triggers_.find(name);
  if (it == triggers_.end())
    triggers_.emplace(std::string(name), true);
  else
    it->second = true;
}

void Animator::reset_trigger(std::string_view name) {
  auto it = triggers_.find(name);
  if (it != triggers_.end()) it->second = false;
}

// Reading does not use up the trigger; advance does that through reset_trigger.
bool Animator::get_trigger(std::string_view name) const {
  auto it = triggers_.find(name);
  return it != triggers_.end() && it->second;
}

void Animator::advance(float dt) {
  // Added before a state is picked, so a newly entered state starts at exactly 0. With speed 2, a
  // dt of 0.1 adds 0.2.
  state_time_ += dt * speed;
  // With walk (bool) above attack (trigger), a set attack trigger waits while the walk bool is
  // true. Once the bool turns false, attack is picked, its trigger is cleared, and it holds on
  // later steps.
  for (const AnimatorState& state : states) {
    const bool by_bool = !state.when_bool.empty() && get_bool(state.when_bool);
    const bool by_trigger = !state.when_trigger.empty() && get_trigger(state.when_trigger);
    if (!by_bool && !by_trigger) continue;
    if (by_trigger) reset_trigger(state.when_trigger);
    // If the bool is true as well, the state counts as led by the bool and ends with it.
    entered_by_trigger_ = by_trigger && !by_bool;
    // Picking the current state again leaves its time running.
    if (state.name != state_) {
      state_ = state.name;
      pose_ = state.pose;
      state_time_ = 0.0f;
    }
    return;
  }
  // No condition holds. A state a trigger led into stays until another condition
  // leads out of it; otherwise the first state without conditions, else idle.
  if (entered_by_trigger_ && !state_.empty()) return;
  for (const AnimatorState& state : states) {
    if (state.when_bool.empty() && state.when_trigger.empty()) {
      if (state.name != state_) {
        state_ = state.name;
        pose_ = state.pose;
        state_time_ = 0.0f;
      }
      return;
    }
  }
  // Without this test the time would go back to 0 on every idle step.
  if (!state_.empty()) {
    state_.clear();
    pose_ = "idle";
    state_time_ = 0.0f;
  }
}

COLONY_REGISTER_COMPONENT(Animator)

}  // namespace colony
