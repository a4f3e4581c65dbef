#pragma once
// What the turret and the launcher share: they sit on a barrel under a turning base,
// solve the launch angle to their target, raise the barrel by it and fire a shell at
// most every 0.5 s. Each says which solution it takes and how its base turns.

#include <optional>

#include "platform/scene/component.h"
#include "platform/scene/game_object.h"

namespace colony {

class BallisticLauncher : public Component {
 public:
  Ref<GameObject> target;
  Ref<GameObject> parent;  // the turning base; this component's object, the barrel, is its child
  Ref<GameObject> shell;   // a template with a rigid body
  Ref<GameObject> shell_position;
  float speed = 15.0f;
  float turningspeed = 0.0f;  // not used
  bool Can_attack = false;    // read by the launcher only

  // The angle that puts a shell through the target, or none out of reach.
  std::optional<float> Calculateangle(bool low) const;
  // Raises the barrel by the solved angle; out of reach it keeps its last elevation.
  std::optional<float> rotate();
  void Fire();
  void can_shot_again() { can_shoot = true; }

 protected:
  BallisticLauncher(bool low, float barrel_roll) : low_(low), barrel_roll_(barrel_roll) {}
  BallisticLauncher(const BallisticLauncher&) = default;
  // The frame's aim and shot, once the base has turned: fires while the target lies
  // within 40 degrees of the base's forward.
  void aim_and_fire(Vec3 to_target);

 private:
  bool can_shoot = true;
  bool low_;
  float barrel_roll_;
};

}  // namespace colony
