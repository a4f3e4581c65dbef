#pragma once
// Runs the surface step of every live locomotion body once per physics step, after
// every component's physics step (so the walk commands of that step are all in) and
// before the physics world steps (so contacts see where the bodies went).

#include <vector>

#include "platform/engine/engine_module.h"

namespace colony {

class LocomotionBody;

class LocomotionModule final : public EngineModule {
 public:
  static constexpr EngineModuleSlot kSlot = EngineModuleSlot::Locomotion;
  // The running engine's module, or nullptr with no engine.
  static LocomotionModule* current();

  void add(LocomotionBody& body);
  void remove(LocomotionBody& body);
  size_t body_count() const;

  void physics_step(float dt) override;

 private:
  std::vector<LocomotionBody*> bodies_;
  bool stepping_ = false;
};

}  // namespace colony
