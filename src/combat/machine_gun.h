#pragma once
// The turret: works all the time, its base looks straight at the target (pitch
// included) and it takes the flatter of the two launch angles.

#include "combat/ballistic_launcher.h"

namespace colony {

template <class T>
class TypeBuilder;

class machine_gun final : public BallisticLauncher {
 public:
  static constexpr float kBarrelRoll = 30.0f;  // about its own axis: does not change its aim

  machine_gun() : BallisticLauncher(true, kBarrelRoll) {}
  static void reflect(TypeBuilder<machine_gun>& t);
  void update() override;
};

}  // namespace colony
