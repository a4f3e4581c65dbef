#pragma once
// A behaviour attached to one scene object. The engine calls only the steps a
// concrete type overrides (each step has its own list), and wraps every call so
// that a missing reference ends that call and nothing else.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/memory/block_pool.h"
#include "platform/scene/handle.h"
#include "platform/time/routine.h"

namespace colony {

class GameObject;
class Transform;
class Scene;
struct ComponentType;

enum StepFlag : uint8_t {
  kStepUpdate = 1 << 0,
  kStepFixedUpdate = 1 << 1,
  kStepLateUpdate = 1 << 2,
};

// The scene's lists of components to call; a component knows its place in each.
enum StepList : uint8_t { kUpdateList, kFixedList, kLateList, kStartList, kStepListCount };
inline constexpr uint32_t kNoStepSlot = 0xffffffffu;

class Component : public Entity, public PoolAllocated {
 public:
  ~Component() override;

  GameObject& game_object() const { return *object_; }
  Transform& transform() const;
  Scene& scene() const;

  bool enabled() const { return enabled_; }
  void set_enabled(bool enabled);
  // Enabled and its object active in the scene; false at once after a deactivation.
  bool is_active_and_enabled() const;

  const ComponentType* type() const { return type_; }
  std::string_view type_name() const;

  // Creation step: when the object first becomes active in the scene.
  virtual void awake() {}
  // Before the first per-frame step, once enabled and active.
  virtual void start() {}
  virtual void update() {}
  virtual void fixed_update() {}
  virtual void late_update() {}
  virtual void on_enable() {}
  virtual void on_disable() {}
  virtual void on_destroy() {}
  virtual void on_contact_begin(GameObject& /*other*/) {}
  virtual void on_contact_stay(GameObject& /*other*/) {}
  virtual void on_trigger_begin(GameObject& /*other*/) {}

  // Runs the routine's first step now. Routines stop when the object is deactivated
  // or destroyed, not when this component is disabled.
  void start_routine(Routine routine);
  void stop_all_routines() { routines_.stop_all(); }
  size_t running_routines() const { return routines_.size(); }

  // Calls `call` after `seconds` of game time, while the object lives, also when this
  // component is disabled or its object inactive. `operation` names it in log lines.
  void invoke(std::string_view operation, float seconds, std::function<void()> call);
  template <class T>
  void invoke(std::string_view operation, float seconds, void (T::*method)()) {
    static_assert(std::is_base_of_v<Component, T>);
    invoke_method(operation, seconds, static_cast<void (Component::*)()>(method));
  }

 protected:
  Component() = default;
  Component(const Component&) : Entity() {}

 private:
  friend class GameObject;
  friend class Scene;

  void invoke_method(std::string_view operation, float seconds, void (Component::*method)());

  GameObject* object_ = nullptr;
  const ComponentType* type_ = nullptr;
  RoutineList routines_;
  uint32_t step_slots_[kStepListCount] = {kNoStepSlot, kNoStepSlot, kNoStepSlot, kNoStepSlot};
  uint8_t steps_ = 0;
  bool destroy_queued_ = false;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool live_ = false;  // on_enable delivered and on_disable not yet
};

// Which steps T overrides; a step not overridden costs nothing per frame.
template <class T>
constexpr uint8_t step_mask_of() {
  uint8_t mask = 0;
  if constexpr (!std::is_same_v<decltype(&T::update), decltype(&Component::update)>) mask |= kStepUpdate;
  if constexpr (!std::is_same_v<decltype(&T::fixed_update), decltype(&Component::fixed_update)>)
    mask |= kStepFixedUpdate;
  if constexpr (!std::is_same_v<decltype(&T::late_update), decltype(&Component::late_update)>) mask |= kStepLateUpdate;
  return mask;
}

}  // namespace colony
