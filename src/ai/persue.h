#pragma once
// Runs after the player; attacks when close, patrols again when the player is out of
// sight.

#include "ai/state.h"

namespace colony {

class Persue final : public State {
 public:
  Persue(Ref<GameObject> _npc, Ref<NavMeshAgent> _agent, Ref<Animator> _anim, Ref<GameObject> _player);
  void Enter() override;
  void Update() override;
  void Exit() override;
};

}  // namespace colony
