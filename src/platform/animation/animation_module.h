#pragma once
// Advances every live animator and clip animation in game time (frame phase 6).

#include <vector>

#include "platform/engine/engine_module.h"

namespace colony {

class Animator;
class LegacyAnimation;

class AnimationModule final : public EngineModule {
 public:
  static constexpr EngineModuleSlot kSlot = EngineModuleSlot::Animation;
  void animation_step(float dt) override;

  static void add(Animator& animator);
  static void remove(Animator& animator);
  static void add(LegacyAnimation& animation);
  static void remove(LegacyAnimation& animation);

 private:
  static std::vector<Animator*>& animators();
  static std::vector<LegacyAnimation*>& animations();
};

}  // namespace colony
