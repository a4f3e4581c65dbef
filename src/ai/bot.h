#pragma once
// Steering on the navigation mesh by handing destinations to the agent: seek a
// place, flee from it, and pursue or evade the target by where it will be. Each
// frame it evades its target.

#include "platform/math/math.h"
#include "platform/navmesh/nav_mesh_agent.h"
#include "platform/scene/component.h"
#include "platform/scene/game_object.h"

namespace colony {

template <class T>
class TypeBuilder;

class Bot final : public Component {
 public:
  static void reflect(TypeBuilder<Bot>& t);

  Ref<GameObject> target;

  void awake() override;
  void update() override;

  void Seek(Vec3 location);
  void Flee(Vec3 location);
  void Pursue();
  void Evade();

 private:
  // Where the target will be when this character could reach it.
  Vec3 predicted_target() const;

  Ref<NavMeshAgent> agent;
  Vec3 target_last_{0.0f};
  Vec3 target_velocity_{0.0f};
  bool target_seen_ = false;
};

}  // namespace colony
