#pragma once
// An NPC's state machine: starts in Idle and advances its state once per frame; also
// sweeps its sensor objects' rays (40 degrees a frame, 30 units).

#include <memory>
#include <optional>
#include <vector>

#include "ai/state.h"
#include "platform/physics/physics.h"
#include "platform/scene/component.h"

namespace colony {

template <class T>
class TypeBuilder;

class AI final : public Component {
 public:
  static void reflect(TypeBuilder<AI>& t);

  Ref<GameObject> player;
  Ref<GameObject> Enemy;  // handed to the states, which pursue it when they see it
  std::vector<Ref<GameObject>> Ray_rotater;

  void awake() override;
  void update() override;

  const State* state() const { return currentState.get(); }
  const std::optional<RaycastHit>& last_hit() const { return hitt; }

 private:
  Ref<NavMeshAgent> agent;
  Ref<Animator> anim;
  std::unique_ptr<State> currentState;
  std::optional<RaycastHit> hitt;
};

}  // namespace colony
