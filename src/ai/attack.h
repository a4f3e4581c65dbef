#pragma once
// Stands and turns about the vertical to face the player while it is close; then
// idles, still standing.

#include "ai/state.h"

namespace colony {

class Attack final : public State {
 public:
  Attack(Ref<GameObject> _npc, Ref<NavMeshAgent> _agent, Ref<Animator> _anim, Ref<GameObject> _player);
  void Enter() override;
  void Update() override;
  void Exit() override;

 private:
  float RotationSpeed = 2.0f;
};

}  // namespace colony
