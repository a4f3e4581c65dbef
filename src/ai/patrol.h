#pragma once
// Walks the ring of checkpoints from the nearest one on; pursues the player it sees.
// It never goes back to Idle.

#include "ai/state.h"

namespace colony {

class Patrol final : public State {
 public:
  Patrol(Ref<GameObject> _npc, Ref<NavMeshAgent> _agent, Ref<Animator> _anim, Ref<GameObject> _player);
  void Enter() override;
  void Update() override;
  void Exit() override;

  int checkpoint_index() const { return currentIndex; }

 private:
  int currentIndex = -1;
};

}  // namespace colony
